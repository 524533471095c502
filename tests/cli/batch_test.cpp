// korva batch: its command line, the planning of a run per argument (work directory or input
// data file), parallel runs that share no control file, the failure messages and the summary.
#include "cli/batch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "korva_config.h"
#include "support/work_dir.hpp"

namespace korva::testing {
namespace {

namespace fs = std::filesystem;
using cli::BatchJob;

const fs::path kReference = fs::path(KORVA_TEST_DATA_DIR) / "golden" / "reference";
const fs::path kExamples = fs::path(KORVA_TEST_DATA_DIR).parent_path() / "examples";

// The whole-run cases the engine ships: every reference work directory and every example.
std::vector<fs::path> bundled_cases() {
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
    for (const auto& entry : fs::directory_iterator(source)) {
        if (entry.is_regular_file()) fs::copy_file(entry.path(), dir / entry.path().filename());
    }
}

// The report from the end of its header on: what does not depend on the control lines.
std::string report_body(const std::string& report) {
    const std::size_t date = report.find("Date:  ");
    return date == std::string::npos ? report : report.substr(date);
}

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
        EXPECT_EQ(parsed.error, row.error) << row.args.front();
        if (row.error.empty()) {
            EXPECT_EQ(parsed.inputs, row.inputs) << row.args.front();
            EXPECT_EQ(parsed.workers, row.workers) << row.args.front();
        }
    }
}

TEST(BatchPlan, AnInputFileGetsControlLinesNamingItsOutputsBesideIt) {
    WorkDir work("batch-plan-file");
    write_file(work.path() / "pier 3.inp", "");
    const std::string input = (work.path() / "pier 3.inp").string();

    const BatchJob without_cpt = cli::plan_job(input);
    EXPECT_EQ(without_cpt.error, "");
    EXPECT_EQ(without_cpt.working_directory, work.path());
    EXPECT_EQ(without_cpt.report, work.path() / "pier 3.out");
    EXPECT_EQ(without_cpt.plot, work.path() / "pier 3.plt");
    ASSERT_TRUE(without_cpt.control_text.has_value());
    EXPECT_EQ(*without_cpt.control_text, std::string(KORVA_VERSION) +
                                             "\nkorva batch\npier 3.inp\n0\n" + input +
                                             "\npier 3.out\npier 3.plt\n\n");

    write_file(work.path() / "pier 3.cpt", "0 0\n");
    const BatchJob with_cpt = cli::plan_job(input);
    ASSERT_TRUE(with_cpt.control_text.has_value());
    EXPECT_TRUE(with_cpt.control_text->ends_with("\npier 3.out\npier 3.plt\npier 3.cpt\n"))
        << *with_cpt.control_text;
}

TEST(BatchPlan, ADirectoryOrItsNamesDatRunsFromNamesDat) {
    const fs::path dir = kReference / "r1-open-pipe-english-cpt-methods";
    for (const fs::path& argument : {dir, dir / "names.dat"}) {
        const BatchJob job = cli::plan_job(argument.string());
        EXPECT_EQ(job.error, "");
        EXPECT_FALSE(job.control_text.has_value());
        EXPECT_EQ(job.working_directory, dir);
        EXPECT_EQ(job.report, dir / "case.out");  // lines 6 and 7 of its names.dat
        EXPECT_EQ(job.plot, dir / "case.gr");
    }
}

TEST(BatchPlan, RefusesWhatCannotRunAndOutputsThatTwoRunsWouldWrite) {
    WorkDir work("batch-plan-refuse");
    work.copy_files_from(kReference / "r1-open-pipe-english-cpt-methods");
    write_file(work.path() / "old.out", "");
    write_file(work.path() / "pile-a.inp", "");
    write_file(work.path() / "pile-b.inp", "");
    const std::string dir = work.path().string();
    const std::vector<BatchJob> jobs = cli::plan_jobs({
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
    EXPECT_EQ(jobs[1].error, "case.out is already written by " + dir);
    EXPECT_EQ(jobs[2].error, "case.out is already written by " + dir);
    EXPECT_EQ(jobs[3].error, "the report or plot data file would replace the input data file");
    EXPECT_EQ(jobs[4].error, "no such file or directory");
    EXPECT_EQ(jobs[5].error, "");
    EXPECT_EQ(jobs[6].error, "");
}

// The files a job reads are no other job's outputs: a report on another job's control file or a
// plot data file on another job's CPT data file is refused before any run starts.
TEST(BatchPlan, RefusesOutputsThatAreAnotherJobsInputs) {
    WorkDir work("batch-plan-inputs");
    const fs::path r1 = kReference / "r1-open-pipe-english-cpt-methods";
    for (const char* dir : {"a", "b", "c"}) {
        fs::create_directories(work.path() / dir);
        copy_case(r1, work.path() / dir);
    }
    // r1's names.dat: case.inp, case.out, case.gr, case.cpt on lines 5 to 8.
    const std::string names = read_file(r1 / "names.dat");
    auto with_output = [&](const std::string& from, const std::string& to) {
        std::string text = names;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    write_file(work.path() / "a" / "names.dat", with_output("case.out", "../b/names.dat"));
    write_file(work.path() / "c" / "names.dat", with_output("case.gr", "../q.cpt"));
    fs::copy_file(r1 / "case.inp", work.path() / "q.inp");
    fs::copy_file(r1 / "case.cpt", work.path() / "q.cpt");
    const std::string b = (work.path() / "b").string();
    const std::string q = (work.path() / "q.inp").string();
    const std::vector<BatchJob> jobs =
        cli::plan_jobs({(work.path() / "a").string(), b, (work.path() / "c").string(), q});
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_EQ(jobs[0].error, "names.dat is read by " + b);
    EXPECT_EQ(jobs[1].error, "");
    EXPECT_EQ(jobs[2].error, "q.cpt is read by " + q);
    EXPECT_EQ(jobs[3].error, "");
    // Refused jobs write nothing: the inputs of the others are as they were.
    std::ostringstream out, err;
    EXPECT_EQ(cli::batch_main({(work.path() / "a").string(), b, (work.path() / "c").string(), q},
                              out, err, false),
              1);
    EXPECT_EQ(read_file(work.path() / "b" / "names.dat"), names);
    EXPECT_EQ(read_file(work.path() / "q.cpt"), read_file(r1 / "case.cpt"));
}

// Files are compared by where their links lead: a work directory given through a link to it, a
// report that is a link to another job's CPT data file, and a plot data file whose path goes up
// out of a linked directory, into another job's directory. "link/../x" is not "x" when link leads
// elsewhere, so a planner that resolves any of these by their names lets a run destroy a file
// another run reads or writes.
TEST(BatchPlan, FollowsLinksToTheFilesTheyName) {
    WorkDir work("batch-plan-links");
    const fs::path r1 = kReference / "r1-open-pipe-english-cpt-methods";
    for (const char* dir : {"real", "b", "c", "d", "e", "f", "g"}) {
        fs::create_directories(work.path() / dir);
        copy_case(r1, work.path() / dir);
    }
    fs::create_directory_symlink(work.path() / "real", work.path() / "link");
    // b's report is a link to c's CPT data file.
    fs::remove(work.path() / "b" / "case.out");
    fs::create_symlink(work.path() / "c" / "case.cpt", work.path() / "b" / "case.out");
    // d writes its plot data file to up/../case.inp, up being a link to e/sub: e/case.inp, not
    // d's own input as the name says.
    fs::create_directories(work.path() / "e" / "sub");
    fs::create_directory_symlink(work.path() / "e" / "sub", work.path() / "d" / "up");
    std::string names = read_file(r1 / "names.dat");
    names.replace(names.find("case.gr"), 7, "up/../case.inp");
    write_file(work.path() / "d" / "names.dat", names);
    // f's names.dat is a link to f/control.dat, which g writes as its report.
    fs::rename(work.path() / "f" / "names.dat", work.path() / "f" / "control.dat");
    fs::create_symlink(work.path() / "f" / "control.dat", work.path() / "f" / "names.dat");
    names = read_file(r1 / "names.dat");
    names.replace(names.find("case.out"), 8, "../f/control.dat");
    write_file(work.path() / "g" / "names.dat", names);

    std::vector<std::string> arguments;
    for (const char* dir : {"real", "link", "b", "c", "d", "e", "f", "g"}) {
        arguments.push_back((work.path() / dir).string());
    }
    const std::vector<BatchJob> jobs = cli::plan_jobs(arguments);
    ASSERT_EQ(jobs.size(), 8u);
    EXPECT_EQ(jobs[0].error, "");
    EXPECT_EQ(jobs[1].error, "case.out is already written by " + arguments[0]);
    EXPECT_EQ(jobs[2].error, "case.out is read by " + arguments[3]);
    EXPECT_EQ(jobs[3].error, "");
    EXPECT_EQ(jobs[4].error, "case.inp is read by " + arguments[5]);
    EXPECT_EQ(jobs[5].error, "");
    EXPECT_EQ(jobs[6].error, "");
    EXPECT_EQ(jobs[7].error, "control.dat is read by " + arguments[6]);
}

// Within one job the run itself refuses an output that is a file it reads, however named: a
// report that is a link to the run's CPT data file, a plot data file that is a second name (a
// hard link) of its names.dat, which the batch read while planning and the run does not open
// again. Each stops the run before that file is touched.
TEST(BatchRun, AnOutputNeverReplacesAFileTheRunReads) {
    WorkDir work("batch-run-replace");
    const fs::path r1 = kReference / "r1-open-pipe-english-cpt-methods";
    const fs::path a = work.path() / "a";
    const fs::path b = work.path() / "b";
    for (const fs::path& dir : {a, b}) {
        fs::create_directories(dir);
        copy_case(r1, dir);
        fs::remove(dir / "case.out");
        fs::remove(dir / "case.gr");
    }
    fs::create_symlink(a / "case.cpt", a / "case.out");
    fs::create_hard_link(b / "names.dat", b / "case.gr");
    const std::string cpt = read_file(a / "case.cpt");
    const std::string names = read_file(b / "names.dat");
    const std::vector<BatchJob> jobs = cli::plan_batch({a.string(), b.string()}, 2);
    EXPECT_EQ(jobs[0].error, "");
    EXPECT_EQ(jobs[1].error, "");
    const cli::BatchResult result = cli::run_batch(jobs, 2, reference_clock);
    ASSERT_EQ(result.outcomes.size(), 2u);
    EXPECT_EQ(result.outcomes[0].message,
              "case.out: the output report would replace the CPT data file");
    EXPECT_EQ(result.outcomes[1].message,
              "case.gr: the plot data file would replace the control file");
    EXPECT_EQ(read_file(a / "case.cpt"), cpt);
    EXPECT_EQ(read_file(b / "names.dat"), names);
}

// `korva batch` plans its arguments on several threads: the jobs, their order and their errors
// are those of one thread, expanded directories included.
TEST(BatchPlan, PlansOnSeveralThreadsAsOnOne) {
    WorkDir work("batch-plan-threads");
    const fs::path r1 = kReference / "r1-open-pipe-english-cpt-methods";
    std::vector<std::string> arguments;
    for (int i = 0; i < 24; ++i) {
        const fs::path dir = work.path() / ("job-" + std::to_string(i));
        fs::create_directories(dir);
        copy_case(r1, dir);
        arguments.push_back(dir.string());
        if (i % 5 == 0) arguments.push_back(dir.string());  // written twice
    }
    fs::create_directories(work.path() / "files");
    for (const char* stem : {"b", "a", "c"}) {
        fs::copy_file(r1 / "case.inp", work.path() / "files" / (std::string(stem) + ".inp"));
    }
    arguments.push_back((work.path() / "files").string());
    arguments.push_back((work.path() / "files" / "a.inp").string());  // also in files
    arguments.push_back((work.path() / "missing").string());

    const std::vector<BatchJob> one = cli::plan_batch(arguments, 1);
    ASSERT_EQ(one.size(), arguments.size() + 2);  // files stands for its three input files
    EXPECT_EQ(one[1].error, "case.out is already written by " + arguments[0]);
    EXPECT_EQ(one[one.size() - 5].name, (work.path() / "files" / "a.inp").string());
    EXPECT_EQ(one[one.size() - 2].error,
              "a.out is already written by " + (work.path() / "files" / "a.inp").string());
    EXPECT_EQ(one.back().error, "no such file or directory");
    for (unsigned workers : {3u, 8u}) {
        const std::vector<BatchJob> many = cli::plan_batch(arguments, workers);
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
    write_file(work.path() / "bad.inp", "title\nby\njob\n 1, x\n");
    const fs::path stop = work.path() / "stop";
    fs::create_directories(stop);
    copy_case(kReference / "r6-too-shallow-stop", stop);
    const std::vector<BatchJob> jobs =
        cli::plan_jobs({(work.path() / "bad.inp").string(), stop.string()});
    const cli::BatchResult result = cli::run_batch(jobs, 1, reference_clock);
    ASSERT_EQ(result.outcomes.size(), 2u);
    EXPECT_EQ(result.outcomes[0].status, 1);
    EXPECT_THAT(result.outcomes[0].message, ::testing::HasSubstr("bad.inp:4:"));
    EXPECT_EQ(result.outcomes[1].message,
              "COMPUTATION DOES NOT PROCEED BECAUSE THE DEEPEST SOIL PROFILE 9.50 M. IS LESS THAN "
              "PILE EMBEDDED LENGTH PLUS TWO TIMES THE PILE DIAMETER 10.64 M.");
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
        run_in(single);
        for (const char* copy : {"-1", "-2"}) {
            const fs::path dir = work.path() / "batch" / (name + copy);
            fs::create_directories(dir);
            copy_case(source, dir);
            arguments.push_back(dir.string());
            alone.push_back(single);
        }
    }
    const std::vector<BatchJob> jobs = cli::plan_jobs(arguments);
    const cli::BatchResult result = cli::run_batch(jobs, 4, reference_clock);
    ASSERT_EQ(result.outcomes.size(), jobs.size());
    EXPECT_EQ(result.workers, 4u);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(jobs[i].name);
        const fs::path single = alone[i] / jobs[i].report.filename();
        EXPECT_EQ(read_file(jobs[i].report), read_file(single));
        EXPECT_EQ(read_file(jobs[i].plot), read_file(alone[i] / jobs[i].plot.filename()));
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
    for (const char* stem : {"a", "b"}) {
        fs::copy_file(source / "PILE_A.inp", files / (std::string(stem) + ".inp"));
        fs::copy_file(source / "PILE_A.cpt", files / (std::string(stem) + ".cpt"));
    }
    const std::vector<BatchJob> jobs =
        cli::plan_jobs({(files / "a.inp").string(), (files / "b.inp").string(), named.string()});
    const cli::BatchResult result = cli::run_batch(jobs, 3, reference_clock);
    EXPECT_EQ(result.failures, 0u);
    EXPECT_FALSE(fs::exists(files / "names.dat"));
    const std::string plot = read_file(named / "PILE_A.plt");
    const std::string body = report_body(read_file(named / "PILE_A.out"));
    ASSERT_NE(body.find("INPUT INFORMATION"), std::string::npos);
    for (const char* stem : {"a", "b"}) {
        SCOPED_TRACE(stem);
        EXPECT_EQ(read_file(files / (std::string(stem) + ".plt")), plot);
        const std::string report = read_file(files / (std::string(stem) + ".out"));
        EXPECT_EQ(report_body(report), body);
        EXPECT_NE(report.find("Name of input data file     : " + std::string(stem) + ".inp\n"),
                  std::string::npos);
    }

    // The directory alone stands for its two input files: planned on one thread, run on two
    // (the threads of the planning are kept and one more is started), replacing the outputs.
    std::ostringstream out, err;
    EXPECT_EQ(cli::batch_main({"-j", "3", files.string()}, out, err, false), 0) << out.str();
    EXPECT_TRUE(out.str().starts_with("korva batch: 2 runs, 0 failed, ")) << out.str();
    EXPECT_NE(out.str().find(" on 2 workers\n"), std::string::npos) << out.str();
    EXPECT_EQ(read_file(files / "b.plt"), plot);
}

TEST(BatchSummary, CountsRunsAndTabulatesEachRunsCapacityOrMessage) {
    std::vector<BatchJob> jobs(3);
    jobs[0].name = "ok/";
    jobs[1].name = "r6/";
    jobs[2].name = "nothere";
    cli::BatchResult result;
    result.outcomes.resize(3);
    result.outcomes[0].status = 0;
    result.outcomes[0].summary = {"ok/", 0, "", 1, "kip", {}};
    result.outcomes[0].summary.ultimate[0] = 353.44;
    result.outcomes[0].summary.ultimate[3] = 396.0;
    result.outcomes[1].status = 1;
    result.outcomes[1].summary = {"r6/", 1, "COMPUTATION DOES NOT PROCEED", 2, "kN", {}};
    result.outcomes[2].summary = {"nothere", -1, "no such file or directory", 0, "", {}};
    result.failures = 2;
    result.workers = 2;
    result.seconds = 1.254;
    // Only the columns of methods that ran somewhere; a run that did not complete shows why.
    EXPECT_EQ(cli::batch_summary(jobs, result),
              "korva batch: 3 runs, 2 failed, 1.25 s on 2 workers\n"
              "  input    status           FHWA      API RP-2A\n"
              "  ok/      0               353.4          396.0  kip\n"
              "  r6/      1      COMPUTATION DOES NOT PROCEED\n"
              "  nothere  -      no such file or directory\n");
    jobs.resize(1);
    result.outcomes.resize(1);
    result.failures = 0;
    result.workers = 1;
    result.seconds = 12.34;
    EXPECT_EQ(cli::batch_summary(jobs, result),
              "korva batch: 1 runs, 0 failed, 12.3 s on 1 worker\n"
              "  input  status           FHWA      API RP-2A\n"
              "  ok/    0               353.4          396.0  kip\n");
    // A long path is shown whole, not cut at a line buffer's length; huge and odd values whole.
    const std::string deep = "/" + std::string(300, 'd') + "/job";
    jobs[0].name = deep;
    result.outcomes[0].summary.ultimate[0] = 1.0e20;
    result.outcomes[0].summary.ultimate[3] = -0.04;
    EXPECT_EQ(cli::batch_summary(jobs, result),
              "korva batch: 1 runs, 0 failed, 12.3 s on 1 worker\n"
              "  input" +
                  std::string(deep.size() - 5, ' ') +
                  "  status           FHWA      API RP-2A\n"
                  "  " +
                  deep + "  0      100000000000000000000.0           -0.0  kip\n");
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
    EXPECT_EQ(err.str(), "");  // no terminal, no progress line

    out.str("");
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
    EXPECT_EQ(err.str().find('\n'), std::string::npos);
    EXPECT_TRUE(err.str().ends_with(" \r"));

    out.str("");
    EXPECT_EQ(cli::batch_main({"a", "--help"}, out, err, false), 0);
    EXPECT_EQ(out.str(), "usage: korva batch DIR_OR_FILES... [-j N] [--csv DIR]\n");

    err.str("");
    EXPECT_EQ(cli::batch_main({"-j"}, out, err, false), 3);
    EXPECT_EQ(
        err.str(),
        "korva batch: -j needs a number of workers\nusage: korva batch DIR_OR_FILES... [-j N] "
        "[--csv DIR]\n");
}

}  // namespace
}  // namespace korva::testing
