// What `korva batch` tells at the end: the progress line while it runs, the closing table on
// the standard output and summary.csv under --csv DIR, all from the runs' outcomes.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/batch_plan.hpp"
#include "cli/batch_run.hpp"

namespace korva::cli {

// "korva batch: 12/64 runs, 1 failed, 3.40 s"
std::string progress_line(const BatchProgress& progress);

// The closing lines: count of runs and failures, total time and workers, then a table with one
// row per run (its status and each method's ultimate capacity at the deepest penetration, or its
// message), written a few dozen rows at a time so that thousands of rows are never held whole.
void write_batch_summary(std::ostream& out, const std::vector<BatchJob>& jobs,
                         const BatchResult& result);

// summary.csv under `csv_root` (created when missing), written whole: the reason when it cannot
// be, naming the file.
std::optional<std::string> write_summary_csv(const std::filesystem::path& csv_root,
                                             const std::vector<BatchJob>& jobs,
                                             const BatchResult& result);

}  // namespace korva::cli
