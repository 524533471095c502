// The run's input files (names.dat, the input data file, the CPT data file) are small: each is
// read whole with one look at it, one open and one read, and parsed from memory. A file that is
// not a regular file (a pipe, a device) or is larger than kWholeFileLimit is read through a
// stream instead, as before, so that nothing is held in memory without bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace korva {

// Far above any input the run accepts (a maximal input data file is about 10 KB, a CPT data file
// of 1000 points about 16 KB); what lies after the last record is only looked at for a note.
constexpr std::size_t kWholeFileLimit = std::size_t{4} << 20;

// Which file a path named when it was looked at: its device and inode number.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct OpenedInput {
    bool whole = false;        // the text holds the file; else `stream` is open on it
    bool read_failed = false;  // a read failed after the text's last whole line
    std::string text;
    std::ifstream stream;
    // The file's identity from the look that opened it; unset when it could not be looked at
    // (and on Windows, which has no inode numbers).
    std::optional<FileIdentity> identity;
};

// Opens the input at `path`: read whole when it is a regular file of at most kWholeFileLimit
// bytes, else opened as a stream. A directory and a regular file larger than kMaxInputFileSize
// (model/read_limits.hpp) are refused (some systems open one as a stream
// that fails only at its first read). The reason of a failure, or nothing.
std::optional<std::string> open_input_file(const std::filesystem::path& path, OpenedInput& input);

}  // namespace korva
