// Small text helpers shared by the cone data readers: lines with their numbers, trimming,
// strict numbers and the units the formats write.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korva::cpt_import {

// Splits a text into lines without their line ends ("\n" or "\r\n"); a UTF-8 byte-order mark
// at the start is dropped. Line i of the result is line i + 1 of the file.
std::vector<std::string_view> split_lines(std::string_view text);

std::string_view trim(std::string_view s);

// Splits at every `separator`; with separator ' ' any run of blanks and tabs separates and
// leading or trailing blanks give no empty field. Fields are trimmed.
std::vector<std::string_view> split_fields(std::string_view s, char separator);
// The same into `fields` (emptied first), whose storage a loop over rows reuses.
void split_fields(std::string_view s, char separator, std::vector<std::string_view>& fields);

// A finite decimal number, optionally signed, with an optional exponent ("-1.5", "2.", ".5",
// "1.2E+01"); nothing else on the field.
std::optional<double> parse_number(std::string_view s);

// An integer, optionally signed.
std::optional<long> parse_integer(std::string_view s);

// Factor from a stress unit to kPa: MPa and MN/m2 (1000), kPa and kN/m2 (1). Case is ignored,
// and "m^2" or "m²" stand for "m2". Empty when the unit is not a stress unit the readers know.
std::optional<double> kilopascals_per(std::string_view unit);

// True when the unit names metres ("m", any case).
bool is_metres(std::string_view unit);

// A text from a file as it may be printed: every control character (below 0x20, 0x7F, and the
// C1 controls U+0080..U+009F in UTF-8) as \xNN, so that an escape sequence or a line break in a
// file cannot act on the terminal.
std::string escaped(std::string_view s);

// Quotes a found text for a message, cut to 40 characters and escaped: 'abc'.
std::string quoted(std::string_view s);

// The names of a file's tests for a message: escaped, separated by ", ", the first ten only and
// then " and N more".
std::string listed_names(const std::vector<std::string>& names);

}  // namespace korva::cpt_import
