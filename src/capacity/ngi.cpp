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

// Coefficients of NGI-05 (Clausen, Aas and Karlsrud 2005; Karlsrud, Clausen and Aas 2005), all
// dimensionless unless a unit is given.
constexpr double kMinimumRelativeDensity = sp(0.20001f);  // Dr floor of the side friction
constexpr double kZeroDensityFactor = 22.0;               // qc at Dr = 0: 22 sqrt(pa sigma'v)
constexpr double kRelativeDensityFactor = sp(0.4f);       // Dr = 0.4 ln(qc / (22 sqrt(pa sigma'v)))
constexpr double kDensityFactorScale = sp(2.1f);          // F_Dr = 2.1 (Dr - 0.1)^1.7
constexpr double kDensityFactorOffset = sp(0.1f);
constexpr double kDensityFactorExponent = sp(1.7f);
constexpr double kStressExponent = 0.25;             // (sigma'v / pa)^0.25
constexpr double kClosedTipFactor = sp(1.6f);        // F_tip of a closed-ended pile (open: 1)
constexpr double kCompressionFactor = sp(1.3f);      // F_load in compression (tension: 1)
constexpr double kConcreteTimberFactor = sp(1.2f);   // F_mat of concrete and timber (steel: 1)
constexpr double kRaisedConeResistance = sp(1.01f);  // SI: qc raised to 1.01 x 22 sqrt(pa sigma'v)
// Clay: alpha and the beta rule on the plasticity index (NGI-05 clay).
constexpr double kOpenPipeClayFactor = sp(0.8f);  // F_tip of an open pipe: 0.8 + 0.2 sqrt(psi)
constexpr double kOpenPipeClaySlope = sp(0.2f);
constexpr double kNormallyConsolidatedPsi = 0.25;        // psi below it: beta rule
constexpr double kOverconsolidatedPsi = 1.0;             // psi above it: alpha = 0.5 psi^-0.3
constexpr double kBetaPlasticityFloor = sp(10.000001f);  // PI just above 10 %
constexpr double kBetaFactor = sp(0.08f);                // beta = 0.08 (PI - 10)^0.3
constexpr double kPlasticityExponent = sp(0.3f);
constexpr double kAlphaPsiExponent = sp(0.3f);
constexpr double kLowerPlasticityFloor = sp(12.000001f);  // PI just above 12 %
constexpr double kLowerBoundFactor = sp(0.06f);           // 0.06 sigma'v (PI - 12)^0.33
constexpr double kLowerBoundExponent = sp(0.33f);
constexpr double kAlphaLowFactor = sp(0.32f);  // alpha at psi = 0.25: 0.32 (PI - 10)^0.3
// End bearing: q = 0.8 qc / (1 + Dr^2) closed, 0.7 qc / (1 + 3 Dr^2) open.
constexpr double kClosedTipBearing = sp(0.8f);
constexpr double kOpenTipBearing = sp(0.7f);
constexpr double kOpenTipDensityWeight = 3.0;

// x = 22 sqrt(pa sigma'v), the cone resistance at which the relative density is 0.
double zero_density_resistance(double pa, double stress) {
    return kZeroDensityFactor * std::sqrt(pa * stress);
}

// F_Dr of the side friction for the cone resistance qc at one effective vertical stress.
double relative_density_factor(double qc, double pa, double stress) {
    const double dr = kRelativeDensityFactor * std::log(qc / zero_density_resistance(pa, stress));
    const double dr_e = std::max(kMinimumRelativeDensity, dr);
    return kDensityFactorScale * std::pow(dr_e - kDensityFactorOffset, kDensityFactorExponent);
}

}  // namespace

NgiPileFactors ngi_pile_factors(const AnalysisModel& model) {
    NgiPileFactors f{};
    f.tip = cpt_inside_diameter(model) <= kTolerance5 ? kClosedTipFactor : 1.0;
    f.load = model.loading_type == 1 ? 1.0 : kCompressionFactor;
    f.material = model.pile_type == 2 || model.pile_type == 3 ? kConcreteTimberFactor : 1.0;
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
        if (qc < x) qc = kRaisedConeResistance * x;
    }
    // At zero stress the friction is 0: the factor (sigma'v / pa)^0.25 vanishes.
    const auto tau = [&](double f_dr, double stress) {
        if (stress <= 0.0) return 0.0;
        const double stress_power = model.ngi_stress_power.at(
            stress / pa, [](double x) { return std::pow(x, kStressExponent); });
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
    const double f_c = cpt_inside_diameter(model) >= kTolerance5
                           ? kOpenPipeClayFactor + kOpenPipeClaySlope * std::sqrt(psi)
                           : 1.0;
    double tau;
    double plug;
    if (psi < kNormallyConsolidatedPsi) {
        // Normally consolidated to lightly overconsolidated: a beta rule on the plasticity index.
        const double p = pi > 10.0 ? pi : kBetaPlasticityFloor;
        tau = kBetaFactor * stress_bottom * std::pow(p - 10.0, kPlasticityExponent);
        plug = tau;
    } else if (psi > kOverconsolidatedPsi) {
        const double alpha = 0.5 / std::pow(psi, kAlphaPsiExponent);
        tau = f_c * alpha * su;
        plug = f_c * alpha * su_remolded;
    } else {
        const double p = pi > 12.0 ? pi : kLowerPlasticityFloor;
        const double lower =
            kLowerBoundFactor * stress_bottom * std::pow(p - 12.0, kLowerBoundExponent);
        const double a1 = kAlphaLowFactor * std::pow(p - 10.0, kPlasticityExponent);
        const double a2 = 0.5 / std::pow(psi, kAlphaPsiExponent);
        const double alpha = a1 + (psi - kNormallyConsolidatedPsi) * (a2 - a1) / 0.75;
        tau = std::max(lower, f_c * alpha * su);
        plug = std::max(lower, f_c * alpha * su_remolded);
    }
    return {tau, tau, plug, plug};
}

void ngi_side_friction(AnalysisModel& model, const HandedValues&, MethodProfile& profile) {
    cpt_side_friction_pass(
        model, profile, ngi_sand_side_friction,
        [](AnalysisModel& m, Warnings&, int j) { return ngi_clay_side_friction(m, j); });
}

void ngi_sand_end_bearing(AnalysisModel& model, int segment, double& q_top, double& q_bottom) {
    const int j = segment;
    const double pa = cpt_end_bearing_pressure(model);
    const double qc = segment_cone_resistance(model, j, pa);
    const bool closed = cpt_inside_diameter(model) <= kTolerance4;
    const auto q_at = [&](double stress) {
        if (qc <= 0.0 || stress <= 0.0) return 0.0;
        const double dr =
            kRelativeDensityFactor * std::log(qc / zero_density_resistance(pa, stress));
        if (closed) return kClosedTipBearing * qc / (1.0 + dr * dr);
        return kOpenTipBearing * qc / (1.0 + kOpenTipDensityWeight * (dr * dr));
    };
    q_top = q_at(model.effective_vertical_stress(1, j));
    q_bottom = q_at(model.effective_vertical_stress(2, j));
    limit_sand_end_bearing(model, j, q_top, q_bottom);
}

}  // namespace korva
