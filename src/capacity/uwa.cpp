// UWA method (UWA-05 type) for driven piles in sand.
//
// Source: UWA-05, Lehane, Schneider and Xu (2005), "The UWA-05 method for prediction of axial
// capacity of driven piles in sand", Proc. ISFOG 2005, Perth; clay by the ICP-type rule of
// cpt_common.
// Formulas and code names:
//   sand  tau = (sigma'rc + dsigma'rd) tan(phi - 5), sigma'rc = 0.03 qc A_r,eff^0.3
//         max(h / D, 2)^-0.5 (radial_stress, uwa_effective_area_ratio), dsigma'rd = 4 G dr / D
//         with G = 185 qc qc1N^-0.75 (sand_unit_friction).
// Departures: see the behaviours below and docs/methods.md.
//
// Units follow the run: English ft, in. (diameters), ksf, kips; SI m, mm, kPa, kN. The effective
// area ratio takes the inside diameter in metres in both unit systems. Behaviours that look like
// mistakes but are intended:
// - the dilation term uses four times a radial dilation of 0.02 mm (0.08 mm, 0.0031496063 in.);
// - the distance to the tip is floored at two diameters, also for segments below the tip;
// - in tension the sand values are 0.75 times the compression values; clay values do not change.
#include "capacity/uwa.hpp"

#include <algorithm>
#include <cmath>

#include "capacity/accumulation.hpp"
#include "model/constants.hpp"
#include "model/numeric.hpp"

namespace korva {

namespace {

constexpr double kMetresPerInch = sp(0.0254f);
constexpr double kMetresPerMillimetre = sp(0.001f);
constexpr double kDilationInches = sp(0.0031496063f);  // 4 x 0.02 mm, in.
constexpr double kDilationMillimetres = sp(0.08f);     // 4 x 0.02 mm
constexpr double kMinimumTipDistanceDiameters = 2.0;   // h / D
// Coefficients of UWA-05 (Lehane, Schneider and Xu 2005), dimensionless unless a unit is given.
constexpr double kShearModulusFactor = 185.0;  // G = 185 qc qc1N^-0.75
constexpr double kShearModulusExponent = 0.75;
constexpr double kTensionFactor = 0.75;        // tension / compression, sand
constexpr double kInfillDiameterMetres = 1.5;  // IFR = min(1, (Di / 1.5 m)^0.2)
constexpr double kInfillExponent = sp(0.2f);
constexpr double kAreaRatioExponent = sp(0.3f);    // A_r,eff^0.3
constexpr double kRadialStressFactor = sp(0.03f);  // sigma'rc = 0.03 qc A_r,eff^0.3 (h/D)^-0.5
// End bearing q = (0.15 + 0.45 A_r,eff) qc, at least 0.3 qc (closed or plugged) or 0.15 qc.
constexpr double kBearingBase = sp(0.15f);
constexpr double kBearingAreaSlope = sp(0.45f);
constexpr double kClosedBearingFloor = sp(0.3f);
constexpr double kOpenBearingFloor = sp(0.15f);

// Sand rule of the side friction for one effective vertical stress, before the tension factor.
double sand_unit_friction(const AnalysisModel& model, double qc, double radial_stress,
                          double tan_delta, double stress) {
    const double pa = cpt_side_friction_pressure(model);
    const double dilation = model.unit_system == 1 ? kDilationInches : kDilationMillimetres;
    const double qc1n = (qc / pa) / std::sqrt(std::max(kTolerance7, stress / pa));
    // Without a cone resistance the shear modulus vanishes with it (its limit as qc goes to 0).
    const double g =
        qc1n > 0.0 ? kShearModulusFactor * qc / std::pow(qc1n, kShearModulusExponent) : 0.0;
    const double dilation_stress = g * dilation / model.outside_diameter;
    double tau = (radial_stress + dilation_stress) * tan_delta;
    if (model.loading_type == 1) tau = tau * kTensionFactor;
    return tau;
}

}  // namespace

double uwa_effective_area_ratio(AnalysisModel& model) {
    const double di = cpt_inside_diameter(model);
    const double di_metres =
        model.unit_system == 1 ? di * kMetresPerInch : di * kMetresPerMillimetre;
    const double ifr = std::min(
        1.0, model.uwa_infill_power.at(di_metres / kInfillDiameterMetres,
                                       [](double x) { return std::pow(x, kInfillExponent); }));
    const double ratio = di / model.outside_diameter;
    return 1.0 - ifr * (ratio * ratio);
}

SegmentUnitFriction uwa_sand_side_friction(AnalysisModel& model, int segment) {
    const int j = segment;
    const double od = model.outside_diameter;
    const double qc = segment_cone_resistance(model, j, cpt_side_friction_pressure(model));
    const double h = std::max(kTolerance5, (model.embedded_length - cpt_segment_depth(model, j)) *
                                               cpt_length_to_diameter_unit(model));
    const double h_over_d = std::max(kMinimumTipDistanceDiameters, h / od);
    const double area_ratio_power = model.uwa_area_ratio_power.at(
        uwa_effective_area_ratio(model), [](double x) { return std::pow(x, kAreaRatioExponent); });
    const double radial_stress = kRadialStressFactor * qc * area_ratio_power / std::sqrt(h_over_d);
    // tan(phi - 5 degrees) of the segment, the same at both ends.
    const double tan_delta =
        segment_tan_delta(model, j, (model.seg.friction_angle[j] - 5.0) / kDegreesPerRadian);
    const double bottom = sand_unit_friction(model, qc, radial_stress, tan_delta,
                                             model.effective_vertical_stress(2, j));
    const double top = sand_unit_friction(model, qc, radial_stress, tan_delta,
                                          model.effective_vertical_stress(1, j));
    return same_for_plug(top, bottom);
}

void uwa_side_friction(AnalysisModel& model, const HandedValues&, MethodProfile& profile) {
    cpt_side_friction_pass(model, profile, uwa_sand_side_friction, icp_clay_side_friction);
}

void uwa_sand_end_bearing(AnalysisModel& model, int segment, double& q_top, double& q_bottom) {
    const int j = segment;
    const double qc = segment_cone_resistance(model, j, cpt_end_bearing_pressure(model));
    double q = qc * (kBearingBase + kBearingAreaSlope * uwa_effective_area_ratio(model));
    if (cpt_inside_diameter(model) < kTolerance4 || model.plug_option == 1) {
        q = std::max(kClosedBearingFloor * qc, q);
    } else {
        q = std::max(kOpenBearingFloor * qc, q);
    }
    q_top = q;
    q_bottom = q;
    limit_sand_end_bearing(model, j, q_top, q_bottom);
}

}  // namespace korva
