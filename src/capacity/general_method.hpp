// General method: unit skin friction and unit end bearing given by the user for every soil point
// (soil columns 13 and 14), turned into cumulative skin friction and end-bearing force at every
// penetration. Accumulation index 9.
//
// Units follow the run: English ft, in. (diameters), ksf, kips; SI m, mm, kPa, kN. The segment
// values are used as the soil profile stores them (already in ksf or kPa).
#pragma once

#include "capacity/method_profile.hpp"
#include "model/analysis_model.hpp"
#include "model/methods.hpp"  // general_side_friction, general_method_applies

namespace korva {

// general_method_applies: true when any computation segment has a non-zero user unit skin
// friction or unit end bearing; only then does the general method run.

// general_side_friction fills the profile: the LRFD-factored skin friction (0 at the head), the
// user unit skin friction of segment k, and its own end-bearing force (the user unit end bearing
// of the segment passed times the tip area, not yet LRFD-factored) in profile.tip. Sets
// penetration_depth 1..m + 1 to the vertical depths. Under tension the run follows it with the
// accumulation, which replaces the end bearing by the self weight.

// Tip area of the general method (ft2 or m2): the user tip area when above 1.0E-4; otherwise the
// annulus for an unplugged pile (plug_option 2), the full section for any other plug option.
// The inside diameter of the annulus is 0 for a closed-ended pile.
double general_tip_area(const AnalysisModel& model);

}  // namespace korva
