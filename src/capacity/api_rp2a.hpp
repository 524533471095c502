// API RP-2A (2010) method for offshore driven piles: the alpha method for the side friction of
// clays and silts, the beta (K tan delta) method with limiting values for sands, and the Nq
// method with limiting unit end bearing for sands. Accumulation index 4.
//
// Units follow the run: English ft, in. (diameter), ksf, kips; SI m, mm, kPa, kN.
#pragma once

#include "capacity/method_profile.hpp"
#include "model/analysis_model.hpp"
#include "model/methods.hpp"  // api_side_friction, api_sand_end_bearing

namespace korva {

// api_side_friction fills the profile: the unit side friction of every segment, the unit side
// friction limited by the API limit at every penetration with the limit itself, the skin friction
// increments and the LRFD-factored skin friction, and the segments' maximum unit friction with a
// value of exactly 9999 in a sand segment replaced by the API limit for its friction angle (its
// accumulation limits the plug's sand friction with it). Raises the bottom effective stress of
// clay segments to 1.0E-10 and sets penetration_depth 1..m + 1 to the vertical depths.

// Unit end bearing at the top and bottom of segment j: Nq sigma'v limited by the user maximum or
// by the limit tabulated against Nq for sand and silt (the Revised Lambda rule), 9 su limited by
// the user maximum for clay. The bearing factor is used as held (the accumulation has replaced a
// 0 by the tabulated value before it calls this).
void api_unit_end_bearing(const AnalysisModel& model, int segment, double& q_top, double& q_bottom);

// API limiting unit skin friction (ksf, or kPa in SI) against the friction angle phi (degrees),
// the value that a maximum unit friction of exactly 9999 in a sand segment stands for.
double api_friction_limit_of_angle(double phi, bool english);

}  // namespace korva
