// A CSV text built row by row: fields separated by commas, rows ended by "\n", texts quoted when
// they hold a comma, a quote or a line break (quotes doubled), numbers written by std::to_chars in
// their shortest form that reads back to the same double.
#pragma once

#include <charconv>
#include <string>
#include <string_view>

namespace korva::exporting {

// The shortest text that reads back to `value` (std::to_chars), into `digits` (32 characters);
// returns its end. Whole numbers of up to five digits, common in the tables (lengths at whole
// increments, zeros), take the integer conversion, which gives the same text far faster; larger
// ones may be shorter in exponent form ("1e+05"), so they take the general path.
inline char* shortest_digits(char* digits, double value) {
    if (value > -1.0e5 && value < 1.0e5 && value != 0.0) {
        const auto whole = static_cast<long>(value);
        if (static_cast<double>(whole) == value) {
            return std::to_chars(digits, digits + 32, whole).ptr;
        }
    }
    return std::to_chars(digits, digits + 32, value).ptr;
}

class CsvText {
  public:
    explicit CsvText(std::size_t expected_size = 0) { text_.reserve(expected_size); }

    CsvText& number(double value) {
        separate();
        char digits[32];
        text_.append(digits, shortest_digits(digits, value));
        return *this;
    }
    // A field already formatted (a value repeated on many rows, formatted once).
    CsvText& formatted(std::string_view field) {
        separate();
        text_.append(field);
        return *this;
    }
    CsvText& integer(long long value) {
        separate();
        char digits[24];
        const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
        text_.append(digits, end.ptr);
        return *this;
    }
    CsvText& text(std::string_view value);
    CsvText& empty() {
        separate();
        return *this;
    }
    void end_row() {
        text_.push_back('\n');
        row_start_ = true;
    }

    // A header row of names, ended.
    void header(std::initializer_list<std::string_view> names) {
        for (std::string_view name : names) text(name);
        end_row();
    }

    std::string take() { return std::move(text_); }

  private:
    void separate() {
        if (!row_start_) text_.push_back(',');
        row_start_ = false;
    }
    std::string text_;
    bool row_start_ = true;
};

inline CsvText& CsvText::text(std::string_view value) {
    separate();
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
        text_.append(value);
        return *this;
    }
    text_.push_back('"');
    for (char c : value) {
        if (c == '"') text_.push_back('"');
        text_.push_back(c);
    }
    text_.push_back('"');
    return *this;
}

}  // namespace korva::exporting
