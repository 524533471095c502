#include "cli/pictures.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <system_error>

#include "figures/gnuplot_process.hpp"
#include "figures/gnuplot_text.hpp"
#include "figures/html_page.hpp"
#include "korva/korva.hpp"

namespace fs = std::filesystem;

namespace korva::cli {
namespace {

constexpr int kFrontEndFailure = 3;

std::optional<double> parse_load(const std::string& text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

bool write_text(const fs::path& path, const std::string& text, std::ostream& err) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) {
        err << "korva: cannot write " << path.string() << '\n';
        return false;
    }
    return true;
}

bool make_folder(const fs::path& dir, std::ostream& err) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir, ec)) {
        err << "korva: cannot make the folder " << dir.string()
            << (ec ? ": " + ec.message() : std::string()) << '\n';
        return false;
    }
    return true;
}

// Writes every script into `dir`; the folder to draw in, or nullopt after a message.
std::optional<figures::DrawFolder> write_scripts(const std::vector<figures::Figure>& figures,
                                                 const fs::path& dir, std::ostream& err) {
    if (!make_folder(dir, err)) return std::nullopt;
    figures::DrawFolder folder{dir, {}};
    for (const figures::Figure& f : figures) {
        if (!write_text(dir / (f.name + ".gp"), f.script, err)) return std::nullopt;
        folder.scripts.push_back(f.name + ".gp");
    }
    return folder;
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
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

std::string take_picture_options(std::vector<std::string>& args, PictureOptions& options,
                                 const std::string& out_option) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool known =
            arg == out_option || arg == "--html" || arg == "--load" || arg == "--format";
        if (!known) {
            kept.push_back(arg);
            continue;
        }
        if (i + 1 == args.size()) return arg + " needs a value";
        const std::string& value = args[++i];
        if (arg == out_option) {
            options.plots = value;
        } else if (arg == "--html") {
            options.html = value;
        } else if (arg == "--load") {
            options.load = parse_load(value);
            if (!options.load)
                return "--load takes a number (the load in kip or kN), not '" + value + "'";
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
    if (options.plots && figures::gnuplot_path(options.plots->string()).empty()) {
        err << "korva: the folder name " << figures::printable_text(options.plots->string())
            << " holds a control character, which gnuplot cannot be given\n";
        return kFrontEndFailure;
    }
    if (options.load && options.print_load_reach && result.completed()) {
        print_load_reach(result, *options.load, out);
    }
    figures::Options wanted{options.format, options.load};
    const std::vector<figures::Figure> pictures =
        options.plots ? figures::figure_scripts(result, wanted) : std::vector<figures::Figure>{};
    std::vector<figures::DrawFolder> draw;
    if (options.plots && !pictures.empty()) {
        auto folder = write_scripts(pictures, *options.plots, err);
        if (!folder) return kFrontEndFailure;
        if (!folder->scripts.empty()) draw.push_back(*folder);
    }
    // The page shows SVG: the figures themselves when they are SVG, else drawn once more in a
    // temporary folder by the same gnuplot process.
    figures::TemporaryFolder temporary;
    std::vector<figures::Figure> page_figures;
    fs::path page_folder;
    if (options.html) {
        if (options.plots && options.format == figures::Format::svg) {
            page_figures = pictures;
            page_folder = *options.plots;
        } else {
            page_figures = figures::figure_scripts(result, {figures::Format::svg, options.load});
            page_folder = temporary.path();
            if (!page_figures.empty()) {
                auto folder = write_scripts(page_figures, page_folder, err);
                if (!folder) return kFrontEndFailure;
                draw.push_back(*folder);
            }
        }
    }
    int status = 0;
    std::string note;
    if (!draw.empty()) {
        const figures::DrawOutcome drawn = figures::draw_with_gnuplot(draw);
        if (!drawn.found) {
            err << "korva: gnuplot was not found, so the figures are not drawn";
            if (options.plots) err << " (their scripts are in " << options.plots->string() << ")";
            err << ";\n  " << kInstallHint << '\n';
            note =
                "The figures need gnuplot, which was not found on this machine: install it "
                "(Debian: apt-get install gnuplot-nox) and make the page again.";
            status = kFrontEndFailure;
        } else if (!drawn.ok()) {
            err << "korva: gnuplot failed (status " << drawn.exit_status << "):\n"
                << drawn.messages << '\n';
            note = "gnuplot failed to draw the figures.";
            status = kFrontEndFailure;
        }
    }
    if (options.plots && status == 0 && !pictures.empty()) {
        out << "korva: " << pictures.size() << " figures (" << figures::extension(options.format)
            << ", each with its gnuplot script) in " << options.plots->string() << '\n';
    }
    if (options.html) {
        std::vector<figures::PageFigure> shown;
        if (status == 0) {
            for (const figures::Figure& f : page_figures) {
                shown.push_back({f.heading, read_text(page_folder / (f.name + ".svg"))});
            }
        }
        const std::string page = figures::html_page(result, shown, {options.load, note});
        if (!write_text(*options.html, page, err)) return kFrontEndFailure;
        out << "korva: page " << options.html->string() << '\n';
    }
    return status;
}

Result result_of_folder(const fs::path& dir) {
    Job job = job_from_directory(dir);
    job.outputs = OutputMode::none;
    return run(job);
}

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
    if (!result.completed()) {
        err << "korva: the run of " << dir.string() << " stopped: " << result.stop_message << '\n';
    }
    const int drawn = draw_pictures(result, options, out, err);
    return result.completed() ? drawn : result.status;
}

}  // namespace korva::cli
