// The entry point's handshake and the run sequence's ways out.
#include <gtest/gtest.h>

#include <filesystem>

#include "korva/run_context.hpp"
#include "korva_config.h"
#include "support/work_dir.hpp"

namespace korva::testing {
namespace {

const std::filesystem::path kReference =
    std::filesystem::path(KORVA_TEST_DATA_DIR) / "golden" / "reference";

RunContext context_for(const std::filesystem::path& dir) {
    RunContext ctx;
    ctx.working_directory = dir;
    ctx.clock = reference_clock;
    return ctx;
}

// When the first handshake value is wrong the status is 2 whatever the second is, and a wrong
// second value alone gives 1, so the first is checked first; neither failure writes pile.out or
// pile.gr. Both values right run the case, which ends with its own stop status 1 but writes
// pile.out.
TEST(Handshake, FirstValueIsTestedFirstAndNeitherFailureTouchesAFile) {
    WorkDir work("handshake");
    work.copy_files_from(kReference / "r6-too-shallow-stop");
    const RunContext ctx = context_for(work.path());
    EXPECT_EQ(run_with_handshake(KORVA_HANDSHAKE_1 + 1, KORVA_HANDSHAKE_2 + 1, ctx), 2);
    EXPECT_EQ(run_with_handshake(KORVA_HANDSHAKE_1 + 1, KORVA_HANDSHAKE_2, ctx), 2);
    EXPECT_EQ(run_with_handshake(KORVA_HANDSHAKE_1, KORVA_HANDSHAKE_2 + 1, ctx), 1);
    EXPECT_FALSE(std::filesystem::exists(work.path() / "pile.out"));
    EXPECT_FALSE(std::filesystem::exists(work.path() / "pile.gr"));
    EXPECT_EQ(run_with_handshake(KORVA_HANDSHAKE_1, KORVA_HANDSHAKE_2, ctx), 1);
    EXPECT_TRUE(std::filesystem::exists(work.path() / "pile.out"));
}

// An empty directory has no names.dat, so the run stops at once with status 1 and the message goes
// to the console, since no report file is open yet.
TEST(RunSequence, MissingControlFileStopsWithAMessageOnTheConsole) {
    WorkDir work("no-names");
    const RunResult r = run_in(work.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console,
              "\n\n          COMPUTATION STOPPED - names.dat: cannot open the control file: No "
              "such file or "
              "directory\n");
}

// The report is already open and carries the header, so the stop message is its last line; the
// plot file named in names.dat is never created.
TEST(RunSequence, MissingInputFileStopsAfterTheHeaderWithAnEmptyPlotFile) {
    WorkDir work("no-input");
    write_file(work.path() / "names.dat", "1.0\nA\nB\n0\nmissing.inp\nrun.out\nrun.gr\n\n");
    const RunResult r = run_in(work.path());
    EXPECT_EQ(r.status, 1);
    const std::string report = read_file(work.path() / "run.out");
    EXPECT_TRUE(
        report.ends_with("\n\n          COMPUTATION STOPPED - missing.inp: cannot open the input "
                         "data file: No such file or "
                         "directory\n"))
        << report;
    EXPECT_FALSE(std::filesystem::exists(work.path() / "run.gr"));
}

// Here the input file opens but its reader fails, so the stop message is the reader's, and the
// plot file exists but stays empty, unlike the missing-input case above.
TEST(RunSequence, UnreadableInputStopsWithTheReadersMessageAndLeavesThePlotFileEmpty) {
    WorkDir work("bad-input");
    write_file(work.path() / "names.dat", "1.0\nA\nB\n0\nbad.inp\nrun.out\nrun.gr\n\n");
    write_file(work.path() / "bad.inp", "Title\nDesigner\nJob\n 1, 5\n");
    const RunResult r = run_in(work.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.console.find("COMPUTATION STOPPED - bad.inp:"), std::string::npos) << r.console;
    EXPECT_EQ(read_file(work.path() / "run.gr"), "");
}

// Two runs in one directory must match in status, console and report, so nothing set by the first
// run carries into the second.
TEST(RunSequence, ASecondRunStartsFromTheDefaults) {
    WorkDir work("twice");
    work.copy_files_from(kReference / "r6-too-shallow-stop");
    const RunResult first = run_in(work.path());
    const std::string report = read_file(work.path() / "pile.out");
    const RunResult second = run_in(work.path());
    EXPECT_EQ(first.status, second.status);
    EXPECT_EQ(first.console, second.console);
    EXPECT_EQ(report, read_file(work.path() / "pile.out"));
}

}  // namespace
}  // namespace korva::testing
