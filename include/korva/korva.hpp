// The C++ interface of the korva engine: describe a job, run it, read its Result.
//
//     korva::Job job = korva::job_from_texts(input_text);        // outputs kept in memory
//     korva::Result result = korva::run(job);
//     if (result.completed()) use(result.methods, *result.report_text);
//
// A run never changes the process's working directory and shares no state with other runs, so
// jobs may run side by side on several threads. Nothing escapes `run` as an exception: a job
// that cannot run returns a Result with status 1 and its stop message.
//
// Self-contained: standard library only.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "korva/api.hpp"
#include "korva/result.hpp"

namespace korva {

// Local date and time shown in the report header.
struct DateTime {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;
    int hour = 0;  // 0..23
    int minute = 0;
    int second = 0;
};

// Where the report and the plot data file go.
enum class OutputMode {
    files,   // written to the paths of the control lines (as IKORVA does)
    memory,  // kept in Result::report_text and Result::plot_text; no file is created
    none,    // not written at all: only the Result
};

// One analysis. The control lines (the eight lines of names.dat: version label, two header
// lines, an unused integer, then the input, report, plot and CPT paths) name the files; relative
// paths resolve against `directory`.
struct Job {
    std::filesystem::path directory;          // where relative paths point (empty: ".")
    std::optional<std::string> control_text;  // the control lines; unset: directory/names.dat
    std::optional<std::string> input_text;    // the input data file's text; unset: read the file
    std::optional<std::string> cpt_text;      // the CPT data file's text; unset: read the file
                                              // named by the control lines (blank: no CPT data)
    OutputMode outputs = OutputMode::files;
    std::ostream* console = nullptr;     // banner and notices; nullptr: discarded
    std::istream* console_in = nullptr;  // answers to the file-name prompts; nullptr: none
    std::function<DateTime()> clock;     // the header's date and time; unset: the local clock
};

// The names a job's control lines give its files, and the header lines of its report.
struct JobFiles {
    std::string input;   // input data file
    std::string report;  // output report
    std::string plot;    // plot data file
    std::string cpt;     // CPT data file; empty: none
    std::string version_label = "korva";
    std::string header_line_1;
    std::string header_line_2;
};

// The control lines (names.dat text) for the given names.
KORVA_API std::string control_lines(const JobFiles& files);

// A job run from DIR/names.dat, writing the files it names (what IKORVA does in its working
// directory).
KORVA_API Job job_from_directory(const std::filesystem::path& directory);

// A job for files given by path (relative paths resolve against `directory`).
KORVA_API Job job_from_files(const JobFiles& files, const std::filesystem::path& directory = {});

// A job whose input (and CPT data) are texts: no file is read, the report and the plot data file
// are kept in memory. `name` is the input's name in the report header and in messages; the
// report and plot data file are called <name>.out and <name>.plt there.
KORVA_API Job job_from_texts(std::string input_text, std::string cpt_text = {},
                             const std::string& name = "input.dat");

// The files a job's control lines name (its control_text, or directory/names.dat), read by the
// engine's own reader of control lines; nullopt with the reason in `error` when they cannot be
// read. Paths are as written (relative ones are relative to the job's directory).
KORVA_API std::optional<JobFiles> job_files(const Job& job, std::string* error = nullptr);

// Runs the job to the end or to its stop. Never throws.
KORVA_API Result run(const Job& job) noexcept;

// The library's version, "MAJOR.MINOR".
KORVA_API const char* version() noexcept;

}  // namespace korva
