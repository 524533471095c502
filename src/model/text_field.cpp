/*
 * Cuts and pads fixed-length fields, trims trailing blanks through views into the caller's text,
 * and reads one bounded line straight from the stream's buffer. read_text_line sets stream state
 * as std::getline would: eofbit at the end, failbit as well when nothing was taken or the line is
 * too long, and badbit when the buffer throws.
 */
#include "model/text_field.hpp"

#include <istream>
#include <streambuf>

namespace korva {

std::string fixed_field(std::string_view line, std::size_t length) {
    std::string field(line.substr(0, length));
    // Pads a short line with blanks, so "ab" at length 4 gives "ab  ".
    field.resize(length, ' ');
    return field;
}

std::string_view trim_trailing(std::string_view text) {
    const std::size_t end = text.find_last_not_of(' ');
    // An empty or all-blank text gives an empty view, since find_last_not_of returns npos.
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

std::string_view trim_trailing_blanks_and_tabs(std::string_view text) {
    const std::size_t end = text.find_last_not_of(" \t");
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

LineRead read_text_line(std::istream& in, std::string& line) {
    line.clear();
    const std::istream::sentry ready(in, true);
    if (!ready) return LineRead::End;
    std::streambuf* buffer = in.rdbuf();
    using Traits = std::char_traits<char>;
    bool any = false;  // a character or a line end was taken
    for (;;) {
        Traits::int_type c = Traits::eof();
        try {
            c = buffer->sbumpc();
        } catch (...) {
            // A device that fails is a read error, as std::getline reports it.
            in.setstate(std::ios::badbit);
            return LineRead::End;
        }
        if (Traits::eq_int_type(c, Traits::eof())) {
            in.setstate(any ? std::ios::eofbit : std::ios::eofbit | std::ios::failbit);
            if (!any) return LineRead::End;
            break;
        }
        any = true;
        if (Traits::to_char_type(c) == '\n') break;
        // Checked after the "\n" test and before storing, so a line of exactly kMaxLineLength
        // characters still reads, while one more character, even a "\r", gives TooLong.
        if (line.size() == kMaxLineLength) {
            in.setstate(std::ios::failbit);
            return LineRead::TooLong;
        }
        line.push_back(Traits::to_char_type(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return LineRead::Line;
}

}  // namespace korva
