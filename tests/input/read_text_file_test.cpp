// Reading an input whole within the limits: a directory, a file over 256 MiB, a line over 1 MiB
// and a device without line ends are refused at once, naming the file and the line.
#include "input/read_text_file.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/input_file_text.hpp"
#include "support/work_dir.hpp"

namespace korva {
namespace {

namespace fs = std::filesystem;

std::string error_of(const fs::path& path) {
    std::string text;
    const auto e = read_text_file(path, path.filename().string(), text);
    return e ? e->message : "no error: " + std::to_string(text.size()) + " bytes";
}

TEST(ReadLimits, FilesAndLinesOverTheLimitsAreRefusedAtOnce) {
    testing::WorkDir work("read-limits");
    const fs::path dir = work.path();
    testing::write_file(dir / "ok.txt", "a\r\n" + std::string(kMaxLineLength - 1, 'b') + "\r\nc");
    testing::write_file(dir / "long.txt", "a\n" + std::string(kMaxLineLength + 1, 'b') + "\n");
    testing::write_file(dir / "long-cr.txt", "a\n" + std::string(kMaxLineLength, 'b') + "\r\n");
    testing::write_file(dir / "huge.txt", "");
    fs::resize_file(dir / "huge.txt", kMaxInputFileSize + 1);  // sparse: no disk used
    testing::write_file(dir / "largest.txt", "");
    fs::create_directory(dir / "folder");
    const struct {
        fs::path path;
        std::string message;
    } rows[] = {
        // A "\r" before the line end counts, as the stream readers count it.
        {dir / "ok.txt", "no error: " + std::to_string(kMaxLineLength + 5) + " bytes"},
        {dir / "long.txt", "long.txt:2: expected a line of at most 1 MiB, found a longer one"},
        {dir / "long-cr.txt",
         "long-cr.txt:2: expected a line of at most 1 MiB, found a longer one"},
        {dir / "huge.txt", "huge.txt: expected a file of at most 256 MiB, found a larger one"},
        {dir / "folder", "folder: expected a file, found a directory"},
        {dir / "none.txt", "none.txt: cannot open the file: No such file or directory"},
        {"/dev/zero", "zero:1: expected a line of at most 1 MiB, found a longer one"},
    };
    for (const auto& row : rows) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(error_of(row.path), row.message);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << row.path;
    }
}

TEST(ReadLimits, TheRunRefusesAnInputFileOverTheLimit) {
    testing::WorkDir work("read-limits-run");
    testing::write_file(work.path() / "huge.inp", "");
    fs::resize_file(work.path() / "huge.inp", kMaxInputFileSize + 1);
    OpenedInput input;
    EXPECT_EQ(open_input_file(work.path() / "huge.inp", input),
              "larger than 256 MiB, the limit of an input file");
    EXPECT_TRUE(input.text.empty());
}

}  // namespace
}  // namespace korva
