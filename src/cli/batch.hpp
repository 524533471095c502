// `korva batch`: many analyses side by side on the reentrant engine core. Its command line here;
// the planning of the runs in batch_plan.hpp, the runs in batch_run.hpp, what it tells at the
// end in batch_summary.hpp.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/batch_plan.hpp"

namespace korva::cli {

// The command line of `korva batch`: DIR_OR_FILES... [-j N] [--csv DIR].
struct BatchArguments {
    std::vector<std::string> inputs;  // work directories and input data files, in order
    unsigned workers = 0;             // 0: one worker per hardware thread
    std::string csv_directory;        // --csv DIR: the tables of every run and summary.csv
    std::string error;                // a usage error; empty when the line was understood
};

BatchArguments parse_batch_arguments(std::vector<std::string> args);

// `korva batch ...` with the arguments after "batch": the summary goes to `out`; usage errors,
// failures and, when `show_progress` (a terminal), the progress line overwritten in place go to
// `err`. Returns 0 when every run completed and the summary was written, 1 when any run failed
// or a write did, 3 on a usage error or when a file the batch would write is one it reads
// (nothing is written then).
int batch_main(std::vector<std::string> args, std::ostream& out, std::ostream& err,
               bool show_progress);

}  // namespace korva::cli
