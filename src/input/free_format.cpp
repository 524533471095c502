#include "input/free_format.hpp"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <istream>
#include <system_error>

#include "model/read_limits.hpp"
#include "model/text_field.hpp"

namespace korva {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool ends_value(char c) {
    return is_blank(c) || c == ',';
}

std::string_view without_plus(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    return text;
}

// Optional sign, then one or more digits, within the range of a 32-bit integer.
std::optional<std::int32_t> parse_integer(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == text.size()) return std::nullopt;
    for (std::size_t j = i; j < text.size(); ++j) {
        if (!is_digit(text[j])) return std::nullopt;
    }
    const std::string_view digits = without_plus(text);
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// Optional sign, a mantissa with at least one digit and at most one decimal point, then an
// optional exponent letter (e, E, d, D) with an optional sign and at least one digit. The text is
// converted with correct rounding, as the nearest double. Checked here whole first: a text in the
// form std::from_chars reads (no leading '+', no d or D) is converted where it stands, the others
// after rewriting into that form.
std::optional<double> parse_real(std::string_view text) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    const bool plus = n > 0 && text[0] == '+';
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    bool mantissa_digit = false;
    bool point = false;
    for (; i < n; ++i) {
        if (is_digit(text[i])) {
            mantissa_digit = true;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!mantissa_digit) return std::nullopt;
    std::size_t letter = std::string_view::npos;
    if (i < n) {
        const char c = text[i];
        if (c != 'e' && c != 'E' && c != 'd' && c != 'D') return std::nullopt;
        letter = i++;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        if (i == n) return std::nullopt;
        for (; i < n; ++i) {
            if (!is_digit(text[i])) return std::nullopt;
        }
    }
    std::string normal;
    if (plus ||
        (letter != std::string_view::npos && (text[letter] == 'd' || text[letter] == 'D'))) {
        normal.assign(plus ? text.substr(1) : text);
        if (letter != std::string_view::npos) normal[letter - (plus ? 1 : 0)] = 'e';
        text = normal;
    }
    double value = 0.0;
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string_view kind_name(FieldKind kind) {
    return kind == FieldKind::Integer ? "an integer" : "a real";
}

// "an integer", "7 reals", "4 integers", "7 values".
std::string expected_values(std::span<const FieldSpec> fields) {
    if (fields.size() == 1) return std::string(kind_name(fields.front().kind));
    bool all_integer = true;
    bool all_real = true;
    for (const FieldSpec& field : fields) {
        all_integer = all_integer && field.kind == FieldKind::Integer;
        all_real = all_real && field.kind == FieldKind::Real;
    }
    const std::string_view plural = all_integer ? " integers" : all_real ? " reals" : " values";
    return std::to_string(fields.size()) + std::string(plural);
}

}  // namespace

std::string Name::text() const {
    std::string out;
    out.reserve(head.size() + middle.size() + 12 + tail.size());
    out.append(head).append(middle);
    if (number >= 0) out += std::to_string(number);
    return out.append(tail);
}

RecordReader::RecordReader(std::istream& in, std::string_view file_name, std::size_t max_bytes)
    : in_(&in), file_name_(file_name), max_bytes_(max_bytes) {}

static_assert(kMaxInputFileSize == std::size_t{256} << 20, "the default of RecordReader");

RecordReader::RecordReader(InputText input, std::string_view file_name)
    : input_(input), file_name_(file_name) {}

InputError RecordReader::error_at(int line, std::string_view what) const {
    return InputError{file_name_ + ":" + std::to_string(line) + ": " + std::string(what)};
}

// The next line of the text, as read_text_line takes it from a stream: up to the next "\n" or
// the end, a "\r" before the line end dropped; more than kMaxLineLength characters before a
// line end (the "\r" counted) is a line too long, after which nothing more is read.
bool RecordReader::next_line_in_memory() {
    const std::string_view text = input_.text;
    if (next_ == 0 && text.size() > kMaxInputFileSize) too_large_ = true;
    if (too_long_ || too_large_ || next_ >= text.size()) return false;
    const char* begin = text.data() + next_;
    const std::size_t left = text.size() - next_;
    const auto* end =
        static_cast<const char*>(std::memchr(begin, '\n', std::min(left, kMaxLineLength + 1)));
    const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - begin) : left;
    if (length > kMaxLineLength) {
        too_long_ = true;
        return false;
    }
    next_ += length + (end != nullptr ? 1 : 0);
    line_ = std::string_view(begin, length);
    if (!line_.empty() && line_.back() == '\r') line_.remove_suffix(1);
    return true;
}

bool RecordReader::next_line() {
    if (in_ == nullptr) {
        if (!next_line_in_memory()) return false;
    } else {
        if (too_large_) return false;
        const LineRead read = read_text_line(*in_, held_);
        if (read == LineRead::TooLong) too_long_ = true;
        if (read != LineRead::Line) return false;
        // A stream (a pipe, a device) has no size to look at first: its lines are counted.
        bytes_read_ += held_.size() + 1;
        if (bytes_read_ > max_bytes_) {
            too_large_ = true;
            return false;
        }
        line_ = held_;
    }
    ++line_number_;
    if (line_number_ == 1 && line_.starts_with(kByteOrderMark))
        line_.remove_prefix(kByteOrderMark.size());
    pos_ = 0;
    return true;
}

bool RecordReader::read_failed() const {
    return in_ != nullptr ? in_->bad() : input_.read_failed;
}

std::string RecordReader::found_at_end() const {
    if (too_long_) return "a line longer than 1 MiB";
    if (too_large_) return "a file larger than " + std::to_string(max_bytes_ >> 20) + " MiB";
    return read_failed() ? "a read error" : "the end of the file";
}

std::optional<std::string> RecordReader::unread_line_note() {
    line_open_ = false;
    while (next_line()) {
        if (line_.find_first_not_of(" \t") == std::string::npos) continue;
        return file_name_ + ":" + std::to_string(line_number_) +
               ": this line and any after it are not read (the last record ends before it)";
    }
    if (too_long_ || too_large_) {
        return file_name_ + ":" + std::to_string(line_number_ + 1) +
               ": this line and any after it are not read (the last record ends before it)";
    }
    return std::nullopt;
}

std::optional<InputError> RecordReader::read_text(std::string_view record_name, std::string& text) {
    line_open_ = false;
    if (!next_line()) {
        return error_at(line_number_ + 1,
                        "expected " + std::string(record_name) + ", found " + found_at_end());
    }
    text.assign(line_);
    return std::nullopt;
}

std::optional<InputError> RecordReader::read_record(const Name& record_name,
                                                    std::span<const FieldSpec> fields,
                                                    std::span<FieldValue> values) {
    assert(values.size() == fields.size());
    for (std::size_t n = 0; n < fields.size(); ++n) {
        // A record starts on a new line; between two values one comma may stand among the blanks
        // and line ends, before the first value none.
        const int commas_allowed = n == 0 ? 0 : 1;
        int commas = 0;
        for (;;) {
            if (!line_open_) {
                if (!next_line()) {
                    const std::string found = (n == 0 || too_long_ || too_large_ || read_failed())
                                                  ? found_at_end()
                                                  : std::to_string(n);
                    // A record not begun is missing at the line after the last one; a record
                    // cut short ends on the last line. A line too long is named itself.
                    const int line =
                        (n == 0 || too_long_ || too_large_) ? line_number_ + 1 : line_number_;
                    return error_at(line, "expected " + expected_values(fields) + " for " +
                                              record_name.text() + ", found " + found);
                }
                line_open_ = true;
            }
            while (pos_ < line_.size() && is_blank(line_[pos_])) ++pos_;
            if (pos_ == line_.size()) {
                line_open_ = false;
                continue;
            }
            if (line_[pos_] != ',') break;
            if (commas == commas_allowed) {
                return error_at(line_number_, "expected " + std::string(kind_name(fields[n].kind)) +
                                                  " for " + fields[n].name.text() +
                                                  ", found an empty value");
            }
            ++commas;
            ++pos_;
        }
        const std::size_t start = pos_;
        while (pos_ < line_.size() && !ends_value(line_[pos_])) ++pos_;
        const std::string_view token = std::string_view(line_).substr(start, pos_ - start);

        FieldValue& value = values[n];
        value.line = line_number_;
        bool readable = false;
        if (fields[n].kind == FieldKind::Integer) {
            const std::optional<std::int32_t> integer = parse_integer(token);
            if (integer) value.integer = *integer;
            readable = integer.has_value();
        } else {
            const std::optional<double> real = parse_real(token);
            if (real) value.real = *real;
            readable = real.has_value();
        }
        if (!readable) {
            return error_at(line_number_, "expected " + std::string(kind_name(fields[n].kind)) +
                                              " for " + fields[n].name.text() + ", found '" +
                                              std::string(token) + "'");
        }
    }
    // The rest of the line of the last value is skipped.
    line_open_ = false;
    return std::nullopt;
}

std::optional<InputError> check_count(const RecordReader& reader, const FieldValue& count,
                                      std::string_view name, int maximum) {
    const std::string head = std::string(name) + " is " + std::to_string(count.integer);
    if (count.integer < 0) return reader.error_at(count.line, head + ", it must not be negative");
    if (count.integer > maximum) {
        return reader.error_at(count.line,
                               head + ", at most " + std::to_string(maximum) + " are allowed");
    }
    return std::nullopt;
}

}  // namespace korva
