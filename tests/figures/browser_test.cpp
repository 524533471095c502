// The demo's page in a real browser: headless Chromium loads it from disk with every network
// feature off, its text holds the ultimate capacity at the deepest penetration of each method,
// every figure is inline, and a screenshot of it is taken. Skipped, saying so, only where
// Chromium or gnuplot is not installed (CI installs both).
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

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// Chromium headless on a file: no network, no first-run work, a profile of its own.
Command chromium(const fs::path& work, const std::string& action, const fs::path& page) {
    return run_program(work, "timeout",
                       {"120", "chromium", "--headless", "--no-sandbox", "--disable-gpu",
                        "--disable-quic", "--no-first-run", "--disable-background-networking",
                        "--disable-component-update", "--disable-sync",
                        "--user-data-dir=" + (work / ("profile-" + action.substr(2, 4))).string(),
                        action, "--window-size=1200,2400", "file://" + page.string()});
}

TEST(Browser, TheDemoPageShowsItsNumbersAndFiguresInChromium) {
    if (!on_path("chromium"))
        GTEST_SKIP() << "chromium is not installed (apt-get install chromium)";
    if (!on_path("gnuplot"))
        GTEST_SKIP() << "gnuplot is not installed (apt-get install gnuplot-nox)";
    WorkDir work("browser");
    work.copy_files_from(fs::path(KORVA_TEST_DATA_DIR).parent_path() / "examples" /
                         "open-pipe-sand-clay");
    const Command plot = korva_command(work.path(), {"plot", ".", "--html", "page.html"});
    ASSERT_EQ(plot.exit, 0) << plot.err;
    const fs::path page = work.path() / "page.html";

    const Command dom = chromium(work.path(), "--dump-dom", page);
    ASSERT_EQ(dom.exit, 0) << dom.err;
    Job job = job_from_directory(work.path());
    job.outputs = OutputMode::none;
    const Result r = run(job);
    ASSERT_EQ(figures::table_methods(r).size(), 4u);
    for (const MethodCapacity* m : figures::table_methods(r)) {
        char ultimate[32];
        std::snprintf(ultimate, sizeof ultimate, "<td class=\"n\">%.1f</td>",
                      m->rows.back().ultimate);
        EXPECT_NE(dom.out.find(ultimate), std::string::npos) << m->name << " " << ultimate;
    }
    // The deepest penetration of the demo: its pile is 55 ft below ground.
    EXPECT_NE(dom.out.find(">55.00<"), std::string::npos);
    EXPECT_EQ(count(dom.out, "<svg"), figures::figure_scripts(r, {}).size());

    const fs::path shot = work.path() / "page.png";
    const Command screenshot = chromium(work.path(), "--screenshot=" + shot.string(), page);
    ASSERT_EQ(screenshot.exit, 0) << screenshot.err;
    const std::string png = read_file(shot);
    EXPECT_TRUE(png.starts_with("\x89PNG"));
    EXPECT_GT(png.size(), 50000u);  // a page of tables and pictures, not a blank one
}

}  // namespace
}  // namespace korva::testing
