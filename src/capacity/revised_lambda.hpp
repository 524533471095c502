// Revised Lambda method for driven piles: the total skin friction down to the tip in one step,
// Q = lambda (sigma'v,avg + 2 X_avg) P z, from the soil strength and the vertical effective stress
// averaged over the embedded depth, with lambda falling with the logarithm of a pile-soil
// compressibility ratio. The end bearing of sands is Nq sigma'v with a limit read from Nq.
#pragma once

#include "capacity/method_profile.hpp"
#include "model/analysis_model.hpp"
#include "model/methods.hpp"  // lambda_side_friction, lambda_sand_end_bearing

namespace korva {

// Unit end bearing at the top and bottom of sand or silt segment i: the bearing factor of the
// segment times the effective stress (no critical-depth limit), at most the segment's maximum
// unit bearing or, when none was entered, the limit tabulated against the bearing factor. Shared
// with the API RP-2A method.
void lambda_unit_end_bearing(const AnalysisModel& model, int segment, double& q_top,
                             double& q_bottom);

}  // namespace korva
