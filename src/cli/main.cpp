// The korva front end: runs the engine on an input data file or on a work directory that holds
// names.dat, writes a starter job, and tells from the run's result where the report and the plot
// data file went and what they hold; optionally writes the result as CSV tables and JSON.
#include <algorithm>
#include <charconv>
#include <cmath>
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
#include "cli/output_clash.hpp"
#include "cli/pictures.hpp"
#include "cli/summary.hpp"
#include "figures/figures.hpp"
#include "files/whole_file.hpp"
#include "jobfile/command.hpp"
#include "korva/cone_checks.hpp"
#include "korva/export.hpp"
#include "korva/job.hpp"
#include "korva/korva.hpp"
#include "korva/length_study.hpp"
#include "korva/run_context.hpp"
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
    "       korva run INPUT|DIR --at D1,D2,...\n"
    "                              also print every printed method's ultimate capacity at those\n"
    "                              penetrations, side by side (rows of the run's own pile)\n"
    "       korva run INPUT|DIR --lengths FROM:TO:STEP [--load Q] [--csv DIR] [--json FILE]\n"
    "                              capacity against pile length: the job run once per embedded\n"
    "                              length, each a pile ending there (CSV: DIR/length_study.csv,\n"
    "                              JSON: FILE's stem + .lengths.json); with --load, the shortest\n"
    "                              pile carrying Q per method\n"
    "       korva plot [DIR] [--out FIGDIR] [--format svg|png|pdf] [--html FILE] [--load Q]\n"
    "                              draw the figures of the job of DIR (default FIGDIR:\n"
    "                              DIR/figures), running it again in memory\n"
    "                              (--gnuplot-timeout S: gnuplot stopped after S s, default 60)\n"
    "       korva batch DIR_OR_FILES... [-j N] [--csv DIR]\n"
    "                              analyse many jobs on N threads (default: one per core); a\n"
    "                              DIR runs from its names.dat, or else runs every .inp, .in and\n"
    "                              .dat file in it; an input data file runs as with korva run\n"
    "       korva init DIR [--si]  write a small job to start from: names.dat, pile.inp (every\n"
    "                              record explained at the end of its line), pile.cpt, and\n"
    "                              the same job as a job file, job.toml\n"
    "       korva cpt import FILE [--test ID] [--units si|english] [--depth "
    "penetration|corrected]\n"
    "                        [-o OUT]  write a CPT data file from GEF, AGS4 or BRO XML cone data\n"
    "       korva run JOB.toml|JOB.json [--report FILE] [--plot FILE] [--csv DIR] [--json FILE]\n"
    "                              analyse a job file (docs/job-format.md)\n"
    "       korva convert FILE --to toml|json|inp [-o OUT] [--cpt FILE] [--lossy]\n"
    "                              write a job file as an input data file (and <stem>.cpt)\n"
    "                              or as the other syntax, or an input data file as a job file\n"
    "       korva demo EXAMPLE WORK copy the example directory EXAMPLE to WORK and analyse it\n"
    "       korva --help | --version\n"
    "\n"
    "The input data file and the CPT data file are described in docs/input-format.md.\n"
    "\n"
    "exit status:\n"
    "  0  the run completed (batch: every run completed)\n"
    "  1  the run stopped: the input checks stopped it, or a file could not be read or\n"
    "     written, or a figure not drawn; the message names it (batch: at least one run did\n"
    "     not complete); or the run completed with values that are not finite numbers\n"
    "  2  the engine refused the front end (handshake values of another build)\n"
    "  3  usage error, or the front end could not do its part (a folder it cannot enter,\n"
    "     a file it would overwrite, an output that names one of the job's own files)\n";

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
    std::vector<double> at;                 // --at D1,D2,...: capacities side by side there
};

// ---- Capacities side by side: --at D1,D2,... ------------------------------------------------

// "D1,D2,..." as lengths below ground; empty when any is not a number of at least 0.
std::vector<double> parse_penetrations(const std::string& text) {
    std::vector<double> lengths;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    while (true) {
        double value = 0.0;
        const auto [ptr, ec] = std::from_chars(at, end, value);
        if (ec != std::errc() || !std::isfinite(value) || value < 0.0) return {};
        lengths.push_back(value);
        if (ptr == end) return lengths;
        if (*ptr != ',') return {};
        at = ptr + 1;
    }
}

// Takes --at D1,D2,... out of `args`; an error text when its value is missing or wrong.
std::string take_at_option(std::vector<std::string>& args, std::vector<double>& lengths) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--at") {
            kept.push_back(args[i]);
            continue;
        }
        if (i + 1 == args.size()) return "--at needs penetrations D1,D2,... (lengths below ground)";
        lengths = parse_penetrations(args[++i]);
        if (lengths.empty()) {
            return "--at takes penetrations D1,D2,... (lengths below ground, 0 or more, separated "
                   "by commas), not '" +
                   args[i] + "'";
        }
    }
    args = std::move(kept);
    return {};
}

// A method's capacity at `length` below ground: its row there, or the straight line between the
// rows around it; nullopt beyond its last row.
struct CapacityAt {
    double skin_friction = 0.0;
    double end_bearing = 0.0;
    double ultimate = 0.0;
    bool between_rows = false;
};
std::optional<CapacityAt> capacity_at(const korva::MethodCapacity& m, double length) {
    const std::vector<korva::CapacityRow>& rows = m.rows;
    if (rows.empty() || length > rows.back().length_below_ground + 1.0e-9) return std::nullopt;
    std::size_t k = 0;
    while (k + 1 < rows.size() && rows[k + 1].length_below_ground <= length + 1.0e-9) ++k;
    const korva::CapacityRow& a = rows[k];
    if (std::abs(a.length_below_ground - length) <= 1.0e-9 || k + 1 == rows.size()) {
        return CapacityAt{a.skin_friction, a.end_bearing, a.ultimate, false};
    }
    const korva::CapacityRow& b = rows[k + 1];
    const double t =
        (length - a.length_below_ground) / (b.length_below_ground - a.length_below_ground);
    const auto line = [t](double x, double y) { return x + t * (y - x); };
    return CapacityAt{line(a.skin_friction, b.skin_friction), line(a.end_bearing, b.end_bearing),
                      line(a.ultimate, b.ultimate), true};
}

// Every printed method's ultimate capacity at the lengths asked for, one line per length.
void print_capacity_at(const korva::Result& result, const std::vector<double>& lengths,
                       std::ostream& out) {
    const bool english = result.units.system == 1;
    const std::string length = english ? "ft" : "m";
    std::vector<const korva::MethodCapacity*> shown;
    for (const korva::MethodCapacity& m : result.methods) {
        if (m.printed) shown.push_back(&m);
    }
    out << "korva: ultimate capacity (" << (english ? "kip" : "kN")
        << ") at the penetrations asked for, table rows of this run's pile:\n";
    std::string line = "  " + std::string(7 - length.size(), ' ') + "L (" + length + ")";
    for (const korva::MethodCapacity* m : shown) {
        line += std::string(std::max<std::size_t>(11, m->name.size() + 2) - m->name.size(), ' ') +
                m->name;
    }
    out << line << '\n';
    bool between = false;
    for (double at : lengths) {
        char l[48];
        std::snprintf(l, sizeof l, "%10.2f", at);
        line = std::string("  ") + l;
        for (const korva::MethodCapacity* m : shown) {
            const std::size_t width = std::max<std::size_t>(11, m->name.size() + 2);
            const std::optional<CapacityAt> c = capacity_at(*m, at);
            char v[48];
            if (c) {
                std::snprintf(v, sizeof v, "%.2f", c->ultimate);
                between = between || c->between_rows;
            } else {
                std::snprintf(v, sizeof v, "%s", "-");
            }
            const std::string value(v);
            line += std::string(value.size() < width ? width - value.size() : 1, ' ') + value;
        }
        out << line << '\n';
    }
    if (between) out << "  (a length between two rows: the straight line between them)\n";
    const double last = result.methods.empty() || result.methods.front().rows.empty()
                            ? 0.0
                            : result.methods.front().rows.back().length_below_ground;
    if (std::any_of(lengths.begin(), lengths.end(),
                    [last](double at) { return at > last + 1.0e-9; })) {
        char tip[48];
        std::snprintf(tip, sizeof tip, "%.2f", last);
        out << "  (-: below the pile's tip at " << tip << ' ' << length << ")\n";
    }
}

// What a run's result says, on the console: the length-increment note, the summary, then the
// CSV tables and the JSON document when asked for. Returns the exit status: the run's, or 1
// when a table or the document cannot be written.
int report_result(const korva::Result& result, const DataOutputs& outputs) {
    if (const std::optional<std::string> note = korva::cli::length_increment_hint(result)) {
        std::cout << *note << '\n';
    }
    std::cout << korva::cli::run_summary_text(result);
    if (!outputs.at.empty() && result.completed()) print_capacity_at(result, outputs.at, std::cout);
    for (const std::string& warning : korva::cone_data_warnings(result)) {
        std::cout << "korva: warning: " << warning << '\n';
    }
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
    if (result.completed()) {
        const std::string not_finite = korva::non_finite_text(result);
        if (!not_finite.empty()) {
            std::cerr << "korva: the run completed, but its arithmetic overflowed: these values "
                         "are not finite numbers (look at the input's values)\n"
                      << not_finite;
            status = 1;
        }
    }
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
        std::vector<fs::path> inputs, job_files;
        for (const fs::path& file : korva::cli::input_files_in(dir, true)) {
            (korva::job_syntax_of(file.string()) ? job_files : inputs).push_back(file);
        }
        if (!inputs.empty()) {
            std::cerr << "  input data files there:";
            for (const fs::path& input : inputs) std::cerr << ' ' << input.filename().string();
            std::cerr << '\n';
        }
        if (!job_files.empty()) {
            std::cerr << "  job files there:";
            for (const fs::path& file : job_files) std::cerr << ' ' << file.filename().string();
            std::cerr << '\n';
        }
        // The example: a job.toml first, then any job file, then the first input data file.
        const auto job_toml =
            std::find_if(job_files.begin(), job_files.end(),
                         [](const fs::path& f) { return f.filename() == "job.toml"; });
        const fs::path example = job_toml != job_files.end() ? *job_toml
                                 : !job_files.empty()        ? job_files.front()
                                 : !inputs.empty()           ? inputs.front()
                                                             : fs::path();
        if (!example.empty()) std::cerr << "  e.g. korva run " << example.string() << '\n';
        return kFrontEndFailure;
    }
    return run_in(dir, outputs);
}

// An input data file run on the engine core from control lines made in memory.
int run_input(const korva::cli::InputFiles& given, const DataOutputs& outputs) {
    const korva::cli::BatchJob job =
        korva::cli::input_files_job(given.input.string(), given, "korva run");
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

// What the data options write: the JSON document, the CSV folder and its tables.
// With a length study, its CSV table and JSON document too.
std::vector<korva::cli::NamedFile> data_output_files(const DataOutputs& outputs,
                                                     bool length_study) {
    std::vector<korva::cli::NamedFile> files;
    if (outputs.json_file) {
        files.push_back({*outputs.json_file, "--json"});
        if (length_study) {
            files.push_back({fs::path(*outputs.json_file).replace_extension(".lengths.json"),
                             "--json (length study)"});
        }
    }
    if (outputs.csv_directory) {
        std::vector<std::string> names = korva::csv_table_names();
        if (length_study) names.emplace_back("length_study.csv");
        korva::cli::add_folder_outputs(files, *outputs.csv_directory, names, "--csv");
    }
    return files;
}

// Adds what the picture options write: the page, the figure folder and, when a file of the job
// or another output lies in that folder, the figures and scripts of the job's result (run in
// memory for their names).
void add_picture_outputs(std::vector<korva::cli::NamedFile>& files,
                         const std::vector<korva::cli::NamedFile>& job_files,
                         const korva::cli::PictureOptions& pictures, const std::string& option,
                         korva::Job job) {
    if (pictures.html) files.push_back({*pictures.html, "--html"});
    if (!pictures.plots) return;
    const auto inside = [&](const korva::cli::NamedFile& f) {
        return !f.path.empty() && !f.folder &&
               korva::cli::same_file(
                   f.path.parent_path().empty() ? fs::path(".") : f.path.parent_path(),
                   *pictures.plots);
    };
    const bool shares_folder = std::any_of(job_files.begin(), job_files.end(), inside) ||
                               std::any_of(files.begin(), files.end(), inside);
    std::vector<std::string> names;
    if (shares_folder) {
        job.outputs = korva::OutputMode::none;
        const korva::Result result = korva::run(job);
        const char* extension = korva::figures::extension(pictures.format);
        for (const auto& figure :
             korva::figures::figure_scripts(result, {pictures.format, pictures.load})) {
            names.push_back(figure.name + ".gp");
            names.push_back(figure.name + "." + extension);
        }
    }
    korva::cli::add_folder_outputs(files, *pictures.plots, names, option);
}

// Stops the command (exit 3) when an output it would write is one of the job's files.
std::optional<int> stop_on_clash(const std::vector<korva::cli::NamedFile>& job_files,
                                 const std::vector<korva::cli::NamedFile>& outputs) {
    const std::optional<std::string> clash = korva::cli::output_clash(job_files, outputs);
    if (!clash) return std::nullopt;
    std::cerr << "korva: " << *clash << '\n';
    return kFrontEndFailure;
}

// korva plot: its outputs checked against the job of its folder before plot_command runs; a
// command line plot_command refuses is left to it.
std::optional<int> plot_clash(std::vector<std::string> args) {
    korva::cli::PictureOptions pictures;
    if (!korva::cli::take_picture_options(args, pictures, "--out").empty() || args.size() > 1) {
        return std::nullopt;
    }
    if (!args.empty() && args.front().size() > 1 && args.front()[0] == '-') return std::nullopt;
    const fs::path dir = args.empty() ? fs::path(".") : fs::path(args.front());
    std::error_code ec;
    if (!fs::is_regular_file(dir / "names.dat", ec)) return std::nullopt;
    if (!pictures.plots) pictures.plots = dir / "figures";
    const std::vector<korva::cli::NamedFile> job_files = korva::cli::folder_job_files(dir);
    std::vector<korva::cli::NamedFile> outputs;
    add_picture_outputs(outputs, job_files, pictures, "--out", korva::job_from_directory(dir));
    return stop_on_clash(job_files, outputs);
}

// The figures and the page of a run when asked for (--plots, --html, --load), drawn from the
// Result of `job` run again in memory.
int with_pictures(int status, korva::Job job, const korva::cli::PictureOptions& pictures) {
    if (!pictures.any() || status == kFrontEndFailure) return status;
    job.outputs = korva::OutputMode::none;
    const int drawn = korva::cli::draw_pictures(korva::run(job), pictures, std::cout, std::cerr);
    return status == 0 ? drawn : status;
}

// ---- Capacity against pile length: --lengths FROM:TO:STEP ----------------------------------
// A table row of a run is the job's pile read at a shallower penetration; the length study runs
// the job once per embedded length, each run a pile that ends there.

// "FROM:TO:STEP" as its lengths; empty when the text is not three numbers or names no length.
std::vector<double> parse_lengths(const std::string& text) {
    double values[3] = {0.0, 0.0, 0.0};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 3; ++i) {
        const auto [ptr, ec] = std::from_chars(at, end, values[i]);
        if (ec != std::errc() || !std::isfinite(values[i])) return {};
        if (i < 2 && (ptr == end || *ptr != ':')) return {};
        at = i < 2 ? ptr + 1 : ptr;
    }
    if (at != end || !(values[0] > 0.0)) return {};
    return korva::length_range(values[0], values[1], values[2]);
}

// Takes --lengths FROM:TO:STEP out of `args`; an error text when its value is missing or wrong.
std::string take_length_option(std::vector<std::string>& args, std::vector<double>& lengths) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--lengths") {
            kept.push_back(args[i]);
            continue;
        }
        if (i + 1 == args.size()) return "--lengths needs FROM:TO:STEP (embedded lengths)";
        lengths = parse_lengths(args[++i]);
        if (lengths.empty()) {
            return "--lengths takes FROM:TO:STEP, embedded lengths with FROM above 0, TO not "
                   "below FROM, STEP above 0 and at most 10000 lengths, not '" +
                   args[i] + "'";
        }
    }
    args = std::move(kept);
    return {};
}

std::string fixed(double value, int decimals = 2) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The study's table on the console: the ultimate capacity of each selected method's pile.
void print_length_study(const korva::LengthStudy& study, std::ostream& out) {
    const char* length = study.units.system == 1 ? "ft" : "m";
    const char* force = study.units.system == 1 ? "kip" : "kN";
    out << "korva: ultimate capacity (" << force
        << ") against embedded length, each length run as a pile that ends there:\n";
    std::vector<const korva::MethodLengthStudy*> shown;
    for (const korva::MethodLengthStudy& m : study.methods) {
        if (m.printed) shown.push_back(&m);
    }
    std::string line =
        "  " + std::string(10 - std::string(length).size() - 3, ' ') + "L (" + length + ")";
    for (const korva::MethodLengthStudy* m : shown) {
        const std::size_t width = std::max<std::size_t>(11, m->name.size() + 2);
        line += std::string(width - m->name.size(), ' ') + m->name;
    }
    out << line << '\n';
    for (std::size_t i = 0; i < study.lengths.size(); ++i) {
        const std::string l = fixed(study.lengths[i]);
        line = "  " + std::string(l.size() < 10 ? 10 - l.size() : 0, ' ') + l;
        for (const korva::MethodLengthStudy* m : shown) {
            const std::size_t width = std::max<std::size_t>(11, m->name.size() + 2);
            const std::string u = fixed(m->rows[i].ultimate);
            line += std::string(u.size() < width ? width - u.size() : 1, ' ') + u;
        }
        out << line << '\n';
    }
}

// Per selected method the shortest pile of the study carrying `load`, and a warning for every
// run of longer lengths whose pile carries less.
void print_load_carried(const korva::LengthStudy& study, double load, std::ostream& out) {
    const std::string length = study.units.system == 1 ? " ft" : " m";
    const std::string q = "Q = " + fixed(load, 1) + (study.units.system == 1 ? " kip" : " kN");
    out << "korva: shortest pile carrying " << q
        << " (ultimate capacity of the pile ending there):\n";
    std::string warnings;
    for (const korva::MethodLengthStudy& m : study.methods) {
        if (!m.printed) continue;
        const korva::LoadCarried carried = korva::load_carried(m, load);
        char line[160];
        if (carried.shortest) {
            std::snprintf(line, sizeof line, "  %-15s %9.2f%s\n", m.name.c_str(), *carried.shortest,
                          length.c_str());
        } else {
            std::snprintf(line, sizeof line,
                          "  %-15s not carried by any length from %.2f to %.2f%s\n", m.name.c_str(),
                          study.lengths.front(), study.lengths.back(), length.c_str());
        }
        out << line;
        for (const korva::LengthSpan& span : carried.shortfalls) {
            warnings += "korva: warning: " + m.name + ": piles of " + fixed(span.from) + " to " +
                        fixed(span.to) + length + " carry less than " + q + ", though a pile of " +
                        fixed(*carried.shortest) + length + " carries it\n";
        }
    }
    out << warnings;
}

// Runs the study of `job`, prints it, writes its CSV table and JSON document when asked for, and
// answers --load from it. The exit status: 0, or 1 when the study stopped or a file could not
// be written.
int length_study_command(korva::Job job, const std::vector<double>& lengths,
                         const DataOutputs& outputs, std::optional<double> load) {
    job.outputs = korva::OutputMode::none;
    job.console = nullptr;
    const korva::LengthStudy study = korva::length_study(job, lengths);
    if (!study.completed()) {
        std::cerr << "korva: the length study stopped: " << study.stop_message << '\n';
        return 1;
    }
    print_length_study(study, std::cout);
    if (load) print_load_carried(study, *load, std::cout);
    int status = 0;
    const auto write = [&status](const fs::path& path, const std::string& text, const char* what) {
        if (const std::optional<std::string> error = korva::files::write_whole_file(path, text)) {
            std::cerr << "korva: " << *error << '\n';
            status = 1;
        } else {
            std::cout << "  " << what << path.string() << '\n';
        }
    };
    if (outputs.csv_directory) {
        std::error_code ec;
        fs::create_directories(*outputs.csv_directory, ec);
        write(*outputs.csv_directory / "length_study.csv", korva::length_study_csv(study),
              "length study CSV: ");
    }
    if (outputs.json_file) {
        fs::path json = *outputs.json_file;
        json.replace_extension(".lengths.json");
        write(json, korva::length_study_json(study), "length study JSON: ");
    }
    std::cout.flush();
    return status;
}

// What --lengths asks for: the lengths, and the load the study places (--load).
struct LengthRequest {
    std::vector<double> lengths;
    bool with_load = false;
    double load = 0.0;
};

// The run's status followed by the study's, when the run completed and lengths were asked for.
int with_length_study(int status, const korva::Job& job, const LengthRequest& request,
                      const DataOutputs& outputs) {
    if (request.lengths.empty() || status != 0) return status;
    return length_study_command(
        job, request.lengths, outputs,
        request.with_load ? std::optional<double>(request.load) : std::nullopt);
}

// korva run [INPUT [--cpt FILE] [--report FILE] [--plot FILE] | DIR] [picture options]
int run_command(std::vector<std::string> args) {
    korva::cli::PictureOptions pictures;
    const std::string picture_error = korva::cli::take_picture_options(args, pictures, "--plots");
    if (!picture_error.empty()) return usage_error(picture_error);
    LengthRequest lengths;
    if (const std::string error = take_length_option(args, lengths.lengths); !error.empty()) {
        return usage_error(error);
    }
    // With a length study the study answers --load; the figures still draw its line.
    if (!lengths.lengths.empty() && pictures.load) {
        lengths.with_load = true;
        lengths.load = *pictures.load;
        pictures.print_load_reach = false;
        if (!pictures.plots && !pictures.html) pictures.load.reset();
    }
    std::vector<std::string> targets;
    std::optional<fs::path> cpt, report, plot;
    DataOutputs outputs;
    if (const std::string error = take_at_option(args, outputs.at); !error.empty()) {
        return usage_error(error);
    }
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
    if (is_input && korva::job_syntax_of(target.string())) {  // a job file
        if (cpt) return usage_error("--cpt goes with an input data file");
        std::string error;
        std::optional<korva::Job> job =
            korva::jobfile::job_file_job(target, report, plot, error, "korva run");
        if (!job) {
            std::cerr << error;
            return 1;
        }
        const fs::path stem = fs::path(target).replace_extension();
        const std::vector<korva::cli::NamedFile> job_files = {
            {target, "job file"},
            {report ? *report : fs::path(stem).replace_extension(".out"), "report"},
            {plot ? *plot : fs::path(stem).replace_extension(".plt"), "plot data file"}};
        std::vector<korva::cli::NamedFile> written =
            data_output_files(outputs, !lengths.lengths.empty());
        add_picture_outputs(written, job_files, pictures, "--plots", *job);
        if (const std::optional<int> stop = stop_on_clash(job_files, written)) return *stop;
        job->console = &std::cout;
        const int run_status =
            with_length_study(report_result(korva::run(*job), outputs), *job, lengths, outputs);
        return with_pictures(run_status, *job, pictures);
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
        const std::vector<korva::cli::NamedFile> job_files = {{files.input, "input data file"},
                                                              {files.cpt, "CPT data file"},
                                                              {files.report, "report"},
                                                              {files.plot, "plot data file"}};
        const korva::Job job = korva::job_from_files(named);
        std::vector<korva::cli::NamedFile> written =
            data_output_files(outputs, !lengths.lengths.empty());
        add_picture_outputs(written, job_files, pictures, "--plots", job);
        if (const std::optional<int> stop = stop_on_clash(job_files, written)) return *stop;
        const int run_status = with_length_study(run_input(files, outputs), job, lengths, outputs);
        return with_pictures(run_status, job, pictures);
    }
    fs::path dir;
    if (fs::is_directory(status)) {
        dir = target;
    } else if (target.filename() == "names.dat" && fs::exists(status)) {
        dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    }
    if (!dir.empty()) {
        // A run that writes nothing but the report and the plot data file reads no names.dat
        // here.
        const korva::Job job = korva::job_from_directory(dir);
        const bool writes_more =
            outputs.json_file || outputs.csv_directory || pictures.plots || pictures.html;
        if (writes_more && fs::exists(dir / "names.dat", ec)) {
            const std::vector<korva::cli::NamedFile> job_files = korva::cli::folder_job_files(dir);
            std::vector<korva::cli::NamedFile> written =
                data_output_files(outputs, !lengths.lengths.empty());
            add_picture_outputs(written, job_files, pictures, "--plots", job);
            if (const std::optional<int> stop = stop_on_clash(job_files, written)) return *stop;
        }
        const int run_status =
            with_length_study(run_directory(dir, outputs), job, lengths, outputs);
        return with_pictures(run_status, job, pictures);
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
                      << " exists; korva init writes only where names.dat, pile.inp, "
                         "pile.cpt and job.toml are not\n";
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
              << "  job.toml   the same job as a job file: named fields, layers, water table\n"
              << "run it with:  korva run " << dir.string() << "\n"
              << "or:           korva run " << (dir / "job.toml").string() << "\n"
              << "the format:   docs/input-format.md, docs/job-format.md\n";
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
    if (command == "batch") {
        try {
            return korva::cli::batch_main(rest, std::cout, std::cerr, stderr_is_terminal());
        } catch (const std::exception& e) {  // resource exhaustion
            std::cerr << "korva batch: " << e.what() << '\n';
            return 1;
        }
    }
    if (command == "convert") return korva::jobfile::convert_main(rest, std::cout, std::cerr);
    if (command == "run") return run_command(rest);
    if (command == "plot") {
        if (const std::optional<int> stop = plot_clash(rest)) return *stop;
        return korva::cli::plot_command(rest, std::cout, std::cerr);
    }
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
