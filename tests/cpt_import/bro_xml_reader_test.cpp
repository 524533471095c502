// BRO CPT documents: the fixture dispatch.xml (two CPT_O, one with a value for each of the 25
// parameters and -999999 for those not measured, one with values for the flagged ones only)
// and small documents for separators, namespaces and each malformation.
#include "cpt_import/bro_xml_reader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/work_dir.hpp"

namespace korva::cpt_import {
namespace {

// Fixture directory under KORVA_TEST_DATA_DIR, as in the AGS tests.
const std::filesystem::path kData =
    std::filesystem::path(KORVA_TEST_DATA_DIR) / "cpt_import" / "data";

std::string dispatch() {
    return testing::read_file(kData / "dispatch.xml");
}

constexpr const char* kFirst = "CPT000000098765";
constexpr const char* kSecond = "CPT000000098766";

// A one-test document: three parameters, penetration length and cone resistance flagged; the
// values start on line 4.
std::string document(const std::string& values, const std::string& qc_flag = "ja",
                     const std::string& encoding =
                         "decimalSeparator=\".\" tokenSeparator=\",\" blockSeparator=\";\"") {
    return "<d xmlns:c=\"urn:c\"><CPT_O><c:broId>CPT1</c:broId>\n"
           "<c:parameters><c:penetrationLength>ja</c:penetrationLength><c:depth>nee</c:depth>"
           "<c:coneResistance>" +
           qc_flag +
           "</c:coneResistance></c:parameters>\n"
           "<c:cptResult><c:encoding><c:TextEncoding " +
           encoding + "/></c:encoding>\n<c:values>" + values +
           "</c:values></c:cptResult></CPT_O></d>\n";
}

// One document holding a one-row test for each name, in order, on one line; test k has the
// cone resistance k MPa.
std::string tests_named(const std::vector<std::string>& names) {
    std::string text = "<d>";
    for (std::size_t k = 0; k < names.size(); ++k) {
        text += "<CPT_O><broId>" + names[k] +
                "</broId><parameters><penetrationLength>ja</penetrationLength><coneResistance>ja"
                "</coneResistance></parameters><cptResult><values>1," +
                std::to_string(k + 1) + "</values></cptResult></CPT_O>";
    }
    return text + "</d>";
}

// Same pattern as the AGS helper: the file is named "x.xml", and the message or "no error" is
// returned.
std::string error_of(const std::string& text, const char* test_id = "",
                     DepthKind depth = DepthKind::Penetration) {
    ConeTest test;
    const auto e = read_bro_xml(text, "x.xml", {test_id, depth}, test);
    return e ? e->message : "no error";
}

TEST(BroXmlReader, EveryParameterInEachBlock) {
    ConeTest test;
    ASSERT_FALSE(read_bro_xml(dispatch(), "dispatch.xml", {kFirst, DepthKind::Penetration}, test));
    EXPECT_EQ(test.id, kFirst);
    EXPECT_EQ(test.surface_level_m, -0.82);
    EXPECT_EQ(test.datum, "NAP");
    // 20 blocks from line 57, one per line; block 7 (0.40 x 6 = 2.4 m) has qc -999999.
    ASSERT_EQ(test.rows.size(), 20u);
    EXPECT_EQ(test.rows[0].line, 57);
    EXPECT_EQ(test.rows[0].depth_m, 0.0);
    EXPECT_DOUBLE_EQ(test.rows[0].qc_kpa, 1200.0);  // 1.200 MPa
    EXPECT_TRUE(test.rows[6].missing);
    EXPECT_EQ(test.rows[6].line, 63);
    EXPECT_EQ(test.rows[19].depth_m, 7.6);
    EXPECT_DOUBLE_EQ(test.rows[19].qc_kpa, 8332.0);
}

TEST(BroXmlReader, CorrectedDepthMissingAtTheTop) {
    ConeTest test;
    // Choosing Corrected reads the depth parameter instead of the penetration length. The first
    // block's -999999 depth flags its row, and the second and third blocks give 0.4 and 0.799 m.
    ASSERT_FALSE(read_bro_xml(dispatch(), "dispatch.xml", {kFirst, DepthKind::Corrected}, test));
    EXPECT_TRUE(test.rows[0].missing);  // depth -999999 in the first block
    EXPECT_EQ(test.rows[1].depth_m, 0.4);
    EXPECT_EQ(test.rows[2].depth_m, 0.799);
}

TEST(BroXmlReader, OnlyTheFlaggedParametersInEachBlock) {
    ConeTest test;
    // Blocks carry only the flagged values, yet both qc and depth are still found by position: 8
    // rows, the last at 3.5 m with 7.25 MPa.
    ASSERT_FALSE(read_bro_xml(dispatch(), "dispatch.xml", {kSecond, DepthKind::Penetration}, test));
    EXPECT_EQ(test.surface_level_m, -0.79);
    ASSERT_EQ(test.rows.size(), 8u);
    EXPECT_EQ(test.rows[7].depth_m, 3.5);
    EXPECT_DOUBLE_EQ(test.rows[7].qc_kpa, 7250.0);
}

TEST(BroXmlReader, OtherSeparatorsAndBlocksOverLines) {
    ConeTest test;
    const std::string text = document("\n  0,5 ; 1,25 #\n1,0;-999999#  1,5;2,5 #", "ja",
                                      "decimalSeparator=\",\" tokenSeparator=\";\" "
                                      "blockSeparator=\"#\"");
    ASSERT_FALSE(read_bro_xml(text, "x.xml", {}, test));
    EXPECT_EQ(test.id, "CPT1");
    ASSERT_EQ(test.rows.size(), 3u);
    EXPECT_EQ(test.rows[0].depth_m, 0.5);
    EXPECT_EQ(test.rows[0].qc_kpa, 1250.0);
    EXPECT_EQ(test.rows[0].line, 5);
    EXPECT_TRUE(test.rows[1].missing);
    EXPECT_EQ(test.rows[1].line, 6);
    EXPECT_EQ(test.rows[2].qc_kpa, 2500.0);
}

TEST(BroXmlReader, TestChosenByPosition) {
    // "#k" picks the k-th CPT_O in document order, even where two share the broId "A". Only the
    // test id is given here.
    for (const auto& [id, qc] : {std::pair{"#1", 1000.0}, {"#2", 2000.0}, {"#3", 3000.0}}) {
        ConeTest test;
        ASSERT_FALSE(read_bro_xml(tests_named({"A", "B", "A"}), "x.xml", {id}, test)) << id;
        ASSERT_EQ(test.rows.size(), 1u);
        EXPECT_EQ(test.rows[0].qc_kpa, qc) << id;
    }
}

// A bare "#0" is taken as a broId, not as an out-of-range position. A repeated broId can only be
// chosen by position. Lists stop after ten names with "and N more", and control bytes in a name,
// including each UTF-8 byte, are printed as \xHH. A block of four values is rejected because only
// two (flagged) or three (all) fit.
TEST(BroXmlReader, Errors) {
    const struct {
        std::string text;
        const char* test_id;
        DepthKind depth;
        std::string message;
    } rows[] = {
        {"", "", DepthKind::Penetration,
         "x.xml:1: expected well-formed XML, found an error: no element found"},
        {"<a>\n<b></a>", "", DepthKind::Penetration,
         "x.xml:2: expected well-formed XML, found an error: mismatched tag"},
        {"<r/>\n", "", DepthKind::Penetration, "x.xml:2: expected a CPT_O element, found none"},
        {dispatch(), "", DepthKind::Penetration,
         "x.xml:8: expected one cone test, found 2 (CPT000000098765, CPT000000098766); choose "
         "one with --test (a broId, or a position: '#1')"},
        {dispatch(), "CPT1", DepthKind::Penetration,
         "x.xml:8: expected the test 'CPT1', found 2 (CPT000000098765, CPT000000098766)"},
        {dispatch(), "#3", DepthKind::Penetration,
         "x.xml:8: expected a test position from #1 to #2, found '#3'"},
        {dispatch(), "#0", DepthKind::Penetration,
         "x.xml:8: expected the test '#0', found 2 (CPT000000098765, CPT000000098766)"},
        // Two tests with one broId: chosen by position only.
        {tests_named({"A", "B", "A"}), "A", DepthKind::Penetration,
         "x.xml:1: expected one test with the broId 'A', found 2 (#1, #3); choose one by its "
         "position with --test"},
        // A file of many tests lists ten of them; a control character in a name is escaped.
        {tests_named({"T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8", "T9", "T10", "T11", "T12"}),
         "", DepthKind::Penetration,
         "x.xml:1: expected one cone test, found 12 (T1, T2, T3, T4, T5, T6, T7, T8, T9, T10 and "
         "2 more); choose one with --test (a broId, or a position: '#1')"},
        {tests_named({"A\tB\x7f\xc2\x9b", "B"}), "C", DepthKind::Penetration,
         "x.xml:1: expected the test 'C', found 2 (A\\x09B\\x7f\\xc2\\x9b, B)"},
        {document("0,1", "misschien"), "", DepthKind::Penetration,
         "x.xml:2: expected ja or nee for the parameter coneResistance, found 'misschien'"},
        {document("0,1", "nee"), "", DepthKind::Penetration,
         "x.xml:1: expected the parameter coneResistance flagged ja"},
        {document("0,1"), "", DepthKind::Corrected,
         "x.xml:1: expected the parameter depth flagged ja"},
        {document("0,1;0.5,2;1,2,3,4"), "", DepthKind::Penetration,
         "x.xml:4: expected 2 values (the parameters flagged ja) or 3 in a block, found 4"},
        {document("0,1;\n0.5,x"), "", DepthKind::Penetration,
         "x.xml:5: expected a number as value 2 of a block, found 'x'"},
        {document("0,1", "ja", "tokenSeparator=\";;\""), "", DepthKind::Penetration,
         "x.xml:3: expected one character in tokenSeparator, found ';;'"},
        {"<d><CPT_O><parameters><penetrationLength>ja</penetrationLength><coneResistance>ja"
         "</coneResistance></parameters></CPT_O></d>",
         "", DepthKind::Penetration, "x.xml:1: expected a cptResult with its values, found none"},
    };
    // Each case's message, line number included, must match exactly.
    for (const auto& row : rows) {
        EXPECT_EQ(error_of(row.text, row.test_id, row.depth), row.message);
    }
}

}  // namespace
}  // namespace korva::cpt_import
