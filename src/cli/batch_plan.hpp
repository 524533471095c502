// Planning the runs of `korva batch`: one job per argument (a work directory that holds
// names.dat, or an input data file whose control lines are made in memory), checked against each
// other before anything runs. `korva run INPUT` plans its one run with input_files_job too.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korva::cli {

// One run of a batch, planned before any run starts.
struct BatchJob {
    std::string name;                         // the argument as given, for the summary
    std::filesystem::path working_directory;  // where relative paths of the control lines point
    std::optional<std::string> control_text;  // an input file's control lines; unset: names.dat
    std::optional<std::string> names_text;    // names.dat's text as planning read it, if it did
    // A job file's input data and cone data as texts (the run reads no input file); unset: the
    // files the control lines name.
    std::optional<std::string> input_text;
    std::optional<std::string> cpt_text;
    std::filesystem::path report;  // empty when names.dat does not name one
    std::filesystem::path plot;
    std::string error;                         // why the job cannot run; empty when it can
    std::vector<std::filesystem::path> reads;  // names.dat, the input and the CPT data file, or
                                               // the job file
    // Where the run's CSV tables go (a directory of its own under --csv DIR); empty: none.
    std::filesystem::path csv_directory;
};

// The files of a run of one input data file.
struct InputFiles {
    std::filesystem::path input;
    std::filesystem::path report;
    std::filesystem::path plot;
    std::filesystem::path cpt;  // empty: the run has no cone data
};

// <stem>.out and <stem>.plt beside the input data file, and <stem>.cpt when that file exists.
InputFiles files_beside(const std::filesystem::path& input);

// Plans the run of an input data file from control lines made in memory for `files`; `heading`
// is the report's first header line, the command that made the run.
BatchJob input_files_job(const std::string& name, const InputFiles& files,
                         const std::string& heading = "korva batch");

// Plans the run of a job file (.toml, .json) as `korva run JOBFILE` runs it: its report and plot
// data file beside it as <stem>.out and <stem>.plt.
BatchJob job_file_batch_job(const std::string& name, const std::filesystem::path& file);

// The input data files of a directory (extensions .inp, .in and .dat, names.dat excepted), in
// the order of their names; with `job_files`, the job files (.toml, .json) among them too.
std::vector<std::filesystem::path> input_files_in(const std::filesystem::path& dir,
                                                  bool job_files = false);

// The jobs of a batch and whether it may start.
struct BatchPlan {
    std::vector<BatchJob> jobs;
    // Set when a file the batch would write (a report, a plot data file, a CSV table, the
    // summary) is a file a job reads: nothing may then be written. Names both files.
    std::string clash;
};

// Plans every argument on `workers` threads (0: one per hardware thread), with the same jobs,
// order and errors as on one. A directory without names.dat stands for the input data files and
// job files in it, in the order of their names. A job that would write the report or plot data file
// of an earlier job gets an error and does not run. With `csv_root`, every job gets a directory of
// its own there for its tables, named after the argument's stem ("-2", "-3"... when names repeat),
// and the summary goes to csv_root/summary.csv. Files are compared by device and inode where
// they exist, otherwise by the directory they would be in and their name.
BatchPlan plan_batch(const std::vector<std::string>& arguments, unsigned workers,
                     const std::filesystem::path& csv_root = {});

// The summary table's file under --csv DIR.
std::filesystem::path summary_csv_path(const std::filesystem::path& csv_root);

}  // namespace korva::cli
