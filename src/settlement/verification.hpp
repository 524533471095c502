// Verification printout: the t-z curves the load-settlement analysis would generate at depths
// the user lists, built with the same rules and the same peak values, so that they can be
// checked against other sources.
#pragma once

#include "engine/analysis_model.hpp"
#include "engine/run_output.hpp"
#include "settlement/transfer_curves.hpp"

namespace korva {

// True when a listed depth (ft or m below ground) lies inside the soil data: from the ground
// surface down to the deepest data point, both included.
bool verification_depth_in_range(const AnalysisModel& m, double depth);

// The curve at a depth below ground, as an analysis curve is built there (no stickup shift).
TransferCurve verification_curve(const AnalysisModel& m, double depth);

// When verification depths were listed: the banner and the curves in the report, and plot
// block 9 (the count of depths in range and their curves). Writes nothing otherwise.
void write_verification_curves(AnalysisModel& m, RunOutput& out);

}  // namespace korva
