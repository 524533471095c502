// API RP-2A (2010) method: alpha method for clays and silts (alpha from psi = su / sigma'v),
// K tan(phi - 5) sigma'v with the limiting unit skin friction of the API table for sands, and
// Nq sigma'v with a limiting unit end bearing for sands.
//
// Source: API RP-2A-WSD, 21st edition (2000) with the errata and supplements current in 2010.
// Formulas and code names:
//   clay  f = alpha su, alpha = 0.5 psi^-0.5 (psi <= 1) or 0.5 psi^-0.25, psi = su / sigma'v
//         (clay_friction);
//   sand  f = K sigma'v tan(phi - 5) <= f_lim (sand_friction, api_friction_limit_of_angle);
//   toe   q = Nq sigma'v <= q_lim (api_unit_end_bearing).
// Departures: docs/methods.md and the behaviours below.
//
// Units follow the run: English ft, in. (diameter), ksf, kips; SI m, mm, kPa, kN; the API tables
// are in ksf and scaled by 47.8 in SI runs. Behaviours that look like mistakes but are intended:
// - alpha uses only the bottom effective stress of a clay segment, for both of its ends;
// - the skin friction increment is integrated over the pile length increment, not over the
//   vertical spacing of the penetrations, and the per-penetration limit acts on the trapezoid of
//   the limits as a whole, not point by point;
// - under tension every unit side friction, the surface value included, is multiplied by the
//   tension factor before it is limited and integrated;
// - a maximum unit friction of exactly 9999 in a sand segment asks for the API limit of its
//   friction angle, which the method's own accumulation also takes for the plug's sand friction;
// - the per-penetration limit of penetration i is the one of segment i, the segment below it.
#include "capacity/api_rp2a.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "capacity/accumulation.hpp"
#include "capacity/revised_lambda.hpp"
#include "capacity/skin_friction.hpp"
#include "model/constants.hpp"
#include "model/numeric.hpp"
#include "soil/soil_profile.hpp"

namespace korva {

namespace {

constexpr double kFrictionLimitRequest = 9999.0;  // max unit friction that asks for the API limit
// Clay: alpha = 0.5 psi^-0.5 (psi <= 1) or 0.5 psi^-0.25, at most 1 (API RP-2A).
constexpr double kAlphaFactor = 0.5;
constexpr double kAlphaStiffExponent = 0.25;
// End bearing of clay: 9 su (API RP-2A).
constexpr double kClayBearingFactor = 9.0;

// Unit side friction of segment j at its top and bottom.
struct SegmentFriction {
    double top;
    double bottom;
};

SegmentFriction clay_friction(AnalysisModel& model, int j) {
    floor_clay_bottom_stress(model, j);
    const double stress_bottom = model.effective_vertical_stress(2, j);
    const double su = model.seg.undrained_shear_strength[j];
    const double psi = std::max(kTolerance10, su / stress_bottom);
    const double d = psi > 1.0 ? std::pow(psi, kAlphaStiffExponent) : std::sqrt(psi);
    const double alpha = std::min(1.0, kAlphaFactor / d);
    return {alpha * su, alpha * su};
}

SegmentFriction sand_friction(AnalysisModel& model, int j, bool english) {
    const double delta = model.seg.friction_angle[j] - 5.0;
    const double k =
        model.seg.earth_pressure_coef[j] * segment_tan_delta(model, j, delta / kDegreesPerRadian);
    const double f_top = k * model.effective_vertical_stress(1, j);
    const double f_bottom = k * model.effective_vertical_stress(2, j);
    double limit = api_friction_limit_table(delta);
    if (!english) limit = limit * kKsfToKpaApi;
    return {std::min(limit, f_top), std::min(limit, f_bottom)};
}

// Per-penetration limit of penetration i: the max unit friction of segment i, where 9999 in a
// sand segment asks for the API limit of its friction angle.
double friction_limit_of(const AnalysisModel& model, int i, bool english) {
    const int j = segment_at(model, i);
    const double limit = model.seg.max_unit_friction[j];
    if (limit == kFrictionLimitRequest && model.seg.soil_type[j] == 1.0) {
        return api_friction_limit_of_angle(model.seg.friction_angle[j], english);
    }
    return limit;
}

}  // namespace

double api_friction_limit_of_angle(double phi, bool english) {
    if (english) {
        if (phi <= 20.0) return 1.0;
        if (phi <= 25.0) return 1.0 + sp(0.4f) * (phi - 20.0) / 5.0;
        if (phi <= 30.0) return sp(1.4f) + sp(0.3f) * (phi - 25.0) / 5.0;
        if (phi <= 35.0) return sp(1.7f) + sp(0.3f) * (phi - 30.0) / 5.0;
        if (phi <= 40.0) return 2.0 + sp(0.4f) * (phi - 35.0) / 5.0;
        return sp(2.4f);
    }
    if (phi <= 20.0) return sp(47.8f);
    if (phi <= 25.0) return sp(47.8f) + sp(19.2f) * (phi - 20.0) / 5.0;
    if (phi <= 30.0) return sp(67.0f) + sp(16.1f) * (phi - 25.0) / 5.0;
    if (phi <= 35.0) return sp(83.1f) + sp(12.4f) * (phi - 30.0) / 5.0;
    if (phi <= 40.0) return sp(95.5f) + sp(19.3f) * (phi - 35.0) / 5.0;
    return sp(114.8f);
}

void api_side_friction(AnalysisModel& model, const HandedValues&, MethodProfile& p) {
    assert(model.segment_count >= 1);
    const bool english = model.unit_system == 1;
    const int n_pen = p.count;
    const double diameter = pile_diameter(model);

    // Step 1: unit side friction at the top and bottom of every segment.
    for (int j = 1; j <= model.segment_count; ++j) {
        const SegmentFriction f = model.seg.soil_type[j] > 1.0 ? clay_friction(model, j)
                                                               : sand_friction(model, j, english);
        p.segment_friction(1, j) = f.top;
        p.segment_friction(2, j) = f.bottom;
    }

    // Steps 2 and 3: unit side friction and its limit at every penetration. The segments'
    // maximum unit friction, with the requests for the API limit replaced, goes to the
    // accumulation, which limits the plug's sand friction with it.
    read_profile_at_penetrations(model, p);
    p.has_friction_limits = true;
    p.segment_max_unit_friction = model.seg.max_unit_friction;
    for (int i = 1; i <= n_pen; ++i) {
        p.friction_limit[i] = friction_limit_of(model, i, english);
        p.segment_max_unit_friction[segment_at(model, i)] = p.friction_limit[i];
    }

    // Step 4: trapezoidal integration over the pile length increment, limited by the trapezoid of
    // the limits, then the LRFD friction factors.
    const double tension_factor = model.loading_type == 1 ? model.tension_factor : 1.0;
    integrate_profile_friction(
        model, diameter, tension_factor, [&p](int k) { return p.friction_limit[k]; }, p);
}

void api_unit_end_bearing(const AnalysisModel& model, int segment, double& q_top,
                          double& q_bottom) {
    const SegmentSoil& seg = model.seg;
    const int j = segment;
    const double soil = seg.soil_type[j];
    const double max_bearing = seg.max_unit_bearing[j];
    if (soil <= 1.0 + kTolerance6 || soil > 2.5) {
        lambda_unit_end_bearing(model, j, q_top, q_bottom);
        return;
    }
    q_top = kClayBearingFactor * seg.undrained_shear_strength[j];
    q_bottom = kClayBearingFactor * seg.undrained_shear_strength[j];
    if (max_bearing != kNoLimit) {
        q_top = std::min(q_top, max_bearing);
        q_bottom = std::min(q_bottom, max_bearing);
    }
}

// The accumulation calls this for sand and silt segments only.
void api_sand_end_bearing(AnalysisModel& model, int segment, double& q_top, double& q_bottom) {
    api_unit_end_bearing(model, segment, q_top, q_bottom);
}

}  // namespace korva
