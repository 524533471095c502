/*
 * Checks the report-header helpers. split_path cuts a path into drive, directory, name and
 * extension. write_report_header writes the header lines, a file-location block and a date line
 * from a ReportHeading and a DateTime. write_banner writes the console banner. heading_with builds
 * the heading shared by the report tests.
 */
#include "report/header.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "report/report_writer.hpp"

namespace korva {
namespace {

// The cases cover trailing blanks being dropped and a drive letter with or without a directory. A
// dot in a directory name is not an extension, and only the last dot of the name starts one
// ("b.c.data" gives "b.c" and ".data").
TEST(SplitPath, CutsDriveDirectoryNameAndExtension) {
    struct Case {
        const char* path;
        SplitPath expected;
    };
    const Case cases[] = {
        {"pile.inp", {"", "", "pile", ".inp"}},
        {"/home/user/jobs/pile.inp  ", {"", "/home/user/jobs/", "pile", ".inp"}},
        {"C:\\dir\\name.ext", {"C:", "\\dir\\", "name", ".ext"}},
        {"C:name.ext", {"C:", "", "name", ".ext"}},
        {"jobs/v1.2/pile", {"", "jobs/v1.2/", "pile", ""}},
        {"a/b.c.data", {"", "a/", "b.c", ".data"}},
        {"x.longext", {"", "", "x", ".long"}},  // the extension field holds 5 characters
    };
    for (const Case& c : cases) {
        const SplitPath p = split_path(c.path);
        EXPECT_EQ(p.drive, c.expected.drive) << c.path;
        EXPECT_EQ(p.directory, c.expected.directory) << c.path;
        EXPECT_EQ(p.name, c.expected.name) << c.path;
        EXPECT_EQ(p.extension, c.expected.extension) << c.path;
    }
}

// The empty second header line is there to check that the 5X indent is not written on an empty
// line.
ReportHeading heading_with(const std::string& input, const std::string& report,
                           const std::string& plot) {
    ReportHeading h;
    h.version_label = "1.0         ";
    h.lines = {"First header", ""};
    h.input_name = input;
    h.report_name = report;
    h.plot_name = plot;
    return h;
}

// The path line comes from the input name alone, while the report and plot lines keep only name
// and extension ("x/p.gr" gives "p.gr"). Month 3 prints as March, and the day is padded to two
// digits.
TEST(ReportHeader, WritesHeaderLinesFileBlockAndDateLine) {
    std::ostringstream out;
    ReportWriter report(out);
    write_report_header(report, heading_with("/jobs/a/pile.inp", "/jobs/a/pile.out", "x/p.gr"),
                        DateTime{2024, 3, 5, 9, 7, 3});
    EXPECT_EQ(out.str(),
              "     First header\n"
              "\n"  // trailing blanks of 5X are not written when nothing follows them
              "\n"
              "     Path to file locations      : /jobs/a/\n"
              "     Name of input data file     : pile.inp\n"
              "     Name of output file         : pile.out\n"
              "     Name of plot output file    : p.gr\n"
              "\n"
              "     -------------------------------------------------------------------------\n"
              "                          Time and Date of Analysis\n"
              "     -------------------------------------------------------------------------\n"
              "\n"
              "               Date:  March 05, 2024     Time:  09:07:03\n");
}

// Month 13 is outside 1 to 12, so the header stops after the closing rule and its empty line.
TEST(ReportHeader, MonthOutsideTheYearWritesNoDateLine) {
    std::ostringstream out;
    ReportWriter report(out);
    write_report_header(report, heading_with("a.inp", "a.out", "a.gr"),
                        DateTime{2024, 13, 5, 9, 7, 3});
    EXPECT_EQ(out.str().find("Date:"), std::string::npos);
    EXPECT_TRUE(out.str().ends_with("-----\n\n"));
}

// The label is exactly twelve characters, so it appears whole after "Version ".
TEST(ReportHeader, BannerShowsTheFirstTwelveCharactersOfTheVersion) {
    std::ostringstream out;
    ReportWriter console(out);
    ReportHeading h;
    h.version_label = "Version 2024";
    write_banner(console, h);
    EXPECT_NE(out.str().find("KORVA for Windows, Version Version 2024\n"), std::string::npos);
    EXPECT_TRUE(out.str().ends_with("=\n\n\n"));
}

}  // namespace
}  // namespace korva
