// The korva executable as a user types it: run an input data file or a folder, init a starter
// job, batch a folder of input files, the usage errors and the summary after a run; a run or a
// batch whose output cannot be written to the end fails with a message, and `korva demo` neither
// overwrites files nor copies an example into itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "support/command.hpp"
#include "support/work_dir.hpp"

namespace korva::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kExample =
    fs::path(KORVA_TEST_DATA_DIR).parent_path() / "examples" / "open-pipe-sand-clay";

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
        "/dev/full: the output report could not be written to the end: No space left on device";

    const Command run = korva(job, {"run", "."});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("COMPUTATION STOPPED - " + message), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("korva: run stopped (status 1)"), std::string::npos) << run.out;

    const Command batch = korva(work.path(), {"batch", "job"});
    EXPECT_EQ(batch.status, 1);
    // The closing table gives the stop message of the run's result.
    EXPECT_NE(batch.out.find("\n  job    1      " + message + "\n"), std::string::npos)
        << batch.out;

#if !defined(_WIN32)
    // Every run completes, but the closing table cannot be written: the batch fails and says so
    // (it ends its process without tearing down what it made, after the output is flushed).
    const fs::path good = work.path() / "good";
    fs::create_directories(good);
    for (const char* file : {"names.dat", "pile.inp", "pile.cpt"}) {
        fs::copy_file(kExample / file, good / file);
    }
    const fs::path err = work.path() / "err";
    const std::string line = quoted(KORVA_CLI_PATH) + " batch " + quoted(good.string()) +
                             " >/dev/full 2>" + quoted(err.string());
    const int status = std::system(line.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(read_file(err), "korva batch: cannot write the summary\n");
    EXPECT_TRUE(fs::exists(good / "pile.out"));
#endif
}

// The temporary files of whole-file writes left in `dir` (".NAME.XXXXXXXXXXXX.tmp").
std::vector<std::string> temporaries(const fs::path& dir) {
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name[0] == '.' && name.size() > 4 && name.substr(name.size() - 4) == ".tmp") {
            left.push_back(entry.path().string());
        }
    }
    return left;
}

TEST(FrontEnd, CptImportWritesItsFileWholeAndNeverThroughWhatIsNotAPlainFile) {
    struct Row {
        std::string name;
        std::function<bool(const fs::path& work)> prepare;  // false: the row cannot be made here
        std::string output;                                 // -o
        std::string shell;                                  // a file size limit, or none
        int status;
        std::string err;                                  // the first line on stderr
        std::function<void(const fs::path& work)> check;  // what is on disk afterwards
    };
    const std::string refused = ": not a regular file (";
    const auto previous_kept = [](const fs::path& work) {
        EXPECT_EQ(read_file(work / "out.cpt"), "previous\n");
    };
    const std::vector<Row> rows = {
        {"a previous CPT data file is replaced",
         [](const fs::path& work) {
             write_file(work / "out.cpt", "previous\n");
             return true;
         },
         "out.cpt", "", 0, "",
         [](const fs::path& work) {
             EXPECT_EQ(read_file(work / "out.cpt").substr(0, 10), "    1   35");
         }},
        // The file goes past the limit: the system's reason, the previous file as it was.
        {"a write that fails",
         [](const fs::path& work) {
             write_file(work / "out.cpt", "previous\n");
             return true;
         },
         "out.cpt", "trap '' XFSZ; ulimit -f 1; exec ", 3,
         "korva cpt import: out.cpt: cannot write the file (File too large)", previous_kept},
        {"a symbolic link to a foreign file",
         [](const fs::path& work) {
             fs::create_symlink("foreign", work / "link.cpt");
             return true;
         },
         "link.cpt", "", 3,
         "korva cpt import: link.cpt" + refused + "a symbolic link); name a file to write",
         [](const fs::path& work) { EXPECT_TRUE(fs::is_symlink(work / "link.cpt")); }},
        {"an empty folder",
         [](const fs::path& work) { return fs::create_directory(work / "folder"); }, "folder", "",
         3, "korva cpt import: folder" + refused + "a directory); name a file to write",
         [](const fs::path& work) { EXPECT_TRUE(fs::is_directory(work / "folder")); }},
        {"a FIFO", [](const fs::path& work) { return mkfifo((work / "fifo").c_str(), 0600) == 0; },
         "fifo", "", 3, "korva cpt import: fifo" + refused + "a FIFO); name a file to write",
         [](const fs::path& work) { EXPECT_TRUE(fs::is_fifo(work / "fifo")); }},
        // A device like /dev/full, made here (it needs root) so that nothing of the system's is
        // at stake.
        {"a character device",
         [](const fs::path& work) {
             return mknod((work / "full").c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0;
         },
         "full", "", 3,
         "korva cpt import: full" + refused + "a character device); name a file to write",
         [](const fs::path& work) { EXPECT_TRUE(fs::is_character_file(work / "full")); }},
        // /dev/stdout is a link to the console's descriptor: refused like any link.
        {"the standard output", [](const fs::path&) { return true; }, "/dev/stdout", "", 3,
         "korva cpt import: /dev/stdout" + refused + "a symbolic link); name a file to write",
         [](const fs::path&) { EXPECT_TRUE(fs::exists(fs::symlink_status("/dev/stdout"))); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WorkDir work("cli-cpt-whole");
        fs::copy_file(fs::path(KORVA_TEST_DATA_DIR) / "cpt_import" / "data" / "cpt-01.gef",
                      work.path() / "cpt-01.gef");
        write_file(work.path() / "foreign", "foreign\n");
        if (!row.prepare(work.path())) {
            std::cout << "[ SKIPPED  ] " << row.name << ": cannot be made here\n";
            continue;
        }
        // A FIFO with a reader, so that a writer opening it would not wait.
        const int reader = ::open((work.path() / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
        const Command c =
            korva(work.path(), {"cpt", "import", "cpt-01.gef", "-o", row.output}, "", row.shell);
        if (reader >= 0) ::close(reader);
        EXPECT_EQ(c.status, row.status) << c.err;
        EXPECT_EQ(lines_of(c.err).empty() ? "" : lines_of(c.err).front(), row.err);
        row.check(work.path());
        EXPECT_EQ(read_file(work.path() / "foreign"), "foreign\n");
        EXPECT_EQ(read_file(work.path() / "cpt-01.gef"),
                  read_file(fs::path(KORVA_TEST_DATA_DIR) / "cpt_import" / "data" / "cpt-01.gef"));
        EXPECT_TRUE(temporaries(work.path()).empty());
    }
}

TEST(FrontEnd, DemoNeverOverwritesAndNeverCopiesAnExampleIntoItself) {
    WorkDir work("cli-demo");
    const Command first = korva(work.path(), {"demo", kExample.string(), "first"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("  report:         " + (work.path() / "first" / "pile.out").string()),
              std::string::npos)
        << first.out;
    EXPECT_NE(first.out.find("    FHWA:           length    55.00"), std::string::npos);
    write_file(work.path() / "first" / "pile.inp", "my own input\n");
    const Command again = korva(work.path(), {"demo", kExample.string(), "first"});
    EXPECT_EQ(again.status, 3);
    EXPECT_NE(again.err.find("the demo does not overwrite files"), std::string::npos) << again.err;
    EXPECT_EQ(read_file(work.path() / "first" / "pile.inp"), "my own input\n");

    // An existing folder without the example's files takes the copy.
    fs::create_directories(work.path() / "second");
    write_file(work.path() / "second" / "notes.txt", "kept\n");
    EXPECT_EQ(korva(work.path(), {"demo", kExample.string(), "second"}).status, 0);
    EXPECT_EQ(read_file(work.path() / "second" / "notes.txt"), "kept\n");

    // Copying the folder into a folder of its own is refused before anything is created.
    const Command inside = korva(work.path(), {"demo", "first/", "first/copy"});
    EXPECT_EQ(inside.status, 3);
    EXPECT_NE(inside.err.find("lies inside the example"), std::string::npos) << inside.err;
    EXPECT_FALSE(fs::exists(work.path() / "first" / "copy"));
}

// A report from the end of its header on: what does not depend on the clock or the file names.
std::string report_body(const fs::path& report) {
    const std::string text = read_file(report);
    const std::size_t date = text.find("Date:  ");
    const std::size_t body = date == std::string::npos ? 0 : text.find('\n', date);
    return body == std::string::npos ? text : text.substr(body);
}

TEST(FrontEnd, UsageErrorsSayWhatToTypeAndExitWith3) {
    WorkDir work("cli-usage");
    write_file(work.path() / "pile.inp", "");
    struct Row {
        std::vector<std::string> args;
        std::string message;
    };
    const Row rows[] = {
        {{"--hepl"}, "korva: unknown option '--hepl'\n(korva --help lists the commands)\n"},
        {{"frob"},
         "korva: 'frob' is neither a command (run, plot, batch, init, cpt, demo) nor a file or "
         "folder"},
        {{"run", "pile.inp", "--bogus"}, "korva: unknown option '--bogus' of korva run"},
        {{"run", "pile.inp", "--cpt"}, "korva: --cpt needs a file name"},
        {{"run", "pile.inp", "pile.inp"}, "korva: korva run takes one input data file or folder"},
        {{"run", ".", "--report", "x.out"}, "korva: --cpt, --report and --plot go with an input"},
        {{"run", "missing.inp"}, "korva: no such file or folder: missing.inp"},
        {{"run", "absent/names.dat"}, "korva: no such file or folder: absent/names.dat"},
        {{"init"}, "korva: korva init takes one folder: korva init DIR [--si]"},
        {{"init", "job", "--english"}, "korva: unknown option '--english' of korva init"},
        {{"demo", "examples"}, "korva: korva demo takes EXAMPLE WORK"},
        {{"batch", "--fast", "."}, "korva batch: unknown option '--fast'"},
    };
    for (const Row& row : rows) {
        const Command result = korva(work.path(), row.args);
        EXPECT_EQ(result.status, 3) << row.args.front();
        EXPECT_TRUE(result.err.starts_with(row.message)) << result.err;
        EXPECT_EQ(result.out, "") << row.args.front();
    }
    EXPECT_FALSE(fs::exists(work.path() / "job"));  // a refused init writes nothing
}

TEST(FrontEnd, HelpListsTheCommandsAndTheExitCodes) {
    WorkDir work("cli-help");
    const Command help = korva(work.path(), {"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* text :
         {"korva run INPUT [--cpt FILE] [--report FILE] [--plot FILE]", "korva [run] [DIR]",
          "korva batch DIR_OR_FILES... [-j N]", "korva init DIR [--si]", "docs/input-format.md",
          "\n  0  the run completed", "\n  1  the run stopped", "\n  2  the engine refused",
          "\n  3  usage error"}) {
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    }
    const Command version = korva(work.path(), {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("korva ")) << version.out;
}

// The starter job of either unit system runs as written, from its folder and from its input
// data file, and init never writes over a job.
TEST(FrontEnd, InitWritesAJobThatRunsAsWritten) {
    for (const bool si : {false, true}) {
        WorkDir work(si ? "cli-init-si" : "cli-init");
        std::vector<std::string> args = {"init", "job"};
        if (si) args.push_back("--si");
        const Command init = korva(work.path(), args);
        ASSERT_EQ(init.status, 0) << init.err;
        EXPECT_NE(init.out.find("run it with:  korva run job\n"), std::string::npos) << init.out;
        const fs::path job = work.path() / "job";
        const std::string input = read_file(job / "pile.inp");
        EXPECT_NE(input.find(si ? " 2, 10, 4, 0 " : " 1, 20, 4, 0 "), std::string::npos);

        const Command run = korva(work.path(), {"run", "job"});
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_NE(run.out.find("korva: run completed (status 0)\n  report:         " +
                               (job / "pile.out").string() +
                               "\n  plot data file: " + (job / "pile.plt").string() + "\n"),
                  std::string::npos)
            << run.out;
        const std::string report = read_file(job / "pile.out");
        EXPECT_NE(report.find("IMPERIAL COLLEGE (MTD) METHOD"), std::string::npos);
        EXPECT_EQ(report.find("COMPUTATION STOPPED"), std::string::npos);
        EXPECT_EQ(report.find("DOES NOT PROCEED"), std::string::npos);
        EXPECT_NE(read_file(job / "pile.plt"), "");

        // The same job from its input data file: the same report after the header.
        fs::rename(job / "pile.out", job / "by-names.out");
        const Command by_input = korva(work.path(), {"run", "job/pile.inp"});
        EXPECT_EQ(by_input.status, 0) << by_input.out;
        EXPECT_EQ(report_body(job / "pile.out"), report_body(job / "by-names.out"));

        const Command again = korva(work.path(), {"init", "job"});
        EXPECT_EQ(again.status, 3);
        EXPECT_EQ(again.err,
                  "korva: job/names.dat exists; korva init writes only where "
                  "names.dat, pile.inp, pile.cpt and job.toml are not\n");
        EXPECT_EQ(read_file(job / "pile.inp"), input);
    }
}

TEST(FrontEnd, RunInputWritesBesideItOrWhereTheOptionsSay) {
    WorkDir work("cli-run-input");
    ASSERT_EQ(korva(work.path(), {"init", "job"}).status, 0);
    const fs::path job = work.path() / "job";
    ASSERT_EQ(korva(work.path(), {"run", "job"}).status, 0);
    // names.dat named itself runs the job of its folder.
    const std::string first_report = report_body(job / "pile.out");
    fs::remove(job / "pile.out");
    ASSERT_EQ(korva(work.path(), {"run", "job/names.dat"}).status, 0);
    EXPECT_EQ(report_body(job / "pile.out"), first_report);
    fs::create_directories(work.path() / "elsewhere");
    fs::copy_file(job / "pile.inp", work.path() / "elsewhere" / "pier.inp");

    // Without pier.cpt the run has no cone data: ICP/MTD takes its cone resistance elsewhere.
    const Command bare = korva(work.path(), {"run", "elsewhere/pier.inp"});
    EXPECT_EQ(bare.status, 0) << bare.out;
    EXPECT_TRUE(fs::exists(work.path() / "elsewhere" / "pier.out"));
    EXPECT_TRUE(fs::exists(work.path() / "elsewhere" / "pier.plt"));
    EXPECT_NE(report_body(work.path() / "elsewhere" / "pier.out"), report_body(job / "pile.out"));

    // <stem>.cpt beside the input is taken by default, --cpt names another one.
    fs::copy_file(job / "pile.cpt", work.path() / "elsewhere" / "pier.cpt");
    EXPECT_EQ(korva(work.path(), {"run", "elsewhere/pier.inp"}).status, 0);
    EXPECT_EQ(report_body(work.path() / "elsewhere" / "pier.out"), report_body(job / "pile.out"));

    const Command named = korva(work.path(), {"run", "elsewhere/pier.inp", "--cpt", "job/pile.cpt",
                                              "--report", "r.txt", "--plot", "job/p.dat"});
    EXPECT_EQ(named.status, 0) << named.out << named.err;
    EXPECT_NE(named.out.find("  report:         " + (work.path() / "r.txt").string() +
                             "\n  plot data file: " + (job / "p.dat").string() + "\n"),
              std::string::npos)
        << named.out;
    EXPECT_EQ(report_body(work.path() / "r.txt"), report_body(job / "pile.out"));
    EXPECT_EQ(read_file(job / "p.dat"), read_file(job / "pile.plt"));

    // An input that the reader refuses: status 1, and the message names the file and the line.
    write_file(work.path() / "short.inp", "title\ndesigner\njob\n 1, 5\n");
    const Command stopped = korva(work.path(), {"run", "short.inp"});
    EXPECT_EQ(stopped.status, 1);
    EXPECT_NE(stopped.out.find("short.inp:"), std::string::npos) << stopped.out;
    EXPECT_NE(stopped.out.find("korva: run stopped (status 1)"), std::string::npos);
}

TEST(FrontEnd, AFolderWithoutNamesDatSaysWhatToType) {
    WorkDir work("cli-no-names");
    write_file(work.path() / "b.inp", "");
    write_file(work.path() / "a.in", "");
    const Command result = korva(work.path(), {"run", "."});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err,
              "korva: no names.dat in .: use korva run INPUT, or korva init .\n"
              "  input data files there: a.in b.inp\n  e.g. korva run ./a.in\n");
    EXPECT_EQ(korva(work.path(), {}).err, result.err);  // the default folder is the current one

    // A job file there is named too, and a job.toml is the one to type.
    write_file(work.path() / "a.json", "");
    write_file(work.path() / "job.toml", "");
    EXPECT_EQ(korva(work.path(), {"run", "."}).err,
              "korva: no names.dat in .: use korva run INPUT, or korva init .\n"
              "  input data files there: a.in b.inp\n  job files there: a.json job.toml\n"
              "  e.g. korva run ./job.toml\n");
    fs::remove(work.path() / "a.in");
    fs::remove(work.path() / "b.inp");
    fs::remove(work.path() / "job.toml");
    EXPECT_EQ(korva(work.path(), {"run", "."}).err,
              "korva: no names.dat in .: use korva run INPUT, or korva init .\n"
              "  job files there: a.json\n  e.g. korva run ./a.json\n");
}

TEST(FrontEnd, BatchOfAFolderWithoutNamesDatRunsEveryInputDataFile) {
    WorkDir work("cli-batch-folder");
    ASSERT_EQ(korva(work.path(), {"init", "job"}).status, 0);
    const fs::path folder = work.path() / "inputs";
    fs::create_directories(folder);
    for (const char* name : {"a.inp", "b.in", "c.dat"}) {
        fs::copy_file(work.path() / "job" / "pile.inp", folder / name);
    }
    write_file(folder / "notes.txt", "not an input data file\n");

    const Command result = korva(work.path(), {"batch", "inputs", "-j", "2"});
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_TRUE(result.out.starts_with("korva batch: 3 runs, 0 failed")) << result.out;
    for (const char* stem : {"a", "b", "c"}) {
        EXPECT_TRUE(fs::exists(folder / (std::string(stem) + ".out"))) << stem;
        EXPECT_TRUE(fs::exists(folder / (std::string(stem) + ".plt"))) << stem;
    }
    EXPECT_FALSE(fs::exists(folder / "notes.out"));

    fs::create_directories(work.path() / "empty");
    const Command empty = korva(work.path(), {"batch", "empty"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.out.find("\n  empty  -      no names.dat, no input data file (.inp, .in, "
                             ".dat) and no job file (.toml, .json) in it\n"),
              std::string::npos)
        << empty.out;
}

// Regression: the summary named the files of names.dat and showed their old contents when the
// engine had asked for the file names.
TEST(FrontEnd, TheSummaryOfAPromptedRunNamesTheFilesTheEngineWrote) {
    WorkDir work("cli-prompted");
    ASSERT_EQ(korva(work.path(), {"init", "job"}).status, 0);
    const fs::path job = work.path() / "job";
    write_file(job / "names.dat", "1.0\nPrompted\nrun\n1\npile.inp\n");  // no report line
    const Command run = korva(work.path(), {"run", "job"}, "pile.inp\nasked.out\nasked.plt\n");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("ENTER A FILE NAME FOR YOUR OUTPUT FILE."), std::string::npos);
    EXPECT_NE(run.out.find("  report:         " + (job / "asked.out").string() +
                           "\n  plot data file: " + (job / "asked.plt").string() + "\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(read_file(job / "asked.out"), "");
    EXPECT_FALSE(fs::exists(job / "pile.out"));
}

// The fenced blocks of a markdown text that follow `heading`, up to the next heading of its level.
std::vector<std::string> code_blocks_after(const std::string& markdown,
                                           const std::string& heading) {
    std::vector<std::string> blocks;
    std::size_t at = markdown.find("\n" + heading + "\n");
    const std::size_t end = markdown.find("\n## ", at + 1);
    while (at != std::string::npos) {
        const std::size_t open = markdown.find("\n```\n", at);
        if (open == std::string::npos || open > end) break;
        const std::size_t close = markdown.find("\n```\n", open + 5);
        if (close == std::string::npos) break;
        blocks.push_back(markdown.substr(open + 5, close - open - 4));
        at = close + 5;
    }
    return blocks;
}

// The examples of the input format description run as written; the English one is the
// starter job of korva init.
TEST(FrontEnd, TheExamplesOfTheInputFormatRun) {
    const std::string doc =
        read_file(fs::path(KORVA_TEST_DATA_DIR).parent_path() / "docs" / "input-format.md");
    WorkDir work("cli-doc-examples");
    ASSERT_EQ(korva(work.path(), {"init", "starter"}).status, 0);
    for (const char* heading : {"## Example (English units)", "## Example (SI units)"}) {
        const std::vector<std::string> blocks = code_blocks_after(doc, heading);
        ASSERT_EQ(blocks.size(), 2u) << heading;
        write_file(work.path() / "doc.inp", blocks[0]);
        write_file(work.path() / "doc.cpt", blocks[1]);
        const Command run = korva(work.path(), {"run", "doc.inp"});
        EXPECT_EQ(run.status, 0) << heading << run.out;
        EXPECT_EQ(read_file(work.path() / "doc.out").find("STOPPED"), std::string::npos);
        if (std::string(heading).find("English") != std::string::npos) {
            EXPECT_EQ(blocks[0], read_file(work.path() / "starter" / "pile.inp"));
            EXPECT_EQ(blocks[1], read_file(work.path() / "starter" / "pile.cpt"));
        }
    }
}

// The report's first header line names the command that made the run: `korva run FILE` and
// `korva run JOB.toml` say so, `korva batch` keeps its own.
TEST(FrontEnd, TheReportHeaderNamesTheCommandThatMadeTheRun) {
    WorkDir work("front-end-heading");
    for (const char* file : {"pile.inp", "pile.cpt", "job.toml"}) {
        fs::copy_file(kExample / file, work.path() / file);
    }
    struct Case {
        std::vector<std::string> args;
        const char* report;
        const char* heading;
    };
    for (const Case& c : {Case{{"run", "pile.inp"}, "pile.out", "     korva run\n"},
                          Case{{"run", "job.toml"}, "job.out", "     korva run\n"},
                          Case{{"batch", "pile.inp"}, "pile.out", "     korva batch\n"}}) {
        const Command run = korva(work.path(), c.args);
        ASSERT_EQ(run.status, 0) << c.args[1] << run.err;
        EXPECT_NE(read_file(work.path() / c.report).find(c.heading), std::string::npos)
            << c.args[0] << ' ' << c.args[1];
    }
}

}  // namespace
}  // namespace korva::testing
