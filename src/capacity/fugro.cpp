// Fugro method (Fugro-05 type) for offshore driven piles in sand.
//
// Source: Fugro-05, Kolk, Baaijens and Senders (2005), "Design criteria for pipe piles in silica
// sands", Proc. ISFOG 2005, Perth; clay by the ICP-type rule of cpt_common.
// Formulas and code names (sand_unit_friction, r = h / R*):
//   compression tau = 0.08 qc (sigma'v / pa)^0.05 r^-0.9,
//   tension     tau = 0.045 qc (sigma'v / pa)^0.15 max(4, r)^-0.85.
// Departures: see the behaviours below and docs/methods.md.
//
// Units follow the run: English ft, in. (diameters), ksf, kips; SI m, mm, kPa, kN. Behaviours that
// look like mistakes but are intended:
// - the friction angle plays no part in the sand rule;
// - within 4 R* of the tip the compression form holds its value at h = 4 R* and falls linearly
//   to zero at the tip, by the factor h / (4 R*), as the published rule has it; the tension form
//   instead holds the distance at 4 R*;
// - a segment at or below the tip has its distance floored at 1.0E-5 in. or mm.
#include "capacity/fugro.hpp"

#include <algorithm>
#include <cmath>

#include "model/constants.hpp"
#include "model/numeric.hpp"

namespace korva {

namespace {

constexpr double kNearTipRatio = 4.0;  // h / R* below which the compression form is reduced
// Coefficients of Fugro-05 (Kolk, Baaijens and Senders 2005), dimensionless.
constexpr double kCompressionFactor = sp(0.08f);  // tau = 0.08 qc (sigma'v / pa)^0.05 r^-0.9
constexpr double kCompressionStressExponent = sp(0.05f);
constexpr double kCompressionDistanceExponent = -sp(0.9f);
constexpr double kTensionFactor = sp(0.045f);  // tau = 0.045 qc (sigma'v / pa)^0.15 r^-0.85
constexpr double kTensionStressExponent = sp(0.15f);
constexpr double kTensionDistanceExponent = -sp(0.85f);
constexpr double kBearingFactor = sp(8.5f);  // q = 8.5 pa A_r^0.25 sqrt(qc / pa)
constexpr double kAreaRatioExponent = 0.25;

// The power of the distance ratio r = h / R* in the unit side friction: the same for both ends of
// a segment.
double distance_term(const AnalysisModel& model, double r) {
    if (model.loading_type == 1) {
        return std::pow(std::max(kNearTipRatio, r), kTensionDistanceExponent);
    }
    return std::pow(r > kNearTipRatio ? r : kNearTipRatio, kCompressionDistanceExponent);
}

// Unit side friction for one effective vertical stress at the distance h (in. or mm) from the tip,
// r = h / R*, with the distance term of r.
double sand_unit_friction(AnalysisModel& model, double qc, double h, double r_star, double r,
                          double r_term, double stress) {
    const double pa = cpt_side_friction_pressure(model);
    if (model.loading_type == 1) {
        const double s = model.fugro_tension_stress_power.at(
            stress / pa, [](double x) { return std::pow(x, kTensionStressExponent); });
        return kTensionFactor * qc * s * r_term;
    }
    const double s = model.fugro_stress_power.at(
        stress / pa, [](double x) { return std::pow(x, kCompressionStressExponent); });
    if (r > kNearTipRatio) return kCompressionFactor * qc * s * r_term;
    return kCompressionFactor * qc * s * r_term * h / (kNearTipRatio * r_star);
}

}  // namespace

SegmentUnitFriction fugro_sand_side_friction(AnalysisModel& model, int segment) {
    const int j = segment;
    const double od = model.outside_diameter;
    const double ratio = cpt_inside_diameter(model) / od;
    const double r_star = (od / 2.0) * std::sqrt(1.0 - ratio * ratio);
    const double qc = segment_cone_resistance(model, j, cpt_side_friction_pressure(model));
    const double h = std::max(kTolerance5, (model.embedded_length - cpt_segment_depth(model, j)) *
                                               cpt_length_to_diameter_unit(model));
    const double r = h / r_star;
    const double r_term = distance_term(model, r);
    // The top first: its stress is the bottom's of the segment just above.
    const double top =
        sand_unit_friction(model, qc, h, r_star, r, r_term, model.effective_vertical_stress(1, j));
    const double bottom =
        sand_unit_friction(model, qc, h, r_star, r, r_term, model.effective_vertical_stress(2, j));
    return same_for_plug(top, bottom);
}

void fugro_side_friction(AnalysisModel& model, const HandedValues&, MethodProfile& profile) {
    cpt_side_friction_pass(model, profile, fugro_sand_side_friction, icp_clay_side_friction);
}

void fugro_sand_end_bearing(AnalysisModel& model, int segment, double& q_top, double& q_bottom) {
    const int j = segment;
    const double pa = cpt_end_bearing_pressure(model);
    const double qc = segment_cone_resistance(model, j, pa);
    const double ratio = cpt_inside_diameter(model) / model.outside_diameter;
    const double area_ratio = 1.0 - ratio * ratio;
    const double area_ratio_power = model.fugro_area_ratio_power.at(
        area_ratio, [](double x) { return std::pow(x, kAreaRatioExponent); });
    const double q = kBearingFactor * pa * area_ratio_power * std::sqrt(qc / pa);
    q_top = q;
    q_bottom = q;
    limit_sand_end_bearing(model, j, q_top, q_bottom);
}

}  // namespace korva
