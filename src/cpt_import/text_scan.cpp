/*
 * Text helpers the cone readers build on. split_lines and split_fields cut a text into views of
 * lines and fields, and parse_number and parse_integer accept a field only when all of it is a
 * finite number. kilopascals_per and is_metres compare units after normalising them, and escaped,
 * quoted and listed_names make found text fit to print in messages.
 */
#include "cpt_import/text_scan.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace korva::cpt_import {

std::vector<std::string_view> split_lines(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<std::string_view> lines;
    // One line per line feed, plus one for a last line without a line end.
    lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    // An empty text gives no lines, and a final line feed adds no empty line: a, line feed, line
    // feed, b, line feed gives a, an empty line and b.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Only one carriage return before the line feed is removed.
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string_view trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> split_fields(std::string_view s, char separator) {
    std::vector<std::string_view> fields;
    split_fields(s, separator, fields);
    return fields;
}

void split_fields(std::string_view s, char separator, std::vector<std::string_view>& fields) {
    fields.clear();
    // With blanks no empty field can arise: a blank or empty text gives no fields at all.
    if (separator == ' ') {
        std::size_t i = 0;
        while (i < s.size()) {
            while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
            const std::size_t start = i;
            while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
            if (i > start) fields.push_back(s.substr(start, i - start));
        }
        return;
    }
    // With any other separator each one splits, so empty fields are kept: 1;;2 gives 1, an empty
    // field and 2, and an empty text gives one empty field.
    for (;;) {
        const std::size_t end = s.find(separator);
        fields.push_back(trim(s.substr(0, end)));
        if (end == std::string_view::npos) return;
        s.remove_prefix(end + 1);
    }
}

std::optional<double> parse_number(std::string_view s) {
    // from_chars takes no leading '+', so it is removed here.
    if (s.starts_with('+')) s.remove_prefix(1);
    if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s.front())) || s.front() == '-' ||
                       s.front() == '.')) {
        return std::nullopt;  // also refuses "inf" and "nan", which from_chars would take
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // end must reach the end of the field, so 1.5m is refused; isfinite catches -inf and -nan,
    // which pass the first check by their '-'.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<long> parse_integer(std::string_view s) {
    if (s.starts_with('+')) s.remove_prefix(1);
    long value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // A value beyond the range of long makes from_chars report an error, so it is refused.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

namespace {

std::string normalised_unit(std::string_view unit) {
    std::string u;
    for (char c : trim(unit)) {
        // Blanks and '^' are dropped and letters lowered: kN/m^2 becomes kn/m2 and M Pa becomes
        // mpa.
        if (c != ' ' && c != '^')
            u += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (u.ends_with("\xC2\xB2")) u.replace(u.size() - 2, 2, "2");  // m² written as m2
    return u;
}

}  // namespace

std::optional<double> kilopascals_per(std::string_view unit) {
    const std::string u = normalised_unit(unit);
    if (u == "mpa" || u == "mn/m2") return 1000.0;
    if (u == "kpa" || u == "kn/m2") return 1.0;
    return std::nullopt;
}

bool is_metres(std::string_view unit) {
    return normalised_unit(unit) == "m";
}

std::string escaped(std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(s.size());
    const auto hex = [&](unsigned char byte) {
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto byte = static_cast<unsigned char>(s[i]);
        const unsigned char next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0u;
        if (byte < 0x20 || byte == 0x7F) {
            hex(byte);
        } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {  // U+0080..U+009F in UTF-8
            hex(byte);
            hex(next);
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string quoted(std::string_view s) {
    constexpr std::size_t kShown = 40;
    // The cut is taken at 40 bytes before escaping, so the shown text can be longer once control
    // characters are written as \xNN.
    if (s.size() > kShown) return "'" + escaped(s.substr(0, kShown)) + "...'";
    return "'" + escaped(s) + "'";
}

std::string listed_names(const std::vector<std::string>& names) {
    constexpr std::size_t kListed = 10;
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < kListed; ++i) {
        text += (i == 0 ? "" : ", ") + escaped(names[i]);
    }
    // Thirteen names list the first ten and then " and 3 more".
    if (names.size() > kListed) text += " and " + std::to_string(names.size() - kListed) + " more";
    return text;
}

}  // namespace korva::cpt_import
