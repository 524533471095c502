// The korva front end: runs the engine on an input data file or in a work directory that holds
// names.dat, writes a starter job, and tells where the report and the plot data file went.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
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
#include "engine/ikorva.hpp"
#include "engine/run_context.hpp"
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
    "usage: korva run INPUT [--cpt FILE] [--report FILE] [--plot FILE]\n"
    "                              analyse an input data file; the report <stem>.out and the\n"
    "                              plot data file <stem>.plt go beside it, with the cone data of\n"
    "                              <stem>.cpt when that file exists\n"
    "       korva [run] [DIR]      analyse the job described by DIR/names.dat (default: .)\n"
    "       korva batch DIR_OR_FILES... [-j N]\n"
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

std::string trimmed(std::string line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
        line.pop_back();
    }
    return line;
}

// The lines of names.dat without their trailing blanks.
std::vector<std::string> control_lines(const fs::path& dir) {
    std::ifstream names(dir / "names.dat");
    std::vector<std::string> lines;
    for (std::string line; std::getline(names, line);) lines.push_back(trimmed(line));
    return lines;
}

// Passes the console input through to the engine and keeps the lines it read, which are the
// answers to its file-name prompts.
class RecordingInput : public std::streambuf {
  public:
    explicit RecordingInput(std::streambuf* source) : source_(source) {}
    std::vector<std::string> lines() const {
        std::istringstream text(seen_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(text, line);) lines.push_back(trimmed(line));
        return lines;
    }

  protected:
    int_type underflow() override { return source_->sgetc(); }
    int_type uflow() override {
        const int_type c = source_->sbumpc();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            seen_.push_back(traits_type::to_char_type(c));
        }
        return c;
    }

  private:
    std::streambuf* source_;
    std::string seen_;
};

// The report and the plot data file a run wrote.
struct RunFiles {
    fs::path report;  // empty when not known
    fs::path plot;
};

// A path field of the control file or a console answer: its first 255 characters, relative to
// the work directory unless absolute.
fs::path field_path(const fs::path& dir, const std::string& field) {
    const std::string text = trimmed(field.substr(0, 255));
    if (text.empty()) return {};
    std::error_code ec;
    const fs::path path = fs::absolute(dir / text, ec);
    return ec ? dir / text : path.lexically_normal();
}

// Runs IKORVA in `dir`; `files` gets the report and plot data file it wrote: those of names.dat,
// or, when the engine asked for the file names, the answers it read.
int run_in(const fs::path& dir, RunFiles& files) {
    std::error_code ec;
    const fs::path previous = fs::current_path(ec);
    fs::current_path(dir, ec);
    if (ec) {
        std::cerr << "korva: cannot enter " << dir.string() << ": " << ec.message() << '\n';
        return kFrontEndFailure;
    }
    RecordingInput recorder(std::cin.rdbuf());
    std::streambuf* const console = std::cin.rdbuf(&recorder);
    const int32_t status = IKORVA(KORVA_HANDSHAKE_1, KORVA_HANDSHAKE_2);
    std::cin.rdbuf(console);
    std::cout.flush();
    fs::current_path(previous, ec);

    const std::vector<std::string> answers = recorder.lines();
    const std::vector<std::string> lines = control_lines(dir);
    if (!answers.empty()) {
        files.report = answers.size() > 1 ? field_path(dir, answers[1]) : fs::path();
        files.plot = answers.size() > 2 ? field_path(dir, answers[2]) : fs::path();
    } else if (lines.size() >= 7) {
        files.report = field_path(dir, lines[5]);
        files.plot = field_path(dir, lines[6]);
    }
    return status;
}

// The methods of the capacity tables, in the order the report prints them (their titles).
std::vector<std::string> table_methods(const fs::path& report) {
    static constexpr std::pair<const char*, const char*> kTitles[] = {
        {"* GENERAL METHOD *", "General"},
        {"*  FED. HWY. METHOD  *", "FHWA"},
        {"* ARMY CORPS METHOD  *", "USACE"},
        {"*  LAMBDA 2 METHOD   *", "Revised Lambda"},
        {"*  API RP-2A (2010)  *", "API RP-2A"},
        {"*  NORWEIGIAN GEOTECHNICAL INSTITUTE (NGI) METHOD  *", "NGI"},
        {"*  IMPERIAL COLLEGE (MTD) METHOD  *", "ICP/MTD"},
        {"*    FUGRO 2004 (FUGRO) METHOD    *", "Fugro"},
        {"*  UNIV. OF WESTERN AUSTRALIA (UWA) METHOD  *", "UWA"},
    };
    std::vector<std::string> methods;
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        const std::string title = trimmed(line.substr(start));
        for (const auto& [text, name] : kTitles) {
            if (title == text) methods.emplace_back(name);
        }
    }
    return methods;
}

// The last row of every capacity table, read from the plot data file the way a front end reads
// it: a count record (tables, rows per table, unit system, transfer method), then the rows.
void print_capacity_summary(const fs::path& plot, const std::vector<std::string>& methods) {
    std::ifstream in(plot);
    int tables = 0, rows = 0, unit_system = 0, transfer = 0;
    if (!(in >> tables >> rows >> unit_system >> transfer) || tables <= 0 || rows <= 0) return;
    const bool english = unit_system == 1;
    std::cout << "  final penetration of each capacity table (" << (english ? "ft, kip" : "m, kN")
              << "):\n";
    for (int t = 1; t <= tables; ++t) {
        double length = 0, skin = 0, bearing = 0, ultimate = 0, unit = 0;
        for (int r = 1; r <= rows; ++r) {
            if (!(in >> length >> skin >> bearing >> ultimate >> unit)) return;
        }
        const std::string name = static_cast<std::size_t>(t) <= methods.size()
                                     ? methods[static_cast<std::size_t>(t - 1)]
                                     : "table " + std::to_string(t);
        std::printf(
            "    %-15s length %8.2f  skin friction %9.1f  end bearing %9.1f  "
            "ultimate %9.1f\n",
            (name + ":").c_str(), length, skin, bearing, ultimate);
    }
}

void print_summary(const RunFiles& files, int status) {
    std::cout << "\nkorva: run " << (status == 0 ? "completed" : "stopped") << " (status " << status
              << ")\n";
    if (!files.report.empty()) std::cout << "  report:         " << files.report.string() << '\n';
    if (!files.plot.empty()) std::cout << "  plot data file: " << files.plot.string() << '\n';
    if (status == 0 && !files.plot.empty() && !files.report.empty()) {
        print_capacity_summary(files.plot, table_methods(files.report));
    }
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
    RunFiles files;
    const int status = run_in(work, files);
    if (status != kFrontEndFailure) print_summary(files, status);
    return status;
}

// A folder to run from its names.dat: without one, says what to type instead.
int run_directory(const fs::path& dir) {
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
    RunFiles files;
    const int status = run_in(dir, files);
    if (status != kFrontEndFailure) print_summary(files, status);
    return status;
}

// An input data file run on the engine core from control lines made in memory.
int run_input(const korva::cli::InputFiles& given) {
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
    const int status = korva::run_analysis(ctx);
    std::cout.flush();
    print_summary({job.report, job.plot}, status);
    return status;
}

// korva run [INPUT [--cpt FILE] [--report FILE] [--plot FILE] | DIR]
int run_command(const std::vector<std::string>& args) {
    std::vector<std::string> targets;
    std::optional<fs::path> cpt, report, plot;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::optional<fs::path>* option = arg == "--cpt"      ? &cpt
                                          : arg == "--report" ? &report
                                          : arg == "--plot"   ? &plot
                                                              : nullptr;
        if (option != nullptr) {
            if (i + 1 == args.size()) return usage_error(arg + " needs a file name");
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
    const bool is_input = fs::is_regular_file(target, ec) && target.filename() != "names.dat";
    if (!is_input && (cpt || report || plot)) {
        return usage_error("--cpt, --report and --plot go with an input data file");
    }
    if (is_input) {
        korva::cli::InputFiles files = korva::cli::files_beside(target);
        if (cpt) files.cpt = *cpt;
        if (report) files.report = *report;
        if (plot) files.plot = *plot;
        return run_input(files);
    }
    if (fs::is_directory(target, ec)) return run_directory(target);
    if (target.filename() == "names.dat" && fs::exists(target, ec)) {
        return run_directory(target.has_parent_path() ? target.parent_path() : fs::path("."));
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

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string command = args.empty() ? std::string() : args[0];
    const std::vector<std::string> rest(args.empty() ? args.end() : args.begin() + 1, args.end());
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return 0;
    }
    if (command == "--version") {
        std::cout << "korva " << KORVA_VERSION << '\n';
        return 0;
    }
    if (command == "batch") {
        return korva::cli::batch_main(rest, std::cout, std::cerr, stderr_is_terminal());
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
    if (command.size() > 1 && command[0] == '-') {
        return usage_error("unknown option '" + command + "'");
    }
    std::error_code ec;
    if (!command.empty() && !fs::exists(command, ec)) {
        return usage_error(
            "'" + command +
            "' is neither a command (run, batch, init, cpt, demo) nor a file or folder");
    }
    return run_command(args);
}
