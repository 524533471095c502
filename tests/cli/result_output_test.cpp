// The korva executable itself, and the shared library loaded at run time as a caller of IKORVA
// would: what `korva run` and `korva batch` print and write, taken from the run's result (the
// summary lines, the length-increment note, the CSV tables and the JSON document).
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "korva_config.h"
#include "support/work_dir.hpp"

namespace korva::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

const fs::path kTests(KORVA_TEST_DATA_DIR);
const fs::path kExamples = kTests.parent_path() / "examples";
const fs::path kReference = kTests / "golden" / "reference";

struct Command {
    int status = -1;
    std::string out;
};

// Runs the korva executable with `arguments` (already quoted where needed), stdout to a file.
Command korva_command(const WorkDir& work, const std::string& arguments) {
    const fs::path out = work.path() / "stdout.txt";
    const std::string line = std::string("\"") + KORVA_CLI_PATH + "\" " + arguments + " > \"" +
                             out.string() + "\" 2>&1 < /dev/null";
    const int raw = std::system(line.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(out)};
}

fs::path copy_of(const WorkDir& work, const fs::path& source, const std::string& name) {
    const fs::path dir = work.path() / name;
    fs::create_directories(dir);
    for (const auto& entry : fs::directory_iterator(source)) {
        if (entry.is_regular_file()) fs::copy_file(entry.path(), dir / entry.path().filename());
    }
    return dir;
}

std::string quoted(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

void replace_once(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = read_file(file);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    write_file(file, text.replace(at, from.size(), to));
}

TEST(ResultOutput, SummaryComesFromTheResultAndCsvAndJsonAreWritten) {
    WorkDir work("cli-run");
    const fs::path dir = copy_of(work, kExamples / "open-pipe-sand-clay", "job");
    const Command run =
        korva_command(work, "run " + quoted(dir) + " --csv " + quoted(work.path() / "tables") +
                                " --json " + quoted(work.path() / "result.json"));
    ASSERT_EQ(run.status, 0) << run.out;
    // One row per printed table, at the deepest penetration; the head load at the largest tip
    // movement (the example's hand-checked values, tests/golden/examples).
    EXPECT_THAT(run.out, HasSubstr("\nkorva: run completed (status 0)\n  report:         " +
                                   (dir / "pile.out").string() + "\n"));
    EXPECT_THAT(run.out,
                HasSubstr("    FHWA:           length    55.00  skin friction     300.9  end "
                          "bearing      52.5  ultimate     353.4\n"));
    EXPECT_THAT(run.out, HasSubstr("    API RP-2A:      length    55.00"));
    EXPECT_THAT(run.out, HasSubstr("  load-settlement (FHWA): head load 312.7 kip at the largest "
                                   "tip movement 2 in"));
    EXPECT_THAT(run.out, Not(HasSubstr("table 5")));
    EXPECT_THAT(run.out, Not(HasSubstr("docs/methods.md")));  // no CPT-based method ran

    const std::string capacity = read_file(work.path() / "tables" / "capacity.csv");
    EXPECT_THAT(capacity, ::testing::StartsWith("method_id,method,penetration,printed,"
                                                "length_below_ground_ft,tip_depth_ft,"
                                                "skin_friction_kip,end_bearing_kip,"));
    for (const char* table : {"load_settlement.csv", "load_distribution.csv", "tz_curves.csv",
                              "tip_curve.csv", "verification_curves.csv"}) {
        EXPECT_TRUE(fs::exists(work.path() / "tables" / table)) << table;
    }
    const nlohmann::json doc = nlohmann::json::parse(read_file(work.path() / "result.json"));
    EXPECT_EQ(doc["status"], 0);
    EXPECT_EQ(doc["methods"].size(), 4u);
    EXPECT_EQ(fs::path(doc["files"]["report"].get<std::string>()).filename(), "pile.out");
}

TEST(ResultOutput, SummaryWordsFollowTheLoadingThePlugAndTheTransferMethod) {
    struct Row {
        fs::path source;
        std::string edit_from, edit_to;  // an input change, when any
        std::vector<std::string> expected;
        std::vector<std::string> absent;
    };
    const std::vector<Row> rows = {
        // Tension: the end-bearing column holds the self weight; 38 CPT points are read.
        {kReference / "r2-concrete-tension-si",
         "",
         "",
         {"  self weight      25.3  ultimate", "PILE_A.cpt (38 points)\n", "(m, kN):\n"},
         {"end bearing"}},
        // Open pipe with the plug's friction setting the tip: the marker and its note.
        {kReference / "r5-open-pipe-blow-counts-si",
         "",
         "",
         {"end bearing     895.4* ultimate",
          "    * the tip resistance is set by the friction of "
          "the soil plug\n"},
         {}},
        // The general method as transfer method without user values does not run.
        {kExamples / "open-pipe-sand-clay",
         " 0, 1, 1, 0, 1, 0, 0",
         " 0, 1, 1, 0, 5, 0, 0",
         {"  load-settlement: the transfer method (General) did not run, so its curves carry no "
          "load (all zeros)\n"},
         {"head load"}},
        // The input checks stop the run: their message, no capacity.
        {kReference / "r6-too-shallow-stop",
         "",
         "",
         {"korva: run stopped (status 1)\n",
          "  COMPUTATION DOES NOT PROCEED BECAUSE THE DEEPEST SOIL PROFILE 9.50 M."},
         {"capacity at"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source.filename().string() + row.edit_to);
        WorkDir work("cli-words");
        const fs::path dir = copy_of(work, row.source, "job");
        if (!row.edit_from.empty()) replace_once(dir / "pile.inp", row.edit_from, row.edit_to);
        const Command run = korva_command(work, "run " + quoted(dir));
        for (const std::string& text : row.expected) EXPECT_THAT(run.out, HasSubstr(text));
        for (const std::string& text : row.absent) EXPECT_THAT(run.out, Not(HasSubstr(text)));
    }
}

TEST(ResultOutput, LengthIncrementNoteFollowsTheEngineLinesWhenACptMethodRunsCoarse) {
    // r2 runs ICP/MTD and NGI in SI with 0.5 m increments: the note; at 0.25 m it is not given.
    const std::string note =
        "korva: note: the totals of the CPT-based methods depend on the length increment (0.5 m "
        "here; 0.1 m recommended), see docs/methods.md\n";
    WorkDir work("cli-note");
    const fs::path coarse = copy_of(work, kReference / "r2-concrete-tension-si", "coarse");
    const Command run = korva_command(work, "run " + quoted(coarse));
    ASSERT_EQ(run.status, 0) << run.out;
    const std::size_t at = run.out.find(note);
    ASSERT_NE(at, std::string::npos) << run.out;
    EXPECT_LT(run.out.find("COMPUTATION IS PROCEEDING"), at);
    EXPECT_LT(at, run.out.find("korva: run completed"));
    EXPECT_EQ(run.out.find("docs/methods.md", at + note.size()), std::string::npos);  // once

    const fs::path fine = copy_of(work, kReference / "r2-concrete-tension-si", "fine");
    replace_once(fine / "PILE_A.inp", " 0.9,0.5,3", " 0.9,0.25,3");
    const Command fine_run = korva_command(work, "run " + quoted(fine));
    ASSERT_EQ(fine_run.status, 0) << fine_run.out;
    EXPECT_THAT(fine_run.out, Not(HasSubstr("docs/methods.md")));
}

TEST(ResultOutput, AnInputDataFileRunWritesItsResultAsData) {
    WorkDir work("cli-run-input");
    const fs::path dir = copy_of(work, kReference / "r2-concrete-tension-si", "job");
    const Command run = korva_command(work, "run " + quoted(dir / "PILE_A.inp") + " --json " +
                                                quoted(work.path() / "r.json") + " --csv " +
                                                quoted(work.path() / "tables"));
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_THAT(run.out, HasSubstr("  self weight      25.3  ultimate"));
    const nlohmann::json doc = nlohmann::json::parse(read_file(work.path() / "r.json"));
    EXPECT_EQ(doc["input"]["tension"], true);
    EXPECT_EQ(doc["units"]["force"], "kN");
    EXPECT_THAT(read_file(work.path() / "tables" / "capacity.csv"),
                HasSubstr(",self_weight_kN,ultimate_capacity_kN,"));
}

TEST(ResultOutput, AJsonFileThatCannotBeWrittenFailsTheRun) {
    WorkDir work("cli-json-fail");
    const fs::path dir = copy_of(work, kExamples / "open-pipe-sand-clay", "job");
    const fs::path json = work.path() / "no-such-dir" / "r.json";
    const Command run = korva_command(work, "run " + quoted(dir) + " --json " + quoted(json));
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.out, HasSubstr("korva: " + json.string() +
                                   ": cannot write the file (No such file or directory)\n"));
}

TEST(ResultOutputBatch, CsvWritesEveryRunsTablesAndOneSummaryRowPerRun) {
    WorkDir work("cli-batch");
    const fs::path a = copy_of(work, kExamples / "open-pipe-sand-clay", "a");
    const fs::path si = copy_of(work, kExamples / "closed-pipe-si", "si");
    const fs::path stop = copy_of(work, kReference / "r6-too-shallow-stop", "stop");
    const fs::path csv = work.path() / "csv";
    const Command batch = korva_command(work, "batch " + quoted(a) + " " + quoted(si) + " " +
                                                  quoted(stop) + " --csv " + quoted(csv));
    EXPECT_EQ(batch.status, 1) << batch.out;
    EXPECT_THAT(batch.out, HasSubstr("korva batch: 3 runs, 1 failed"));
    // The closing table: a row per run with each method's deepest ultimate capacity or the stop.
    EXPECT_THAT(batch.out, HasSubstr(a.string()));
    EXPECT_THAT(batch.out, HasSubstr("          353.4"));
    EXPECT_THAT(batch.out, HasSubstr(stop.string() + "  1      COMPUTATION DOES NOT PROCEED"));

    const std::vector<std::string> summary = lines_of(read_file(csv / "summary.csv"));
    ASSERT_EQ(summary.size(), 4u);
    EXPECT_THAT(summary[0], ::testing::StartsWith("input,status,message,unit_system,force_unit,"
                                                  "fhwa_ultimate_capacity,"));
    EXPECT_THAT(summary[1], ::testing::StartsWith(a.string() + ",0,,1,kip,353.4"));
    EXPECT_THAT(summary[2], ::testing::StartsWith(si.string() + ",0,,2,kN,1198.58"));
    EXPECT_THAT(summary[3], ::testing::StartsWith(stop.string() + ",1,COMPUTATION DOES NOT"));
    EXPECT_TRUE(fs::exists(csv / "a" / "capacity.csv"));
    EXPECT_TRUE(fs::exists(csv / "si" / "load_settlement.csv"));
    EXPECT_FALSE(fs::exists(csv / "stop"));
}

TEST(SharedLibrary, LoadedAtRunTimeItsIkorvaRunsTheJobOfTheWorkingDirectory) {
    void* library = dlopen(KORVA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using Entry = int32_t (*)(int32_t, int32_t);
    const auto ikorva = reinterpret_cast<Entry>(dlsym(library, "IKORVA"));
    ASSERT_NE(ikorva, nullptr) << dlerror();
    EXPECT_EQ(ikorva(KORVA_HANDSHAKE_1 + 1, KORVA_HANDSHAKE_2 + 1), 2);
    EXPECT_EQ(ikorva(KORVA_HANDSHAKE_1, KORVA_HANDSHAKE_2 + 1), 1);

    WorkDir work("cli-dlopen");
    work.copy_files_from(kExamples / "open-pipe-sand-clay");
    const fs::path previous = fs::current_path();
    fs::current_path(work.path());
    const int32_t status = ikorva(KORVA_HANDSHAKE_1, KORVA_HANDSHAKE_2);
    fs::current_path(previous);
    EXPECT_EQ(status, 0);
    // The plot data file carries no date: the same bytes as the example's golden file.
    EXPECT_EQ(read_file(work.path() / "pile.plt"),
              read_file(kTests / "golden" / "examples" / "open-pipe-sand-clay" / "pile.plt"));
    dlclose(library);
}

}  // namespace
}  // namespace korva::testing
