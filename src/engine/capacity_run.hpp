// The computation of a run after its input is read: the input checks, the two computation passes
// of the nine methods, the load-settlement analysis and the verification curves. Each part is
// captured in the result when it is final and written to the report and the plot data file
// from there.
#pragma once

#include "capacity/method_profile.hpp"
#include "engine/run_output.hpp"
#include "korva/run_context.hpp"
#include "model/analysis_model.hpp"

namespace korva {

// The input checks: the console notice when the pile reaches below the deepest data point, the
// stop (false) when it reaches below the soil profile depth or on the first value no
// computation can use (input_fault), else the proceeding notice.
bool run_input_checks(const AnalysisModel& m, RunOutput& out);

// The load-settlement analysis of the transfer method, captured and written (unit labels chosen
// again first).
void run_load_settlement(AnalysisModel& m, RunOutput& out);

// The verification curves, captured and written; nothing when no depth was listed.
void run_verification(const AnalysisModel& m, RunOutput& out);

// The computation result section, from its heading to the verification curves, in the memory of
// `work`; returns the run status.
int run_capacity_section(AnalysisModel& m, CapacityWork& work, RunOutput& out);

}  // namespace korva
