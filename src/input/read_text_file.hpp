// A whole-file read that keeps the limits of every input (model/read_limits.hpp): at most 256 MiB,
// no line longer than 1 MiB.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "input/free_format.hpp"
#include "model/read_limits.hpp"

namespace korva {

// Reads the file at `path` whole into `text`. An error names `file_name` (and the line, where
// there is one) and says what was expected:
//   <file>: cannot open the file: <system's reason>
//   <file>: expected a file, found a directory
//   <file>: expected a file of at most 256 MiB, found a larger one
//   <file>:<line>: expected a line of at most 1 MiB, found a longer one
//   <file>:<line>: cannot read the file: <system's reason>   (the line where reading stopped)
// A file that is not a regular file (a pipe, a device) is read up to the limit and no further.
std::optional<InputError> read_text_file(const std::filesystem::path& path,
                                         std::string_view file_name, std::string& text);

// The first line of `text` longer than kMaxLineLength (1-based), or 0.
std::size_t first_long_line(std::string_view text);

}  // namespace korva
