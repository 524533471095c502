// `korva plot` and `korva run --plots/--html` as a user types them, on copies of the bundled
// examples: the figures and the page come from the job run again in memory (no report or plot
// data file is read or written), the design load is answered on the console, gnuplot missing
// leaves the scripts and says how to install it, and wrong options are refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "figures/figures.hpp"
#include "figures/programs.hpp"
#include "korva/korva.hpp"
#include "support/work_dir.hpp"

namespace korva::testing {
namespace {

namespace fs = std::filesystem;

// The bundled examples sit in an "examples" folder beside the test data folder, so the tests reach
// them through its parent.
const fs::path kExamples = fs::path(KORVA_TEST_DATA_DIR).parent_path() / "examples";

// Each test copies an example into its own work folder, so what korva writes never lands among the
// bundled files.
void copy_example(const WorkDir& work, const std::string& name) {
    work.copy_files_from(kExamples / name);
}

// Runs the same job in memory with no outputs, giving the Result the command should have drawn
// from; the expected console text and figure names below are derived from it rather than written
// out.
Result result_of(const fs::path& dir) {
    Job job = job_from_directory(dir);
    job.outputs = OutputMode::none;
    return run(job);
}

TEST(PlotCommand, DrawsTheDemoFromItsResultAndAnswersTheDesignLoad) {
    if (!on_path("gnuplot"))
        GTEST_SKIP() << "gnuplot is not installed (apt-get install gnuplot-nox)";
    WorkDir work("plot-demo");
    copy_example(work, "open-pipe-sand-clay");
    // "--load 300" asks for the design load answer on the console, and "--html" names the page;
    // the figures go to the default "figures" folder.
    const Command c =
        korva_command(work.path(), {"plot", ".", "--load", "300", "--html", "page.html"});
    ASSERT_EQ(c.exit, 0) << c.err;
    // Nothing of the run's own files: the job ran in memory.
    EXPECT_FALSE(fs::exists(work.path() / "pile.out"));
    EXPECT_FALSE(fs::exists(work.path() / "pile.plt"));

    const Result r = result_of(work.path());
    ASSERT_TRUE(r.completed());
    // The expected lines use the command's own layout: method left-justified in 15 columns, a
    // space, then the penetration in 9 columns with two decimals, or "not reached". For example,
    // "Revised Lambda" (14 characters) gets one pad space, the separator, and "    29.00", giving
    // six spaces before 29.00.
    std::string expected =
        "korva: shallowest penetration whose ultimate capacity reaches Q = 300 kip:\n";
    for (const figures::LoadReach& reach : figures::load_reach(r, 300.0)) {
        // A longer method name is cut by snprintf at 95 characters rather than overflowing the
        // buffer.
        char line[96];
        if (reach.penetration) {
            std::snprintf(line, sizeof line, "  %-15s %9.2f ft\n", reach.method.c_str(),
                          *reach.penetration);
        } else {
            std::snprintf(line, sizeof line, "  %-15s not reached\n", reach.method.c_str());
        }
        expected += line;
    }
    // Only the start is compared, so the figure lines that follow the design load answer do not
    // matter here.
    EXPECT_TRUE(c.out.starts_with(expected)) << c.out;
    EXPECT_NE(c.out.find("  Revised Lambda      29.00 ft\n"), std::string::npos) << c.out;

    // Default options give the figure names the command should have drawn; each needs its gnuplot
    // script and a finished SVG in "figures".
    for (const figures::Figure& f : figures::figure_scripts(r, {})) {
        EXPECT_TRUE(fs::exists(work.path() / "figures" / (f.name + ".gp"))) << f.name;
        EXPECT_TRUE(read_file(work.path() / "figures" / (f.name + ".svg")).ends_with("</svg>\n\n"))
            << f.name;
    }
    // The page carries the pictures inline, not as links to the SVG files.
    EXPECT_NE(read_file(work.path() / "page.html").find("<svg"), std::string::npos);
}

TEST(PlotCommand, RunWithPlotsDrawsPicturesBesideItsReport) {
    if (!on_path("gnuplot"))
        GTEST_SKIP() << "gnuplot is not installed (apt-get install gnuplot-nox)";
    WorkDir work("plot-run");
    copy_example(work, "closed-pipe-si");
    const Command c =
        korva_command(work.path(), {"run", ".", "--plots", "pics", "--format", "png"});
    ASSERT_EQ(c.exit, 0) << c.err;
    EXPECT_TRUE(fs::exists(work.path() / "pile.out"));
    EXPECT_NE(c.out.find("korva: 8 figures (png, each with its gnuplot script) in pics"),
              std::string::npos)
        << c.out;
    // Each PNG starts with the PNG file signature.
    EXPECT_TRUE(read_file(work.path() / "pics" / "load-settlement.png").starts_with("\x89PNG"));
    // The SI example labels the load-settlement axis in millimetres.
    EXPECT_NE(read_file(work.path() / "pics" / "load-settlement.gp").find("(mm)"),
              std::string::npos);
}

TEST(PlotCommand, RunOfAnInputFileDrawsItsFiguresAndPage) {
    if (!on_path("gnuplot"))
        GTEST_SKIP() << "gnuplot is not installed (apt-get install gnuplot-nox)";
    WorkDir work("plot-input");
    copy_example(work, "blow-count-cpt-english");
    const Command c =
        korva_command(work.path(), {"run", "pile.inp", "--plots", "f", "--html", "p.html"});
    ASSERT_EQ(c.exit, 0) << c.err;
    EXPECT_TRUE(fs::exists(work.path() / "pile.out"));
    EXPECT_TRUE(fs::exists(work.path() / "f" / "capacity-uwa.svg"));
    EXPECT_NE(read_file(work.path() / "p.html").find("<h3><span class=\"swatch\""),
              std::string::npos);
}

TEST(PlotCommand, WithoutGnuplotTheScriptsStayAndTheUserLearnsHowToInstallIt) {
    WorkDir work("plot-no-gnuplot");
    copy_example(work, "open-pipe-sand-clay");
    fs::create_directories(work.path() / "empty-bin");
    // PATH is only an empty folder, so gnuplot cannot be found; the shell wrapper and korva are
    // reached by absolute paths and still start.
    const Command c = korva_command(work.path(), {"plot", ".", "--html", "page.html"},
                                    (work.path() / "empty-bin").string());
    // Missing gnuplot gives status 3, yet the scripts are written first so the user can draw them
    // later.
    EXPECT_EQ(c.exit, 3);
    EXPECT_NE(c.err.find("gnuplot was not found"), std::string::npos) << c.err;
    EXPECT_NE(c.err.find("apt-get install gnuplot-nox"), std::string::npos) << c.err;
    EXPECT_TRUE(fs::exists(work.path() / "figures" / "capacity-fhwa.gp"));
    EXPECT_FALSE(fs::exists(work.path() / "figures" / "capacity-fhwa.svg"));
    // The page is still written, with its tables and a note in place of the figures.
    const std::string page = read_file(work.path() / "page.html");
    EXPECT_NE(page.find("The figures need gnuplot"), std::string::npos);
    EXPECT_NE(page.find("Capacity tables"), std::string::npos);
}

TEST(PlotCommand, AStoppedRunGivesItsStatusAndAPageWithTheMessage) {
    WorkDir work("plot-stopped");
    // A golden reference case whose run stops before any capacity table.
    work.copy_files_from(fs::path(KORVA_TEST_DATA_DIR) / "golden" / "reference" /
                         "r6-too-shallow-stop");
    const Command c = korva_command(work.path(), {"plot", ".", "--html", "page.html"});
    // A stopped run gives status 1, unlike the status 3 of a usage error or missing gnuplot.
    EXPECT_EQ(c.exit, 1);
    EXPECT_NE(c.err.find("korva: the run of . stopped: "), std::string::npos) << c.err;
    const std::string page = read_file(work.path() / "page.html");
    EXPECT_NE(page.find("Run stopped."), std::string::npos);
    EXPECT_NE(page.find("<div class=\"stop\">"), std::string::npos);
    EXPECT_FALSE(fs::exists(work.path() / "figures"));  // nothing to draw, no folder
}

TEST(PlotCommand, WrongOptionsAreRefusedWithStatus3) {
    WorkDir work("plot-usage");
    copy_example(work, "open-pipe-sand-clay");
    // Each row is a command line and the start of the message it must print on standard error.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } rows[] = {
        {{"plot", ".", "--format", "gif"}, "korva: --format takes svg, png or pdf, not 'gif'"},
        {{"plot", ".", "--load", "lots"}, "korva: --load takes a number"},
        {{"plot", ".", "--out"}, "korva: --out needs a value"},
        {{"plot", ".", "--bogus"}, "korva: unknown option '--bogus' of korva plot"},
        {{"plot", "a", "b"}, "korva: korva plot takes one work folder"},
        {{"plot", "nowhere"}, "korva: no names.dat in nowhere"},
        {{"run", ".", "--plots"}, "korva: --plots needs a value"},
        {{"plot", ".", "--gnuplot-timeout", "0"},
         "korva: --gnuplot-timeout takes a number of seconds above 0 and at most 86400, not '0'"},
        {{"run", ".", "--plots", "f", "--gnuplot-timeout", "-1"},
         "korva: --gnuplot-timeout takes a number of seconds above 0"},
        {{"plot", ".", "--gnuplot-timeout", "1e9"}, "korva: --gnuplot-timeout takes a number"},
        {{"plot", ".", "--gnuplot-timeout", "soon"}, "korva: --gnuplot-timeout takes a number"},
        {{"plot", ".", "--out", "a\nsystem('touch PWNED')"}, "korva: the folder name a system("},
    };
    // Every row must fail with status 3; the last row puts a newline and a gnuplot system call
    // into the folder name, which is refused before anything is drawn.
    for (const auto& row : rows) {
        const Command c = korva_command(work.path(), row.args);
        EXPECT_EQ(c.exit, 3) << row.message;
        // Only the prefix is checked, so two rows about --gnuplot-timeout can share the start of a
        // longer message.
        EXPECT_TRUE(c.err.starts_with(row.message)) << c.err;
    }
    // No refused command may create the figures folder or run the embedded "touch PWNED".
    EXPECT_FALSE(fs::exists(work.path() / "figures"));
    EXPECT_FALSE(fs::exists(work.path() / "PWNED"));
}

}  // namespace
}  // namespace korva::testing
