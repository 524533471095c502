// Fixed-length text fields: a line read into a field keeps its first `length` characters and is
// padded with blanks; written back without its trailing blanks.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

#include "model/read_limits.hpp"

namespace korva {

std::string fixed_field(std::string_view line, std::size_t length);
std::string_view trim_trailing(std::string_view text);
// Without trailing blanks and tabs: a tab typed after a file name is not part of it.
std::string_view trim_trailing_blanks_and_tabs(std::string_view text);

// No line of an input may be longer than kMaxLineLength (model/read_limits.hpp): a file without
// line ends (/dev/zero, a binary file given by mistake) would otherwise be read into memory
// without bound.

enum class LineRead { Line, End, TooLong };

// Reads one line, dropping the line end ("\n" or "\r\n"). End at the end of the stream; TooLong
// after kMaxLineLength characters without a line end (the rest of that line is not read).
LineRead read_text_line(std::istream& in, std::string& line);

}  // namespace korva
