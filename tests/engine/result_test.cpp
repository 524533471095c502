// The C++ interface and the structured result: jobs from a directory, from files and from texts,
// outputs in files, in memory or nowhere, and a result that holds what the report printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "korva/korva.hpp"
#include "report/header.hpp"
#include "report/input_echo.hpp"
#include "report/report_writer.hpp"
#include "support/work_dir.hpp"

namespace korva::testing {
namespace {

const std::filesystem::path kReferenceRoot =
    std::filesystem::path(KORVA_TEST_DATA_DIR) / "golden" / "reference";

struct Reference {
    std::filesystem::path dir;
    JobFiles files;
};

Reference reference(const std::string& name) {
    Reference r{kReferenceRoot / name, {}};
    Job job = job_from_directory(r.dir);
    std::string error;
    const std::optional<JobFiles> files = job_files(job, &error);
    EXPECT_TRUE(files) << error;
    if (files) r.files = *files;
    return r;
}

std::string expected(const Reference& r, const std::string& file) {
    return read_file(r.dir / "expected" / file);
}

// The rows of plot block 2: the capacity rows of the printed tables, in table order, up to the
// count record of block 3. (The header's table count also counts a selected general method
// without user values, which prints nothing.)
std::vector<std::string> plot_capacity_rows(const std::string& plot) {
    const std::vector<std::string> lines = lines_of(plot);
    std::vector<std::string> rows;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::istringstream fields(lines[i]);
        int count = 0;
        for (std::string field; fields >> field;) ++count;
        if (count != 5) break;
        rows.push_back(lines[i]);
    }
    return rows;
}

// A job of a reference directory whose outputs stay in memory.
Job memory_job(const Reference& r) {
    Job job = job_from_directory(r.dir);
    job.outputs = OutputMode::memory;
    job.clock = reference_clock;
    return job;
}

TEST(RunApi, OutputsInMemoryEqualTheReferenceFilesAndNoFileIsWritten) {
    for (const char* name : {"r1-open-pipe-english-cpt-methods", "r2-concrete-tension-si",
                             "r3-h-pile-battered-english", "r6-too-shallow-stop"}) {
        SCOPED_TRACE(name);
        const Reference r = reference(name);
        const Result result = run(memory_job(r));
        EXPECT_EQ(std::to_string(result.status) + "\n", expected(r, "status"));
        ASSERT_TRUE(result.report_text && result.plot_text);
        expect_same_file(r.files.report, expected(r, r.files.report), *result.report_text);
        expect_same_file(r.files.plot, expected(r, r.files.plot), *result.plot_text);
        EXPECT_FALSE(std::filesystem::exists(r.dir / r.files.report));
        EXPECT_FALSE(std::filesystem::exists(r.dir / r.files.plot));
    }
}

// The report's banner, header and input echo come from the result alone: written again from the
// returned result they are the report's opening and its INPUT INFORMATION section.
TEST(Result, HoldsEverythingTheHeaderAndTheInputEchoShow) {
    for (const char* name : {"r1-open-pipe-english-cpt-methods", "r3-h-pile-battered-english",
                             "r5-open-pipe-blow-counts-si"}) {
        SCOPED_TRACE(name);
        const Result result = run(memory_job(reference(name)));
        ASSERT_TRUE(result.report_text);
        std::ostringstream opening;
        ReportWriter writer(opening);
        write_banner(writer, result.heading);
        write_report_header(writer, result.heading, reference_clock());
        EXPECT_TRUE(result.report_text->starts_with(opening.str()));
        std::ostringstream echo;
        ReportWriter echo_writer(echo);
        write_input_echo(result, echo_writer);
        ASSERT_GT(echo.str().size(), 1000u);
        EXPECT_NE(result.report_text->find(echo.str()), std::string::npos);
    }
}

TEST(RunApi, InputTextsNeedNoFileAndNoOutputModeWritesNothing) {
    const Reference r = reference("r1-open-pipe-english-cpt-methods");
    WorkDir empty("api-texts");
    Job job = job_from_files(r.files, empty.path());
    job.input_text = read_file(r.dir / r.files.input);
    job.cpt_text = read_file(r.dir / r.files.cpt);
    job.clock = reference_clock;
    job.outputs = OutputMode::memory;
    const Result in_memory = run(job);
    ASSERT_TRUE(in_memory.completed()) << in_memory.stop_message;
    expect_same_file("report", expected(r, r.files.report), *in_memory.report_text);

    job.outputs = OutputMode::none;
    const Result silent = run(job);
    EXPECT_TRUE(silent.completed());
    EXPECT_FALSE(silent.report_text);
    EXPECT_TRUE(std::filesystem::is_empty(empty.path()));
    ASSERT_EQ(silent.methods.size(), in_memory.methods.size());
    EXPECT_EQ(silent.methods.back().rows.back().ultimate,
              in_memory.methods.back().rows.back().ultimate);
}

TEST(RunApi, FileOutputsGoToTheJobDirectoryNotTheProcessDirectory) {
    const Reference r = reference("r3-h-pile-battered-english");
    WorkDir work("api-files");
    work.copy_files_from(r.dir);
    const std::filesystem::path before = std::filesystem::current_path();
    Job job = job_from_directory(work.path());
    job.clock = reference_clock;
    const Result result = run(job);
    EXPECT_EQ(std::filesystem::current_path(), before);
    EXPECT_TRUE(result.completed());
    expect_same_file("report", expected(r, r.files.report), read_file(work.path() / "pile.out"));
    EXPECT_EQ(result.files.report, (work.path() / "pile.out").lexically_normal().string());
}

TEST(RunApi, TextJobsNameTheirOutputsAfterTheInput) {
    const Reference r = reference("r3-h-pile-battered-english");
    Job job = job_from_texts(read_file(r.dir / r.files.input), read_file(r.dir / r.files.cpt),
                             "ramp.inp");
    const std::optional<JobFiles> files = job_files(job);
    ASSERT_TRUE(files);
    EXPECT_EQ(files->report, "ramp.out");
    EXPECT_EQ(files->plot, "ramp.plt");
    EXPECT_EQ(files->cpt, "ramp.cpt");
    const Result result = run(job);
    EXPECT_TRUE(result.completed()) << result.stop_message;
    EXPECT_NE(result.report_text->find("ramp.out"), std::string::npos);
}

TEST(RunApi, StopsLeaveTheirMessageInTheResult) {
    const Result stopped = run(memory_job(reference("r6-too-shallow-stop")));
    EXPECT_EQ(stopped.status, kStatusStopped);
    EXPECT_EQ(stopped.stop_message,
              "COMPUTATION DOES NOT PROCEED BECAUSE THE DEEPEST SOIL PROFILE 9.50 M. IS LESS THAN "
              "PILE EMBEDDED LENGTH PLUS TWO TIMES THE PILE DIAMETER 10.64 M.");
    ASSERT_EQ(stopped.warnings.size(), 1u);  // the console notice before it
    EXPECT_EQ(stopped.warnings[0].method_id, 0);
    EXPECT_TRUE(stopped.methods.empty());
    EXPECT_TRUE(stopped.input_read);  // a picture can still show the pile and the soil
    EXPECT_FALSE(stopped.input.soil.empty());
    EXPECT_GT(stopped.input.embedded_length, 0.0);

    WorkDir empty("api-missing");
    JobFiles gone;
    gone.input = "gone.inp";
    gone.report = "gone.out";
    gone.plot = "gone.plt";
    const Result missing = run(job_from_files(gone, empty.path()));
    EXPECT_EQ(missing.status, kStatusStopped);
    EXPECT_EQ(missing.stop_message.rfind("gone.inp: cannot open the input data file", 0), 0u)
        << missing.stop_message;
    EXPECT_FALSE(missing.input_read);
}

// Every printed row of the result, formatted as the plot data file writes it, is the row the
// reference run printed. r3's USACE end bearing at 32 ft changes after its table (the second
// pass rewrites it), so a result captured at the end of the run would fail here.
TEST(Result, PrintedRowsAreTheRowsOfTheReferenceTables) {
    for (const char* name :
         {"r1-open-pipe-english-cpt-methods", "r2-concrete-tension-si",
          "r3-h-pile-battered-english", "r4-step-taper-english", "r5-open-pipe-blow-counts-si"}) {
        SCOPED_TRACE(name);
        const Reference r = reference(name);
        Job job = memory_job(r);
        job.outputs = OutputMode::none;
        const Result result = run(job);
        std::vector<std::string> rows;
        for (const MethodCapacity& method : result.methods) {
            if (!method.printed) continue;
            EXPECT_EQ(method.rows.size(), static_cast<std::size_t>(result.increment_count));
            for (int k : result.printed_rows) {
                const CapacityRow& row = method.rows[static_cast<std::size_t>(k)];
                const FormatValue values[] = {row.length_below_ground, row.skin_friction,
                                              row.end_bearing, row.ultimate,
                                              row.unit_side_friction};
                std::string line = format_lines("2X,F7.2,2X,F8.1,2X,F8.1,2X,F9.1,2X,F9.3", values);
                line.pop_back();
                rows.push_back(line);
            }
        }
        const std::vector<std::string> printed = plot_capacity_rows(expected(r, r.files.plot));
        ASSERT_EQ(rows.size(), printed.size());
        for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], printed[i]) << i;
    }
}

TEST(Result, MethodIdentityTensionAndWarnings) {
    const Result tension = run(memory_job(reference("r2-concrete-tension-si")));
    ASSERT_FALSE(tension.methods.empty());
    for (const MethodCapacity& m : tension.methods) EXPECT_TRUE(m.self_weight) << m.name;
    EXPECT_TRUE(tension.input.tension);
    EXPECT_EQ(tension.units.length, "M. ");

    const Result r1 = run(memory_job(reference("r1-open-pipe-english-cpt-methods")));
    std::vector<std::string> names;
    for (const MethodCapacity& m : r1.methods) names.push_back(m.name);
    EXPECT_EQ(names, (std::vector<std::string>{"FHWA", "USACE", "Revised Lambda", "API RP-2A",
                                               "NGI", "ICP/MTD", "Fugro", "UWA"}));
    const MethodCapacity* fugro = r1.method(8);
    ASSERT_NE(fugro, nullptr);
    EXPECT_EQ(fugro->title, "FUGRO 2004 (FUGRO) METHOD");
    EXPECT_TRUE(fugro->cone_based);
    EXPECT_EQ(fugro->pass, 2);
    // The warnings of the rules, in report order, each before its method's table.
    ASSERT_FALSE(r1.warnings.empty());
    std::size_t at = 0;
    double deepest = 0.0;
    for (const ResultWarning& w : r1.warnings) {
        deepest = std::max(deepest, w.depth);
        const MethodCapacity* method = r1.method(w.method_id);
        ASSERT_NE(method, nullptr) << w.text;
        EXPECT_TRUE(method->cone_based);
        // The depth of the segment the warning concerns: a segment top within the pile's reach.
        EXPECT_GE(w.depth, 0.0) << w.text;
        EXPECT_LE(w.depth, r1.input.soil_profile_depth) << w.text;
        at = r1.report_text->find(" " + w.text + "\n", at);
        ASSERT_NE(at, std::string::npos) << w.text;
        if (method->printed) {
            EXPECT_NE(r1.report_text->find(method->title, at), std::string::npos);
        }
        ++at;
    }
    EXPECT_GT(deepest, 0.0);  // the h/R warnings concern segments near the tip
}

TEST(Result, LoadSettlementHoldsTheReportedCurveAndMarksATransferMethodThatDidNotRun) {
    const Reference r = reference("r1-open-pipe-english-cpt-methods");
    const Result result = run(memory_job(r));
    const LoadSettlementResult& ls = result.load_settlement;
    EXPECT_TRUE(ls.ran);
    EXPECT_EQ(ls.transfer_method, 8);
    EXPECT_TRUE(ls.transfer_method_ran);
    EXPECT_EQ(ls.tip_curve.size(), 10u);
    EXPECT_EQ(ls.node_curves.size(), result.printed_rows.size());
    ASSERT_EQ(ls.distributions.size(), ls.curve.size());
    for (const LoadDistribution& d : ls.distributions) {
        EXPECT_EQ(d.segments.size(), result.printed_rows.size());
    }
    // The last row of the report's load-settlement table.
    const SettlementPoint& last = ls.curve.back();
    const FormatValue values[] = {last.head_load, last.head_movement, last.tip_load,
                                  last.tip_movement};
    const std::string row = format_lines("E17.4,3E16.4", values);
    const std::string report = *result.report_text;
    EXPECT_EQ(report.rfind(row), report.size() - row.size());

    // The same job with the cone-based methods off: Fugro does not run and its curve is zero.
    Job job = job_from_files(r.files, r.dir);
    std::string input = read_file(r.dir / r.files.input);
    const std::string options = "0, 2., 1, 0, 8, 1, 1";
    ASSERT_NE(input.find(options), std::string::npos);
    input.replace(input.find(options), options.size(), "0, 2., 1, 0, 8, 0, 1");
    job.input_text = input;
    job.outputs = OutputMode::none;
    const Result off = run(job);
    ASSERT_TRUE(off.completed()) << off.stop_message;
    EXPECT_EQ(off.method(8), nullptr);
    EXPECT_FALSE(off.load_settlement.transfer_method_ran);
    for (const SettlementPoint& p : off.load_settlement.curve) EXPECT_EQ(p.head_load, 0.0);
}

}  // namespace
}  // namespace korva::testing
