// GEF CPT reports: the fixture cpt-01.gef (void values, a repeated depth, a corrected depth
// column, ';' and '!' separators, CR LF line ends) and small headers for each malformation.
#include "cpt_import/gef_reader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cpt_import/read_cpt.hpp"
#include "support/work_dir.hpp"

namespace korva::cpt_import {
namespace {

const std::filesystem::path kData =
    std::filesystem::path(KORVA_TEST_DATA_DIR) / "cpt_import" / "data";

// Lines 1 to 6; data rows start on line 7.
const std::string kHead =
    "#GEFID= 1, 1, 0\n#COLUMN= 2\n#COLUMNINFO= 1, m, length, 1\n"
    "#COLUMNINFO= 2, MPa, qc, 2\n#COLUMNSEPARATOR= ;\n#EOH=\n";

std::string error_of(const std::string& text, const ReadOptions& options = {}) {
    ConeTest test;
    const auto e = read_gef(text, "x.gef", options, test);
    return e ? e->message : "no error";
}

TEST(GefReader, FixtureByPenetrationLength) {
    const std::string text = testing::read_file(kData / "cpt-01.gef");
    CptImport r;
    ASSERT_FALSE(read_cpt(text, "cpt-01.gef", {}, UnitChoice::Si, r));
    EXPECT_EQ(r.format, CptFormat::Gef);
    EXPECT_EQ(r.test.id, "CPT-01");
    EXPECT_EQ(r.test.surface_level_m, -1.25);
    EXPECT_EQ(r.test.datum, "31000");
    // 36 depths and one repeat of 6.00 m; the row at 1.50 m (line 27) has the void 9999.
    ASSERT_EQ(r.test.rows.size(), 37u);
    EXPECT_EQ(r.test.rows[0].line, 24);
    EXPECT_TRUE(r.test.rows[3].missing);
    EXPECT_EQ(r.test.rows[3].line, 27);
    EXPECT_FALSE(r.test.rows[9].missing);  // only its friction is void
    EXPECT_EQ(r.profile.rows_read, 37);
    EXPECT_EQ(r.profile.dropped_missing, 1);
    EXPECT_EQ(r.profile.merged, 1);
    ASSERT_EQ(r.profile.depth.size(), 35u);
    EXPECT_EQ(r.profile.depth[1], 0.5);
    EXPECT_DOUBLE_EQ(r.profile.qc[1], 3119.0);  // 3.119 MPa
    EXPECT_EQ(r.profile.depth[3], 2.0);         // 1.50 m dropped
    // 6.00 m, read as 6.381 and 6.581 MPa: one point at the mean.
    EXPECT_EQ(r.profile.depth[11], 6.0);
    EXPECT_NEAR(r.profile.qc[11], 6481.0, 1e-9);
    EXPECT_EQ(r.profile.depth.back(), 17.5);
}

TEST(GefReader, FixtureByCorrectedDepth) {
    ConeTest test;
    ASSERT_FALSE(read_gef(testing::read_file(kData / "cpt-01.gef"), "cpt-01.gef",
                          {"CPT-01", DepthKind::Corrected}, test));
    EXPECT_EQ(test.rows[1].depth_m, 0.499);
    EXPECT_EQ(test.rows.back().depth_m, 17.465);
}

TEST(GefReader, BlankSeparatedColumnsInKilopascals) {
    ConeTest test;
    const std::string text =
        "#GEFID= 1, 1, 0\n#COLUMN= 3\n#COLUMNINFO= 3, kPa, qc, 2\n#COLUMNINFO= 1, m, l, 1\n"
        "#COLUMNVOID= 1, -9999\n#EOH=\n 0.10   1200  7\n\n-9999  1300 8\n0.30\t1400 9\n";
    ASSERT_FALSE(read_gef(text, "x.gef", {}, test));
    ASSERT_EQ(test.rows.size(), 3u);
    EXPECT_EQ(test.rows[0].depth_m, 0.1);
    EXPECT_EQ(test.rows[0].qc_kpa, 7.0);  // column 3 holds qc
    EXPECT_TRUE(test.rows[1].missing);
    EXPECT_EQ(test.rows[1].line, 9);
    EXPECT_EQ(test.rows[2].qc_kpa, 9.0);
}

// Files as they come from the field, each written for one feature from the format's description:
// the profile written, or the message.
TEST(GefReader, FieldFilesAsTheyCome) {
    const struct {
        const char* file;
        DepthKind depth;
        std::vector<double> depths;  // m
        std::vector<double> qc;      // kPa
        bool negated;
    } rows[] = {
        // Units with their names in brackets, #COLUMNINFO= before #COLUMN=, a wrapped
        // #MEASUREMENTTEXT, CR LF; the row at 0.6 m has a void cone resistance.
        {"register-units.gef",
         DepthKind::Penetration,
         {0.0, 0.2, 0.4, 0.8, 1.0, 1.2, 1.4},
         {1200.0, 1990.0, 2520.0, 2605.0, 2546.0, 3341.0, 4150.0},
         false},
        {"register-units.gef",
         DepthKind::Corrected,
         {0.0, 0.199, 0.399, 0.798, 0.998, 1.197, 1.397},
         {1200.0, 1990.0, 2520.0, 2605.0, 2546.0, 3341.0, 4150.0},
         false},
        // Penetration recorded downwards as negative numbers; free text after the last column
        // before the record separator; a wrapped header line; 999.999 void in both columns.
        {"negative-depths.gef",
         DepthKind::Penetration,
         {0.0, 0.12, 0.24, 0.36, 0.6},
         {0.0, 1250.0, 2500.0, 3750.0, 4800.0},
         true},
        // Every line quoted by a spreadsheet, a doubled quote inside one.
        {"quoted-lines.gef",
         DepthKind::Penetration,
         {0.1, 0.2, 0.3},
         {1100.0, 1200.0, 1300.0},
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        CptImport r;
        const auto e = read_cpt(testing::read_file(kData / row.file), row.file, {"", row.depth},
                                UnitChoice::Si, r);
        ASSERT_FALSE(e) << e->message;
        EXPECT_EQ(r.format, CptFormat::Gef);
        EXPECT_EQ(r.profile.depth, row.depths);
        ASSERT_EQ(r.profile.qc.size(), row.qc.size());
        for (std::size_t i = 0; i < row.qc.size(); ++i) {
            EXPECT_NEAR(r.profile.qc[i], row.qc[i], 1e-9);
        }
        EXPECT_EQ(r.profile.depths_negated, row.negated);
    }
    // A depth of -999.999 where +999.999 is declared void is a depth, of the other sign.
    CptImport r;
    const auto e = read_cpt(
        "#GEFID= 1, 1, 0\n#COLUMN= 2\n#COLUMNINFO= 1, m, l, 1\n#COLUMNINFO= 2, MPa, qc, 2\n"
        "#COLUMNVOID= 1, 999.999\n#EOH=\n-999.999 1.0\n0.1 1.1\n999.999 1.2\n0.2 1.3\n",
        "x.gef", {}, UnitChoice::Si, r);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->message,
              "x.gef:8: expected depths of one sign (line 7 has -999.999 m), found 0.1 m");
}

TEST(GefReader, Errors) {
    constexpr DepthKind kPen = DepthKind::Penetration;
    const struct {
        std::string text;
        const char* test_id;
        DepthKind depth;
        std::string message;
    } rows[] = {
        {"", "", kPen, "x.gef:1: expected #GEFID= on the first line of a GEF file"},
        {"#GEFID= 1, 1, 0\n#COLUMN= 2\n", "", kPen,
         "x.gef:2: expected #EOH= to end the header, found the end of the file"},
        {"#GEFID= 1, 1, 0\n#COLUMN 2\n", "", kPen,
         "x.gef:2: expected a header line #KEYWORD= values, found '#COLUMN 2'"},
        // A line without '#' continues the one before: here #COLUMN= 2 becomes "2 3".
        {"#GEFID= 1, 1, 0\n#COLUMN= 2\n3\n#EOH=\n", "", kPen,
         "x.gef:2: expected a number of columns from 1 to 1000 after #COLUMN=, found '2 3'"},
        // A number after the declared columns is no remark: the row has too many columns.
        {kHead + "0.1;2.0;7;remark\n", "", kPen,
         "x.gef:7: expected 2 values in a data row, found 4"},
        {"#GEFID= 1, 1, 0\n#EOH=\n", "", kPen, "x.gef:2: expected #COLUMN= before #EOH="},
        {"#GEFID= 1, 1, 0\n#COLUMN= 0\n", "", kPen,
         "x.gef:2: expected a number of columns from 1 to 1000 after #COLUMN=, found '0'"},
        {"#GEFID= 1, 1, 0\n#COLUMN= 1\n#COLUMNINFO= 2, m, l, 1\n#EOH=\n", "", kPen,
         "x.gef:3: expected a column from 1 to #COLUMN= 1 in #COLUMNINFO=, found 2"},
        // Column numbers are checked against the last #COLUMN=: lowered after the
        // #COLUMNINFO= lines, column 3 would be read past the end of a row of 2.
        {"#GEFID= 1, 1, 0\n#COLUMN= 3\n#COLUMNINFO= 1, m, l, 1\n#COLUMNINFO= 3, MPa, qc, 2\n"
         "#COLUMN= 2\n#EOH=\n0.1 2.0\n",
         "", kPen, "x.gef:4: expected a column from 1 to #COLUMN= 2 in #COLUMNINFO=, found 3"},
        {"#GEFID= 1, 1, 0\n#COLUMN= 3\n#COLUMNVOID= 3, -1\n#COLUMN= 2\n#EOH=\n", "", kPen,
         "x.gef:3: expected a column from 1 to #COLUMN= 2 in #COLUMNVOID=, found 3"},
        {"#GEFID= 1, 1, 0\n#COLUMNINFO= 1, m, l, 1\n#EOH=\n", "", kPen,
         "x.gef:3: expected #COLUMN= before #EOH="},
        // A control character from the file is printed escaped.
        {"#GEFID= 1, 1, 0\n#COLUMNSEPARATOR= \x1b[2J\n", "", kPen,
         "x.gef:2: expected one character after #COLUMNSEPARATOR=, found '\\x1b[2J'"},
        {"#GEFID= 1, 1, 0\n#COLUMN= 1\n#COLUMNINFO= 1, m, l\n", "", kPen,
         "x.gef:3: expected #COLUMNINFO= column, unit, name, quantity number"},
        {"#GEFID= 1, 1, 0\n#COLUMN= 1\n#COLUMNVOID= 1, none\n", "", kPen,
         "x.gef:3: expected #COLUMNVOID= column (1 to #COLUMN=), void value"},
        {"#GEFID= 1, 1, 0\n#COLUMNSEPARATOR= ;;\n", "", kPen,
         "x.gef:2: expected one character after #COLUMNSEPARATOR=, found ';;'"},
        {"#GEFID= 1, 1, 0\n#ZID= 31000\n", "", kPen,
         "x.gef:2: expected #ZID= datum code, surface level, found '31000'"},
        {"#GEFID= 1, 1, 0\n#COLUMN= 1\n#COLUMNINFO= 1, m, l, 1\n#EOH=\n", "", kPen,
         "x.gef:4: expected a #COLUMNINFO= with quantity number 2 (cone resistance) before "
         "#EOH="},
        {kHead, "", DepthKind::Corrected,
         "x.gef:6: expected a #COLUMNINFO= with quantity number 11 (corrected depth) before "
         "#EOH="},
        {"#GEFID= 1, 1, 0\n#COLUMN= 2\n#COLUMNINFO= 1, m, l, 1\n#COLUMNINFO= 2, bar, qc, 2\n"
         "#EOH=\n",
         "", kPen,
         "x.gef:5: expected the cone resistance (#COLUMNINFO quantity 2) in MPa or kPa, found "
         "'bar'"},
        {"#GEFID= 1, 1, 0\n#COLUMN= 2\n#COLUMNINFO= 1, cm, l, 1\n#COLUMNINFO= 2, MPa, qc, 2\n"
         "#EOH=\n",
         "", kPen,
         "x.gef:5: expected the penetration length (#COLUMNINFO quantity 1) in m, found 'cm'"},
        {kHead + "0.1;2.0\n0.2;2.1;0.3\n", "", kPen,
         "x.gef:8: expected 2 values in a data row, found 3"},
        {kHead + "0.1;1,5\n", "", kPen, "x.gef:7: expected a number in column 2, found '1,5'"},
        {kHead + "0.1;nan\n", "", kPen, "x.gef:7: expected a number in column 2, found 'nan'"},
        {kHead + "0.1;2.0\n", "CPT-9", kPen,
         "x.gef:1: expected the test 'CPT-9', found #TESTID= ''"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(error_of(row.text, {row.test_id, row.depth}), row.message);
    }
}

}  // namespace
}  // namespace korva::cpt_import
