/*
 * Small helpers for fixed-width text fields and for lines that may end in "\r\n".
 */
#include "input/text_field.hpp"

#include <istream>

namespace korva {

std::string fixed_field(std::string_view line, std::size_t length) {
    std::string field(line.substr(0, length));
    // Pads with blanks or truncates: "ab" with length 4 gives "ab  ", and "abcdef" gives "abcd".
    field.resize(length, ' ');
    return field;
}

std::string_view trim_trailing(std::string_view text) {
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

bool read_text_line(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace korva
