// Verification printout: the t-z curves the load-settlement analysis would generate at depths
// the user lists, built with the same rules and the same peak values, so that they can be
// checked against other sources.
#pragma once

#include "korva/result.hpp"
#include "model/analysis_model.hpp"
#include "settlement/transfer_curves.hpp"

namespace korva {

// True when a listed depth (ft or m below ground) lies inside the soil data: from the ground
// surface down to the deepest data point, both included.
bool verification_depth_in_range(const AnalysisModel& m, double depth);

// The curve at a depth below ground, as an analysis curve is built there (no stickup shift).
TransferCurve verification_curve(const AnalysisModel& m, double depth);

// One curve per listed depth, in list order, when verification depths were listed (points only
// for the depths in range); empty otherwise.
std::vector<TzCurve> verification_curves(const AnalysisModel& m);

}  // namespace korva
