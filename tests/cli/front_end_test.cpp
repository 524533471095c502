// The korva executable as a user types it: a run or a batch whose output cannot be written to
// the end fails with a message, and `korva demo` neither overwrites files nor copies an example
// into itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include "support/work_dir.hpp"

namespace korva::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kExample =
    fs::path(KORVA_TEST_DATA_DIR).parent_path() / "examples" / "open-pipe-sand-clay";

struct Command {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `korva ARGS` in `dir` with its standard output and error captured in files there.
Command korva(const fs::path& dir, const std::string& args) {
    const std::string line = "cd '" + dir.string() + "' && '" + std::string(KORVA_CLI_PATH) + "' " +
                             args + " > cli.stdout 2> cli.stderr";
    Command result;
    const int raw = std::system(line.c_str());
#if defined(_WIN32)
    result.status = raw;
#else
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
    result.out = read_file(dir / "cli.stdout");
    result.err = read_file(dir / "cli.stderr");
    return result;
}

// The example with its report (line 6 of names.dat) sent to a full disk.
void job_writing_to_a_full_disk(const fs::path& dir) {
    fs::create_directories(dir);
    for (const char* file : {"pile.inp", "pile.cpt"}) fs::copy_file(kExample / file, dir / file);
    write_file(dir / "names.dat",
               "1.0\nFull disk\nExample\n0\npile.inp\n/dev/full\npile.plt\npile.cpt\n");
}

TEST(FrontEnd, ARunOrBatchWhoseReportCannotBeWrittenFails) {
    WorkDir work("cli-full-disk");
    const fs::path job = work.path() / "job";
    job_writing_to_a_full_disk(job);
    const std::string message =
        "COMPUTATION STOPPED - /dev/full: the output report could not be written to the end: No "
        "space left on device";

    const Command run = korva(job, "run .");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(message), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("korva: run stopped (status 1)"), std::string::npos) << run.out;

    const Command batch = korva(work.path(), "batch job");
    EXPECT_EQ(batch.status, 1);
    EXPECT_NE(batch.out.find("failed: job (status 1): " + message), std::string::npos) << batch.out;
}

TEST(FrontEnd, DemoNeverOverwritesAndNeverCopiesAnExampleIntoItself) {
    WorkDir work("cli-demo");
    EXPECT_EQ(korva(work.path(), "demo '" + kExample.string() + "' first").status, 0);
    write_file(work.path() / "first" / "pile.inp", "my own input\n");
    const Command again = korva(work.path(), "demo '" + kExample.string() + "' first");
    EXPECT_EQ(again.status, 3);
    EXPECT_NE(again.err.find("the demo does not overwrite files"), std::string::npos) << again.err;
    EXPECT_EQ(read_file(work.path() / "first" / "pile.inp"), "my own input\n");

    // An existing folder without the example's files takes the copy.
    fs::create_directories(work.path() / "second");
    write_file(work.path() / "second" / "notes.txt", "kept\n");
    EXPECT_EQ(korva(work.path(), "demo '" + kExample.string() + "' second").status, 0);
    EXPECT_EQ(read_file(work.path() / "second" / "notes.txt"), "kept\n");

    // Copying the folder into a folder of its own is refused before anything is created.
    const Command inside = korva(work.path(), "demo first/ first/copy");
    EXPECT_EQ(inside.status, 3);
    EXPECT_NE(inside.err.find("lies inside the example"), std::string::npos) << inside.err;
    EXPECT_FALSE(fs::exists(work.path() / "first" / "copy"));
}

}  // namespace
}  // namespace korva::testing
