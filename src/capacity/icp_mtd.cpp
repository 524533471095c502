// ICP/MTD method (ICP-05 type) for driven piles in sand.
//
// Source: ICP-05, Jardine, Chow, Overy and Standing (2005), "ICP design methods for driven piles
// in sands and clays", Thomas Telford; clay in the MTD form of Jardine and Chow (1996), MTD
// publication 96/103.
// Formulas and code names:
//   sand  tau = (sigma'rc + 2 G dr / R) tan(delta), sigma'rc = 0.029 qc (sigma'v / pa)^0.13
//         (h / R*)^-0.38 (radial_stress), G from qc and eta = qc / sqrt(pa sigma'v),
//         delta = phi - 5;
//   clay  the ICP-type rule of cpt_common (icp_clay_side_friction).
// Departures: see the behaviours below and docs/methods.md.
//
// Units follow the run: English ft, in. (diameters), ksf, kips; SI m, mm, kPa, kN. The end bearing
// compares the pile with the 36 mm cone in millimetres in both unit systems. Behaviours that look
// like mistakes but are intended:
// - the distance to the tip is held at 8 R* near and below the tip, for sand without a warning;
// - the shear modulus of the dilation term takes the bottom effective stress of the segment for
//   both of its ends;
// - the end bearing of an open pile is the full cone resistance when the pile is unplugged.
#include "capacity/icp_mtd.hpp"

#include <algorithm>
#include <cmath>

#include "capacity/accumulation.hpp"
#include "model/constants.hpp"
#include "model/numeric.hpp"

namespace korva {

namespace {

constexpr double kRadialDilationInches = sp(0.0007874016f);  // 0.02 mm
constexpr double kRadialDilationMillimetres = sp(0.02f);
constexpr double kMillimetresPerInch = sp(25.4f);
constexpr double kConeDiameterMillimetres = 36.0;
constexpr double kLargePileMillimetres = 900.0;  // above it the end bearing has a lower bound
// Coefficients of ICP-05 (Jardine, Chow, Overy and Standing 2005), dimensionless.
constexpr double kRadialStressFactor = sp(0.029f);  // sigma'rc = 0.029 qc (sigma'v/pa)^0.13 r^-0.38
constexpr double kStressExponent = sp(0.13f);
constexpr double kDistanceExponent = -sp(0.38f);
// G = qc / (0.0203 + 0.00125 eta - 1.216E-6 eta^2), eta = qc / sqrt(pa sigma'v).
constexpr double kModulusConstant = sp(0.0203f);
constexpr double kModulusLinear = sp(0.00125f);
constexpr double kModulusQuadratic = sp(1.216e-6f);
constexpr double kTensionRadialFactor = sp(0.8f);    // tension: 0.8 sigma'rc
constexpr double kOpenPipeTensionFactor = sp(0.9f);  // tension, open pipe: 0.9 tau
constexpr double kClosedBearingFloor = sp(0.3f);     // large closed pile: q >= 0.3 qc
constexpr double kOpenBearingFloor = sp(0.15f);      // large open pile: q >= 0.15 qc

// Radial effective stress at failure for one vertical effective stress, with r^-0.38 of the
// segment's distance ratio r = h / R* (the same for both ends of the segment).
double radial_stress(AnalysisModel& model, double qc, double pa, double stress, double r_term) {
    const double stress_power = model.icp_stress_power.at(
        stress / pa, [](double x) { return std::pow(x, kStressExponent); });
    return kRadialStressFactor * qc * stress_power * r_term;
}

}  // namespace

SegmentUnitFriction icp_sand_side_friction(AnalysisModel& model, int segment) {
    const int j = segment;
    const double pa = cpt_side_friction_pressure(model);
    const double od = model.outside_diameter;
    const double di = cpt_inside_diameter(model);
    const double radius = od / 2.0;
    const double r_star = std::sqrt((od * od - di * di) / 4.0);
    const double qc = segment_cone_resistance(model, j, pa);
    const double h = std::max(kTolerance5, (model.embedded_length - cpt_segment_depth(model, j)) *
                                               cpt_length_to_diameter_unit(model));
    const double r = std::max(kMinimumTipDistanceRatio, h / r_star);

    const double stress_bottom = model.effective_vertical_stress(2, j);
    const double eta = qc / std::sqrt(pa * stress_bottom);
    // Without a cone resistance the shear modulus is 0 (also where the stress is 0).
    const double g =
        qc > 0.0 ? qc / (kModulusConstant + kModulusLinear * eta - kModulusQuadratic * (eta * eta))
                 : 0.0;
    const double dilation =
        model.unit_system == 1 ? kRadialDilationInches : kRadialDilationMillimetres;
    const double dilation_stress = 2.0 * g * dilation / radius;
    const double tan_delta =
        segment_tan_delta(model, j, (model.seg.friction_angle[j] - 5.0) / kDegreesPerRadian);

    const double r_term = std::pow(r, kDistanceExponent);
    const auto tau = [&](double stress) {
        const double sigma_rc = radial_stress(model, qc, pa, stress, r_term);
        if (model.loading_type != 1) return (sigma_rc + dilation_stress) * tan_delta;
        double t = (kTensionRadialFactor * sigma_rc + dilation_stress) * tan_delta;
        if (di > kTolerance5) t = t * kOpenPipeTensionFactor;
        return t;
    };
    const double top = tau(model.effective_vertical_stress(1, j));  // the bottom just above
    const double bottom = tau(stress_bottom);
    return same_for_plug(top, bottom);
}

void icp_side_friction(AnalysisModel& model, const HandedValues&, MethodProfile& profile) {
    cpt_side_friction_pass(model, profile, icp_sand_side_friction, icp_clay_side_friction);
}

void icp_sand_end_bearing(AnalysisModel& model, int segment, double& q_top, double& q_bottom) {
    const int j = segment;
    const double qc = segment_cone_resistance(model, j, cpt_end_bearing_pressure(model));
    const double d_mm = model.unit_system == 1 ? model.outside_diameter * kMillimetresPerInch
                                               : model.outside_diameter;
    const double log_ratio = std::log10(d_mm / kConeDiameterMillimetres);
    double q;
    if (cpt_inside_diameter(model) < kTolerance4) {
        q = (1.0 - 0.5 * log_ratio) * qc;
        if (d_mm > kLargePileMillimetres) q = std::max(kClosedBearingFloor * qc, q);
    } else {
        q = (0.5 - 0.25 * log_ratio) * qc;
        if (d_mm > kLargePileMillimetres) q = std::max(kOpenBearingFloor * qc, q);
        if (model.plug_option == 2) q = qc;
    }
    q_top = q;
    q_bottom = q;
    limit_sand_end_bearing(model, j, q_top, q_bottom);
}

}  // namespace korva
