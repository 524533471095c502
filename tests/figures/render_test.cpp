// gnuplot for real: the scripts of a run drawn as SVG and PNG by one gnuplot process, with
// hostile titles that must draw as text and run nothing. Skipped, saying so, only where gnuplot
// is not installed (CI installs it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "figures/figures.hpp"
#include "figures/gnuplot_process.hpp"
#include "figures/programs.hpp"
#include "figures/result_fixture.hpp"
#include "support/work_dir.hpp"

namespace korva::testing {
namespace {

namespace fs = std::filesystem;

// Writes each figure's script into dir for one format with a design load of 150 and returns the
// folder with its script names, relative to dir, in the order figure_scripts gives them.
figures::DrawFolder write_scripts(const Result& result, figures::Format format,
                                  const fs::path& dir) {
    fs::create_directories(dir);
    figures::DrawFolder folder{dir, {}};
    for (const figures::Figure& f : figures::figure_scripts(result, {format, 150.0})) {
        write_file(dir / (f.name + ".gp"), f.script);
        folder.scripts.push_back(f.name + ".gp");
    }
    return folder;
}

// Looks through the whole tree, so a file made by an injected command is found in any subfolder.
bool any_file_named(const fs::path& root, const std::string& prefix) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().filename().string().starts_with(prefix)) return true;
    }
    return false;
}

// The titles of the named plots of an SVG picture, in order.
std::vector<std::string> legend_of(const std::string& svg) {
    std::vector<std::string> titles;
    // Captures each plot's id and title; gnuplot titles an untitled plot with its own id, so a
    // title equal to the id is dropped below.
    const std::regex plot("<g id=\"(gnuplot_plot_[0-9]+)\" ><title>([^<]*)</title>");
    for (std::sregex_iterator it(svg.begin(), svg.end(), plot), end; it != end; ++it) {
        if ((*it)[2] != (*it)[1]) titles.push_back((*it)[2]);
    }
    return titles;
}

TEST(GnuplotRender, DrawsEveryFigureInEveryFormatInOneProcessAndATitleRunsNothing) {
    if (!on_path("gnuplot"))
        GTEST_SKIP() << "gnuplot is not installed (apt-get install gnuplot-nox)";
    WorkDir work("render");
    // Quotes, semicolons and a system call in the first title, plus the &, < and ' that must be
    // XML-escaped in the SVG.
    Result r = figure_fixture("x\" ; system(\"touch PWNED1\") ; \" A & B <c> 'q'");
    // Backticks for shell substitution and @ and ^ for gnuplot's enhanced text; all must come out
    // literally.
    r.input.titles[1] = "`touch PWNED2` @x ^y";
    r.input.titles[2] = "x' . system('touch PWNED3') . '";
    const figures::DrawFolder svg = write_scripts(r, figures::Format::svg, work.path() / "svg");
    const figures::DrawFolder png = write_scripts(r, figures::Format::png, work.path() / "png");
    const figures::DrawFolder pdf = write_scripts(r, figures::Format::pdf, work.path() / "pdf");
    // All three folders are drawn by a single gnuplot process, as the outcome's one exit status
    // and message text show.
    const figures::DrawOutcome outcome = figures::draw_with_gnuplot({svg, png, pdf});
    ASSERT_TRUE(outcome.ok()) << outcome.exit_status << ": " << outcome.messages;
    // Neither the work folder nor the test's current directory may hold a file an injected command
    // would have created.
    EXPECT_FALSE(any_file_named(work.path(), "PWNED"));
    EXPECT_FALSE(fs::exists("PWNED1") || fs::exists("PWNED2") || fs::exists("PWNED3"));

    for (const std::string& script : svg.scripts) {
        // Strips the ".gp" suffix to get the figure's name.
        const std::string name = script.substr(0, script.size() - 3);
        const std::string text = read_file(work.path() / "svg" / (name + ".svg"));
        // One or two trailing newlines after the closing tag are both accepted.
        ASSERT_TRUE(text.ends_with("</svg>\n\n") || text.ends_with("</svg>\n")) << name;
        // The titles draw as text, XML-escaped; no bare ampersand reaches the file.
        EXPECT_NE(text.find("x\" ; system(\"touch PWNED1\") ; \" A &amp; B &lt;c> 'q'"),
                  std::string::npos)
            << name;
        EXPECT_NE(text.find("`touch PWNED2` @x ^y"), std::string::npos) << name;
        EXPECT_NE(text.find("x' . system('touch PWNED3') . '"), std::string::npos) << name;
        // Any & not starting one of the five XML entities would make the SVG invalid.
        EXPECT_FALSE(std::regex_search(text, std::regex("&(?!(amp|lt|gt|quot|apos);)"))) << name;
        const std::string png_file = read_file(work.path() / "png" / (name + ".png"));
        EXPECT_TRUE(png_file.starts_with("\x89PNG")) << name;
        EXPECT_GT(png_file.size(), 10000u) << name;
        EXPECT_TRUE(read_file(work.path() / "pdf" / (name + ".pdf")).starts_with("%PDF")) << name;
    }
    // The legend of the figure of all methods: one named curve per method (the points where
    // each reaches the load are untitled plots, which gnuplot titles with their id).
    const std::string all = read_file(work.path() / "svg" / "capacity-all.svg");
    // Only FHWA and USACE are flagged in the fixture, so the legend has exactly these two in this
    // order.
    EXPECT_EQ(legend_of(all), (std::vector<std::string>{"FHWA", "USACE"}));
    for (const char* label : {">Penetration below ground (ft)<", ">Ultimate capacity (kip)<",
                              ">Q = 150 kip<", ">Sand<", ">Clay<", ">Water table<"}) {
        EXPECT_NE(all.find(label), std::string::npos) << label;
    }
    // The USACE figure shows the "Plug governs (*)" series because the fixture marks USACE rows 15
    // to 20 as plugged.
    const std::string fhwa = read_file(work.path() / "svg" / "capacity-usace.svg");
    for (const char* label :
         {"<title>Skin friction</title>", "<title>End bearing</title>",
          "<title>Ultimate capacity</title>", "<title>Plug governs (*)</title>", ">Force (kip)<"}) {
        EXPECT_NE(fhwa.find(label), std::string::npos) << label;
    }
}

TEST(GnuplotRender, AMissingProgramAndAFailingScriptAreReported) {
    WorkDir work("render-fail");
    // A script with a syntax error, for a gnuplot that runs but fails.
    write_file(work.path() / "bad.gp", "set terminal svg\nset output 'bad.svg'\nplot nonsense(\n");
    const figures::DrawFolder folder{work.path(), {"bad.gp"}};
    const figures::DrawOutcome missing =
        figures::draw_with_gnuplot({folder}, {}, "korva-no-such-program");
    EXPECT_FALSE(missing.found);
    EXPECT_FALSE(missing.ok());
    if (!on_path("gnuplot"))
        GTEST_SKIP() << "gnuplot is not installed (apt-get install gnuplot-nox)";
    const figures::DrawOutcome failed = figures::draw_with_gnuplot({folder});
    EXPECT_TRUE(failed.found);
    EXPECT_NE(failed.exit_status, 0);
    // The messages must name the failing script so the user can find it.
    EXPECT_NE(failed.messages.find("bad.gp"), std::string::npos) << failed.messages;
}

}  // namespace
}  // namespace korva::testing
