// The run's inputs are read whole into memory when they are small regular files, and through a
// stream otherwise (a device, a pipe, a file too large to hold); a directory and a missing file
// are refused with the system's reason.
#include "engine/input_file_text.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/work_dir.hpp"

namespace korva::testing {
namespace {

void write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(InputFileText, SmallRegularFilesAreReadWholeOthersAsStreams) {
    const WorkDir dir("input-file-text");
    const std::string text = "Title\r\n1 2\n\nno line end";
    write(dir.path() / "small.inp", text);
    OpenedInput small;
    ASSERT_FALSE(open_input_file(dir.path() / "small.inp", small));
    EXPECT_TRUE(small.whole);
    EXPECT_FALSE(small.read_failed);
    EXPECT_EQ(small.text, text);

    write(dir.path() / "empty.inp", "");
    OpenedInput empty;
    ASSERT_FALSE(open_input_file(dir.path() / "empty.inp", empty));
    EXPECT_TRUE(empty.whole);
    EXPECT_EQ(empty.text, "");

    // One byte over the limit: read as a stream, from its first line on.
    write(dir.path() / "large.inp", "first\n" + std::string(kWholeFileLimit - 5, 'x'));
    OpenedInput large;
    ASSERT_FALSE(open_input_file(dir.path() / "large.inp", large));
    EXPECT_FALSE(large.whole);
    EXPECT_TRUE(large.text.empty());
    std::string line;
    ASSERT_TRUE(std::getline(large.stream, line));
    EXPECT_EQ(line, "first");

#if !defined(_WIN32)
    OpenedInput device;
    ASSERT_FALSE(open_input_file("/dev/null", device));
    EXPECT_FALSE(device.whole);
    EXPECT_TRUE(device.stream.is_open());
#endif
}

TEST(InputFileText, DirectoriesAndMissingFilesAreRefusedWithTheReason) {
    const WorkDir dir("input-file-text-refused");
    OpenedInput input;
    EXPECT_EQ(open_input_file(dir.path(), input).value_or("opened"), "Is a directory");
    EXPECT_EQ(open_input_file(dir.path() / "absent.inp", input).value_or("opened"),
              "No such file or directory");
    EXPECT_FALSE(input.whole);
}

}  // namespace
}  // namespace korva::testing
