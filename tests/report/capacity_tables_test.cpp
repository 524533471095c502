#include "report/capacity_tables.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "model/methods.hpp"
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

// A table's heading is one of four constant layouts fed with its title block and captions as
// texts. It must write what the layout put together from the method's frame wrote before: nX
// before the title lines, the captions and PLUG / LENGTH as literals, for every method and every
// combination of tension, the depth column and the plug column.
TEST(CapacityTableHeading, EqualsTheLayoutPutTogetherFromTheMethodsFrame) {
    Result result;
    result.units.length = "FT.";
    result.units.force = "KIP";
    const auto literal = [](std::string_view text) { return "'" + std::string(text) + "'"; };
    for (const MethodInfo& info : kMethodTable) {
        for (const int shape : {0, 1, 2, 3, 4, 5, 6, 7}) {
            MethodCapacity method;
            method.id = info.id;
            method.self_weight = (shape & 1) != 0;
            method.depth_column = (shape & 2) != 0;
            method.plug_column = (shape & 4) != 0;
            std::ostringstream written;
            ReportWriter report(written);
            std::ostringstream plot_stream;
            ReportWriter plot(plot_stream);
            write_method_table(report, plot, result, method);

            const bool tension = method.self_weight;
            std::string line1, line2;
            if (method.depth_column) {
                line1 = tension ? "PILE LENGTH      DEPTH         SKIN          SELF      ULTIMATE"
                                : "PILE LENGTH      DEPTH         SKIN          END       ULTIMATE";
                line2 = tension ? "BELOW GND.    BELOW GND.    FRICTION        WEIGHT     CAPACITY"
                        : info.id == 5
                            ? "BELOW GND.    BELOW GND.    FRICTION        BEARING    CAPACITY"
                            : "BELOW GND.    BELOW GND.    FRICTION       BEARING     CAPACITY";
            } else {
                line1 = tension ? "   PILE          SKIN          SELF      ULTIMATE"
                                : "   PILE          SKIN          END       ULTIMATE";
                line2 = tension ? "PENETRATION   FRICTION        WEIGHT     CAPACITY"
                                : "PENETRATION   FRICTION       BEARING     CAPACITY";
            }
            const bool plug = method.plug_column;
            const std::string n = std::to_string(info.title_indent) + "X,";
            const std::string rule = std::to_string(info.title_rule) + "('*')";
            std::string layout = "/,/,/," + n + rule + ",/," + n + literal(info.title) + ",/," + n +
                                 rule + ",/,/,10X," + literal(line1) + (plug ? ",8X,'PLUG'" : "") +
                                 ",/,10X," + literal(line2) + (plug ? ",7X,'LENGTH'" : "") + ",/,";
            layout += method.depth_column ? "10X,4X,A3,10X,A3,10X,A3,11X,A3,10X,A3"
                                          : "10X,4X,A3,10X,A3,11X,A3,10X,A3";
            if (plug) layout += ",10X,A3";
            std::vector<FormatValue> labels{"FT."};
            if (method.depth_column) labels.emplace_back("FT.");
            labels.insert(labels.end(), {"KIP", "KIP", "KIP"});
            if (plug) labels.emplace_back("FT.");
            EXPECT_EQ(written.str(), format_lines(layout, labels))
                << info.name << " shape " << shape;
        }
    }
}

}  // namespace
}  // namespace korva
