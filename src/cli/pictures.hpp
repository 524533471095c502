// The front end's pictures: `korva plot DIR` and the --plots / --html options of `korva run`.
// Both draw from the Result of a run held in memory, never from the report or the plot data file.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "figures/figures.hpp"
#include "korva/result.hpp"

namespace korva::cli {

struct PictureOptions {
    std::optional<std::filesystem::path> plots;  // folder for the figures and their scripts
    std::optional<std::filesystem::path> html;   // the page
    std::optional<double> load;                  // design load Q (force unit of the run)
    figures::Format format = figures::Format::svg;
    double gnuplot_timeout = 60.0;  // seconds gnuplot may take for every figure
    // Print where each method's table rows reach the load (off when a length study answers it).
    bool print_load_reach = true;
    bool any() const { return plots || html || load; }
};

// Takes --plots DIR, --html FILE, --load Q, --format svg|png|pdf and --gnuplot-timeout SECONDS
// (with `out_option`, the name under which the figure folder is given: "--plots" or "--out") out
// of `args`. Returns an error text when an option lacks its value or has a wrong one, else an
// empty string.
std::string take_picture_options(std::vector<std::string>& args, PictureOptions& options,
                                 const std::string& out_option);

// Draws the figures and writes the page the options ask for. gnuplot draws in a temporary
// folder; every figure is read back (figure_fault) and only then are the figures, their scripts
// and the page put in place, each file written whole. 0 when everything asked for was written;
// 1 when gnuplot failed, was stopped at its time limit or left a figure that is not whole, or a
// file could not be written (nothing of the figures is then replaced); 3 (the front end's own
// failure) when a target is not a regular file, or gnuplot is missing (the scripts and the page
// are then written, with a note).
int draw_pictures(const Result& result, const PictureOptions& options, std::ostream& out,
                  std::ostream& err);

// The Result of the job of a work folder (DIR/names.dat), run again in memory: no file written.
Result result_of_folder(const std::filesystem::path& dir);

// korva plot [DIR] [--format svg|png|pdf] [--out DIR] [--load Q] [--html FILE]
int plot_command(std::vector<std::string> args, std::ostream& out, std::ostream& err);

}  // namespace korva::cli
