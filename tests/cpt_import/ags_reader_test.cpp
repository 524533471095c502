// AGS4 cone tests: the fixture berth.ags (three tests at two locations, an empty resistance, a
// quoted quote, all standard groups) and small files for each malformation.
#include "cpt_import/ags_reader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/work_dir.hpp"

namespace korva::cpt_import {
namespace {

// Builds the fixture path from KORVA_TEST_DATA_DIR, a macro this file needs defined at compile
// time, or it does not compile.
const std::filesystem::path kData =
    std::filesystem::path(KORVA_TEST_DATA_DIR) / "cpt_import" / "data";

// Reads the fixture again on each call, so each test and each loop case parses its own copy of the
// text.
std::string berth() {
    return testing::read_file(kData / "berth.ags");
}

// Location A, then SCPT from line 7; its first DATA row is line 11.
const std::string kLoca =
    "\"GROUP\",\"LOCA\"\n\"HEADING\",\"LOCA_ID\"\n\"UNIT\",\"\"\n\"TYPE\",\"ID\"\n"
    "\"DATA\",\"A\"\n\n";
const std::string kScptHead =
    "\"GROUP\",\"SCPT\"\n\"HEADING\",\"LOCA_ID\",\"SCPT_DPTH\",\"SCPT_RES\"\n"
    "\"UNIT\",\"\",\"m\",\"kN/m2\"\n\"TYPE\",\"ID\",\"2DP\",\"0DP\"\n";

// Reads as file "x.ags" by penetration depth and returns the error's message, or "no error" when
// the reader succeeds. An empty test_id makes no choice, so a file holding one test is accepted.
std::string error_of(const std::string& text, const char* test_id = "") {
    ConeTest test;
    const auto e = read_ags4(text, "x.ags", {test_id, DepthKind::Penetration}, test);
    return e ? e->message : "no error";
}

TEST(AgsReader, SeveralTestsNeedAChoice) {
    EXPECT_EQ(error_of(berth()),
              "x.ags:48: expected one cone test, found 3 (CPT01, CPT02/1, CPT02/2); choose one "
              "with --test (a location takes all its pushes)");
    EXPECT_EQ(error_of(berth(), "CPT03"),
              "x.ags:48: expected the test 'CPT03', found 3 (CPT01, CPT02/1, CPT02/2)");
}

TEST(AgsReader, ALocationTakesAllItsPushes) {
    // pushes.ags: location BH-1 pushed three times, listed out of depth order (P3, P1, P2); P2
    // and P3 overlap at 11.30-11.40 m; test NEAR is another location.
    ConeTest test;
    // Choosing only the location returns every push at it: 11 rows = 4 + 3 + 4. The overlapping
    // rows of P2 and P3 are all kept, and the pushes come back in depth order P1, P2, P3, not in
    // file order.
    ASSERT_FALSE(read_ags4(testing::read_file(kData / "pushes.ags"), "pushes.ags",
                           {"BH-1", DepthKind::Penetration}, test));
    EXPECT_EQ(test.id, "BH-1");
    EXPECT_EQ(test.rows.size(), 11u);
    ASSERT_EQ(test.pushes.size(), 3u);
    // Depths are compared with EXPECT_EQ, so they must parse to exactly these doubles, such as
    // 10.6 and 11.4.
    const struct {
        const char* name;
        double top, bottom;
        int rows;
    } expected[] = {
        {"BH-1/P1", 10.0, 10.6, 4}, {"BH-1/P2", 11.0, 11.4, 3}, {"BH-1/P3", 11.3, 11.6, 4}};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(test.pushes[k].name, expected[k].name);
        EXPECT_EQ(test.pushes[k].top_m, expected[k].top);
        EXPECT_EQ(test.pushes[k].bottom_m, expected[k].bottom);
        EXPECT_EQ(test.pushes[k].rows, expected[k].rows);
    }
    // One push by its number: only its rows, no list of pushes.
    ASSERT_FALSE(read_ags4(testing::read_file(kData / "pushes.ags"), "pushes.ags",
                           {"BH-1/P2", DepthKind::Penetration}, test));
    // The ConeTest is reused from the location read, so three rows and no pushes also show that
    // nothing from that read is carried over.
    EXPECT_EQ(test.rows.size(), 3u);
    EXPECT_TRUE(test.pushes.empty());
}

// Rows are at 0.25 m steps for CPT01 (0 to 3.25 m gives 14 rows) and 0.5 m steps for CPT02 (7 and
// 10 rows). The last qc is 1.5 + 2 × 3.25 = 8.0 MN/m2 = 8000 kPa; for CPT02/2 it is 3.2 + 1.1 ×
// 4.5 = 8.15, giving 8150. "CPT01/1" yields the id "CPT01".
TEST(AgsReader, FixtureTestsByLocationAndNumber) {
    const struct {
        const char* choice;
        std::string id;
        std::size_t rows;
        double level, last_depth, last_qc;
    } cases[] = {
        // CPT01: 14 rows 0.00-3.25 m, 1.5 + 2 z MN/m2; LOCA_GL 2.35 m.
        {"CPT01", "CPT01", 14, 2.35, 3.25, 8000.0},
        {"CPT01/1", "CPT01", 14, 2.35, 3.25, 8000.0},
        // CPT02 test 1 stopped at 3.0 m (3 + z); test 2 went to 4.5 m (3.2 + 1.1 z).
        {"CPT02/1", "CPT02/1", 7, 2.40, 3.0, 6000.0},
        {"CPT02/2", "CPT02/2", 10, 2.40, 4.5, 8150.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        ConeTest test;
        ASSERT_FALSE(read_ags4(berth(), "berth.ags", {c.choice, DepthKind::Penetration}, test));
        EXPECT_EQ(test.id, c.id);
        ASSERT_EQ(test.rows.size(), c.rows);
        EXPECT_EQ(test.surface_level_m, c.level);
        EXPECT_EQ(test.rows.back().depth_m, c.last_depth);
        // EXPECT_DOUBLE_EQ, because scaling MN/m2 to kPa can leave a last-bit difference.
        EXPECT_DOUBLE_EQ(test.rows.back().qc_kpa, c.last_qc);
    }
    ConeTest test;
    ASSERT_FALSE(read_ags4(berth(), "berth.ags", {"CPT01", DepthKind::Penetration}, test));
    // The row at 1.25 m (line 57) has an empty SCPT_RES.
    EXPECT_TRUE(test.rows[5].missing);
    EXPECT_EQ(test.rows[5].line, 57);
    EXPECT_EQ(test.rows[0].line, 52);
    EXPECT_DOUBLE_EQ(test.rows[0].qc_kpa, 1500.0);
}

// CRLF endings, a doubled quote and a comma inside a quoted field must all parse. With no SCPG
// group and no LOCA_GL, surface_level_m stays empty, and one test needs no choice.
TEST(AgsReader, OneTestWithoutScpgInKilonewtons) {
    ConeTest test;
    const std::string text =
        "\"GROUP\",\"LOCA\"\r\n\"HEADING\",\"LOCA_ID\",\"LOCA_REM\"\r\n\"UNIT\",\"\",\"\"\r\n"
        "\"TYPE\",\"ID\",\"X\"\r\n\"DATA\",\"A\",\"say \"\"hi\"\", then go\"\r\n\r\n" +
        kScptHead + "\"DATA\",\"A\",\"0.50\",\"1200\"\n\"DATA\",\"A\",\"1.00\",\"1350.5\"\n";
    ASSERT_FALSE(read_ags4(text, "x.ags", {}, test));
    EXPECT_EQ(test.id, "A");
    ASSERT_EQ(test.rows.size(), 2u);
    EXPECT_EQ(test.rows[1].qc_kpa, 1350.5);
    EXPECT_FALSE(test.surface_level_m);
}

TEST(AgsReader, Errors) {
    const std::string ok_row = "\"DATA\",\"A\",\"0.50\",\"1200\"\n";
    const struct {
        std::string text;
        std::string message;
    } rows[] = {
        {"GROUP,LOCA\n",
         "x.ags:1: expected a quoted field at column 1 of an AGS4 row, found "
         "'GROUP,LOCA'"},
        {"\"GROUP\",\"LOCA\n", "x.ags:1: expected a closing quote before the end of the line"},
        {"\"GROUP\" ,\"LOCA\"\n",
         "x.ags:1: expected a comma after a quoted field, found ' ,\"LOCA\"'"},
        {"\"DATA\",\"A\"\n", "x.ags:1: expected a GROUP row, found 'DATA'"},
        {"\"GROUP\",\"LOCA\"\n\"DATA\",\"A\"\n",
         "x.ags:2: expected a HEADING row in group LOCA, found 'DATA'"},
        {"\"GROUP\",\"LOCA\"\n\"HEADING\",\"LOCA_ID\"\n\n",
         "x.ags:3: expected the HEADING and UNIT rows of group LOCA before a blank line"},
        {"\"GROUP\",\"LOCA\"\n\"HEADING\",\"LOCA_ID\"\n",
         "x.ags:2: expected the HEADING and UNIT rows of group LOCA, found the end of the file"},
        {"\"GROUP\",\"LOCA\"\n\"HEADING\",\"LOCA_ID\"\n\"UNIT\",\"\",\"\"\n",
         "x.ags:3: expected 1 fields after the row kind, as the HEADING row of group LOCA, found "
         "2"},
        {kLoca + "\"GROUP\",\"LOCA\"\n",
         "x.ags:7: expected each group once, found 'LOCA' again (first on line 1)"},
        {kLoca + "\"GROUP\",\"LOCA\",\"X\"\n",
         "x.ags:7: expected a blank line and then one group name in a GROUP row"},
        {kLoca,
         "x.ags:6: expected the group SCPT (locations and cone test rows), found the end "
         "of the file"},
        {kScptHead + ok_row,
         "x.ags:5: expected the group LOCA (locations and cone test rows), found the end of the "
         "file"},
        {kLoca + kScptHead, "x.ags:7: expected DATA rows in group SCPT, found none"},
        {kLoca + "\"GROUP\",\"SCPT\"\n\"HEADING\",\"LOCA_ID\",\"SCPT_DPTH\"\n\"UNIT\",\"\",\"m\"\n",
         "x.ags:7: expected the heading SCPT_RES in group SCPT"},
        {kLoca + "\"GROUP\",\"SCPT\"\n\"HEADING\",\"LOCA_ID\",\"SCPT_DPTH\",\"SCPT_RES\"\n"
                 "\"UNIT\",\"\",\"m\",\"bar\"\n",
         "x.ags:9: expected SCPT_DPTH in m and SCPT_RES in MN/m2, MPa, kN/m2 or kPa in the UNIT "
         "row, found 'm' and 'bar'"},
        {kLoca + kScptHead + "\"DATA\",\"A\",\"0.50\",\"12OO\"\n",
         "x.ags:11: expected a number or an empty field for SCPT_RES, found '12OO'"},
        {kLoca + kScptHead + "\"DATA\",\"B\",\"0.50\",\"1200\"\n",
         "x.ags:11: expected the location 'B' of this SCPT row in group LOCA, found none"},
        {kLoca + "\"GROUP\",\"SCPG\"\n\"HEADING\",\"LOCA_ID\"\n\"UNIT\",\"\"\n\n" + kScptHead +
             ok_row,
         "x.ags:7: expected a row of group SCPG for the test 'A' of group SCPT, found none"},
    };
    // Printing the input text makes it clear which case failed.
    for (const auto& row : rows) EXPECT_EQ(error_of(row.text), row.message) << row.text;
}

}  // namespace
}  // namespace korva::cpt_import
