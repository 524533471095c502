// The computation result section: heading, segment count check, the two computation passes with
// one capacity table per selected method, and the plot rows behind them.
#pragma once

#include "engine/analysis_model.hpp"
#include "engine/run_output.hpp"

namespace korva {

// Writes the whole section and returns the RunStatus (1 when the segment count check stops it).
int write_capacity_results(AnalysisModel& m, RunOutput& out);

// Rows every table prints for m penetrations and an output interval p >= 1: the first, every
// p-th after it and the last once.
int printed_row_count(int m, int p);

}  // namespace korva
