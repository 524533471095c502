// API RP-2A (2010) method for offshore driven piles: the alpha method for the side friction of
// clays and silts, the beta (K tan delta) method with limiting values for sands, and the Nq
// method with limiting unit end bearing for sands. Accumulation index 4.
//
// Units follow the run: English ft, in. (diameter), ksf, kips; SI m, mm, kPa, kN.
#pragma once

#include "capacity/end_bearing_rules.hpp"  // api_sand_end_bearing: api_unit_end_bearing on sand
#include "model/analysis_model.hpp"

namespace korva {

// Unit side friction of every segment (segment_unit_friction), the unit side friction, its API
// limit and the limited value at every penetration (unit_side_friction, api_friction_limit,
// limited_unit_side_friction), the skin friction increments and the LRFD-factored cumulative skin
// friction (side_friction_increment, cumulative_side_friction), the API slot of
// settlement_side_friction and penetration_depth (vertical depths, entries 1..m + 1).
// Writes back into the model, for the rest of the run: the bottom effective stress of clay
// segments raised to 1.0E-10, and a max_unit_friction of exactly 9999 in a sand segment replaced
// by the API limit for its friction angle. Sets method_index to 4; the caller follows it with
// accumulate_capacity.
void api_side_friction(AnalysisModel& model);

// Unit end bearing at the top and bottom of segment j: Nq sigma'v limited by the user maximum or
// by the limit tabulated against Nq for sand and silt (the Revised Lambda rule), 9 su limited by
// the user maximum for clay. The bearing factor is used as held (the accumulation has replaced a
// 0 by the tabulated value before it calls this).
void api_unit_end_bearing(const AnalysisModel& model, int segment, double& q_top, double& q_bottom);

// API limiting unit skin friction (ksf, or kPa in SI) against the friction angle phi (degrees),
// the value that a maximum unit friction of exactly 9999 in a sand segment stands for.
double api_friction_limit_of_angle(double phi, bool english);

}  // namespace korva
