// Reads a plot data file back the way the front end does: no headings, only count records and
// the fixed order of the blocks, so every block must hold exactly the lines its counts announce.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "settlement/load_settlement.hpp"
#include "settlement/settlement_fixture.hpp"
#include "settlement/verification.hpp"

namespace korva {
namespace {

using testing::CapturedOutput;
using testing::lines_of;
using testing::make_pile;
using testing::numbers_of;

// Lines read per block, and what the count records said.
struct PlotBlocks {
    std::vector<int> header;     // block 1
    int capacity_rows = 0;       // block 2
    int curve_count = 0;         // block 3
    int curve_lines = 0;         // block 4
    int tip_lines = 0;           // block 5
    int movement_count = 0;      // block 6
    int distribution_lines = 0;  // block 7
    int settlement_lines = 0;    // block 8
    bool has_verification = false;
    int verification_count = 0;  // block 9
    int verification_lines = 0;
    std::vector<int> verification_numbers;
};

class PlotFileReader {
  public:
    explicit PlotFileReader(const std::string& text) : lines_(lines_of(text)) {}

    bool at_end() const { return pos_ >= lines_.size(); }

    // The next line's numbers, which must be `fields` of them.
    std::vector<double> record(std::size_t fields, const char* block) {
        EXPECT_FALSE(at_end()) << "file ends inside " << block;
        if (at_end()) return std::vector<double>(fields, 0.0);
        std::vector<double> values = numbers_of(lines_[pos_]);
        EXPECT_EQ(values.size(), fields)
            << block << ", line " << pos_ + 1 << ": |" << lines_[pos_] << "|";
        ++pos_;
        values.resize(fields, 0.0);
        return values;
    }

    int count(const char* block) { return static_cast<int>(record(1, block)[0]); }

    // C curves of a curve block: a curve line (number, point count, depth), then its points.
    int curves(int c, const char* block, std::vector<int>* numbers) {
        int read = 0;
        for (int i = 0; i < c; ++i) {
            const std::vector<double> head = record(3, block);
            ++read;
            if (numbers != nullptr) numbers->push_back(static_cast<int>(head[0]));
            const int points = static_cast<int>(head[1]);
            EXPECT_EQ(points, 10);
            for (int j = 0; j < points; ++j, ++read) record(2, block);
        }
        return read;
    }

  private:
    std::vector<std::string> lines_;
    std::size_t pos_ = 0;
};

PlotBlocks read_plot_file(const std::string& text) {
    PlotFileReader r(text);
    PlotBlocks b;
    for (double v : r.record(4, "block 1")) b.header.push_back(static_cast<int>(v));
    const int tables = b.header[0];
    const int n = b.header[1];
    for (int i = 0; i < tables * n; ++i, ++b.capacity_rows) r.record(5, "block 2");
    b.curve_count = r.count("block 3");
    b.curve_lines = r.curves(b.curve_count, "block 4", nullptr);
    for (int j = 0; j < 10; ++j, ++b.tip_lines) r.record(2, "block 5");
    b.movement_count = r.count("block 6");
    for (int i = 0; i < b.movement_count * n; ++i, ++b.distribution_lines) {
        r.record(3, "block 7");
    }
    for (int i = 0; i < b.movement_count; ++i, ++b.settlement_lines) r.record(4, "block 8");
    if (!r.at_end()) {
        b.has_verification = true;
        b.verification_count = r.count("block 9");
        b.verification_lines =
            1 + r.curves(b.verification_count, "block 9", &b.verification_numbers);
    }
    EXPECT_TRUE(r.at_end()) << "lines after the last block";
    return b;
}

// The capacity part as the result tables write it: the header record and one row per printed
// penetration of a single table.
void write_capacity_blocks(const AnalysisModel& m, ReportWriter& plot) {
    plot.write_free_integers({1, m.printed_row_count, m.unit_system, m.transfer_method});
    for (int k = 1; k <= m.increment_count; k += 5) {
        const double length = static_cast<double>(k - 1) * m.length_increment;
        plot.write("2X,F7.2,2X,F8.1,2X,F8.1,2X,F9.1,2X,F9.3",
                   {length, 10.0 * length, 200.0, 10.0 * length + 200.0, 0.5});
    }
}

struct Case {
    const char* name;
    double stickup;
    std::vector<double> tip_movements;  // empty: the built-in list
    std::vector<double> verification_depths;
    int movements;
    bool verification;
    std::vector<int> curve_numbers;
};

TEST(PlotDataFile, BlocksHoldTheLinesTheirCountsAnnounce) {
    const Case cases[] = {
        {"built-in movements, no verification", 0.0, {}, {}, 13, false, {}},
        {"three movements, stickup, second depth outside the soil",
         10.0,
         {0.01, 0.1, 1.0},
         {30.0, 100.0, 0.0},
         3,
         true,
         {1, 3}},
        {"every depth below the soil", 0.0, {0.5}, {70.0}, 1, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = make_pile();  // 7 printed rows; 4 data points in two layers
        m->stickup_length = c.stickup;
        m->pile_length = 30.0 + c.stickup;
        if (!c.tip_movements.empty()) {
            m->tip_movement_option = 1;
            m->tip_movement_count = static_cast<int>(c.tip_movements.size());
            for (std::size_t i = 0; i < c.tip_movements.size(); ++i) {
                m->tip_movement_list[static_cast<int>(i) + 1] = c.tip_movements[i];
            }
        }
        if (!c.verification_depths.empty()) {
            m->verification_option = 1;
            m->verification_count = static_cast<int>(c.verification_depths.size());
            for (std::size_t i = 0; i < c.verification_depths.size(); ++i) {
                m->verification_depths[static_cast<int>(i) + 1] = c.verification_depths[i];
            }
        }
        CapturedOutput o;
        write_capacity_blocks(*m, o.plot);
        write_load_settlement(*m, o);
        write_verification_curves(*m, o);

        const PlotBlocks b = read_plot_file(o.plot_text.str());
        EXPECT_EQ(b.header, (std::vector<int>{1, 7, 1, 4}));
        EXPECT_EQ(b.capacity_rows, 7);
        EXPECT_EQ(b.curve_count, 6);  // three per layer; stickup curves are not counted
        EXPECT_EQ(b.curve_lines, 11 * 6);
        EXPECT_EQ(b.tip_lines, 10);
        EXPECT_EQ(b.movement_count, c.movements);
        EXPECT_EQ(b.distribution_lines, c.movements * 7);
        EXPECT_EQ(b.settlement_lines, c.movements);
        EXPECT_EQ(b.has_verification, c.verification);
        EXPECT_EQ(b.verification_numbers, c.curve_numbers);
        EXPECT_EQ(b.verification_count, static_cast<int>(c.curve_numbers.size()));
        if (c.verification) {
            EXPECT_EQ(b.verification_lines, 1 + 11 * static_cast<int>(c.curve_numbers.size()));
        }

        // The report shows one load-settlement row per tip movement, the same lines as block 8.
        const auto plot = lines_of(o.plot_text.str());
        const auto report = lines_of(o.report_text.str());
        const std::size_t block8 =
            1 + 7 + 1 + 66 + 10 + 1 + static_cast<std::size_t>(c.movements) * 7;
        for (int i = 0; i < c.movements; ++i) {
            const std::string& row = plot[block8 + static_cast<std::size_t>(i)];
            int found = 0;
            for (const std::string& line : report) found += line == row ? 1 : 0;
            EXPECT_EQ(found, 1) << row;
        }
    }
}

}  // namespace
}  // namespace korva
