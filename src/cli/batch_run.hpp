// Running the planned jobs of `korva batch` side by side on the reentrant engine core: each
// worker thread takes the next job until none is left, with memory of its own kept from run to
// run.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "cli/batch_plan.hpp"
#include "korva/export.hpp"
#include "korva/korva.hpp"

namespace korva::cli {

struct RunOutcome {
    int status = -1;      // the run's status; -1 when the job could not start
    std::string message;  // why the run did not complete (its result's stop message); empty
                          // when it did
    double seconds = 0.0;
    RunSummary summary;  // what the batch's closing table and summary.csv show of the run
};

struct BatchProgress {
    std::size_t done = 0;
    std::size_t total = 0;
    std::size_t failed = 0;
    double seconds = 0.0;
};

struct BatchResult {
    std::vector<RunOutcome> outcomes;  // in the order of the jobs
    std::size_t failures = 0;
    unsigned workers = 0;
    double seconds = 0.0;
};

// Memory a run or a planning thread frees stays in the process for the next one (the GNU C
// library's documented mallopt settings; nothing elsewhere): by default a large block is a mapping
// of its own and a free heap top goes back to the system, so that each run found its blocks on
// fresh pages, a page fault each (29 per maximal run), and gave them back under the lock that the
// other workers' faults wait for. Called once by `korva batch`, before it plans.
void keep_freed_memory();

// Runs the jobs on `workers` threads (0: one per hardware thread, never more than there are
// jobs), writing each run's CSV tables into its csv_directory when it has one (a table that
// cannot be written fails the run). `clock` dates the reports (unset: the local clock).
// `on_progress` is called once at the start and after every run, one call at a time.
BatchResult run_batch(const std::vector<BatchJob>& jobs, unsigned workers,
                      const std::function<DateTime()>& clock,
                      const std::function<void(const BatchProgress&)>& on_progress = {});

}  // namespace korva::cli
