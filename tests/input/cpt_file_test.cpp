/*
 * Checks read_cpt_file, which reads a count record of two integers and then as many depth and cone
 * resistance pairs as its second integer says, from 0 up to 1000, into the model's cpt_table
 * arrays numbered from 1. Values are read in the free format, so pairs may break across lines.
 * Each error names case.cpt and the line.
 */
#include "input/cpt_file.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace korva {
namespace {

// Returns the message, or "no error" when the read succeeds, so each row's expected message can be
// compared directly.
std::string read_error(const std::string& text) {
    std::istringstream in(text);
    auto model = std::make_unique<AnalysisModel>();
    const auto error = read_cpt_file(in, "case.cpt", *model);
    return error ? error->message : std::string("no error");
}

TEST(CptFileTest, PointsInFileOrder) {
    // The third pair spans two lines ("1.19" then "5369"). The "data" after the second pair is
    // skipped, and a comma with blanks around it separates values.
    std::istringstream in(
        "\xEF\xBB\xBF    1, 3\r\n0.3  10277.\r\n0.9 ,1.0459e4 data\r\n  1.19\r\n"
        "5369\r\n");
    auto m = std::make_unique<AnalysisModel>();
    ASSERT_FALSE(read_cpt_file(in, "case.cpt", *m));
    ASSERT_EQ(m->cpt_table_count, 3);
    EXPECT_EQ(m->cpt_table_depth[1], 0.3);
    EXPECT_EQ(m->cpt_table_qc[1], 10277.0);
    EXPECT_EQ(m->cpt_table_qc[2], 10459.0);
    EXPECT_EQ(m->cpt_table_depth[3], 1.19);
    EXPECT_EQ(m->cpt_table_qc[3], 5369.0);
}

TEST(CptFileTest, NoConeData) {
    // A count of zero is valid and stores no points.
    std::istringstream in("1,0\n");
    auto m = std::make_unique<AnalysisModel>();
    ASSERT_FALSE(read_cpt_file(in, "case.cpt", *m));
    EXPECT_EQ(m->cpt_table_count, 0);
}

TEST(CptFileTest, AThousandPointsAreRead) {
    // 1000 is the largest count allowed, and the last point lands at index 1000.
    std::string text = "1 1000\n";
    for (int j = 1; j <= 1000; ++j) text += std::to_string(j) + " 5000\n";
    std::istringstream in(text);
    auto m = std::make_unique<AnalysisModel>();
    ASSERT_FALSE(read_cpt_file(in, "case.cpt", *m));
    EXPECT_EQ(m->cpt_table_depth[1000], 1000.0);
}

TEST(CptFileTest, Errors) {
    const struct {
        const char* text;
        const char* message;
    } rows[] = {
        {"", "case.cpt:1: expected 2 integers for the CPT count record, found the end of the file"},
        {"1\n", "case.cpt:1: expected 2 integers for the CPT count record, found 1"},
        {"1 1001\n", "case.cpt:1: the number of CPT points is 1001, at most 1000 are allowed"},
        {"1 -1\n", "case.cpt:1: the number of CPT points is -1, it must not be negative"},
        {"1 2.0\n", "case.cpt:1: expected an integer for the number of CPT points, found '2.0'"},
        {"x 2\n",
         "case.cpt:1: expected an integer for the first value of the CPT count record, found 'x'"},
        {"1 2\n0.3 10277\n",
         "case.cpt:3: expected 2 reals for CPT point 2, found the end of the file"},
        {"1 2\n0.3 10277\n0.9\n", "case.cpt:3: expected 2 reals for CPT point 2, found 1"},
        {"1 2\n0.3 10277\n0.9 kPa\n",
         "case.cpt:3: expected a real for the cone resistance of CPT point 2, found 'kPa'"},
        {"1 2\n0.3 10277\n,0.9 1\n",
         "case.cpt:3: expected a real for the depth of CPT point 2, found an empty value"},
    };
    for (const auto& row : rows) EXPECT_EQ(read_error(row.text), row.message) << row.text;
}

}  // namespace
}  // namespace korva
