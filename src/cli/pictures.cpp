/*
 * Turns the picture options into gnuplot figures and an HTML page. draw_pictures writes the
 * gnuplot scripts into a temporary folder, runs gnuplot once over all of them, reads back and
 * checks every picture, and only then puts figures and page in place. A held signal and the
 * temporary folder keep an interruption from leaving partial output. plot_command is the front end
 * of `korva plot`: it takes the options, checks the work folder, runs its job and draws the
 * result.
 */
#include "cli/pictures.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <system_error>

#include "figures/figure_check.hpp"
#include "figures/gnuplot_process.hpp"
#include "figures/gnuplot_text.hpp"
#include "figures/html_page.hpp"
#include "files/whole_file.hpp"
#include "korva/korva.hpp"

namespace fs = std::filesystem;

namespace korva::cli {
namespace {

// Exit statuses: 1 when drawing or writing fails, 3 for bad arguments, refused targets or a
// missing gnuplot.
constexpr int kFailed = 1;
constexpr int kFrontEndFailure = 3;
// The longest time limit --gnuplot-timeout takes: a day.
constexpr double kLongestTimeout = 86400.0;

// from_chars must take the whole text, so "12x", " 12" and "+12" are refused, as are infinities
// and NaN.
std::optional<double> parse_number(const std::string& text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Reads a whole file; nullopt when it cannot be read.
std::optional<std::string> read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    // Only a hard read error counts; an empty file gives an empty text, which the checks after
    // drawing judge.
    if (in.bad()) return std::nullopt;
    return text.str();
}

bool make_folder(const fs::path& dir, std::ostream& err) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    // The is_directory check also refuses a path that already exists as something other than a
    // folder.
    if (ec || !fs::is_directory(dir, ec)) {
        err << "korva: cannot make the folder " << dir.string()
            << (ec ? ": " + ec.message() : std::string()) << '\n';
        return false;
    }
    return true;
}

// One figure to draw: its script, where gnuplot writes it and what it is called in messages.
struct Picture {
    // Points into the figure vector given to write_scripts, which must outlive the Picture.
    const figures::Figure* figure = nullptr;
    figures::Format format = figures::Format::svg;
    fs::path drawn;       // the picture gnuplot writes, in the temporary folder
    std::string label;    // "figures/capacity-fhwa.svg"
    std::string content;  // read back once gnuplot is done
};

// Writes the scripts of `figures` into `dir` (of the temporary folder) and lists their pictures;
// the folder to draw in, or nullopt after a message.
std::optional<figures::DrawFolder> write_scripts(const std::vector<figures::Figure>& figures,
                                                 figures::Format format, const fs::path& dir,
                                                 const std::string& label_prefix,
                                                 const std::string& label_suffix,
                                                 std::vector<Picture>& pictures,
                                                 std::ostream& err) {
    if (!make_folder(dir, err)) return std::nullopt;
    figures::DrawFolder folder{dir, {}};
    for (const figures::Figure& f : figures) {
        // For a figure named capacity-fhwa and SVG: the script capacity-fhwa.gp is written now,
        // and capacity-fhwa.svg is expected from gnuplot.
        const std::string file = f.name + "." + figures::extension(format);
        if (auto failed = files::write_whole_file(dir / (f.name + ".gp"), f.script)) {
            err << "korva: " << *failed << '\n';
            return std::nullopt;
        }
        folder.scripts.push_back(f.name + ".gp");
        // Pictures are appended in script order, so a script's index in the draw folders is also
        // its picture's index.
        pictures.push_back({&f, format, dir / file, label_prefix + file + label_suffix, {}});
    }
    return folder;
}

// Why a target of the figures or the page may not be written, or nothing: the folder must be a
// folder (or absent), each file a regular file (or absent).
std::optional<std::string> refused_target(const std::vector<figures::Figure>& pictures,
                                          const PictureOptions& options) {
    // The plots folder is checked only when there are figures to write; both the script and the
    // picture name of each figure must be writable.
    if (options.plots && !pictures.empty()) {
        std::error_code ec;
        const fs::file_status status = fs::status(*options.plots, ec);
        if (fs::exists(status) && !fs::is_directory(status)) {
            return options.plots->string() + ": not a folder; name a folder for the figures";
        }
        for (const figures::Figure& f : pictures) {
            for (const std::string& ext :
                 {std::string("gp"), std::string(figures::extension(options.format))}) {
                if (auto refused = files::refuse_target(*options.plots / (f.name + "." + ext)))
                    return refused;
            }
        }
    }
    if (options.html) return files::refuse_target(*options.html);
    return std::nullopt;
}

// Puts the scripts (and, when drawn, the pictures) in the figure folder, all files of the set
// renamed into place together. False after a message.
bool publish_figures(const std::vector<Picture>& pictures, const fs::path& dir, bool with_pictures,
                     std::ostream& err) {
    if (!make_folder(dir, err)) return false;
    files::WholeFileSet set;
    std::optional<std::string> failed;
    // After the first failure the remaining files are skipped, and the set is published only when
    // every file was finished.
    const auto add = [&](const std::string& name, const std::string& text) {
        if (failed) return;
        failed = set.open(dir, name);
        if (failed) return;
        set.stream().write(text.data(), static_cast<std::streamsize>(text.size()));
        failed = set.finish();
    };
    for (const Picture& p : pictures) {
        add(p.figure->name + ".gp", p.figure->script);
        // With with_pictures false only the scripts are put in place, as when gnuplot is missing.
        if (with_pictures) add(p.drawn.filename().string(), p.content);
    }
    if (!failed) failed = set.publish();
    if (failed) {
        err << "korva: " << *failed << '\n';
        return false;
    }
    return true;
}

// Writes the page whole; false after a message.
bool write_page(const fs::path& path, const std::string& page, std::ostream& err) {
    if (auto failed = files::write_whole_file(path, page)) {
        err << "korva: " << *failed << '\n';
        return false;
    }
    return true;
}

std::string seconds_text(double seconds) {
    char text[32];
    // %g gives 2.5 for 2.5 and 86400 for 86400, without trailing zeros.
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

// gnuplot's messages, or a word that it gave none.
std::string said(const std::string& messages) {
    // Trailing blanks and line ends are cut; text of only whitespace counts as no message.
    const std::size_t last = messages.find_last_not_of(" \t\r\n");
    if (last == std::string::npos) return "gnuplot wrote no message";
    return "gnuplot said:\n" + messages.substr(0, last + 1);
}

void print_load_reach(const Result& result, double load, std::ostream& out) {
    const figures::UnitNames units = figures::unit_names(result);
    char q[32];
    std::snprintf(q, sizeof q, "%g", load);
    out << "korva: shallowest penetration whose ultimate capacity reaches Q = " << q << ' '
        << units.force << ":\n";
    for (const figures::LoadReach& r : figures::load_reach(result, load)) {
        char line[96];
        if (r.penetration) {
            std::snprintf(line, sizeof line, "  %-15s %9.2f %s\n", r.method.c_str(), *r.penetration,
                          units.length);
        } else {
            std::snprintf(line, sizeof line, "  %-15s not reached\n", r.method.c_str());
        }
        out << line;
    }
}

constexpr const char* kInstallHint =
    "install it (Debian: apt-get install gnuplot-nox), then run `gnuplot NAME.gp` in the "
    "figure folder or the korva command again";

}  // namespace

// Removes the picture options and their values from args and keeps every other argument in order.
// Returns an empty string on success; on an error args is left unchanged. A repeated option keeps
// its last value. out_option is the name the command gives to the figure folder ("--out" for korva
// plot).
std::string take_picture_options(std::vector<std::string>& args, PictureOptions& options,
                                 const std::string& out_option) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool known = arg == out_option || arg == "--html" || arg == "--load" ||
                           arg == "--format" || arg == "--gnuplot-timeout";
        if (!known) {
            kept.push_back(arg);
            continue;
        }
        // The next argument is taken as the value whatever it looks like, so "--html --json" gives
        // a page named "--json".
        if (i + 1 == args.size()) return arg + " needs a value";
        const std::string& value = args[++i];
        if (arg == out_option) {
            options.plots = value;
        } else if (arg == "--html") {
            options.html = value;
        } else if (arg == "--load") {
            options.load = parse_number(value);
            if (!options.load)
                return "--load takes a number (the load in kip or kN), not '" + value + "'";
        } else if (arg == "--gnuplot-timeout") {
            const std::optional<double> seconds = parse_number(value);
            // The negated test also refuses 0 and negatives, so the accepted range is above 0 up
            // to 86400.
            if (!seconds || !(*seconds > 0.0) || *seconds > kLongestTimeout) {
                return "--gnuplot-timeout takes a number of seconds above 0 and at most 86400, "
                       "not '" +
                       value + "'";
            }
            options.gnuplot_timeout = *seconds;
        } else {
            const auto format = figures::parse_format(value);
            if (!format) return "--format takes svg, png or pdf, not '" + value + "'";
            options.format = *format;
        }
    }
    args = std::move(kept);
    return {};
}

int draw_pictures(const Result& result, const PictureOptions& options, std::ostream& out,
                  std::ostream& err) {
    // An empty result from gnuplot_path is taken as a folder name gnuplot cannot be given.
    if (options.plots && figures::gnuplot_path(options.plots->string()).empty()) {
        err << "korva: the folder name " << figures::printable_text(options.plots->string())
            << " holds a control character, which gnuplot cannot be given\n";
        return kFrontEndFailure;
    }
    const figures::Options wanted{options.format, options.load};
    // Figures for the folder are built only when a folder is named; the page builds its own when
    // needed.
    const std::vector<figures::Figure> figures =
        options.plots ? figures::figure_scripts(result, wanted) : std::vector<figures::Figure>{};
    if (auto refused = refused_target(figures, options)) {
        err << "korva: " << *refused << '\n';
        return kFrontEndFailure;
    }
    // The load reach is printed before any drawing, and only for a completed run.
    if (options.load && options.print_load_reach && result.completed()) {
        print_load_reach(result, *options.load, out);
    }

    // From here on a Ctrl-C or a kill waits until gnuplot is stopped and every temporary file
    // made below is removed (the objects made after this one go first).
    const figures::HeldSignals held;
    figures::TemporaryFolder temporary;
    // A temporary folder is needed only when something will be drawn.
    if ((options.plots && !figures.empty()) || options.html) {
        if (temporary.path().empty()) {
            err << "korva: cannot make a temporary folder for the figures\n";
            return kFailed;
        }
    }
    std::vector<figures::DrawFolder> draw;
    std::vector<Picture> plotted;
    if (!figures.empty()) {
        // Appending an empty part adds a trailing separator, so the prefix is "figures/" and a
        // label "figures/capacity-fhwa.svg".
        const std::string prefix = (*options.plots / "").string();
        auto folder = write_scripts(figures, options.format, temporary.path() / "figures", prefix,
                                    "", plotted, err);
        if (!folder) return kFailed;
        draw.push_back(*folder);
    }
    // The page shows SVG: the figures themselves when they are SVG, else drawn once more in the
    // temporary folder by the same gnuplot process.
    const bool page_of_plotted = options.plots && options.format == figures::Format::svg;
    std::vector<figures::Figure> page_figures;
    std::vector<Picture> page_only;
    // Page figures are always SVG and drawn into the "page" folder, labelled for example
    // "capacity-fhwa.svg (for the page out.html)".
    if (options.html && !page_of_plotted) {
        page_figures = figures::figure_scripts(result, {figures::Format::svg, options.load});
        if (!page_figures.empty()) {
            auto folder =
                write_scripts(page_figures, figures::Format::svg, temporary.path() / "page", "",
                              " (for the page " + options.html->string() + ")", page_only, err);
            if (!folder) return kFailed;
            draw.push_back(*folder);
        }
    }
    // plotted before page_only, the same order as the folders in draw, so gnuplot's script index
    // maps onto this list.
    std::vector<Picture*> every;
    for (Picture& p : plotted) every.push_back(&p);
    for (Picture& p : page_only) every.push_back(&p);

    if (!draw.empty()) {
        // Seconds become whole milliseconds rounded up: 2.5 gives 2500 ms and 0.0001 gives 1 ms.
        const auto limit = std::chrono::milliseconds(
            static_cast<long long>(std::ceil(options.gnuplot_timeout * 1000.0)));
        const figures::DrawOutcome drawn = figures::draw_with_gnuplot(draw, {limit, held.watch()});
        // The figure gnuplot was drawing; before its first mark, the first.
        const std::string& which = drawn.script && *drawn.script < every.size()
                                       ? every[*drawn.script]->label
                                       : every.front()->label;
        // With no gnuplot the scripts are still published without pictures, and the page is
        // written with a notice instead of figures; the status is still 3.
        if (!drawn.found) {
            err << "korva: gnuplot was not found, so the figures are not drawn";
            if (options.plots) err << " (their scripts are in " << options.plots->string() << ")";
            err << ";\n  " << kInstallHint << '\n';
            if (!plotted.empty() && !publish_figures(plotted, *options.plots, false, err)) {
                return kFailed;
            }
            if (options.html) {
                const std::string page = figures::html_page(
                    result, {},
                    {options.load,
                     "The figures need gnuplot, which was not found on this machine: install it "
                     "(Debian: apt-get install gnuplot-nox) and make the page again."});
                if (!write_page(*options.html, page, err)) return kFailed;
                out << "korva: page " << options.html->string() << '\n';
            }
            return kFrontEndFailure;
        }
        if (drawn.interrupted) return kFailed;  // the held signal ends the process
        // A timeout ends the command before anything is published, with status 1.
        if (drawn.timed_out) {
            err << "korva: gnuplot did not finish " << which << " within "
                << seconds_text(options.gnuplot_timeout)
                << " s and was stopped (--gnuplot-timeout SECONDS sets the limit); nothing was "
                   "written\n";
            if (!drawn.messages.empty()) err << said(drawn.messages) << '\n';
            return kFailed;
        }
        if (!drawn.ok()) {
            err << "korva: gnuplot failed drawing " << which;
            // Only a non-negative exit status is reported.
            if (drawn.exit_status >= 0) err << " (status " << drawn.exit_status << ")";
            err << "; nothing was written\n" << said(drawn.messages) << '\n';
            return kFailed;
        }
        // gnuplot may exit with status 0 and leave a picture cut short (a full disk).
        for (Picture* p : every) {
            // Each picture is read back and checked before any is published, so one unreadable or
            // faulty picture stops the whole command with nothing written.
            std::optional<std::string> content = read_text(p->drawn);
            std::optional<std::string> fault;
            if (!content) {
                fault = "gnuplot did not write it";
            } else {
                p->content = p->format == figures::Format::svg
                                 ? figures::svg_without_cdata_close(*content)
                                 : std::move(*content);
                fault = figures::figure_fault(p->content, p->format);
            }
            if (fault) {
                err << "korva: " << p->label << " is not a whole figure (" << *fault
                    << "); nothing was written\n"
                    << said(drawn.messages) << '\n';
                return kFailed;
            }
        }
    }
    // A signal that came during drawing still stops the command before files are put in place.
    if (held.arrived()) return kFailed;  // stopped before anything is put in place

    if (!plotted.empty()) {
        if (!publish_figures(plotted, *options.plots, true, err)) return kFailed;
        out << "korva: " << plotted.size() << " figures (" << figures::extension(options.format)
            << ", each with its gnuplot script) in " << options.plots->string() << '\n';
    }
    if (options.html) {
        std::vector<figures::PageFigure> shown;
        // The page takes the published SVG figures when there are any, else the page-only
        // drawings, each with its figure's heading.
        for (const Picture& p : page_of_plotted ? plotted : page_only) {
            shown.push_back({p.figure->heading, p.content});
        }
        const std::string page = figures::html_page(result, shown, {options.load, {}});
        if (!write_page(*options.html, page, err)) return kFailed;
        out << "korva: page " << options.html->string() << '\n';
    }
    return 0;
}

Result result_of_folder(const fs::path& dir) {
    Job job = job_from_directory(dir);
    // The job runs with its outputs set to none; the figures come only from the returned Result.
    job.outputs = OutputMode::none;
    return run(job);
}

// Picture options are taken first, so what remains must be at most one folder; a lone "-" is not
// an option and is taken as a folder name. Without --out the figures go to DIR/figures.
int plot_command(std::vector<std::string> args, std::ostream& out, std::ostream& err) {
    PictureOptions options;
    const std::string error = take_picture_options(args, options, "--out");
    if (!error.empty()) {
        err << "korva: " << error << "\n(korva --help lists the commands)\n";
        return kFrontEndFailure;
    }
    for (const std::string& arg : args) {
        if (arg.size() > 1 && arg[0] == '-') {
            err << "korva: unknown option '" << arg << "' of korva plot\n";
            return kFrontEndFailure;
        }
    }
    if (args.size() > 1) {
        err << "korva: korva plot takes one work folder\n";
        return kFrontEndFailure;
    }
    const fs::path dir = args.empty() ? fs::path(".") : fs::path(args.front());
    std::error_code ec;
    if (!fs::is_regular_file(dir / "names.dat", ec)) {
        err << "korva: no names.dat in " << dir.string()
            << ": korva plot draws the job of a work folder\n";
        return kFrontEndFailure;
    }
    if (!options.plots) options.plots = dir / "figures";
    const Result result = result_of_folder(dir);
    // A stopped run is reported but still drawn; the command then returns the run's status instead
    // of the drawing's.
    if (!result.completed()) {
        err << "korva: the run of " << dir.string() << " stopped: " << result.stop_message << '\n';
    }
    const int drawn = draw_pictures(result, options, out, err);
    return result.completed() ? drawn : result.status;
}

}  // namespace korva::cli
