// Fixed-length text fields: a line read into a field keeps its first `length` characters and is
// padded with blanks; written back without its trailing blanks.
#pragma once

#include <string>
#include <string_view>

namespace korva {

std::string fixed_field(std::string_view line, std::size_t length);
std::string_view trim_trailing(std::string_view text);

// Reads one line, dropping the line end ("\n" or "\r\n"). False at the end of the stream.
bool read_text_line(std::istream& in, std::string& line);

}  // namespace korva
