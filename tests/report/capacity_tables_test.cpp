#include "report/capacity_tables.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/work_dir.hpp"

namespace korva {
namespace {

TEST(PrintedRows, FirstEveryIntervalAndTheLastOnce) {
    struct Case {
        int penetrations;
        int interval;
        int rows;
        const char* which;
    };
    const Case cases[] = {
        {12, 5, 4, "1, 6, 11, 12"},       {11, 5, 3, "1, 6, 11: the last is a printed row already"},
        {12, 1, 12, "every penetration"}, {1, 5, 1, "a single penetration"},
        {28, 2, 15, "1, 3, ..., 27, 28"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printed_row_count(c.penetrations, c.interval), c.rows) << c.which;
    }
}

// A reference job with its output interval (record 4, "1 2 8 0") set to 0: an interval below 1
// is taken as 1, so every penetration is printed. 107.2 ft embedded in 2 ft increments gives
// penetrations 0, 2, ..., 106: 54 rows per table in the plot file's count record.
TEST(PrintedRows, IntervalBelowOneIsTakenAsOne) {
    const std::filesystem::path source = std::filesystem::path(KORVA_TEST_DATA_DIR) / "golden" /
                                         "reference" / "r1-open-pipe-english-cpt-methods";
    testing::WorkDir work("interval");
    work.copy_files_from(source);
    std::string input = testing::read_file(work.path() / "case.inp");
    const std::string record_4 = "    1  2  8  0";
    const std::size_t at = input.find(record_4);
    ASSERT_NE(at, std::string::npos);
    input.replace(at, record_4.size(), "    1  0  8  0");
    testing::write_file(work.path() / "case.inp", input);
    const testing::RunResult r = testing::run_in(work.path());
    ASSERT_EQ(r.status, 0) << r.console;
    std::istringstream plot(testing::read_file(work.path() / "case.gr"));
    int tables = 0, rows = 0;
    plot >> tables >> rows;
    EXPECT_EQ(tables, 4);
    EXPECT_EQ(rows, 54);
}

}  // namespace
}  // namespace korva
