// General method: unit skin friction and unit end bearing given by the user for every soil point
// (soil columns 13 and 14), turned into cumulative skin friction and end-bearing force at every
// penetration. Accumulation index 9.
//
// Units follow the run: English ft, in. (diameters), ksf, kips; SI m, mm, kPa, kN. The segment
// values are used as the soil profile stores them (already in ksf or kPa).
#pragma once

#include "model/analysis_model.hpp"

namespace korva {

// True when any computation segment has a non-zero user unit skin friction or unit end bearing;
// only then does the general method run.
bool general_method_applies(const AnalysisModel& model);

// Fills general_cumulative_side_friction (LRFD-factored, element 1 is 0), general_end_bearing_force
// (unit end bearing of the segment passed times the tip area, not yet LRFD-factored),
// general_unit_side_friction (the user unit skin friction of segment k) and penetration_depth
// (vertical depths, entries 1..m + 1). Sets method_index to 9; under tension loading the caller
// follows it with accumulate_capacity, which replaces general_end_bearing_force by the self weight.
void general_method_pass(AnalysisModel& model);

// Tip area of the general method (ft2 or m2): the user tip area when above 1.0E-4; otherwise the
// annulus for an unplugged pile (plug_option 2), the full section for any other plug option.
// The inside diameter of the annulus is 0 for a closed-ended pile.
double general_tip_area(const AnalysisModel& model);

}  // namespace korva
