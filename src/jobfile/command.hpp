// The front end's job-file commands: `korva convert` between job files and input data files,
// and the Job that `korva run JOBFILE` runs.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "korva/korva.hpp"

namespace korva::jobfile {

// korva convert FILE --to toml|json|inp [-o OUT] [--cpt FILE] [--lossy]; the arguments after
// "convert". Returns 0, 1 (a file that cannot be read, written or converted without loss) or 3
// (usage).
int convert_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The Job of a job file: its input data and cone data as texts, the report and the plot data file
// written beside it as <stem>.out and <stem>.plt (or where `report` and `plot` say), the report
// header naming the job file after `heading`, the command that made the run. Nothing, with the
// file's problems in `error`, when it cannot run.
std::optional<Job> job_file_job(const std::filesystem::path& file,
                                const std::optional<std::filesystem::path>& report,
                                const std::optional<std::filesystem::path>& plot,
                                std::string& error, const std::string& heading = "korva batch");

}  // namespace korva::jobfile
