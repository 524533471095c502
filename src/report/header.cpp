/*
 * Writes the banner and the report header: two heading lines, the input, output and plot file
 * names, and the analysis date and time. split_path trims trailing blanks and peels off a
 * letter-and-colon drive. It then cuts at the last '/' or '\' and at the last dot, fitting each
 * part to its field width. The input file shows all four parts; the output and plot files show
 * only name and extension.
 */
#include "report/header.hpp"

#include <array>
#include <cctype>

#include "model/text_field.hpp"
#include "report/report_writer.hpp"

namespace korva {
namespace {

// Takes at most length characters, then drops trailing blanks, so ("ab  cd", 3) gives "ab".
std::string fixed_part(std::string_view part, std::size_t length) {
    return std::string(trim_trailing(part.substr(0, std::min(part.size(), length))));
}

constexpr std::array<std::string_view, 12> kMonthNames{
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

}  // namespace

SplitPath split_path(std::string_view path) {
    path = trim_trailing(path);
    SplitPath parts;
    // The unsigned char cast keeps isalpha defined for bytes above 127. "C:\run\pile.dat" yields
    // drive "C:" and leaves "\run\pile.dat" for the steps below.
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        parts.drive = fixed_part(path.substr(0, 2), 3);
        path.remove_prefix(2);
    }
    const std::size_t separator = path.find_last_of("/\\");
    std::string_view file = path;
    if (separator != std::string_view::npos) {
        parts.directory = fixed_part(path.substr(0, separator + 1), 256);
        file = path.substr(separator + 1);
    }
    // The dot is sought only in the file part, so a dot in a directory never splits the name. The
    // extension keeps its dot and at most five characters, so ".report" becomes ".repo".
    const std::size_t dot = file.find_last_of('.');
    if (dot != std::string_view::npos) {
        parts.name = fixed_part(file.substr(0, dot), 256);
        parts.extension = fixed_part(file.substr(dot), 5);
    } else {
        parts.name = fixed_part(file, 256);
    }
    return parts;
}

void write_banner(ReportWriter& out, const ReportHeading& heading) {
    out.write(
        "5X,73('='),/,/,20X,'  KORVA for Windows, Version ',A12,/,/,20X,'   A Program for "
        "Analyzing the Axial Capacity ',/,20X,'   and Short-term Settlement of Driven Piles ',/,"
        "20X,'             under Axial Loading. ',/,/,5X,73('='),/,/"_layout,
        {heading.version_label});
}

void write_report_header(ReportWriter& report, const ReportHeading& heading, const DateTime& now) {
    report.write("5X,A,/,5X,A,/"_layout, {heading.lines[0], heading.lines[1]});
    const SplitPath input = split_path(heading.input_name);
    report.write(
        "5X,'Path to file locations      : ',A,A,/,5X,'Name of input data file     : ',A,A"_layout,
        {input.drive, input.directory, input.name, input.extension});
    const SplitPath output = split_path(heading.report_name);
    report.write("5X,'Name of output file         : ',A,A"_layout, {output.name, output.extension});
    const SplitPath plot = split_path(heading.plot_name);
    report.write("5X,'Name of plot output file    : ',A,A"_layout, {plot.name, plot.extension});
    report.write_empty();
    report.write("5X,73('-'),/,26X,'Time and Date of Analysis',/,5X,73('-'),/"_layout);
    // Skips the date line when the month would index outside kMonthNames; the header then ends at
    // the rule.
    if (now.month < 1 || now.month > 12) return;
    report.write("15X,'Date:  ',A,' ',I2.2,', ',I4,5X,'Time:  ',I2.2,':',I2.2,':',I2.2"_layout,
                 {kMonthNames[static_cast<std::size_t>(now.month - 1)], now.day, now.year, now.hour,
                  now.minute, now.second});
}

}  // namespace korva
