// A CSV text built row by row: fields separated by commas, rows ended by "\n", texts quoted when
// they hold a comma, a quote or a line break (quotes doubled), numbers written by std::to_chars in
// their shortest form that reads back to the same double; a value that is not finite (NaN, an
// infinity) is an empty field.
#pragma once

#include <charconv>
#include <initializer_list>
#include <string>
#include <string_view>

#include "export/text_out.hpp"

namespace korva::exporting {

class CsvText {
  public:
    explicit CsvText(TextOut& out) : out_(out) {}

    CsvText& number(double value) {
        out_.advance(out_.digits(field(32), value));
        return *this;
    }
    // A field already formatted (a value repeated on many rows, formatted once).
    CsvText& formatted(std::string_view text) {
        char* at = field(text.size());
        std::memcpy(at, text.data(), text.size());
        out_.advance(at + text.size());
        return *this;
    }
    CsvText& integer(long long value) {
        char* at = field(24);
        out_.advance(std::to_chars(at, at + 24, value).ptr);
        return *this;
    }
    CsvText& text(std::string_view value);
    // A text as its field reads (quoted when it must be), for a text repeated on many rows.
    static std::string field_text(std::string_view value);
    CsvText& empty() {
        out_.advance(field(0));
        return *this;
    }
    void end_row() {
        out_.put('\n');
        row_start_ = true;
    }

    // A header row of names, ended.
    void header(std::initializer_list<std::string_view> names) {
        for (std::string_view name : names) text(name);
        end_row();
    }

  private:
    // Room for a field of up to `size` characters, after its separator.
    char* field(std::size_t size) {
        char* at = out_.room(size + 1);
        if (!row_start_) *at++ = ',';
        row_start_ = false;
        return at;
    }
    TextOut& out_;
    bool row_start_ = true;
};

inline std::string CsvText::field_text(std::string_view value) {
    std::string field(value);
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) return field;
    field = '"';
    for (char c : value) {
        if (c == '"') field.push_back('"');
        field.push_back(c);
    }
    field.push_back('"');
    return field;
}

inline CsvText& CsvText::text(std::string_view value) {
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) return formatted(value);
    return formatted(field_text(value));
}

}  // namespace korva::exporting
