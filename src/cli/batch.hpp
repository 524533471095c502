// Batch runs of the front end: many analyses side by side on the reentrant engine core, each on
// its own worker thread with its own RunContext. An argument is either a work directory that
// holds names.dat, or an input data file; for an input file the control lines are made in
// memory (report <stem>.out, plot data file <stem>.plt, CPT data file <stem>.cpt when there is
// one), so runs of several input files of one directory never share a control file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "korva/run_context.hpp"
#include "korva/export.hpp"

namespace korva::cli {

// The command line of `korva batch`: DIR_OR_FILES... [-j N].
struct BatchArguments {
    std::vector<std::string> inputs;  // work directories and input data files, in order
    unsigned workers = 0;             // 0: one worker per hardware thread
    std::string csv_directory;        // --csv DIR: the tables of every run and summary.csv
    std::string error;                // a usage error; empty when the line was understood
};

BatchArguments parse_batch_arguments(std::vector<std::string> args);

// One run of a batch, planned before any run starts.
struct BatchJob {
    std::string name;                         // the argument as given, for the summary
    std::filesystem::path working_directory;  // where relative paths of the control lines point
    std::optional<std::string> control_text;  // an input file's control lines; unset: names.dat
    std::optional<std::string> names_text;    // names.dat's text as planning read it, if it did
    std::filesystem::path report;             // empty when names.dat does not name one
    std::filesystem::path plot;
    std::string error;                         // why the job cannot run; empty when it can
    std::vector<std::filesystem::path> reads;  // names.dat, the input and the CPT data file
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

// Plans the run of an input data file from control lines made in memory for `files`.
BatchJob input_files_job(const std::string& name, const InputFiles& files);

// The input data files of a directory (extensions .inp, .in and .dat, names.dat excepted), in
// the order of their names.
std::vector<std::filesystem::path> input_files_in(const std::filesystem::path& dir);

// Plans the run of one argument: a directory (or its names.dat) runs from its names.dat; any
// other file is an input data file run from control lines made for it.
BatchJob plan_job(const std::string& argument);

// Plans every argument; a job that would write the report or plot data file of an earlier job
// (the same directory twice, an input file that its directory's names.dat also runs), or a file
// another job reads (its control, input or CPT data file), gets an error instead, so that no two
// runs write one file and no run destroys another's input.
std::vector<BatchJob> plan_jobs(const std::vector<std::string>& arguments);

// The jobs of `korva batch`: as plan_jobs, but a directory without names.dat stands for the input
// data files in it (in the order of their names), and the arguments are looked at on `workers`
// threads (0: one per hardware thread). The jobs and their errors are those of one thread.
std::vector<BatchJob> plan_batch(const std::vector<std::string>& arguments, unsigned workers);

struct RunOutcome {
    int status = -1;      // RunStatus of the run; -1 when the job could not start
    std::string message;  // why the run did not complete (its result's stop message); empty
                          // when it did
    double seconds = 0.0;
    RunSummary summary;  // what the batch's closing table and summary.csv show of the run
};

// Gives every job a directory of its own under `csv_root` for its CSV tables, named after the
// argument's stem (its directory's name for a work directory), "-2", "-3"... when names repeat.
void assign_csv_directories(std::vector<BatchJob>& jobs, const std::filesystem::path& csv_root);

// `workspace`: the worker's memory kept from run to run (engine/run_workspace.hpp), or none.
RunOutcome run_job(const BatchJob& job, const std::function<LocalDateTime()>& clock,
                   Workspace* workspace = nullptr);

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

// Runs the jobs on `workers` threads (0: one per hardware thread, never more than there are
// jobs). `on_progress` is called once at the start and after every run, one call at a time.
BatchResult run_batch(const std::vector<BatchJob>& jobs, unsigned workers,
                      const std::function<LocalDateTime()>& clock,
                      const std::function<void(const BatchProgress&)>& on_progress = {});

// "korva batch: 12/64 runs, 1 failed, 3.4 s"
std::string progress_line(const BatchProgress& progress);

// batch_summary() written to `out` a few dozen rows at a time.
void write_batch_summary(std::ostream& out, const std::vector<BatchJob>& jobs,
                         const BatchResult& result);

// The closing lines: count of runs and failures, total time, then a table with one row per run
// (its status and each method's ultimate capacity at the deepest penetration, or its message).
std::string batch_summary(const std::vector<BatchJob>& jobs, const BatchResult& result);

// `korva batch ...` with the arguments after "batch": the summary goes to `out`, usage errors
// and, when `show_progress` (a terminal), the progress line overwritten in place go to `err`.
// Returns 0 when every run completed and the summary was written, 1 when any run failed or a
// write did, 3 on a usage error.
int batch_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               bool show_progress);

// What a batch leaves when it ends: its arguments, jobs and outcomes.
struct BatchRecords {
    BatchArguments arguments;
    std::vector<BatchJob> jobs;
    BatchResult result;
};

// batch_main, leaving the batch's records in `records`: a caller that ends the process next
// gives their memory back with it, rather than thousands of objects one by one.
// `whole_process`: the process makes this batch alone (`korva batch`), and its worker threads
// arrange their heaps for it (cli/run_memory.hpp: large pages, a block held for good).
int batch_command(std::vector<std::string> args, std::ostream& out, std::ostream& err,
                  bool show_progress, BatchRecords& records, bool whole_process = false);

}  // namespace korva::cli
