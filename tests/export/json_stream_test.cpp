// The JSON document written as it goes: it parses to the document the earlier writer built as a
// tree (its output for these cases is kept in tests/golden/json), it carries the report's heading
// and input echo, and the block writer and the remembered number texts change no character.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "export/text_out.hpp"
#include "korva/export.hpp"
#include "korva/korva.hpp"
#include "support/work_dir.hpp"

namespace korva::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

const fs::path kTests(KORVA_TEST_DATA_DIR);
const fs::path kExamples = kTests.parent_path() / "examples";
const fs::path kReference = kTests / "golden" / "reference";

class JsonAsBefore : public ::testing::TestWithParam<fs::path> {};

// Member order included (ordered_json compares members in order); the heading and the echo are
// the members added since, and the files are resolved against the directory the case ran in.
TEST_P(JsonAsBefore, ParsesToTheDocumentTheTreeWriterWrote) {
    const Result result = run_case(GetParam());
    Json doc = Json::parse(result_json(result));
    const Json before = Json::parse(
        read_file(kTests / "golden" / "json" / (GetParam().filename().string() + ".json")));
    EXPECT_EQ(doc["files"]["input"], result.files.input);
    doc["files"] = before["files"];
    doc.erase("heading");
    if (doc["input"].is_object()) doc["input"].erase("echo");
    EXPECT_EQ(doc, before);
    // Every double still reads as a float, whole ones included ("510.0", not "510").
    EXPECT_TRUE(doc["input"]["pile_length"].is_number_float());
    // The indented form is the same document.
    EXPECT_EQ(Json::parse(result_json(result, 2)), Json::parse(result_json(result)));
}

INSTANTIATE_TEST_SUITE_P(Cases, JsonAsBefore,
                         ::testing::Values(kExamples / "open-pipe-sand-clay",
                                           kExamples / "closed-pipe-si",
                                           kReference / "r2-concrete-tension-si",
                                           kReference / "r3-h-pile-battered-english",
                                           kReference / "r6-too-shallow-stop"),
                         [](const ::testing::TestParamInfo<fs::path>& param) {
                             return case_test_name(param.param);
                         });

TEST(JsonHeadingAndEcho, AreTheValuesTheReportShows) {
    const Result result = run_case(kExamples / "open-pipe-sand-clay");
    const Json doc = Json::parse(result_json(result));
    const Json& heading = doc["heading"];
    EXPECT_EQ(heading["input_name"], "pile.inp");
    EXPECT_EQ(heading["report_name"], "pile.out");
    EXPECT_EQ(heading["plot_name"], "pile.plt");
    EXPECT_EQ(heading["version_label"], result.heading.version_label);
    ASSERT_EQ(heading["lines"].size(), 2u);
    EXPECT_EQ(heading["lines"][0], "Example: open steel pipe pile in sand over clay");

    const Json& echo = doc["input"]["echo"];
    ASSERT_TRUE(echo.is_object());
    EXPECT_EQ(echo["title_lines"][0].get<std::string>().rfind(result.input.titles[0], 0), 0u);
    // The report's soil table: FHWA Nq 40.40, 55.60, 4.80, 4.80 and USACE Nq 30, 43, 1, 1.
    const Json& soil = echo["soil"];
    ASSERT_EQ(soil["depth"].size(), 4u);
    const double fhwa[] = {40.40, 55.60, 4.80, 4.80};
    const double usace[] = {30.0, 43.0, 1.0, 1.0};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(soil["fhwa_nq"][i].get<double>(), fhwa[i], 0.005) << i;
        EXPECT_NEAR(soil["usace_nq"][i].get<double>(), usace[i], 0.005) << i;
        EXPECT_EQ(soil["fhwa_nq"][i].get<double>(), result.input.echo.soil[i].fhwa_nq);
        EXPECT_EQ(soil["friction_limit_unset"][i], true);  // "0.10E+08*" in the report
    }
    EXPECT_EQ(echo["sections"]["distance"].size(), result.input.echo.sections.size());
}

TEST(JsonHeadingAndEcho, EchoIsNullWhenTheInputChecksStoppedTheRun) {
    const Result result = run_case(kReference / "r6-too-shallow-stop");
    const Json doc = Json::parse(result_json(result));
    ASSERT_TRUE(doc["input"].is_object());
    EXPECT_TRUE(doc["input"]["echo"].is_null());
    EXPECT_EQ(doc["heading"]["input_name"], "pile.inp");
}

TEST(JsonNumbers, NonFiniteAreNullAndWholeNumbersStayFloats) {
    Result result;
    result.status = kStatusCompleted;
    MethodCapacity m;
    m.id = 1;
    m.name = "FHWA";
    CapacityRow row;
    row.skin_friction = std::numeric_limits<double>::quiet_NaN();
    row.end_bearing = std::numeric_limits<double>::infinity();
    row.ultimate = 3.0;
    row.plug_length = -0.0;
    row.unit_side_friction = 1.0e21;
    m.rows.push_back(row);
    result.methods.push_back(m);
    const std::string text = result_json(result);
    const Json rows = Json::parse(text)["methods"][0]["rows"];
    EXPECT_TRUE(rows["skin_friction"][0].is_null());
    EXPECT_TRUE(rows["end_bearing"][0].is_null());
    EXPECT_NE(text.find("\"ultimate_capacity\":[3.0]"), std::string::npos);
    EXPECT_NE(text.find("\"plug_length\":[-0.0]"), std::string::npos);
    EXPECT_NE(text.find("\"unit_side_friction\":[1e+21]"), std::string::npos);
}

// A result whose tables pass several 64 KiB blocks, with repeated values and distinct ones.
Result large_result() {
    Result result;
    result.status = kStatusCompleted;
    result.units.system = 2;
    std::mt19937_64 random(12);
    std::uniform_real_distribution<double> value(-1.0e4, 1.0e4);
    for (int id = 1; id <= 3; ++id) {
        MethodCapacity m;
        m.id = id;
        m.name = id == 2 ? "a, \"quoted\" name" : "M";
        for (int k = 0; k < 4000; ++k) {
            CapacityRow r;
            r.length_below_ground = k * 0.1;  // the same for every method
            r.tip_depth = r.length_below_ground * 0.97;
            r.skin_friction = value(random);
            r.end_bearing = std::ldexp(value(random), -40);
            r.ultimate = r.skin_friction + r.end_bearing;
            m.rows.push_back(r);
        }
        result.methods.push_back(m);
    }
    result.increment_count = 4000;
    return result;
}

TEST(ExportBlocks, FilesWrittenInBlocksEqualTheTextsKeptWhole) {
    WorkDir work("export-blocks");
    const Result result = large_result();
    std::string error;
    ASSERT_TRUE(write_csv_files(result, work.path() / "tables", &error)) << error;
    for (const CsvTable& t : csv_tables(result)) {
        EXPECT_EQ(read_file(work.path() / "tables" / t.name), t.text) << t.name;
    }
    EXPECT_GT(csv_tables(result).front().text.size(), 4 * exporting::TextOut::kBlock);
    ASSERT_TRUE(write_json_file(result, work.path() / "r.json", &error)) << error;
    EXPECT_EQ(read_file(work.path() / "r.json"), result_json(result) + "\n");
}

TEST(ExportBlocks, RememberedNumberTextsAreToCharsTexts) {
    // Values repeated from far back (evicted slots), colliding in their slots and new, and the
    // longest texts: each is exactly what std::to_chars writes.
    std::mt19937_64 random(7);
    std::vector<double> pool;
    for (int i = 0; i < 6000; ++i) {
        pool.push_back(std::ldexp(static_cast<double>(random() >> 11), -53 + (i % 40) - 20));
    }
    pool.push_back(-2.2250738585072014e-308);
    pool.push_back(5e-324);
    pool.push_back(-1.7976931348623157e308);
    exporting::TextOut out;
    std::string expected;
    for (int i = 0; i < 60000; ++i) {
        const double v = pool[random() % pool.size()] * (i % 3 == 0 ? -1.0 : 1.0);
        out.number(v);
        out.put(',');
        char text[32];
        expected.append(text, std::to_chars(text, text + 32, v).ptr);
        expected.push_back(',');
    }
    EXPECT_EQ(out.take(), expected);
}

}  // namespace
}  // namespace korva::testing
