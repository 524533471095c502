// The procedure shared by the cone-resistance methods NGI, ICP/MTD, Fugro and UWA.
//
// Units follow the run: English ft, in. (diameters), ksf (the cone resistance of the soil data
// and of the CPT data file is held in psf and divided by 1000 here), kips; SI m, mm, kPa, kN.
// Behaviours that look like mistakes but are intended:
// - the friction profile is computed once for the full embedded length: the distance from a
//   segment to the pile tip always uses the embedded length, also when the accumulation later
//   integrates the profile only down to a shorter penetration;
// - the depth of a segment in the rules is its top, (j - 1) segment_length, also for the depth at
//   which the CPT data file is read;
// - the side-friction pass calls silt (soil type 3) clay, while the end-bearing rules call it sand;
// - no tension factor and no friction limit apply: each rule has its own tension variant;
// - the skin friction increment is integrated over the pile length increment, not over the
//   vertical spacing of the penetrations;
// - the clay rule warns once per clay segment closer to the tip than 8 R*, and once per clay
//   segment below the tip, for each of the three methods that use it.
#include "capacity/cpt_common.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <limits>
#include <string>

#include "capacity/accumulation.hpp"
#include "capacity/skin_friction.hpp"
#include "model/constants.hpp"
#include "model/numeric.hpp"
#include "soil/soil_profile.hpp"

namespace korva {

namespace {

constexpr double kUnsetBearingLimit = sp(0.001f);  // a maximum unit bearing at or below it
// ICP-type clay rule (Jardine and Chow 1996, ICP-05), dimensionless:
// tau = 0.8 sigma'v tan(delta_f) Kc, Kc = (2 - 0.625 log10(su / su,r)) YSR^0.42 (h / R*)^-0.2.
constexpr double kClayFailureFactor = sp(0.8f);
constexpr double kSensitivitySlope = 0.625;
constexpr double kYieldRatioExponent = sp(0.42f);
constexpr double kDistanceExponent = -sp(0.2f);
// ICP clay end bearing against qc: closed or plugged, drained or undrained, and open unplugged.
constexpr double kPluggedDrainedBearing = sp(0.65f);
constexpr double kClosedDrainedBearing = sp(1.3f);
constexpr double kPluggedUndrainedBearing = sp(0.4f);
constexpr double kClosedUndrainedBearing = sp(0.8f);
constexpr double kOpenDrainedBearing = sp(1.6f);

// Interface friction angle delta_f (degrees) against the plasticity index (%).
// clang-format off
constexpr std::array<ChartPoint, 17> kInterfaceFrictionAngle{{
    {0, 34}, {5, 32}, {10, 29}, {15, 27}, {20, sp(24.5f)}, {25, sp(22.5f)}, {30, 20},
    {35, sp(18.5f)}, {40, 17}, {45, sp(15.2f)}, {50, sp(14.7f)}, {55, 13}, {60, sp(12.3f)},
    {65, sp(11.5f)}, {70, 10}, {75, sp(9.2f)}, {80, sp(8.5f)}}};
// clang-format on
static_assert(rises(kInterfaceFrictionAngle));

// Minimum distance to the pile tip of the clay rule, in equivalent radii R*.

bool is_english(const AnalysisModel& model) {
    return model.unit_system == 1;
}

// Sand in the side-friction pass: soil type at most 1 (at most 1 + 1.0E-6 in SI).
bool is_sand_for_side_friction(const AnalysisModel& model, int j) {
    const double soil = model.seg.soil_type[j];
    return is_english(model) ? soil <= 1.0 : soil <= 1.0 + kTolerance6;
}

}  // namespace

bool cone_methods_apply(const AnalysisModel& model) {
    return model.soil_table_option == 1;
}

double cpt_side_friction_pressure(const AnalysisModel& model) {
    return is_english(model) ? kSideFrictionPressureKsf : kAtmosphericPressureKpa;
}

double cpt_end_bearing_pressure(const AnalysisModel& model) {
    return is_english(model) ? kAtmosphericPressureKsf : kAtmosphericPressureKpa;
}

double cpt_inside_diameter(const AnalysisModel& model) {
    return model.end_condition == 1 ? 0.0 : model.end_section_inside_diameter;
}

double cpt_segment_depth(const AnalysisModel& model, int segment) {
    return static_cast<double>(segment - 1) * model.segment_length;
}

double cpt_length_to_diameter_unit(const AnalysisModel& model) {
    return is_english(model) ? 12.0 : 1000.0;
}

double segment_cone_resistance(const AnalysisModel& model, int segment, double pa) {
    assert(segment >= 1 && segment <= model.segment_count);
    const bool english = is_english(model);
    const double own = model.seg.cpt_qc[segment];
    if (own >= kTolerance5) return english ? own / 1000.0 : own;
    if (model.cpt_table_count >= 1) {
        const double table = cone_resistance_at_segment_top(model, segment);
        return english ? table / 1000.0 : table;
    }
    return kConeFactorOfBlowCount * model.seg.blow_count[segment] * pa;
}

void limit_sand_end_bearing(const AnalysisModel& model, int segment, double& q_top,
                            double& q_bottom) {
    const double limit = model.seg.max_unit_bearing[segment];
    if (limit != kNoLimit && !(limit <= kUnsetBearingLimit)) {
        q_top = std::min(q_top, limit);
        q_bottom = std::min(q_bottom, limit);
    }
}

void cpt_side_friction_pass(AnalysisModel& model, MethodProfile& p, SandFrictionRule sand_rule,
                            ClayFrictionRule clay_rule) {
    assert(model.segment_count >= 1);

    // Step 1: unit side friction of every segment; the rules' warnings are filed with the depth
    // of the segment.
    Warnings warnings;
    for (int j = 1; j <= model.segment_count; ++j) {
        SegmentUnitFriction f;
        if (is_sand_for_side_friction(model, j)) {
            f = sand_rule(model, j);
        } else {
            floor_clay_bottom_stress(model, j);
            f = clay_rule(model, warnings, j);
        }
        p.segment_friction(1, j) = f.top;
        p.segment_friction(2, j) = f.bottom;
        p.plug_friction(1, j) = f.plug_top;
        p.plug_friction(2, j) = f.plug_bottom;
        for (std::string& text : warnings) {
            p.warnings.push_back({std::move(text), cpt_segment_depth(model, j)});
        }
        warnings.clear();
    }

    // Steps 2 and 3: unit side friction at every penetration; no friction limit.
    read_profile_at_penetrations(model, p);

    // Steps 4 and 5: trapezoidal integration over the pile length increment and the cumulative
    // skin friction with the LRFD friction factors; no tension factor (each rule has its own
    // tension form) and no limit.
    const double diameter = model.outside_diameter / cpt_length_to_diameter_unit(model);
    integrate_profile_friction(
        model, diameter, 1.0, [](int) { return std::numeric_limits<double>::infinity(); }, p);
}

double icp_interface_friction_angle(double plasticity_index) {
    return interpolate(kInterfaceFrictionAngle, plasticity_index);
}

SegmentUnitFriction icp_clay_side_friction(AnalysisModel& model, Warnings& warnings, int segment) {
    const int j = segment;
    const SegmentSoil& seg = model.seg;
    const double pi = seg.plasticity_index[j];
    if (pi < 0.0) warnings.emplace_back("ERROR - NO DATA FOUND FOR PLASTIC INDEX.");
    const double delta_f = icp_interface_friction_angle(pi);

    const double od = model.outside_diameter;
    const double di = cpt_inside_diameter(model);
    const double r_star = std::sqrt((od * od - di * di) / 4.0);
    double h_ratio = (model.embedded_length - cpt_segment_depth(model, j)) *
                     cpt_length_to_diameter_unit(model) / r_star;
    if (h_ratio < kMinimumTipDistanceRatio) {
        warnings.emplace_back("WARNING - h/R SHOULD BE GREATER THAN 8.");
        h_ratio = kMinimumTipDistanceRatio;
    }

    // Sensitivity term: without an undrained or a remolded strength the clay is taken as
    // insensitive.
    const double su = seg.undrained_shear_strength[j];
    const double su_remolded = seg.remolded_shear_strength[j];
    double delta_ivy = 0.0;
    if (su > 0.0 && su_remolded > 0.0) {
        delta_ivy = std::log10(su / su_remolded);
    } else {
        warnings.emplace_back("WARNING - SENSITIVITY TAKEN AS 1 (NO REMOLDED SHEAR STRENGTH).");
    }

    // The powers and the tangent are those of the segment in every method of the pass.
    const double ysr = seg.blow_count[j];
    const double kc = (2.0 - kSensitivitySlope * delta_ivy) *
                      model.clay_yield_ratio_power[j].at(
                          ysr, [](double x) { return std::pow(x, kYieldRatioExponent); }) *
                      model.clay_distance_ratio_power[j].at(
                          h_ratio, [](double x) { return std::pow(x, kDistanceExponent); });
    const double tan_delta = model.clay_tan_delta[j].at(delta_f / kDegreesPerRadian,
                                                        [](double x) { return std::tan(x); });
    const double top = kClayFailureFactor * model.effective_vertical_stress(1, j) * tan_delta * kc;
    const double bottom =
        kClayFailureFactor * model.effective_vertical_stress(2, j) * tan_delta * kc;
    return same_for_plug(top, bottom);
}

void icp_clay_end_bearing(AnalysisModel& model, int segment, double& q_top, double& q_bottom) {
    const int j = segment;
    const double su = model.seg.undrained_shear_strength[j];
    q_top = 9.0 * su;
    q_bottom = 9.0 * su;
    const double qc = segment_cone_resistance(model, j, cpt_end_bearing_pressure(model));
    const double di = cpt_inside_diameter(model);
    const int plug = model.plug_option;
    const int drained = model.icp_clay_drained;

    bool applies = false;
    double q = 0.0;
    if (di < kTolerance6 || plug == 1) {
        // Closed-ended, or an open pile forced to plug.
        if (drained == 1) {
            q = plug == 1 ? kPluggedDrainedBearing * qc : kClosedDrainedBearing * qc;
            applies = true;
        } else if (drained == 0) {
            q = plug == 1 ? kPluggedUndrainedBearing * qc : kClosedUndrainedBearing * qc;
            applies = true;
        }
    } else if (plug == 2) {
        // Open-ended and unplugged; with the program deciding the plug the 9 su values stay.
        if (drained == 1) {
            q = kOpenDrainedBearing * qc;
            applies = true;
        } else if (drained == 0) {
            q = qc;
            applies = true;
        }
    }
    if (applies) {
        q_top = q;
        q_bottom = q;
    }
    const double limit = model.seg.max_unit_bearing[j];
    if (limit != kNoLimit) {
        q_top = std::min(q_top, limit);
        q_bottom = std::min(q_bottom, limit);
    }
}

}  // namespace korva
