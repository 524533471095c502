// What the four cone-resistance (CPT-based) offshore methods NGI, ICP/MTD, Fugro and UWA share: the
// cone resistance of a segment, the side-friction pass that turns a method's sand and clay rules
// into unit side friction and skin friction at every penetration, and the ICP-type clay rules for
// side friction (the effective-stress rule of the Imperial College method, with the interface
// friction angle from the plasticity index) and for unit end bearing.
//
// Units follow the run: English ft, in. (diameters), ksf, kips; SI m, mm, kPa, kN. Inside the rules
// distances to the pile tip are taken in in. or mm, so that they divide by the diameters directly.
#pragma once

#include "capacity/method_profile.hpp"
#include "capacity/warnings.hpp"
#include "model/analysis_model.hpp"
#include "model/methods.hpp"  // icp_clay_end_bearing: the ICP-type clay end bearing

namespace korva {

// Unit side friction of one segment at its top and bottom, and the unit friction handed to the
// soil-plug computation (the method's slot of method_unit_friction). The plug values are the same
// as the side friction except in the NGI clay rule.
struct SegmentUnitFriction {
    double top = 0.0;
    double bottom = 0.0;
    double plug_top = 0.0;
    double plug_bottom = 0.0;
};

// The same values for the side friction and for the plug.
constexpr SegmentUnitFriction same_for_plug(double top, double bottom) {
    return {top, bottom, top, bottom};
}

// A method's sand rule for the unit side friction of segment j (no warnings), and its clay rule,
// whose warnings go to `warnings`.
using SandFrictionRule = SegmentUnitFriction (*)(AnalysisModel& model, int segment);
using ClayFrictionRule = SegmentUnitFriction (*)(AnalysisModel& model, Warnings& warnings,
                                                 int segment);

// Atmospheric pressure of the side-friction rules (2.0885546 ksf or 100 kPa) and of the unit
// end-bearing rules (2.1168 ksf or 100 kPa).
double cpt_side_friction_pressure(const AnalysisModel& model);
double cpt_end_bearing_pressure(const AnalysisModel& model);

// Inside diameter of the pile near the tip, in. or mm: 0 for a closed-ended pile, otherwise the
// inside diameter of the end section.
double cpt_inside_diameter(const AnalysisModel& model);

// Depth of segment j in the rules, the top of the segment: (j - 1) segment_length.
double cpt_segment_depth(const AnalysisModel& model, int segment);

// Factor from the length unit to the diameter unit: 12 (ft to in.) or 1000 (m to mm).
double cpt_length_to_diameter_unit(const AnalysisModel& model);

// Cone resistance qc of segment j in ksf or kPa: the segment's own value; else the CPT data file's
// table at the depth of the segment; else, without a table, 2.8 N pa from the blow count with the
// atmospheric pressure given.
double segment_cone_resistance(const AnalysisModel& model, int segment, double pa);

// Limits a sand unit end bearing to the segment's maximum unit bearing unless that is the "no
// limit" value or at most 0.001 (an unset limit).
void limit_sand_end_bearing(const AnalysisModel& model, int segment, double& q_top,
                            double& q_bottom);

// The side-friction pass of a cone-based method: fills the profile's unit side
// friction of every segment and the unit friction handed to the plug from the sand rule (soil
// type at most 1) or the clay rule (every other segment, after its bottom effective stress is
// raised to 1.0E-10), with the rules' warnings and the depth of their segment; then, for
// penetrations k = 1..m, the unit side friction (no friction limit), the skin friction increments
// and the LRFD-factored skin friction. Sets penetration_depth 1..m + 1 to the vertical depths.
void cpt_side_friction_pass(AnalysisModel& model, MethodProfile& profile,
                            SandFrictionRule sand_rule, ClayFrictionRule clay_rule);

// Interface friction angle delta_f (degrees) against the plasticity index (%): 34 at PI <= 0,
// 8.5 above 80, linear in between.
double icp_interface_friction_angle(double plasticity_index);

// ICP-type clay rule for side friction (UWA, Fugro, ICP/MTD): 0.8 sigma'v tan(delta_f) Kc with
// Kc = (2 - 0.625 log10(su / su,r)) YSR^0.42 (h/R*)^-0.2. Adds a warning for a negative
// plasticity index, for h/R* below 8 (8 is used) and for a missing undrained or remolded strength
// (sensitivity 1 is used).
SegmentUnitFriction icp_clay_side_friction(AnalysisModel& model, Warnings& warnings, int segment);

}  // namespace korva
