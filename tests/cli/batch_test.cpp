// korva batch: its command line, the planning of a run per argument (work directory or input
// data file), parallel runs that share no control file, outputs that would replace inputs, the
// failure messages and the summary. The tests call the functions the command calls (batch_main,
// plan_batch, run_batch, write_batch_summary), or the korva program itself.
#include "cli/batch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "korva/methods.hpp"

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include "cli/batch_run.hpp"
#include "cli/batch_summary.hpp"
#include "korva_config.h"
#include "support/work_dir.hpp"

namespace korva::testing {
namespace {

namespace fs = std::filesystem;
using cli::BatchJob;

// The examples folder sits beside the test data folder, not inside it: parent_path climbs one
// level before "examples" is appended.
const fs::path kReference = fs::path(KORVA_TEST_DATA_DIR) / "golden" / "reference";
const fs::path kExamples = fs::path(KORVA_TEST_DATA_DIR).parent_path() / "examples";

// The whole-run cases the engine ships: every reference work directory and every example.
std::vector<fs::path> bundled_cases() {
    // Only direct subfolders that hold a names.dat count as cases. The order follows the directory
    // iterator, which the standard leaves unspecified, so callers must not rely on it.
    std::vector<fs::path> cases;
    for (const fs::path& root : {kReference, kExamples}) {
        for (const auto& entry : fs::directory_iterator(root)) {
            if (fs::exists(entry.path() / "names.dat")) cases.push_back(entry.path());
        }
    }
    return cases;
}

// Copies the regular files of a case directory into `dir`.
void copy_case(const fs::path& source, const fs::path& dir) {
    // Subfolders are skipped. copy_file with default options fails on an existing target, so `dir`
    // must not already hold a file of the same name.
    for (const auto& entry : fs::directory_iterator(source)) {
        if (entry.is_regular_file()) fs::copy_file(entry.path(), dir / entry.path().filename());
    }
}

std::vector<BatchJob> plan(const std::vector<std::string>& arguments, unsigned workers = 1) {
    // A clash here would fail the test, because these callers expect every problem to appear in a
    // job's own error field, not in the batch-wide clash text.
    cli::BatchPlan planned = cli::plan_batch(arguments, workers);
    EXPECT_EQ(planned.clash, "");
    return std::move(planned.jobs);
}

std::string summary_of(const std::vector<BatchJob>& jobs, const cli::BatchResult& result) {
    // The summary is written to a string stream so tests can compare the exact text, including
    // padding and line ends.
    std::ostringstream text;
    cli::write_batch_summary(text, jobs, result);
    return text.str();
}

std::string quoted(const std::string& arg) {
    // Wraps the argument in single quotes for a POSIX shell. An embedded quote closes the quoting,
    // adds an escaped quote and reopens it, so it's becomes 'it'\''s'. Spaces such as in "pier 3"
    // survive as part of one word.
    std::string text = "'";
    for (char c : arg) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

struct Command {
    // This stays -1 when the exit code cannot be read: on Windows, or when the shell did not exit
    // normally.
    int status = -1;
    std::string err;
    std::string out;
};

// Runs `korva COMMAND ARGS...` in `cwd`.
Command korva_cli(const fs::path& cwd, const std::string& command,
                  const std::vector<std::string>& args) {
    // The captured output goes to temporary files named after the last component of `cwd`. They
    // are read back and deleted once the command returns.
    const fs::path err = fs::temp_directory_path() / ("korva-batch-err-" + cwd.filename().string());
    const fs::path out = fs::temp_directory_path() / ("korva-batch-out-" + cwd.filename().string());
    // The cd runs in the same shell line, so relative arguments such as "files" or "a" resolve
    // against the work directory.
    std::string line =
        "cd " + quoted(cwd.string()) + " && " + quoted(KORVA_CLI_PATH) + ' ' + command;
    for (const std::string& arg : args) line += ' ' + quoted(arg);
    // Standard output and standard error go to separate files, so tests can check the summary and
    // the messages apart.
    line += " >" + quoted(out.string()) + " 2>" + quoted(err.string());
    const int status = std::system(line.c_str());
    Command result;
#if !defined(_WIN32)
    // std::system returns a wait status, not an exit code. WEXITSTATUS extracts the code only
    // after WIFEXITED confirms a normal exit; a run killed by a signal leaves -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    result.err = read_file(err);
    result.out = read_file(out);
    fs::remove(err);
    fs::remove(out);
    return result;
}

// The batch subcommand of the installed program, run through the shell like any other subcommand.
Command korva_batch(const fs::path& cwd, const std::vector<std::string>& args) {
    return korva_cli(cwd, "batch", args);
}

// Every file under `root` with its text (a link: where it leads), and every folder.
std::map<std::string, std::string> tree_of(const fs::path& root) {
    // Keys are paths relative to `root`. A std::map keeps them sorted, so two snapshots of the
    // same tree compare equal regardless of the order in which they were visited.
    std::map<std::string, std::string> tree;
    // The default options do not follow directory links, so a linked folder shows up once, as a
    // link, and is not walked a second time.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string name = fs::relative(it->path(), root).string();
        // The link test comes first because is_directory follows links. Without it, a link to a
        // folder would be recorded as "/" and a change of its target would go unnoticed.
        if (it->is_symlink()) {
            tree[name] = "-> " + fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            tree[name] = "/";
        } else {
            tree[name] = read_file(it->path());
        }
    }
    return tree;
}

// The report after its date line: what two runs of one job at different times share.
std::string report_after_date(const std::string& report) {
    const std::size_t date = report.find("Date:  ");
    // The result starts at the newline that ends the date line. For "T\nDate:  x\nBody" it gives
    // "\nBody". A report without a date line is returned whole.
    return date == std::string::npos ? report : report.substr(report.find('\n', date));
}

// The report from the end of its header on: what does not depend on the control lines.
std::string report_body(const std::string& report) {
    const std::size_t date = report.find("Date:  ");
    // Unlike report_after_date, the date line itself is kept. For "T\nDate:  x\nBody" it gives
    // "Date:  x\nBody", dropping the title and control lines above it.
    return date == std::string::npos ? report : report.substr(date);
}

// A workers value of 0 means -j was not given. Both "-j 4" and "-j8" are accepted, and "--" makes
// a leading dash an input. -j must be a whole number from 1 to 1024, so "4x" is refused. Inputs
// and workers are only checked on rows without an error.
TEST(BatchArguments, ReadsInputsAndTheWorkerCount) {
    struct Row {
        std::vector<std::string> args;
        std::vector<std::string> inputs;
        unsigned workers;
        std::string error;
    };
    const Row rows[] = {
        {{"a", "b/"}, {"a", "b/"}, 0, ""},
        {{"-j", "4", "a"}, {"a"}, 4, ""},
        {{"a", "-j8", "b"}, {"a", "b"}, 8, ""},
        {{"--", "-odd.inp"}, {"-odd.inp"}, 0, ""},
        {{"a", "-j"}, {"a"}, 0, "-j needs a number of workers"},
        {{"-j", "0", "a"}, {}, 0, "-j takes a number of workers from 1 to 1024, not '0'"},
        {{"-jx", "a"}, {}, 0, "-j takes a number of workers from 1 to 1024, not 'x'"},
        {{"-j", "4x", "a"}, {}, 0, "-j takes a number of workers from 1 to 1024, not '4x'"},
        {{"--fast", "a"}, {}, 0, "unknown option '--fast'"},
        {{"-j", "2"}, {}, 2, "no work directory or input data file given"},
    };
    for (const Row& row : rows) {
        const cli::BatchArguments parsed = cli::parse_batch_arguments(row.args);
        // The first argument labels each failing row, so a mismatch can be traced to its table
        // entry.
        EXPECT_EQ(parsed.error, row.error) << row.args.front();
        if (row.error.empty()) {
            EXPECT_EQ(parsed.inputs, row.inputs) << row.args.front();
            EXPECT_EQ(parsed.workers, row.workers) << row.args.front();
        }
    }
}

TEST(BatchPlan, AnInputFileGetsControlLinesNamingItsOutputsBesideIt) {
    WorkDir work("batch-plan-file");
    // The space in the stem checks that it reaches the control lines and output names unchanged.
    write_file(work.path() / "pier 3.inp", "");
    const std::string input = (work.path() / "pier 3.inp").string();

    // The working directory is the input's own folder. The report and plot file take the input's
    // stem with .out and .plt.
    const std::vector<BatchJob> without_cpt = plan({input});
    ASSERT_EQ(without_cpt.size(), 1u);
    EXPECT_EQ(without_cpt[0].error, "");
    EXPECT_EQ(without_cpt[0].working_directory, work.path());
    EXPECT_EQ(without_cpt[0].report, work.path() / "pier 3.out");
    EXPECT_EQ(without_cpt[0].plot, work.path() / "pier 3.plt");
    ASSERT_TRUE(without_cpt[0].control_text.has_value());
    // The control text gives the input by bare name and by full path, then the bare report and
    // plot names. It ends with an empty line when no CPT data file sits beside the input.
    EXPECT_EQ(*without_cpt[0].control_text, std::string(KORVA_VERSION) +
                                                "\nkorva batch\npier 3.inp\n0\n" + input +
                                                "\npier 3.out\npier 3.plt\n\n");

    // A .cpt file with the input's stem, written after the first plan, is picked up by the next
    // plan. Its bare name fills the line that was empty before.
    write_file(work.path() / "pier 3.cpt", "0 0\n");
    const std::vector<BatchJob> with_cpt = plan({input});
    ASSERT_TRUE(with_cpt[0].control_text.has_value());
    EXPECT_TRUE(with_cpt[0].control_text->ends_with("\npier 3.out\npier 3.plt\npier 3.cpt\n"))
        << *with_cpt[0].control_text;
}

TEST(BatchPlan, ADirectoryOrItsNamesDatRunsFromNamesDat) {
    const fs::path dir = kReference / "r1-open-pipe-english-cpt-methods";
    // A directory and the path of its names.dat yield the same job. No control text is built,
    // because the file's own text is used as names_text.
    for (const fs::path& argument : {dir, dir / "names.dat"}) {
        const std::vector<BatchJob> jobs = plan({argument.string()});
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].error, "");
        EXPECT_FALSE(jobs[0].control_text.has_value());
        EXPECT_EQ(jobs[0].names_text, read_file(dir / "names.dat"));
        EXPECT_EQ(jobs[0].working_directory, dir);
        EXPECT_EQ(jobs[0].report, dir / "case.out");  // lines 6 and 7 of its names.dat
        EXPECT_EQ(jobs[0].plot, dir / "case.gr");
    }
}

TEST(BatchPlan, RefusesWhatCannotRunAndOutputsThatTwoRunsWouldWrite) {
    WorkDir work("batch-plan-refuse");
    work.copy_files_from(kReference / "r1-open-pipe-english-cpt-methods");
    write_file(work.path() / "old.out", "");
    write_file(work.path() / "pile-a.inp", "");
    write_file(work.path() / "pile-b.inp", "");
    const std::string dir = work.path().string();
    // No argument here is a folder without a names.dat, so each argument gives exactly one job and
    // the job indices match the argument order.
    const std::vector<BatchJob> jobs = plan({
        dir,                                     // runs case.inp through names.dat
        (work.path() / "case.inp").string(),     // would write case.out again
        dir + "/.",                              // the same directory again
        (work.path() / "old.out").string(),      // its report would replace it
        (work.path() / "missing.inp").string(),  // not there
        (work.path() / "pile-a.inp").string(),   // two input files of one directory: fine
        (work.path() / "pile-b.inp").string(),
    });
    ASSERT_EQ(jobs.size(), 7u);
    EXPECT_EQ(jobs[0].error, "");
    // The first argument to claim an output keeps it. Later ones that resolve to the same report,
    // whether through case.inp or through "dir/.", fail and name that first argument as it was
    // given.
    EXPECT_EQ(jobs[1].error, "case.out is already written by " + dir);
    EXPECT_EQ(jobs[2].error, "case.out is already written by " + dir);
    // An argument's own report path can equal the argument itself, as old.out does here: planned
    // as an input, its report would also be old.out.
    EXPECT_EQ(jobs[3].error, "the report or plot data file would replace the input data file");
    EXPECT_EQ(jobs[4].error, "no such file or directory");
    EXPECT_EQ(jobs[5].error, "");
    EXPECT_EQ(jobs[6].error, "");
}

// A batch whose outputs (a report, a plot data file, a CSV table, summary.csv) would replace a
// file one of its jobs reads stops before anything is written, naming both files (exit 3). Files
// are compared by where their names lead: links to files and folders, "up/../x" through a
// linked folder, second names (hard links).
TEST(BatchClash, AnOutputThatIsAnInputStopsTheBatchBeforeAnyWrite) {
    const fs::path r1 = kReference / "r1-open-pipe-english-cpt-methods";
    const std::string names = read_file(r1 / "names.dat");
    // r1's names.dat: case.inp, case.out, case.gr, case.cpt on lines 5 to 8.
    const auto with_line = [&](const std::string& from, const std::string& to) {
        std::string text = names;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Each job folder starts with the case's inputs only: the shipped report and plot are removed.
    // A names.dat text, if given, replaces the copied one.
    const auto job = [&](const fs::path& dir, const std::string& names_text = {}) {
        fs::create_directories(dir);
        copy_case(r1, dir);
        fs::remove(dir / "case.out");
        fs::remove(dir / "case.gr");
        if (!names_text.empty()) write_file(dir / "names.dat", names_text);
    };
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::vector<std::string> args;
        // The messages are matched as substrings. A leading "/" therefore stands for the end of
        // the work path, and the output is named as written (for example "/a/../b/names.dat")
        // while the input is named at its resolved place ("/b/names.dat").
        std::string output;  // the file written, as the message names it (relative to the work)
        std::string input;   // the file read
    };
    const Case cases[] = {
        {"an input file named summary.csv, the summary beside it",
         [&](const fs::path& w) { fs::copy_file(r1 / "case.inp", w / "summary.csv"); },
         {"summary.csv", "--csv", "."},
         "./summary.csv (the summary",
         "summary.csv, read by summary.csv"},
        {"a report on another job's names.dat",
         [&](const fs::path& w) {
             job(w / "a", with_line("case.out", "../b/names.dat"));
             job(w / "b");
         },
         {"a", "b"},
         "/a/../b/names.dat (a report, written by a)",
         "/b/names.dat, read by b"},
        {"a plot data file on the CPT data file of an input file's run",
         [&](const fs::path& w) {
             job(w / "c", with_line("case.gr", "../q.cpt"));
             fs::copy_file(r1 / "case.inp", w / "q.inp");
             fs::copy_file(r1 / "case.cpt", w / "q.cpt");
         },
         {"c", "q.inp"},
         "/c/../q.cpt (a plot data file, written by c)",
         "/q.cpt, read by q.inp"},
        {"a report that is a link to the run's own CPT data file",
         [&](const fs::path& w) {
             job(w / "a");
             // The report path already exists as a link to case.cpt. Writing the report would go
             // through the link into the run's own CPT data.
             fs::create_symlink(w / "a" / "case.cpt", w / "a" / "case.out");
         },
         {"a"},
         "/a/case.out (a report, written by a)",
         "/a/case.cpt, read by a"},
        {"a plot data file that is a second name of the run's names.dat",
         [&](const fs::path& w) {
             job(w / "b");
             // A hard link gives names.dat a second name, case.gr. Comparing names alone would not
             // catch this; the check must compare the files themselves.
             fs::create_hard_link(w / "b" / "names.dat", w / "b" / "case.gr");
         },
         {"b"},
         "/b/case.gr (a plot data file, written by b)",
         "/b/names.dat, read by b"},
        {"up/../case.inp, up a link to another job's subfolder",
         [&](const fs::path& w) {
             job(w / "d", with_line("case.gr", "up/../case.inp"));
             job(w / "e");
             fs::create_directories(w / "e" / "sub");
             // d/up leads into e/sub, so "up/../case.inp" lands in e, not in d. This holds only if
             // ".." is taken after the link is followed.
             fs::create_directory_symlink(w / "e" / "sub", w / "d" / "up");
         },
         {"d", "e"},
         "/d/up/../case.inp (a plot data file, written by d)",
         "/e/case.inp, read by e"},
        {"a report on a linked names.dat's file",
         [&](const fs::path& w) {
             job(w / "f");
             fs::rename(w / "f" / "names.dat", w / "f" / "control.dat");
             // f's names.dat is only a link. g's report path "../f/control.dat" reaches the link's
             // target, and the message names the input by the path f reads, "/f/names.dat".
             fs::create_symlink(w / "f" / "control.dat", w / "f" / "names.dat");
             job(w / "g", with_line("case.out", "../f/control.dat"));
         },
         {"f", "g"},
         "/g/../f/control.dat (a report, written by g)",
         "/f/names.dat, read by f"},
        {"a CSV table on a job's CPT data file",
         [&](const fs::path& w) {
             job(w / "h", with_line("case.cpt", "capacity.csv"));
             // The CPT data file is renamed to match the names.dat line changed above, so h reads
             // capacity.csv and its CSV table would be written under that same name.
             fs::rename(w / "h" / "case.cpt", w / "h" / "capacity.csv");
         },
         {"h", "--csv", "."},
         "./h/capacity.csv (a CSV table, written by h)",
         "/h/capacity.csv, read by h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh work directory, so files from one case cannot cause or hide a
        // clash in another.
        WorkDir work("batch-clash");
        c.make(work.path());
        const auto before = tree_of(work.path());
        const Command batch = korva_batch(work.path(), c.args);
        EXPECT_EQ(batch.status, 3);
        EXPECT_THAT(batch.err, ::testing::StartsWith("korva batch: "));
        EXPECT_THAT(batch.err, ::testing::HasSubstr(c.output));
        EXPECT_THAT(batch.err, ::testing::HasSubstr(c.input + "; nothing was written\n"));
        // The whole tree must be unchanged, including links and folders. This proves that no
        // output, temporary file or CSV folder was created before the batch stopped.
        EXPECT_EQ(tree_of(work.path()), before);
    }
}

// summary.csv is written whole through a temporary file: one that is a link to a file of
// someone else's is refused (that file untouched, no temporary file left) and fails the batch; a
// regular one is replaced.
TEST(BatchClash, TheSummaryIsWrittenWholeAndNeverThroughALink) {
    WorkDir work("batch-summary-link");
    const fs::path a = work.path() / "a";
    fs::create_directories(a);
    copy_case(kExamples / "open-pipe-sand-clay", a);
    fs::create_directories(work.path() / "csv");
    write_file(work.path() / "foreign.txt", "not korva's\n");
    // The summary path is a link to a file outside the CSV folder. Writing through it would change
    // foreign.txt.
    fs::create_symlink(work.path() / "foreign.txt", work.path() / "csv" / "summary.csv");
    const Command linked = korva_batch(work.path(), {"a", "--csv", "csv"});
    // Exit status 1 marks a failed run or write, as distinct from the exit status 3 used for
    // refused arguments and clashes.
    EXPECT_EQ(linked.status, 1);
    EXPECT_THAT(linked.err, ::testing::HasSubstr("summary.csv"));
    EXPECT_EQ(read_file(work.path() / "foreign.txt"), "not korva's\n");
    fs::remove(work.path() / "csv" / "summary.csv");
    // The link is replaced by a regular file with stale content, which the next batch must
    // overwrite.
    write_file(work.path() / "csv" / "summary.csv", "old\n");
    const Command plain = korva_batch(work.path(), {"a", "--csv", "csv"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    // The new summary begins with its header row, so the stale "old" text is gone.
    EXPECT_THAT(read_file(work.path() / "csv" / "summary.csv"), ::testing::StartsWith("input,"));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(work.path() / "csv")) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    // "a" is the job's own CSV folder. Nothing else may remain beside summary.csv, so a leftover
    // temporary file would fail here.
    EXPECT_EQ(left, (std::vector<std::string>{"a", "summary.csv"}));
}

TEST(BatchPlan, PlansOnSeveralThreadsAsOnOne) {
    WorkDir work("batch-plan-threads");
    const fs::path r1 = kReference / "r1-open-pipe-english-cpt-methods";
    std::vector<std::string> arguments;
    for (int i = 0; i < 24; ++i) {
        const fs::path dir = work.path() / ("job-" + std::to_string(i));
        fs::create_directories(dir);
        copy_case(r1, dir);
        arguments.push_back(dir.string());
        // When i is 0, 5, 10, 15 or 20, the directory is given twice, adding 5 duplicates. With
        // files, a.inp and missing this makes 32 arguments.
        if (i % 5 == 0) arguments.push_back(dir.string());  // written twice
    }
    fs::create_directories(work.path() / "files");
    for (const char* stem : {"b", "a", "c"}) {
        fs::copy_file(r1 / "case.inp", work.path() / "files" / (std::string(stem) + ".inp"));
    }
    arguments.push_back((work.path() / "files").string());
    arguments.push_back((work.path() / "files" / "a.inp").string());  // also in files
    arguments.push_back((work.path() / "missing").string());

    const std::vector<BatchJob> one = plan(arguments, 1);
    // One argument, files, expands to three input jobs, so the plan has two more jobs than
    // arguments: 34 here.
    ASSERT_EQ(one.size(), arguments.size() + 2);  // files stands for its three input files
    EXPECT_EQ(one[1].error, "case.out is already written by " + arguments[0]);
    // The last five jobs are files' a, b and c, then the repeated a.inp, then missing. a.inp is
    // fifth from the end although the files were created in the order b, a, c, so a folder's
    // inputs are planned in name order.
    EXPECT_EQ(one[one.size() - 5].name, (work.path() / "files" / "a.inp").string());
    EXPECT_EQ(one[one.size() - 2].error,
              "a.out is already written by " + (work.path() / "files" / "a.inp").string());
    EXPECT_EQ(one.back().error, "no such file or directory");
    // Planning on 3 and 8 threads must give the same names, errors, reports and control texts, in
    // the same order, as planning on one.
    for (unsigned workers : {3u, 8u}) {
        const std::vector<BatchJob> many = plan(arguments, workers);
        ASSERT_EQ(many.size(), one.size());
        for (std::size_t i = 0; i < one.size(); ++i) {
            SCOPED_TRACE(one[i].name);
            EXPECT_EQ(many[i].name, one[i].name);
            EXPECT_EQ(many[i].error, one[i].error);
            EXPECT_EQ(many[i].report, one[i].report);
            EXPECT_EQ(many[i].control_text, one[i].control_text);
        }
    }
}

TEST(BatchRun, AStoppedRunKeepsTheStopMessageOfItsResult) {
    // An unreadable input stops at its reader, a too shallow profile at the input checks: the
    // message of either comes from the run's result, not from its report.
    WorkDir work("batch-message");
    // The fourth line cannot be read, so the message carries the file name and line number.
    write_file(work.path() / "bad.inp", "title\nby\njob\n 1, x\n");
    const fs::path stop = work.path() / "stop";
    fs::create_directories(stop);
    copy_case(kReference / "r6-too-shallow-stop", stop);
    const std::vector<BatchJob> jobs = plan({(work.path() / "bad.inp").string(), stop.string()});
    // One worker runs the jobs in plan order, and there is one outcome per job.
    const cli::BatchResult result = cli::run_batch(jobs, 1, reference_clock);
    ASSERT_EQ(result.outcomes.size(), 2u);
    EXPECT_EQ(result.outcomes[0].status, 1);
    EXPECT_THAT(result.outcomes[0].message, ::testing::HasSubstr("bad.inp:4:"));
    EXPECT_EQ(result.outcomes[1].message,
              "COMPUTATION DOES NOT PROCEED BECAUSE THE DEEPEST SOIL PROFILE 9.50 M. IS LESS THAN "
              "PILE EMBEDDED LENGTH PLUS TWO TIMES THE PILE DIAMETER 10.64 M.");
    // The summary repeats the outcome's message unchanged, so the table shows the same stop text.
    EXPECT_EQ(result.outcomes[1].summary.message, result.outcomes[1].message);
}

TEST(BatchRun, ParallelRunsWriteWhatOneRunAtATimeWrites) {
    // Every bundled case twice in the batch, four at a time, against each run alone.
    WorkDir work("batch-parallel");
    std::vector<std::string> arguments;
    std::vector<fs::path> alone;
    for (const fs::path& source : bundled_cases()) {
        const std::string name = source.filename().string();
        const fs::path single = work.path() / "alone" / name;
        fs::create_directories(single);
        copy_case(source, single);
        // Each case is first run alone in its own folder, to give the expected output.
        run_in(single);
        for (const char* copy : {"-1", "-2"}) {
            const fs::path dir = work.path() / "batch" / (name + copy);
            fs::create_directories(dir);
            copy_case(source, dir);
            arguments.push_back(dir.string());
            // alone gets one entry per batch argument, pushed in the same loop, so alone[i] pairs
            // with jobs[i] as long as the plan keeps the argument order.
            alone.push_back(single);
        }
    }
    const std::vector<BatchJob> jobs = plan(arguments);
    const cli::BatchResult result = cli::run_batch(jobs, 4, reference_clock);
    ASSERT_EQ(result.outcomes.size(), jobs.size());
    // With four workers requested and more jobs than that, the result reports exactly four.
    EXPECT_EQ(result.workers, 4u);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(jobs[i].name);
        const fs::path single = alone[i] / jobs[i].report.filename();
        EXPECT_EQ(read_file(jobs[i].report), read_file(single));
        EXPECT_EQ(read_file(jobs[i].plot), read_file(alone[i] / jobs[i].plot.filename()));
        // A run succeeds exactly when it carries no message.
        EXPECT_EQ(result.outcomes[i].status == 0, result.outcomes[i].message.empty());
    }
}

TEST(BatchRun, InputFilesOfOneDirectoryRunSideBySideWithoutANamesDat) {
    // Two copies of one input file with its CPT data in one directory, and the same job run from
    // its own names.dat: all three give the same results.
    const fs::path source = kReference / "r2-concrete-tension-si";
    WorkDir work("batch-files");
    const fs::path files = work.path() / "files";
    const fs::path named = work.path() / "named";
    fs::create_directories(files);
    fs::create_directories(named);
    copy_case(source, named);
    // Both copies keep their CPT data under their own stem, so each input finds its CPT data file
    // beside it.
    for (const char* stem : {"a", "b"}) {
        fs::copy_file(source / "PILE_A.inp", files / (std::string(stem) + ".inp"));
        fs::copy_file(source / "PILE_A.cpt", files / (std::string(stem) + ".cpt"));
    }
    const std::vector<BatchJob> jobs =
        plan({(files / "a.inp").string(), (files / "b.inp").string(), named.string()});
    const cli::BatchResult result = cli::run_batch(jobs, 3, reference_clock);
    EXPECT_EQ(result.failures, 0u);
    // Input-file runs take their control lines from the plan, so no names.dat is written into the
    // folder.
    EXPECT_FALSE(fs::exists(files / "names.dat"));
    const std::string plot = read_file(named / "PILE_A.plt");
    const std::string body = report_body(read_file(named / "PILE_A.out"));
    ASSERT_NE(body.find("INPUT INFORMATION"), std::string::npos);
    for (const char* stem : {"a", "b"}) {
        SCOPED_TRACE(stem);
        EXPECT_EQ(read_file(files / (std::string(stem) + ".plt")), plot);
        const std::string report = read_file(files / (std::string(stem) + ".out"));
        // The reports are compared from the date line on, because the control lines above it
        // differ: each names its own input file, as the next check shows.
        EXPECT_EQ(report_body(report), body);
        EXPECT_NE(report.find("Name of input data file     : " + std::string(stem) + ".inp\n"),
                  std::string::npos);
    }

    // The directory alone stands for its two input files: planned on one thread, run on two
    // (the threads of the planning are kept and one more is started), replacing the outputs.
    std::ostringstream out, err;
    // The last argument is false, so there is no progress line. -j 3 is given for a folder that
    // expands to only two jobs.
    EXPECT_EQ(cli::batch_main({"-j", "3", files.string()}, out, err, false), 0) << out.str();
    EXPECT_TRUE(out.str().starts_with("korva batch: 2 runs, 0 failed, ")) << out.str();
    // The summary reports 2 workers, not the 3 requested, for the two jobs.
    EXPECT_NE(out.str().find(" on 2 workers\n"), std::string::npos) << out.str();
    EXPECT_EQ(read_file(files / "b.plt"), plot);
}

TEST(BatchJobFiles, RunAsKorvaRunRunsThemAndCountAsInputs) {
    const fs::path example = kExamples / "open-pipe-sand-clay";
    WorkDir work("batch-job-files");
    const fs::path files = work.path() / "files";
    const fs::path alone = work.path() / "alone";
    fs::create_directories(files);
    fs::create_directories(alone);
    fs::copy_file(example / "job.toml", files / "a.toml");
    fs::copy_file(example / "job.toml", alone / "a.toml");
    // b.json is the same job converted, so the batch must give it the same results as a.toml.
    ASSERT_EQ(korva_cli(files, "convert", {"a.toml", "--to", "json", "-o", "b.json"}).status, 0);
    fs::copy_file(example / "pile.inp", files / "c.inp");
    fs::copy_file(example / "pile.cpt", files / "c.cpt");
    // bad.toml names an unknown field and omits the required pile, so it yields two messages.
    write_file(files / "bad.toml", "units = \"english\"\ncolour = 3\n");
    ASSERT_EQ(korva_cli(alone, "run", {"a.toml"}).status, 0);

    // The folder stands for its decks and its job files; a job file that cannot be read fails
    // its run with the file's messages on one line.
    const Command batch = korva_batch(work.path(), {"files", "--csv", "csv"});
    EXPECT_EQ(batch.status, 1) << batch.err;
    // The folder gives four runs: a.toml, b.json, c.inp and bad.toml. Only bad.toml fails.
    EXPECT_THAT(batch.out, ::testing::HasSubstr("korva batch: 4 runs, 1 failed, "));
    // The messages of a failed job file are joined with "; " on one summary line, each prefixed
    // with file and line.
    EXPECT_THAT(batch.out, ::testing::HasSubstr("\n  files/bad.toml  -      files/bad.toml:1: "
                                                "pile: missing (required); files/bad.toml:1: "));
    EXPECT_THAT(batch.out, ::testing::HasSubstr("; files/bad.toml:2: colour: unknown field\n"));
    const std::string values = "353.4          371.6          418.8          396.0  kip\n";
    // The names are padded to the width of the longest input, "files/bad.toml" (14 characters), so
    // "files/a.toml" gets two spaces before the column gap.
    for (const std::string name : {"a.toml  ", "b.json  ", "c.inp   "}) {
        EXPECT_THAT(batch.out, ::testing::HasSubstr("\n  files/" + name + "  0      " +
                                                    std::string(9, ' ') + values));
    }
    // What `korva run JOBFILE` writes, beside the job file.
    const std::string report = report_after_date(read_file(alone / "a.out"));
    ASSERT_THAT(report, ::testing::HasSubstr("INPUT INFORMATION"));
    for (const char* stem : {"a", "b"}) {
        SCOPED_TRACE(stem);
        EXPECT_EQ(report_after_date(read_file(files / (std::string(stem) + ".out"))), report);
        EXPECT_EQ(read_file(files / (std::string(stem) + ".plt")), read_file(alone / "a.plt"));
        // Each job's CSV table goes to a folder named after its stem under csv, and the three jobs
        // give equal tables.
        EXPECT_EQ(read_file(work.path() / "csv" / stem / "capacity.csv"),
                  read_file(work.path() / "csv" / "c" / "capacity.csv"));
    }
    // The failed job file writes no report.
    EXPECT_FALSE(fs::exists(files / "bad.out"));

    // A job file's report is an input of another job: nothing is written.
    const fs::path clash = work.path() / "clash";
    fs::create_directories(clash);
    fs::copy_file(example / "job.toml", clash / "x.toml");
    fs::copy_file(example / "pile.inp", clash / "x.out");
    // x.out is planned as a deck to read, while x.toml's report would be named x.out. The batch
    // refuses with exit status 3.
    const Command refused = korva_batch(clash, {"x.toml", "x.out"});
    EXPECT_EQ(refused.status, 3);
    EXPECT_THAT(refused.err, ::testing::HasSubstr("x.out (a report, written by x.toml) is "));
    EXPECT_THAT(refused.err, ::testing::HasSubstr(", read by x.out; nothing was written\n"));
    // x.out keeps its deck text, and no plot is written for x.toml either.
    EXPECT_EQ(read_file(clash / "x.out"), read_file(example / "pile.inp"));
    EXPECT_FALSE(fs::exists(clash / "x.plt"));
}

TEST(BatchSummary, ARunWhoseValuesAreNotFiniteFailsAndShowsNoNumberForThem) {
    // Every soil point's unit weight 1e308: accepted by the checks, the arithmetic overflows.
    WorkDir work("batch-not-finite");
    const fs::path job = work.path() / "job";
    const fs::path good = work.path() / "good";
    fs::create_directories(job);
    fs::create_directories(good);
    copy_case(kExamples / "closed-pipe-si", job);
    copy_case(kExamples / "closed-pipe-si", good);
    overflowing_unit_weights(job / "pile.inp");
    const Command batch = korva_batch(work.path(), {"job", "good", "--csv", "csv"});
    // Only the overflowing run fails. The good copy of the same example still completes, and the
    // batch exits 1.
    EXPECT_EQ(batch.status, 1) << batch.err;
    EXPECT_THAT(batch.out, ::testing::HasSubstr("korva batch: 2 runs, 1 failed, "));
    EXPECT_THAT(batch.out, ::testing::HasSubstr(
                               "\n  job    1      values that are not finite numbers: FHWA, "
                               "penetration 4 (3 m below ground): skin_friction is not finite ("));
    EXPECT_THAT(batch.out, ::testing::HasSubstr("\n  good   0              1198.6"));
    const std::string summary = read_file(work.path() / "csv" / "summary.csv");
    // The CSV message is quoted, because it contains commas.
    EXPECT_THAT(summary, ::testing::HasSubstr(
                             "\njob,1,\"values that are not finite numbers: FHWA, penetration 4 "));
    // The failed row's capacity fields are left empty, not filled with a number.
    EXPECT_THAT(summary, ::testing::HasSubstr("other places\",2,kN,,,,,,,,,\n"));
    // Neither stdout nor the CSV may spell a non-finite value, so neither "nan" nor "inf" may
    // appear.
    for (const std::string& text : {batch.out, summary}) {
        EXPECT_EQ(text.find("nan"), std::string::npos) << text;
        EXPECT_EQ(text.find("inf"), std::string::npos) << text;
    }
}

TEST(BatchSummary, CountsRunsAndTabulatesEachRunsCapacityOrMessage) {
    std::vector<BatchJob> jobs(3);
    jobs[0].name = "ok/";
    jobs[1].name = "r6/";
    jobs[2].name = "nothere";
    cli::BatchResult result;
    result.outcomes.resize(3);
    result.outcomes[0].status = 0;
    // The unit label follows the summary's fourth field. The ultimate vector is sized to the
    // method rows, and only FHWA (0) and API RP-2A (3) are set.
    result.outcomes[0].summary = {"ok/", 0, "", 1, "kip", {}};
    result.outcomes[0].summary.ultimate.resize(korva::method_rows().size());
    result.outcomes[0].summary.ultimate[0] = 353.44;
    result.outcomes[0].summary.ultimate[3] = 396.0;
    result.outcomes[1].status = 1;
    result.outcomes[1].summary = {"r6/", 1, "COMPUTATION DOES NOT PROCEED", 2, "kN", {}};
    // The status is left at its default for this never-run job; its summary status -1 shows as "-"
    // in the table.
    result.outcomes[2].summary = {"nothere", -1, "no such file or directory", 0, "", {}};
    result.failures = 2;
    result.workers = 2;
    // 1.254 seconds prints as "1.25 s". Capacities print with one decimal, so 353.44 prints as
    // "353.4".
    result.seconds = 1.254;
    // Only the columns of methods that ran somewhere; a run that did not complete shows why.
    EXPECT_EQ(summary_of(jobs, result),
              "korva batch: 3 runs, 2 failed, 1.25 s on 2 workers\n"
              "  input    status           FHWA      API RP-2A\n"
              "  ok/      0               353.4          396.0  kip\n"
              "  r6/      1      COMPUTATION DOES NOT PROCEED\n"
              "  nothere  -      no such file or directory\n");
    // With one job the input column shrinks to the width of the "input" header. The line says "1
    // worker", while "1 runs" keeps its plural.
    jobs.resize(1);
    result.outcomes.resize(1);
    result.failures = 0;
    result.workers = 1;
    result.seconds = 12.34;
    EXPECT_EQ(summary_of(jobs, result),
              "korva batch: 1 runs, 0 failed, 12.3 s on 1 worker\n"
              "  input  status           FHWA      API RP-2A\n"
              "  ok/    0               353.4          396.0  kip\n");
    // A long path is shown whole, not cut at a line buffer's length; huge and odd values whole.
    const std::string deep = "/" + std::string(300, 'd') + "/job";
    jobs[0].name = deep;
    // The resize keeps the existing size, so the earlier values stay in place until they are
    // overwritten below.
    result.outcomes[0].summary.ultimate.resize(korva::method_rows().size());
    result.outcomes[0].summary.ultimate[0] = 1.0e20;
    result.outcomes[0].summary.ultimate[3] = -0.04;
    // Setting the NGI entry (5), even to infinity, adds its column, but the value prints as "-".
    // 1e20 prints in full in fixed notation, and -0.04 rounds to "-0.0".
    result.outcomes[0].summary.ultimate[5] = std::numeric_limits<double>::infinity();
    EXPECT_EQ(summary_of(jobs, result),
              "korva batch: 1 runs, 0 failed, 12.3 s on 1 worker\n"
              "  input" +
                  std::string(deep.size() - 5, ' ') +
                  "  status           FHWA      API RP-2A            NGI\n"
                  "  " +
                  deep + "  0      100000000000000000000.0           -0.0              -  kip\n");
    // The fields read as done, total, failed and seconds. The seconds show with a varying number
    // of decimals: 3.4 as "3.40" and 0.0123 as "0.012".
    EXPECT_EQ(cli::progress_line({12, 64, 1, 3.4}), "korva batch: 12/64 runs, 1 failed, 3.40 s");
    EXPECT_EQ(cli::progress_line({0, 64, 0, 0.0123}), "korva batch: 0/64 runs, 0 failed, 0.012 s");
}

TEST(BatchMain, ExitsNonZeroWhenARunFailsAndOverwritesItsProgressLine) {
    WorkDir work("batch-main");
    const fs::path good = work.path() / "good";
    const fs::path stop = work.path() / "stop";
    fs::create_directories(good);
    fs::create_directories(stop);
    copy_case(kExamples / "open-pipe-sand-clay", good);
    copy_case(kReference / "r6-too-shallow-stop", stop);

    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(cli::batch_main({good.string()}, out, err, false), 0);
    EXPECT_TRUE(out.str().starts_with("korva batch: 1 runs, 0 failed, ")) << out.str();
    // The `err` stream stays empty because the terminal flag is false.
    EXPECT_EQ(err.str(), "");  // no terminal, no progress line

    // Only `out` is cleared. `err` is still empty from the first call, so the progress checks
    // below see only the second run.
    out.str("");
    // The terminal flag is true here. One run stops at the input checks, so the batch exits 1.
    EXPECT_EQ(cli::batch_main({"-j", "2", good.string(), stop.string()}, out, err, true), 1);
    EXPECT_NE(out.str().find("\n  " + stop.string() +
                             "  1      COMPUTATION DOES NOT PROCEED BECAUSE THE DEEPEST SOIL "
                             "PROFILE 9.50 M. IS LESS THAN PILE EMBEDDED LENGTH PLUS TWO TIMES "
                             "THE PILE DIAMETER 10.64 M.\n"),
              std::string::npos)
        << out.str();
    // The progress line starts at 0 of 2, is rewritten in place and is blanked at the end.
    EXPECT_TRUE(err.str().starts_with("\rkorva batch: 0/2 runs, 0 failed, ")) << err.str();
    EXPECT_NE(err.str().find("\rkorva batch: 2/2 runs, 1 failed, "), std::string::npos);
    // The progress line is redrawn with carriage returns only, so it stays on one terminal line.
    EXPECT_EQ(err.str().find('\n'), std::string::npos);
    EXPECT_TRUE(err.str().ends_with(" \r"));

    out.str("");
    // --help is honoured even after an input that does not exist. It prints the usage to `out` and
    // exits 0.
    EXPECT_EQ(cli::batch_main({"a", "--help"}, out, err, false), 0);
    EXPECT_EQ(out.str(), "usage: korva batch DIR_OR_FILES... [-j N] [--csv DIR]\n");

    err.str("");
    // A -j with no value is an argument error: exit status 3, with the message and the usage both
    // on `err`.
    EXPECT_EQ(cli::batch_main({"-j"}, out, err, false), 3);
    EXPECT_EQ(
        err.str(),
        "korva batch: -j needs a number of workers\nusage: korva batch DIR_OR_FILES... [-j N] "
        "[--csv DIR]\n");
}

}  // namespace
}  // namespace korva::testing
