// A run given its control lines in memory reads them instead of names.dat, so that several runs
// can work in one directory at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "korva/run_context.hpp"
#include "support/work_dir.hpp"

namespace korva::testing {
namespace {

const std::filesystem::path kStopCase =
    std::filesystem::path(KORVA_TEST_DATA_DIR) / "golden" / "reference" / "r6-too-shallow-stop";

int run_with_control_text(const std::filesystem::path& dir, const std::string& text,
                          std::string& console) {
    std::istringstream no_answers;
    std::ostringstream console_out;
    RunContext ctx;
    ctx.working_directory = dir;
    ctx.console_in = &no_answers;
    ctx.console_out = &console_out;
    ctx.clock = reference_clock;
    ctx.control_text = text;
    const int status = run_analysis(ctx);
    console = console_out.str();
    return status;
}

TEST(ControlText, ARunWithoutNamesDatReproducesTheRunOfTheSameLinesFromNamesDat) {
    WorkDir work("control-text");
    work.copy_files_from(kStopCase);
    std::filesystem::remove(work.path() / "names.dat");
    std::string console;
    const int status =
        run_with_control_text(work.path(), read_file(kStopCase / "names.dat"), console);
    EXPECT_EQ(std::to_string(status) + "\n", read_file(kStopCase / "expected" / "status"));
    EXPECT_EQ(console, read_file(kStopCase / "expected" / "console.txt"));
    EXPECT_EQ(read_file(work.path() / "pile.out"), read_file(kStopCase / "expected" / "pile.out"));
    EXPECT_FALSE(std::filesystem::exists(work.path() / "names.dat"));
}

TEST(ControlText, TakesPrecedenceOverANamesDatInTheDirectory) {
    // The names.dat of the directory names files that are not there: a run that read it would
    // stop on the missing input data file and write other.out.
    WorkDir work("control-text-first");
    work.copy_files_from(kStopCase);
    write_file(work.path() / "names.dat", "1.0\nA\nB\n0\nmissing.inp\nother.out\nother.gr\n\n");
    std::string console;
    const int status = run_with_control_text(
        work.path(), "1.0\nA\nB\n0\npile.inp\nmine.out\nmine.gr\npile.cpt\n", console);
    EXPECT_EQ(status, 1);  // the stop of the input checks, not a missing file
    EXPECT_EQ(console.find("COMPUTATION STOPPED"), std::string::npos) << console;
    EXPECT_TRUE(std::filesystem::exists(work.path() / "mine.out"));
    EXPECT_FALSE(std::filesystem::exists(work.path() / "other.out"));
}

TEST(ControlText, ShortControlTextIsReadAsAShortNamesDat) {
    // Six lines: the file-name prompts take over, exactly as for names.dat.
    WorkDir work("control-text-short");
    work.copy_files_from(kStopCase);
    std::istringstream answers("pile.inp\nasked.out\nasked.gr\n");
    std::ostringstream console;
    RunContext ctx;
    ctx.working_directory = work.path();
    ctx.console_in = &answers;
    ctx.console_out = &console;
    ctx.clock = reference_clock;
    ctx.control_text = "1.0\nA\nB\n0\nx.inp\ny.out\n";
    EXPECT_EQ(run_analysis(ctx), 1);
    EXPECT_NE(console.str().find("ENTER A FILE NAME FOR YOUR GRAPHIC DATA FILE."),
              std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(work.path() / "asked.out"));
    EXPECT_FALSE(std::filesystem::exists(work.path() / "y.out"));
}

}  // namespace
}  // namespace korva::testing
