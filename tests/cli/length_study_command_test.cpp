// `korva run … --lengths FROM:TO:STEP` as a user types it: the table on the console, the CSV table
// and the JSON document, --load placed on the study with a warning for every run of longer piles
// that carry less, and the usage errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include "korva/korva.hpp"
#include "korva/length_study.hpp"
#include "support/command.hpp"
#include "support/work_dir.hpp"

namespace korva::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kExample =
    fs::path(KORVA_TEST_DATA_DIR).parent_path() / "examples" / "open-pipe-sand-clay";

fs::path copy_of_example(const fs::path& dir) {
    fs::create_directories(dir);
    for (const char* file : {"names.dat", "pile.inp", "pile.cpt"}) {
        fs::copy_file(kExample / file, dir / file);
    }
    return dir;
}

// The demo (sand to 30 ft over clay): a pile whose tip has just entered the clay carries less
// than one ending in the sand above it.
TEST(LengthStudyCommand, PrintsWritesAndPlacesTheLoadOnPilesEndingAtEachLength) {
    WorkDir work("cli-length-study");
    const fs::path job = copy_of_example(work.path() / "job");
    const Command run = korva(work.path(), {"run", "job/pile.inp", "--lengths", "24:36:1", "--load",
                                            "250", "--csv", "tables", "--json", "result.json"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    // The console: the table of the selected methods, then the shortest piles and the warnings.
    EXPECT_NE(run.out.find("korva: ultimate capacity (kip) against embedded length, each length "
                           "run as a pile that ends there:\n"
                           "       L (ft)       FHWA      USACE  Revised Lambda  API RP-2A\n"
                           "       24.00      68.23     255.45          218.06     191.81\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("korva: shortest pile carrying Q = 250.0 kip (ultimate capacity of the "
                           "pile ending there):\n"
                           "  FHWA            not carried by any length from 24.00 to 36.00 ft\n"
                           "  USACE               24.00 ft\n"
                           "  Revised Lambda      26.00 ft\n"
                           "  API RP-2A           28.00 ft\n"
                           "korva: warning: USACE: piles of 33.00 to 33.00 ft carry less than Q = "
                           "250.0 kip, though a pile of 24.00 ft carries it\n"
                           "korva: warning: Revised Lambda: piles of 33.00 to 35.00 ft carry less "
                           "than Q = 250.0 kip, though a pile of 26.00 ft carries it\n"
                           "korva: warning: API RP-2A: piles of 32.00 to 36.00 ft carry less than "
                           "Q = 250.0 kip, though a pile of 28.00 ft carries it\n"),
              std::string::npos)
        << run.out;
    // The table rows' answer is not printed beside the study's.
    EXPECT_EQ(run.out.find("shallowest penetration"), std::string::npos);

    // The CSV and JSON tables hold what the console shows, with skin friction and end bearing;
    // every row is a run of the input with its pile length changed by hand.
    const std::string csv = read_file(work.path() / "tables" / "length_study.csv");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 4 * 13);
    const nlohmann::json json =
        nlohmann::json::parse(read_file(work.path() / "result.lengths.json"));
    ASSERT_EQ(json["methods"].size(), 4u);
    EXPECT_EQ(json["units"]["force"], "kip");
    const nlohmann::json& api = json["methods"][3];
    EXPECT_EQ(api["name"], "API RP-2A");
    const std::string input = read_file(job / "pile.inp");
    const std::string record = "29000000, 60, 5";
    std::string at_31 = input;
    at_31.replace(at_31.find(record), record.size(), "29000000, 36, 5");
    const Result alone = korva::run(job_from_texts(at_31, {}, "pile.inp"));
    ASSERT_TRUE(alone.completed());
    const nlohmann::json& row = api["rows"][7];
    EXPECT_EQ(row["embedded_length"], 31.0);
    EXPECT_EQ(row["ultimate_capacity"].get<double>(), alone.method(4)->rows.back().ultimate);
    EXPECT_EQ(row["skin_friction"].get<double>(), alone.method(4)->rows.back().skin_friction);
    EXPECT_EQ(row["end_bearing"].get<double>(), alone.method(4)->rows.back().end_bearing);
    EXPECT_NE(csv.find("\n4,API RP-2A,31,31,"), std::string::npos) << csv;

    // A folder job takes the option too, and the study's stop fails the command.
    const Command folder = korva(work.path(), {"run", "job", "--lengths", "90:99:9"});
    EXPECT_EQ(folder.status, 1);
    EXPECT_NE(folder.err.find("korva: the length study stopped: embedded length 99 ft: "
                              "COMPUTATION DOES NOT PROCEED"),
              std::string::npos)
        << folder.err;
}

// --at: the printed methods' rows side by side, a length between rows on the straight line
// between them, one below the tip marked.
TEST(LengthStudyCommand, AtPrintsThePrintedMethodsSideBySide) {
    WorkDir work("cli-at");
    copy_of_example(work.path() / "job");
    const Command run = korva(work.path(), {"run", "job", "--at", "10,20.5,55,70"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Result result = korva::run(job_from_directory(work.path() / "job"));
    const auto value = [&result](int id, std::size_t row) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", result.method(id)->rows[row].ultimate);
        return std::string(text);
    };
    EXPECT_NE(run.out.find("korva: ultimate capacity (kip) at the penetrations asked for, table "
                           "rows of this run's pile:\n"
                           "       L (ft)       FHWA      USACE  Revised Lambda  API RP-2A\n"),
              std::string::npos)
        << run.out;
    const std::size_t at_10 = run.out.find("\n       10.00 ");
    ASSERT_NE(at_10, std::string::npos) << run.out;
    const std::string line_10 = run.out.substr(at_10 + 1, run.out.find('\n', at_10 + 1) - at_10);
    EXPECT_NE(line_10.find(" " + value(1, 10) + " "), std::string::npos) << line_10;
    EXPECT_NE(line_10.find(" " + value(4, 10) + "\n"), std::string::npos) << line_10;
    char between[32];
    std::snprintf(between, sizeof between, "%.2f",
                  (result.method(4)->rows[20].ultimate + result.method(4)->rows[21].ultimate) / 2);
    EXPECT_NE(run.out.find(std::string(between) + "\n       55.00 "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n       70.00          -          -               -          -\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("(a length between two rows: the straight line between them)"),
              std::string::npos);
    EXPECT_NE(run.out.find("(-: below the pile's tip at 55.00 ft)"), std::string::npos);

    for (const char* text : {"", "10,,20", "-1", "a", "10;20"}) {
        const Command bad = korva(work.path(), {"run", "job", "--at", text});
        EXPECT_EQ(bad.status, 3) << text;
        EXPECT_NE(bad.err.find("--at takes penetrations"), std::string::npos) << bad.err;
    }
}

// The cone data checks on the console: the starter job given the SI starter's cone data.
TEST(LengthStudyCommand, RunWarnsOfConeDataThatDoNotFitTheJob) {
    WorkDir work("cli-cone-checks");
    ASSERT_EQ(korva(work.path(), {"init", "english"}).status, 0);
    ASSERT_EQ(korva(work.path(), {"init", "si", "--si"}).status, 0);
    const Command fine = korva(work.path(), {"run", "english"});
    ASSERT_EQ(fine.status, 0) << fine.err;
    EXPECT_EQ(fine.out.find("warning"), std::string::npos) << fine.out;
    fs::copy_file(work.path() / "si" / "pile.cpt", work.path() / "english" / "pile.cpt",
                  fs::copy_options::overwrite_existing);
    const Command run = korva(work.path(), {"run", "english"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("korva: warning: the cone data end at 21.00 ft, 29.00 ft above the "
                           "pile tip at 50.00 ft"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("korva: warning: the median cone resistance of the CPT data file is "
                           "2900 psf (0.139 MPa), implausible for a cone test: the file looks "
                           "written in kPa (an SI file), while this English job reads it in psf\n"),
              std::string::npos)
        << run.out;
}

TEST(LengthStudyCommand, RefusesLengthsItCannotRead) {
    WorkDir work("cli-length-study-usage");
    copy_of_example(work.path() / "job");
    for (const char* value :
         {"10:20", "10:20:0", "0:20:1", "20:10:1", "a:b:c", "10:20:1x", "1:1e9:0.001"}) {
        const Command run = korva(work.path(), {"run", "job", "--lengths", value});
        EXPECT_EQ(run.status, 3) << value;
        EXPECT_NE(run.err.find("--lengths takes FROM:TO:STEP"), std::string::npos) << run.err;
    }
    const Command missing = korva(work.path(), {"run", "job", "--lengths"});
    EXPECT_EQ(missing.status, 3);
    EXPECT_NE(missing.err.find("--lengths needs FROM:TO:STEP"), std::string::npos);
}

}  // namespace
}  // namespace korva::testing
