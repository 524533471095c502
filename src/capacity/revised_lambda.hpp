// Revised Lambda method for driven piles: the total skin friction down to the tip in one step,
// Q = lambda (sigma'v,avg + 2 X_avg) P z, from the soil strength and the vertical effective stress
// averaged over the embedded depth, with lambda falling with the logarithm of a pile-soil
// compressibility ratio. The end bearing of sands is Nq sigma'v with a limit read from Nq.
#pragma once

#include "capacity/end_bearing_rules.hpp"  // lambda_sand_end_bearing: lambda_unit_end_bearing
#include "model/analysis_model.hpp"

namespace korva {

// Unit side friction (lambda_unit_side_friction) and LRFD-factored cumulative skin friction
// (lambda_cumulative_side_friction) at every penetration, and the Revised Lambda slot of
// settlement_side_friction. Sets penetration_depth 1..m + 1 to the vertical depths. The caller
// then sets method_index to 3 and runs accumulate_capacity.
void lambda_side_friction(AnalysisModel& model);

// Unit end bearing at the top and bottom of sand or silt segment i: the bearing factor of the
// segment times the effective stress (no critical-depth limit), at most the segment's maximum
// unit bearing or, when none was entered, the limit tabulated against the bearing factor. Shared
// with the API RP-2A method.
void lambda_unit_end_bearing(const AnalysisModel& model, int segment, double& q_top,
                             double& q_bottom);

}  // namespace korva
