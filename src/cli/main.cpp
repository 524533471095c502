// The korva front end: runs the engine on an input data file or on a work directory that holds
// names.dat, writes a starter job, and tells from the run's result where the report and the plot
// data file went and what they hold; optionally writes the result as CSV tables and JSON.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli/batch.hpp"
#if KORVA_HAVE_CPT_IMPORT
#include "cli/cpt_import_command.hpp"
#endif
#include "cli/init_job.hpp"
#include "cli/pictures.hpp"
#include "cli/run_memory.hpp"
#include "cli/summary.hpp"
#include "korva/run_context.hpp"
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

// Exit status of the front end's own failures, beside the run statuses 0, 1 and 2.
constexpr int kFrontEndFailure = 3;

constexpr const char* kUsage =
    "usage: korva run INPUT [--cpt FILE] [--report FILE] [--plot FILE] [--csv DIR] [--json FILE]\n"
    "                              analyse an input data file; the report <stem>.out and the\n"
    "                              plot data file <stem>.plt go beside it, with the cone data of\n"
    "                              <stem>.cpt when that file exists\n"
    "       korva [run] [DIR] [--csv DIR] [--json FILE]\n"
    "                              analyse the job described by DIR/names.dat (default: .);\n"
    "                              --csv writes one CSV table per kind of result into DIR,\n"
    "                              --json the whole result as one JSON document\n"
    "       korva run INPUT|DIR --plots FIGDIR [--format svg|png|pdf] [--html FILE] [--load Q]\n"
    "                              also draw the run's figures into FIGDIR (gnuplot), write one\n"
    "                              HTML page of it, and tell where each method carries load Q\n"
    "       korva plot [DIR] [--out FIGDIR] [--format svg|png|pdf] [--html FILE] [--load Q]\n"
    "                              draw the figures of the job of DIR (default FIGDIR:\n"
    "                              DIR/figures), running it again in memory\n"
    "       korva batch DIR_OR_FILES... [-j N] [--csv DIR]\n"
    "                              analyse many jobs on N threads (default: one per core); a\n"
    "                              DIR runs from its names.dat, or else runs every .inp, .in and\n"
    "                              .dat file in it; an input data file runs as with korva run\n"
    "       korva init DIR [--si]  write a small job to start from: names.dat, pile.inp (every\n"
    "                              record explained at the end of its line), pile.cpt\n"
    "       korva cpt import FILE [--test ID] [--units si|english] [--depth "
    "penetration|corrected]\n"
    "                        [-o OUT]  write a CPT data file from GEF, AGS4 or BRO XML cone data\n"
    "       korva demo EXAMPLE WORK copy the example directory EXAMPLE to WORK and analyse it\n"
    "       korva --help | --version\n"
    "\n"
    "The input data file and the CPT data file are described in docs/input-format.md.\n"
    "\n"
    "exit status:\n"
    "  0  the run completed (batch: every run completed)\n"
    "  1  the run stopped: the input checks stopped it, or a file could not be read or\n"
    "     written; the message names the file (batch: at least one run did not complete)\n"
    "  2  the engine refused the front end (handshake values of another build)\n"
    "  3  usage error, or the front end could not do its part (a folder it cannot enter,\n"
    "     a file it would overwrite)\n";

// Tells what was wrong with the command line and how to get the usage.
int usage_error(const std::string& message) {
    std::cerr << "korva: " << message << "\n(korva --help lists the commands)\n";
    return kFrontEndFailure;
}

// The lines of names.dat as the engine reads them (its own reader of control lines): version
// label, two header lines, the unused integer, then the four paths; none when it cannot be read.
std::vector<std::string> control_lines(const fs::path& dir) {
    const std::optional<korva::JobFiles> files = korva::job_files(korva::job_from_directory(dir));
    if (!files) return {};
    return {files->version_label, files->header_line_1, files->header_line_2, "0",
            files->input,         files->report,        files->plot,          files->cpt};
}

// Where `korva run` writes the result as data besides the report and the plot data file.
struct DataOutputs {
    std::optional<fs::path> csv_directory;  // --csv DIR: one CSV table per kind of result
    std::optional<fs::path> json_file;      // --json FILE: the whole result as one document
};

// What a run's result says, on the console: the length-increment note, the summary, then the
// CSV tables and the JSON document when asked for. Returns the exit status: the run's, or 1
// when a table or the document cannot be written.
int report_result(const korva::Result& result, const DataOutputs& outputs) {
    if (const std::optional<std::string> note = korva::cli::length_increment_hint(result)) {
        std::cout << *note << '\n';
    }
    std::cout << korva::cli::run_summary_text(result);
    int status = result.status;
    std::string error;
    if (outputs.csv_directory && result.completed()) {
        if (korva::write_csv_files(result, *outputs.csv_directory, &error)) {
            std::cout << "  CSV tables:     " << outputs.csv_directory->string() << '\n';
        } else {
            std::cerr << "korva: " << error << '\n';
            status = 1;
        }
    }
    if (outputs.json_file) {
        if (korva::write_json_file(result, *outputs.json_file, &error)) {
            std::cout << "  JSON result:    " << outputs.json_file->string() << '\n';
        } else {
            std::cerr << "korva: " << error << '\n';
            status = 1;
        }
    }
    std::cout.flush();
    return status;
}

// Runs the job of DIR/names.dat through the library's C++ interface, with the process's console
// for the banner and any file-name prompts; the working directory stays where it is.
int run_in(const fs::path& dir, const DataOutputs& outputs) {
    korva::Job job = korva::job_from_directory(dir);
    job.console = &std::cout;
    job.console_in = &std::cin;
    const korva::Result result = korva::run(job);
    std::cout.flush();
    return report_result(result, outputs);
}

// Why the example cannot be copied to `work` without harm, or "": the work folder must not lie
// inside the example (the copy would copy itself without end), and no file of the example, nor
// the report or plot data file its names.dat names, may already be there.
std::string demo_clash(const fs::path& example, const fs::path& work) {
    std::error_code ec;
    // Compared element by element, without a trailing separator ("ex/" is "ex").
    const auto folder = [&ec](const fs::path& path) {
        fs::path full = fs::weakly_canonical(fs::absolute(path, ec), ec);
        return full.has_filename() ? full : full.parent_path();
    };
    const fs::path from = folder(example);
    const fs::path to = folder(work);
    const auto [end, _] = std::mismatch(from.begin(), from.end(), to.begin(), to.end());
    if (end == from.end()) return work.string() + " lies inside the example " + example.string();
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(example, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        files.push_back(fs::relative(it->path(), example, ec));
    }
    const std::vector<std::string> lines = control_lines(example);
    for (std::size_t line : {5u, 6u}) {
        if (lines.size() > line && !lines[line].empty()) files.emplace_back(lines[line]);
    }
    for (const fs::path& file : files) {
        if (fs::exists(fs::symlink_status(work / file, ec)) && !fs::is_directory(work / file, ec)) {
            return (work / file).string() + " exists; the demo does not overwrite files";
        }
    }
    return {};
}

int demo(const fs::path& example, const fs::path& work) {
    std::error_code ec;
    if (!fs::is_directory(example, ec)) {
        std::cerr << "korva: " << example.string() << " is not an example directory\n";
        return kFrontEndFailure;
    }
    if (const std::string clash = demo_clash(example, work); !clash.empty()) {
        std::cerr << "korva: cannot copy " << example.string() << " to " << work.string() << ": "
                  << clash << '\n';
        return kFrontEndFailure;
    }
    fs::create_directories(work, ec);
    if (!ec) fs::copy(example, work, fs::copy_options::recursive, ec);
    if (ec) {
        std::cerr << "korva: cannot copy " << example.string() << " to " << work.string() << ": "
                  << ec.message() << '\n';
        return kFrontEndFailure;
    }
    return run_in(work, {});
}

// A folder to run from its names.dat: without one, says what to type instead.
int run_directory(const fs::path& dir, const DataOutputs& outputs) {
    std::error_code ec;
    if (!fs::exists(dir / "names.dat", ec)) {
        std::cerr << "korva: no names.dat in " << dir.string()
                  << ": use korva run INPUT, or korva init " << dir.string() << '\n';
        const std::vector<fs::path> inputs = korva::cli::input_files_in(dir);
        if (!inputs.empty()) {
            std::cerr << "  input data files there:";
            for (const fs::path& input : inputs) std::cerr << ' ' << input.filename().string();
            std::cerr << "\n  e.g. korva run " << inputs.front().string() << '\n';
        }
        return kFrontEndFailure;
    }
    return run_in(dir, outputs);
}

// An input data file run on the engine core from control lines made in memory.
int run_input(const korva::cli::InputFiles& given, const DataOutputs& outputs) {
    const korva::cli::BatchJob job = korva::cli::input_files_job(given.input.string(), given);
    if (!job.error.empty()) {
        std::cerr << "korva: " << given.input.string() << ": " << job.error << '\n';
        return kFrontEndFailure;
    }
    std::istringstream no_answers;  // every file is named, so the engine asks for none
    korva::RunContext ctx;
    ctx.working_directory = job.working_directory;
    ctx.console_in = &no_answers;
    ctx.console_out = &std::cout;
    ctx.clock = korva::local_clock;
    ctx.control_text = job.control_text;
    korva::Result result;
    ctx.result = &result;
    korva::run_analysis(ctx);
    std::cout.flush();
    return report_result(result, outputs);
}

// The figures and the page of a run when asked for (--plots, --html, --load), drawn from the
// Result of `job` run again in memory.
int with_pictures(int status, korva::Job job, const korva::cli::PictureOptions& pictures) {
    if (!pictures.any() || status == kFrontEndFailure) return status;
    job.outputs = korva::OutputMode::none;
    const int drawn = korva::cli::draw_pictures(korva::run(job), pictures, std::cout, std::cerr);
    return status == 0 ? drawn : status;
}

// korva run [INPUT [--cpt FILE] [--report FILE] [--plot FILE] | DIR] [picture options]
int run_command(std::vector<std::string> args) {
    korva::cli::PictureOptions pictures;
    const std::string picture_error = korva::cli::take_picture_options(args, pictures, "--plots");
    if (!picture_error.empty()) return usage_error(picture_error);
    std::vector<std::string> targets;
    std::optional<fs::path> cpt, report, plot;
    DataOutputs outputs;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::optional<fs::path>* option = arg == "--cpt"      ? &cpt
                                          : arg == "--report" ? &report
                                          : arg == "--plot"   ? &plot
                                          : arg == "--csv"    ? &outputs.csv_directory
                                          : arg == "--json"   ? &outputs.json_file
                                                              : nullptr;
        if (option != nullptr) {
            if (i + 1 == args.size()) {
                return usage_error(arg +
                                   (arg == "--csv" ? " needs a folder" : " needs a file name"));
            }
            *option = args[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage_error("unknown option '" + arg + "' of korva run");
        } else {
            targets.push_back(arg);
        }
    }
    if (targets.size() > 1) {
        return usage_error("korva run takes one input data file or folder; korva batch takes many");
    }
    const fs::path target = targets.empty() ? fs::path(".") : fs::path(targets.front());
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);  // one look serves every question
    const bool is_input = fs::is_regular_file(status) && target.filename() != "names.dat";
    if (!is_input && (cpt || report || plot)) {
        return usage_error("--cpt, --report and --plot go with an input data file");
    }
    if (is_input) {
        korva::cli::InputFiles files = korva::cli::files_beside(target);
        if (cpt) files.cpt = *cpt;
        if (report) files.report = *report;
        if (plot) files.plot = *plot;
        korva::JobFiles named;
        named.input = files.input.string();
        named.report = files.report.string();
        named.plot = files.plot.string();
        named.cpt = files.cpt.string();
        return with_pictures(run_input(files, outputs), korva::job_from_files(named), pictures);
    }
    fs::path dir;
    if (fs::is_directory(status)) {
        dir = target;
    } else if (target.filename() == "names.dat" && fs::exists(status)) {
        dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    }
    if (!dir.empty()) {
        return with_pictures(run_directory(dir, outputs), korva::job_from_directory(dir), pictures);
    }
    return usage_error("no such file or folder: " + target.string());
}

// korva init DIR [--si]: writes the starter job, never over an existing file.
int init_command(const std::vector<std::string>& args) {
    bool si = false;
    std::vector<std::string> targets;
    for (const std::string& arg : args) {
        if (arg == "--si") {
            si = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage_error("unknown option '" + arg + "' of korva init");
        } else {
            targets.push_back(arg);
        }
    }
    if (targets.size() != 1)
        return usage_error("korva init takes one folder: korva init DIR [--si]");
    const fs::path dir(targets.front());
    const auto job = korva::cli::starter_job(si);
    std::error_code ec;
    for (const auto& file : job) {
        if (fs::exists(dir / file.name, ec)) {
            std::cerr << "korva: " << (dir / file.name).string()
                      << " exists; korva init writes only where names.dat, pile.inp and "
                         "pile.cpt are not\n";
            return kFrontEndFailure;
        }
    }
    fs::create_directories(dir, ec);
    for (const auto& file : job) {
        std::ofstream out(dir / file.name, std::ios::binary);
        out << file.text;
        out.close();
        if (!out) {
            std::cerr << "korva: cannot write " << (dir / file.name).string() << '\n';
            return kFrontEndFailure;
        }
    }
    std::cout << "korva: wrote a small " << (si ? "SI" : "English") << " job in " << dir.string()
              << ":\n"
              << "  names.dat  the control file: which files the run reads and writes\n"
              << "  pile.inp   the input data file, every record explained after its values\n"
              << "  pile.cpt   the CPT data file: a count, then depth and cone resistance\n"
              << "run it with:  korva run " << dir.string() << "\n"
              << "the format:   docs/input-format.md\n";
    return 0;
}

// A command that makes one run: run, plot, demo, or a folder or file alone.
bool makes_one_run(std::string_view command) {
    return (command.empty() || command[0] != '-') && command != "batch" && command != "cpt" &&
           command != "init" && command != "help";
}

// `korva batch`: its arguments copied once, and its jobs and outcomes (thousands of objects) given
// back with the process rather than one by one, once the summary has reached the standard output
// (a summary that cannot be written fails the batch). Every output file of its runs is closed.
// The heap of this thread is prepared as for one run (large pages): the batch's jobs, their
// outcomes, the tables of the checks across jobs and the summary are made here, thousands of
// each, while the workers wait, and each fresh small page would cost a fault (2,000 jobs
// gathered took 2.4 ms, the checks' tables 1.4 ms). The workers have heaps of their own.
[[noreturn]] void batch_then_exit(int argc, char** argv) {
    korva::cli::prepare_run_memory();
    korva::cli::BatchRecords records;
    int status = 1;
    try {
        status =
            korva::cli::batch_command(std::vector<std::string>(argv + 2, argv + argc), std::cout,
                                      std::cerr, stderr_is_terminal(), records, true);
    } catch (const std::exception& e) {  // resource exhaustion
        std::cerr << "korva batch: " << e.what() << '\n';
    }
    const bool written = static_cast<bool>(std::cout.flush()) && std::fflush(stdout) == 0;
    if (!written && status == 0) status = 1;
    std::fflush(stderr);
    std::_Exit(status);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "batch") batch_then_exit(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string command = args.empty() ? std::string() : args[0];
    // A command that makes one run gets the heap on large pages (a batch, above, for its own
    // thread).
    const bool one_run = makes_one_run(command);
    if (one_run) korva::cli::prepare_run_memory();
    const std::vector<std::string> rest(args.empty() ? args.end() : args.begin() + 1, args.end());
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return 0;
    }
    if (command == "--version") {
        std::cout << "korva " << KORVA_VERSION << '\n';
        return 0;
    }
    if (command == "cpt") {
#if KORVA_HAVE_CPT_IMPORT
        return korva::cli::cpt_main(rest, std::cout, std::cerr);
#else
        std::cerr << "korva: this korva was built without libexpat (Debian: libexpat1-dev), so it "
                     "cannot import cone data; rebuild with it installed\n";
        return kFrontEndFailure;
#endif
    }
    if (command == "demo") {
        if (rest.size() != 2) return usage_error("korva demo takes EXAMPLE WORK");
        return demo(rest[0], rest[1]);
    }
    if (command == "init") return init_command(rest);
    if (command == "run") return run_command(rest);
    if (command == "plot") return korva::cli::plot_command(rest, std::cout, std::cerr);
    if (command.size() > 1 && command[0] == '-') {
        return usage_error("unknown option '" + command + "'");
    }
    std::error_code ec;
    if (!command.empty() && !fs::exists(command, ec)) {
        return usage_error(
            "'" + command +
            "' is neither a command (run, plot, batch, init, cpt, demo) nor a file or folder");
    }
    return run_command(args);
}
