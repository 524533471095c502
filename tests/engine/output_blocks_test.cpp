// The report and the plot data file get their lines in blocks: a writer holds them back until a
// block is full or its stream changes, and a block at least as large as the file's buffer goes to
// the file without being copied. Whatever the sizes, the file must hold the same lines in the
// same order as when every line is handed on at once.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/output_file.hpp"
#include "report/report_writer.hpp"
#include "support/work_dir.hpp"

namespace korva::testing {
namespace {

constexpr const Layout& kRow = "I6,F12.3,E14.4,2X,A"_layout;

// Lines of mixed kinds, enough for several blocks (about 45 bytes each).
void write_lines(ReportWriter& w, int count) {
    for (int i = 0; i < count; ++i) {
        if (i % 997 == 0) w.write_empty();
        if (i % 1009 == 0) w.write_free_integers({i, -i});
        if (i % 2 == 0) {
            w.write(kRow, {i, i * 0.125, -i * 1.5e3, "row"});
        } else {
            w.write("I6,F12.3,E14.4,2X,A", {i, i * 0.125, -i * 1.5e3, "odd"});
        }
    }
}

TEST(OutputBlocks, LinesHeldBackReachTheStreamInOrderAndComplete) {
    std::ostringstream each, blocks;
    ReportWriter at_once(each);
    write_lines(at_once, 5000);
    ReportWriter held(blocks);
    held.set_stream(blocks, true);
    held.write("A", {"first"});
    EXPECT_EQ(blocks.str(), "");  // held back until a block is full
    write_lines(held, 5000);
    EXPECT_GE(blocks.str().size(), ReportWriter::kBlockSize);  // full blocks went on
    std::ostringstream other;
    held.set_stream(other);  // the rest goes to the first stream before the switch
    held.write("A", {"last"});
    EXPECT_EQ(blocks.str(), "first\n" + each.str());
    EXPECT_EQ(other.str(), "last\n");
}

TEST(OutputBlocks, AFileWrittenInBlocksHoldsEveryLine) {
    WorkDir work("output-blocks");
    std::ostringstream expected;
    ReportWriter at_once(expected);
    write_lines(at_once, 12000);  // about 540 KB: blocks larger than the file's buffer too
    OutputFile file;
    ASSERT_FALSE(file.open(work.path() / "lines.out"));
    ReportWriter held(file.stream());
    held.set_stream(file.stream(), true);
    write_lines(held, 12000);
    const std::string long_line(3 * ReportWriter::kBlockSize, 'x');  // one write of 192 KiB
    held.write("'" + long_line + "'", {});
    held.flush();
    EXPECT_FALSE(file.close());
    expect_same_file("lines.out", expected.str() + long_line + "\n",
                     read_file(work.path() / "lines.out"));
}

// Texts of every size class in turn: single characters (no buffer yet), short texts kept in the
// buffer, texts of 8 KiB and more that find it empty or not, blocks of 64 KiB and more. The file
// is opened twice, so that the second time finds a buffer from the first.
TEST(OutputBlocks, TextsOfEverySizeReachTheFileInOrder) {
    WorkDir work("output-sizes");
    OutputFile file;
    const std::size_t sizes[] = {1, 8191, 8192, 10, 9000, 65536, 0, 70000, 3, 20000, 65535, 1};
    for (int round = 0; round < 2; ++round) {
        ASSERT_FALSE(file.open(work.path() / "sizes.out"));
        std::string expected;
        char fill = 'a';
        file.stream().put('<');
        expected += '<';
        for (const std::size_t size : sizes) {
            const std::string text(size, fill++);
            file.stream() << text;
            file.stream().put('|');
            expected += text + '|';
        }
        EXPECT_FALSE(file.close());
        expect_same_file("sizes.out", expected, read_file(work.path() / "sizes.out"));
    }
}

}  // namespace
}  // namespace korva::testing
