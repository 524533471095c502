// The run below korva::run: what a run needs from the outside world (the working directory that
// holds names.dat, the console streams, the local clock) given directly, for front ends that run
// in a directory as IKORVA does. IKORVA passes the process's own; tests and batch runs pass
// theirs, so runs share no state and can go on side by side.
//
// Self-contained: standard library only.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "korva/api.hpp"
#include "korva/korva.hpp"
#include "korva/workspace.hpp"

namespace korva {

using LocalDateTime = DateTime;

struct RunContext {
    std::filesystem::path working_directory;
    std::istream* console_in = nullptr;
    std::ostream* console_out = nullptr;
    std::function<LocalDateTime()> clock;
    // The contents of the control file. When set, the run reads its control lines from here
    // instead of working_directory/names.dat, so runs of several input files of one directory
    // never share a control file; relative paths still resolve against working_directory.
    std::optional<std::string> control_text;
    // The text of working_directory/names.dat as read already by whoever planned the run (a
    // batch reads it to learn the run's files): the run reads its control lines from here rather
    // than from the file again, and names.dat is still its control file, which no output may
    // replace. Not used when control_text is set.
    std::optional<std::string> names_text;
    // The texts of the input data file and the CPT data file. When set, the run reads them
    // instead of the files the control lines name (whose names still head the report).
    std::optional<std::string> input_text;
    std::optional<std::string> cpt_text;
    // Where the report and the plot data file go: their files, memory (Result::report_text and
    // plot_text) or nowhere.
    OutputMode outputs = OutputMode::files;
    // Filled with the run's structured result when given.
    Result* result = nullptr;
    // Memory kept from run to run by whoever makes many runs (korva/workspace.hpp); when not
    // given, the run makes its own.
    Workspace* workspace = nullptr;
};

// RunStatus values returned by a run and by IKORVA.
enum RunStatus : int {
    kRunCompleted = 0,
    kRunStopped = 1,       // stopped by the input checks, or a wrong second handshake value
    kWrongHandshake1 = 2,  // wrong first handshake value
};

// The entry point's contract: the first handshake value is tested first (2 when wrong), then
// the second (1 when wrong); neither failed test touches a file. Otherwise the run's status.
KORVA_API int run_with_handshake(int handshake_1, int handshake_2, const RunContext& ctx) noexcept;

// Performs one whole analysis run in ctx.working_directory and returns its RunStatus.
// Never throws.
KORVA_API int run_analysis(const RunContext& ctx) noexcept;

// The local date and time of the machine.
KORVA_API LocalDateTime local_clock();

}  // namespace korva
