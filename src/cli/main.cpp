// The korva front end: runs the engine on a work directory that holds names.dat, the input data
// file and the CPT data file, and tells from the run's result where the report and the plot data
// file went and what they hold; optionally writes the result as CSV tables and a JSON document.
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli/batch.hpp"
#include "cli/summary.hpp"
#include "korva/export.hpp"
#include "korva/korva.hpp"
#include "korva_config.h"

namespace fs = std::filesystem;

namespace {

// The batch's progress line is shown only to a person watching a terminal.
bool stderr_is_terminal() {
#if defined(_WIN32)
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

constexpr const char* kUsage =
    "usage: korva [run] [DIR] [--csv DIR] [--json FILE]\n"
    "                              analyse the job described by DIR/names.dat (default: .);\n"
    "                              --csv writes one CSV per kind of result into DIR, --json the\n"
    "                              whole result as one JSON document\n"
    "       korva demo EXAMPLE WORK copy the example directory EXAMPLE to WORK and analyse it\n"
    "       korva batch DIR_OR_FILES... [-j N] [--csv DIR]\n"
    "                              analyse many jobs on N threads (default: one per core); a\n"
    "                              DIR runs from its names.dat, an input data file writes\n"
    "                              <stem>.out and <stem>.plt beside it (CPT: <stem>.cpt if any)\n"
    "       korva --help | --version\n";

// The options of `korva run`: the work directory and where the result goes as data.
struct RunArguments {
    fs::path directory = ".";
    std::optional<fs::path> csv_directory;
    std::optional<fs::path> json_file;
    bool ok = true;
};

RunArguments parse_run_arguments(const std::vector<std::string>& args) {
    RunArguments parsed;
    bool have_directory = false;
    for (std::size_t i = 0; i < args.size() && parsed.ok; ++i) {
        if ((args[i] == "--csv" || args[i] == "--json") && i + 1 < args.size()) {
            std::optional<fs::path>& target =
                args[i] == "--csv" ? parsed.csv_directory : parsed.json_file;
            target = fs::path(args[++i]);
        } else if (!args[i].starts_with("--") && !have_directory) {
            parsed.directory = args[i];
            have_directory = true;
        } else {
            parsed.ok = false;
        }
    }
    return parsed;
}

// Runs the job of `dir` through the library, with the process's console, and prints what the
// result says. A CSV or JSON file that cannot be written fails the run.
int run_and_report(const RunArguments& run) {
    korva::Job job = korva::job_from_directory(run.directory);
    job.console = &std::cout;
    job.console_in = &std::cin;
    const korva::Result result = korva::run(job);
    if (const std::optional<std::string> hint = korva::cli::length_increment_hint(result)) {
        std::cout << *hint << '\n';
    }
    std::cout << korva::cli::run_summary_text(result);
    int status = result.status;
    std::string error;
    if (run.csv_directory && result.completed()) {
        if (korva::write_csv_files(result, *run.csv_directory, &error)) {
            std::cout << "  CSV tables:     " << run.csv_directory->string() << '\n';
        } else {
            std::cerr << "korva: " << error << '\n';
            status = 1;
        }
    }
    if (run.json_file) {
        if (korva::write_json_file(result, *run.json_file, &error)) {
            std::cout << "  JSON result:    " << run.json_file->string() << '\n';
        } else {
            std::cerr << "korva: " << error << '\n';
            status = 1;
        }
    }
    std::cout.flush();
    return status;
}

int demo(const fs::path& example, const fs::path& work) {
    std::error_code ec;
    fs::create_directories(work, ec);
    fs::copy(example, work, fs::copy_options::overwrite_existing | fs::copy_options::recursive, ec);
    if (ec) {
        std::cerr << "korva: cannot copy " << example.string() << " to " << work.string() << ": "
                  << ec.message() << '\n';
        return 3;
    }
    RunArguments run;
    run.directory = work;
    return run_and_report(run);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (!args.empty() && args[0] == "--version") {
        std::cout << "korva " << KORVA_VERSION << '\n';
        return 0;
    }
    if (!args.empty() && args[0] == "batch") {
        return korva::cli::batch_main({args.begin() + 1, args.end()}, std::cout, std::cerr,
                                      stderr_is_terminal());
    }
    if (!args.empty() && args[0] == "demo") {
        if (args.size() != 3) {
            std::cerr << kUsage;
            return 3;
        }
        return demo(args[1], args[2]);
    }
    const std::size_t first = (!args.empty() && args[0] == "run") ? 1 : 0;
    const RunArguments run =
        parse_run_arguments({args.begin() + static_cast<long>(first), args.end()});
    if (!run.ok) {
        std::cerr << kUsage;
        return 3;
    }
    return run_and_report(run);
}
