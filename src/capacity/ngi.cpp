// NGI method (NGI-05 type) for driven piles.
//
// Source: NGI-05, Clausen, Aas and Karlsrud (2005), "Bearing capacity of driven piles in sand,
// the NGI approach", and Karlsrud, Clausen and Aas (2005), "Bearing capacity of driven piles in
// clay, the NGI approach", Proc. ISFOG 2005, Perth.
// Formulas and code names:
//   sand  tau = pa F_Dr (sigma'v / pa)^0.25 (z / L) F_tip F_load F_mat, F_Dr = 2.1 (Dr - 0.1)^1.7,
//         Dr = 0.4 ln(qc / (22 sqrt(pa sigma'v))) (relative_density_factor, ngi_pile_factors);
//   clay  tau = alpha su with alpha by psi = su / sigma'v and PI (ngi_clay_side_friction).
// Departures: see the behaviours below and docs/methods.md.
//
// Units follow the run: English ft, in. (diameters), ksf, kips; SI m, mm, kPa, kN. Behaviours that
// look like mistakes but are intended:
// - the relative depth z / L of a sand segment is taken at its top for both of its ends, so the
//   first segment has no sand friction at all;
// - the relative density of the side friction is floored at 0.20001 but that of the end bearing is
//   not;
// - in SI runs only, a cone resistance below 22 sqrt(pa sigma'v) at the bottom of a sand segment
//   is raised to 1.01 times that value before the segment's side friction is computed; English
//   runs keep it;
// - the unit friction handed to the soil plug in clay uses the remolded strength in place of the
//   undrained strength; below psi = 0.25 it is the side friction itself, above psi = 1 it has no
//   lower bound.
#include "capacity/ngi.hpp"

#include <algorithm>
#include <cmath>

#include "capacity/accumulation.hpp"
#include "model/constants.hpp"
#include "model/numeric.hpp"

namespace korva {

namespace {

constexpr double kMinimumRelativeDensity = sp(0.20001f);

// x = 22 sqrt(pa sigma'v), the cone resistance at which the relative density is 0.
double zero_density_resistance(double pa, double stress) {
    return 22.0 * std::sqrt(pa * stress);
}

// F_Dr of the side friction for the cone resistance qc at one effective vertical stress.
double relative_density_factor(double qc, double pa, double stress) {
    const double dr = sp(0.4f) * std::log(qc / zero_density_resistance(pa, stress));
    const double dr_e = std::max(kMinimumRelativeDensity, dr);
    return sp(2.1f) * std::pow(dr_e - sp(0.1f), sp(1.7f));
}

}  // namespace

NgiPileFactors ngi_pile_factors(const AnalysisModel& model) {
    NgiPileFactors f{};
    f.tip = cpt_inside_diameter(model) <= kTolerance5 ? sp(1.6f) : 1.0;
    f.load = model.loading_type == 1 ? 1.0 : sp(1.3f);
    f.material = model.pile_type == 2 || model.pile_type == 3 ? sp(1.2f) : 1.0;
    return f;
}

SegmentUnitFriction ngi_sand_side_friction(AnalysisModel& model, int segment) {
    const int j = segment;
    const double pa = cpt_side_friction_pressure(model);
    const double lambda = model.segment_top_depth[j] / model.embedded_length;
    const NgiPileFactors factors = ngi_pile_factors(model);
    const double stress_top = model.effective_vertical_stress(1, j);
    const double stress_bottom = model.effective_vertical_stress(2, j);

    double qc = segment_cone_resistance(model, j, pa);
    if (model.unit_system != 1) {
        const double x = zero_density_resistance(pa, stress_bottom);
        if (qc < x) qc = sp(1.01f) * x;
    }
    // At zero stress the friction is 0: the factor (sigma'v / pa)^0.25 vanishes.
    const auto tau = [&](double f_dr, double stress) {
        if (stress <= 0.0) return 0.0;
        const double stress_power =
            model.ngi_stress_power.at(stress / pa, [](double x) { return std::pow(x, 0.25); });
        return pa * f_dr * stress_power * lambda * factors.tip * factors.load * factors.material;
    };
    const double f_dr_bottom =
        stress_bottom > 0.0 ? relative_density_factor(qc, pa, stress_bottom) : 0.0;
    // The first segment, whose top stress is 0, reuses the factor of its bottom.
    const double f_dr_top =
        j == 1 || !(stress_top > 0.0) ? f_dr_bottom : relative_density_factor(qc, pa, stress_top);
    // The top first: its stress is the bottom's of the segment just above.
    const double top = tau(f_dr_top, stress_top);
    const double bottom = tau(f_dr_bottom, stress_bottom);
    return same_for_plug(top, bottom);
}

SegmentUnitFriction ngi_clay_side_friction(AnalysisModel& model, int segment) {
    const int j = segment;
    const SegmentSoil& seg = model.seg;
    floor_clay_bottom_stress(model, j);
    const double stress_bottom = model.effective_vertical_stress(2, j);
    const double su = seg.undrained_shear_strength[j];
    const double su_remolded = seg.remolded_shear_strength[j];
    const double pi = seg.plasticity_index[j];
    const double psi = std::max(kTolerance10, su / stress_bottom);
    const double f_c =
        cpt_inside_diameter(model) >= kTolerance5 ? sp(0.8f) + sp(0.2f) * std::sqrt(psi) : 1.0;
    double tau;
    double plug;
    if (psi < 0.25) {
        // Normally consolidated to lightly overconsolidated: a beta rule on the plasticity index.
        const double p = pi > 10.0 ? pi : sp(10.000001f);
        tau = sp(0.08f) * stress_bottom * std::pow(p - 10.0, sp(0.3f));
        plug = tau;
    } else if (psi > 1.0) {
        const double alpha = 0.5 / std::pow(psi, sp(0.3f));
        tau = f_c * alpha * su;
        plug = f_c * alpha * su_remolded;
    } else {
        const double p = pi > 12.0 ? pi : sp(12.000001f);
        const double lower = sp(0.06f) * stress_bottom * std::pow(p - 12.0, sp(0.33f));
        const double a1 = sp(0.32f) * std::pow(p - 10.0, sp(0.3f));
        const double a2 = 0.5 / std::pow(psi, sp(0.3f));
        const double alpha = a1 + (psi - 0.25) * (a2 - a1) / 0.75;
        tau = std::max(lower, f_c * alpha * su);
        plug = std::max(lower, f_c * alpha * su_remolded);
    }
    return {tau, tau, plug, plug};
}

void ngi_side_friction(AnalysisModel& model, const HandedValues&, MethodProfile& profile) {
    cpt_side_friction_pass(
        model, profile,
        [](AnalysisModel& m, Warnings&, int j) { return ngi_sand_side_friction(m, j); },
        [](AnalysisModel& m, Warnings&, int j) { return ngi_clay_side_friction(m, j); });
}

void ngi_sand_end_bearing(AnalysisModel& model, int segment, double& q_top, double& q_bottom) {
    const int j = segment;
    const double pa = cpt_end_bearing_pressure(model);
    const double qc = segment_cone_resistance(model, j, pa);
    const bool closed = cpt_inside_diameter(model) <= kTolerance4;
    const auto q_at = [&](double stress) {
        if (qc <= 0.0 || stress <= 0.0) return 0.0;
        const double dr = sp(0.4f) * std::log(qc / zero_density_resistance(pa, stress));
        if (closed) return sp(0.8f) * qc / (1.0 + dr * dr);
        return sp(0.7f) * qc / (1.0 + 3.0 * (dr * dr));
    };
    q_top = q_at(model.effective_vertical_stress(1, j));
    q_bottom = q_at(model.effective_vertical_stress(2, j));
    limit_sand_end_bearing(model, j, q_top, q_bottom);
}

}  // namespace korva
