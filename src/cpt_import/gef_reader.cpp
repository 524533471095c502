/*
 * Reads one GEF cone test into a ConeTest in two passes over the file's lines. read_header walks
 * the header up to #EOH=. It holds each keyword line back until the next line shows nothing is
 * wrapped onto it, then hands it to header_line, which fills header_ through column_info and
 * column_void. At #EOH=, check_columns tests the column numbers against the last #COLUMN=. read
 * then picks the depth and cone resistance columns by quantity number with find_column, checks
 * #TESTID=, and read_rows turns each data row into a RawPoint; all steps share header_, so
 * read_header must run first.
 */
#include "cpt_import/gef_reader.hpp"

#include <map>
#include <string>
#include <vector>

#include "cpt_import/text_scan.hpp"

namespace korva::cpt_import {

namespace {

// GEF quantity numbers of the columns the profile needs.
constexpr long kPenetrationLength = 1;
constexpr long kConeResistance = 2;
constexpr long kCorrectedDepth = 11;
// Bounds #COLUMN= and every column number in #COLUMNINFO= and #COLUMNVOID=; the messages write
// 1000 as text, so they must change with it.
constexpr long kMaxColumns = 1000;

// What the header says of one column. A column named only by #COLUMNVOID= keeps quantity 0, which
// none of the wanted quantities matches, so find_column never picks it.
struct Column {
    long quantity = 0;
    std::string unit;
    std::optional<double> void_value;
    // Index 0 is the #GEFID line, which never names a column, so 0 stands for not yet set; once a
    // #COLUMNINFO= names the column this is its first #COLUMNINFO= line, else its first
    // #COLUMNVOID= line.
    std::size_t line = 0;   // index of the line that first named the column
    // check_columns uses this to name the keyword in its message, and column_info uses it to move
    // line onto its own line.
    bool void_only = true;  // named by #COLUMNVOID= alone
};

struct GefHeader {
    long column_count = 0;
    std::map<long, Column> columns;  // by column number, 1-based
    char column_separator = ' ';
    // '\0' means the header gave no #RECORDSEPARATOR=; header_line never stores it, since an empty
    // value becomes ' '.
    char record_separator = '\0';
    std::optional<double> surface_level;
    std::string datum;
    std::string test_id;
    std::size_t data_start = 0;  // index of the first line after #EOH=
};

class GefReader {
  public:
    // lines_ are views into the text that read_gef split, so that text must outlive the reader.
    GefReader(std::string_view file_name, std::vector<std::string_view> lines)
        : file_name_(file_name), lines_(std::move(lines)) {}

    std::optional<InputError> read(const ReadOptions& options, ConeTest& test);

  private:
    InputError error(std::size_t index, const std::string& what) const {
        // index is 0-based into lines_, and the message names the 1-based line: index 11 is
        // written as file:12.
        return InputError{file_name_ + ":" + std::to_string(index + 1) + ": " + what};
    }
    std::optional<InputError> read_header();
    std::optional<InputError> check_columns() const;
    std::optional<InputError> header_line(std::size_t index, std::string_view keyword,
                                          std::string_view value);
    std::optional<InputError> column_info(std::size_t index,
                                          const std::vector<std::string_view>& values);
    std::optional<InputError> column_void(std::size_t index,
                                          const std::vector<std::string_view>& values);
    std::optional<InputError> find_column(long quantity, std::string_view what, long& column);
    std::optional<InputError> read_rows(long depth_column, long qc_column, ConeTest& test);

    std::string file_name_;
    std::vector<std::string_view> lines_;
    GefHeader header_;
};

// A line enclosed in one pair of double quotes (a file that went through a spreadsheet) is read
// without them, a doubled quote inside as one.
std::string unquoted(std::string_view line) {
    // Returned as is when shorter than two characters or not enclosed. Inside, each character is
    // copied and the second quote of a pair is skipped, so a""b gives a"b; a single inner quote is
    // kept.
    if (line.size() < 2 || line.front() != '"' || line.back() != '"') return std::string(line);
    line = line.substr(1, line.size() - 2);
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        out += line[i];
        if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"') ++i;
    }
    return out;
}

std::optional<InputError> GefReader::read_header() {
    // The first line is trimmed, unquoted and trimmed again, because the quotes may enclose
    // blanks; every header line below is read in the same order.
    if (lines_.empty() || !trim(unquoted(trim(lines_[0]))).starts_with("#GEFID")) {
        return error(0, "expected #GEFID= on the first line of a GEF file");
    }
    // A header line is taken once the next one is known not to continue it.
    struct Pending {
        // Starts with an empty keyword, which header_line passes over, so the first #-line flushes
        // it without effect.
        std::size_t index = 0;
        std::string keyword;
        std::string value;
    } pending;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::string whole = unquoted(trim(lines_[i]));
        const std::string_view line = trim(whole);
        if (line.empty()) continue;
        if (!line.starts_with('#')) {
            // A long value wrapped onto a line of its own: it continues the line before (the
            // first line is #GEFID=, so there is one).
            pending.value += ' ';
            pending.value += line;
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            // Any line starting with '#' must carry '='; the keyword is what lies between '#' and
            // the first '='.
            return error(i, "expected a header line #KEYWORD= values, found " + quoted(line));
        }
        // The new #-line shows the pending one is complete, so it is checked now; an error there
        // names the pending line, not line i.
        if (auto e = header_line(pending.index, pending.keyword, pending.value)) return e;
        const std::string_view keyword = trim(line.substr(1, eq - 1));
        // The pending line was taken just above, so a #COLUMN= on the line before #EOH= still
        // counts; data rows start on the next line.
        if (keyword == "EOH") {
            header_.data_start = i + 1;
            // column_count stays 0 only when no #COLUMN= was read, since header_line refuses a
            // count below 1.
            if (header_.column_count == 0) return error(i, "expected #COLUMN= before #EOH=");
            return check_columns();
        }
        pending = {i, std::string(keyword), std::string(trim(line.substr(eq + 1)))};
    }
    // At the end of the file the last pending line is still checked first, so its own error is
    // reported before the missing #EOH=.
    if (auto e = header_line(pending.index, pending.keyword, pending.value)) return e;
    return error(lines_.empty() ? 0 : lines_.size() - 1,
                 "expected #EOH= to end the header, found the end of the file");
}

// GEF fixes no order of header lines: the column numbers of #COLUMNINFO= and #COLUMNVOID= are
// checked against the last #COLUMN= once the header is read.
std::optional<InputError> GefReader::check_columns() const {
    // The map runs in ascending column number, so the lowest column past the count is the one
    // reported.
    for (const auto& [number, c] : header_.columns) {
        if (number > header_.column_count) {
            return error(c.line, "expected a column from 1 to #COLUMN= " +
                                     std::to_string(header_.column_count) + " in #COLUMN" +
                                     (c.void_only ? "VOID" : "INFO") + "=, found " +
                                     std::to_string(number));
        }
    }
    return std::nullopt;
}

std::optional<InputError> GefReader::header_line(std::size_t index, std::string_view keyword,
                                                 std::string_view value) {
    // split_fields with ',' yields at least one field (an empty value gives one empty field), so
    // values[0] below exists.
    const std::vector<std::string_view> values = split_fields(value, ',');
    if (keyword == "COLUMN") {
        const auto n = parse_integer(values[0]);
        if (!n || *n < 1 || *n > kMaxColumns) {
            return error(index,
                         "expected a number of columns from 1 to 1000 after #COLUMN=, "
                         "found " +
                             quoted(value));
        }
        // A later #COLUMN= replaces an earlier one; check_columns and read_rows use the last.
        header_.column_count = *n;
    } else if (keyword == "COLUMNINFO") {
        return column_info(index, values);
    } else if (keyword == "COLUMNVOID") {
        return column_void(index, values);
    } else if (keyword == "COLUMNSEPARATOR" || keyword == "RECORDSEPARATOR") {
        // The value is one character; a blank is the separator itself, so take the raw text.
        if (value.size() > 1) {
            return error(index, "expected one character after #" + escaped(keyword) + "=, found " +
                                    quoted(value));
        }
        // The value was trimmed when the line was held, so a blank or a tab arrives empty and
        // becomes ' ', whose splitting also breaks at tabs.
        const char c = value.empty() ? ' ' : value[0];
        (keyword == "COLUMNSEPARATOR" ? header_.column_separator : header_.record_separator) = c;
    } else if (keyword == "ZID") {
        // values[0] is the datum code and values[1] the level; a third value is ignored, and a
        // line with one value is refused.
        const auto level = values.size() >= 2 ? parse_number(values[1]) : std::nullopt;
        if (!level) {
            return error(index, "expected #ZID= datum code, surface level, found " + quoted(value));
        }
        header_.surface_level = *level;
        header_.datum = std::string(values[0]);
    } else if (keyword == "TESTID") {
        // The whole value is kept, commas included, and read compares it as is with the chosen
        // test id.
        header_.test_id = std::string(value);
    }
    return std::nullopt;
}

std::optional<InputError> GefReader::column_info(std::size_t index,
                                                 const std::vector<std::string_view>& values) {
    // values[1] is the unit and values[3] the quantity number; values[2] is not used. A quantity
    // is taken only when at least four values are given, so values[1] exists below.
    const auto column = parse_integer(values[0]);
    const auto quantity = values.size() >= 4 ? parse_integer(values[3]) : std::nullopt;
    if (!column || !quantity) {
        return error(index, "expected #COLUMNINFO= column, unit, name, quantity number");
    }
    if (*column < 1 || *column > kMaxColumns) {
        return error(index, "expected a column from 1 to 1000 in #COLUMNINFO=, found " +
                                std::to_string(*column));
    }
    // operator[] makes the entry when no earlier line named the column, and keeps a void value
    // already set. A repeated #COLUMNINFO= replaces quantity and unit but not the line.
    Column& c = header_.columns[*column];
    if (c.line == 0 || c.void_only) c.line = index;
    c.void_only = false;
    c.quantity = *quantity;
    c.unit = std::string(values[1]);
    return std::nullopt;
}

std::optional<InputError> GefReader::column_void(std::size_t index,
                                                 const std::vector<std::string_view>& values) {
    const auto column = parse_integer(values[0]);
    // Exactly two values are accepted; read_rows compares the void value with the raw number,
    // before any unit factor.
    const auto value = values.size() == 2 ? parse_number(values[1]) : std::nullopt;
    if (!column || !value || *column < 1 || *column > kMaxColumns) {
        return error(index, "expected #COLUMNVOID= column (1 to #COLUMN=), void value");
    }
    Column& c = header_.columns[*column];
    if (c.line == 0) c.line = index;
    // A later #COLUMNVOID= of the same column replaces the value.
    c.void_value = *value;
    return std::nullopt;
}

// A unit label up to a bracket or a blank: "m (meter)" is m, "MPa (megaPascal)" is MPa.
std::string_view unit_label(std::string_view unit) {
    // With no blank or bracket, find_first_of gives npos and substr takes the whole unit. Units
    // reach here trimmed by split_fields, so a leading blank cannot empty the label.
    return trim(unit.substr(0, unit.find_first_of(" \t(")));
}

std::optional<InputError> GefReader::find_column(long quantity, std::string_view what,
                                                 long& column) {
    // Columns are tried in ascending number and the first with the quantity decides: if its unit
    // is wrong the read fails, even when a later column of that quantity has a usable unit.
    for (const auto& [number, c] : header_.columns) {
        if (c.quantity != quantity) continue;
        // Quantities 1 and 11 are lengths and must be in m; quantity 2 must be a stress unit
        // kilopascals_per knows.
        const bool length = quantity != kConeResistance;
        const std::string_view label = unit_label(c.unit);
        if (length ? !is_metres(label) : !kilopascals_per(label)) {
            // data_start - 1 is the #EOH= line, where the header as a whole is known.
            return error(header_.data_start - 1,
                         "expected the " + std::string(what) + " (#COLUMNINFO quantity " +
                             std::to_string(quantity) + ") in " + (length ? "m" : "MPa or kPa") +
                             ", found " + quoted(c.unit));
        }
        column = number;
        return std::nullopt;
    }
    return error(header_.data_start - 1, "expected a #COLUMNINFO= with quantity number " +
                                             std::to_string(quantity) + " (" + std::string(what) +
                                             ") before #EOH=");
}

std::optional<InputError> GefReader::read_rows(long depth_column, long qc_column, ConeTest& test) {
    // at() cannot throw here, since find_column returned these numbers from the map; the
    // dereference below cannot fail either, since find_column checked the unit.
    const Column& depth = header_.columns.at(depth_column);
    const Column& qc = header_.columns.at(qc_column);
    const double qc_factor = *kilopascals_per(unit_label(qc.unit));
    const char separator = header_.column_separator;
    // Reused for every row and sized by the last #COLUMN=, which fields.size() matches once the
    // count check below passes.
    std::vector<double> values(static_cast<std::size_t>(header_.column_count));
    std::vector<std::string_view> fields;
    for (std::size_t i = header_.data_start; i < lines_.size(); ++i) {
        std::string_view row = trim(lines_[i]);
        // Unlike unquoted, doubled quotes inside are not collapsed.
        if (row.size() >= 2 && row.front() == '"' && row.back() == '"') {
            row = trim(row.substr(1, row.size() - 2));  // quoted whole, as the header may be
        }
        // Only one trailing record separator is removed, and the row is trimmed again.
        if (header_.record_separator != '\0' && row.ends_with(header_.record_separator)) {
            row = trim(row.substr(0, row.size() - 1));
        }
        // A trailing column separator would give an empty last field; with blanks as separator,
        // trailing blanks give none, so nothing is removed.
        if (separator != ' ' && row.ends_with(separator)) row.remove_suffix(1);
        if (row.empty()) continue;
        split_fields(row, separator, fields);
        const auto declared = static_cast<std::size_t>(header_.column_count);
        // Free text after the declared columns (a remark on the row) is passed over; a number
        // there means the row does not have the columns the header declares.
        if (fields.size() > declared && !parse_number(fields[declared])) fields.resize(declared);
        if (static_cast<long>(fields.size()) != header_.column_count) {
            return error(i, "expected " + std::to_string(header_.column_count) +
                                " values in a data row, found " + std::to_string(fields.size()));
        }
        // Every field must be a number, not only the two the profile uses.
        for (std::size_t k = 0; k < fields.size(); ++k) {
            const auto value = parse_number(fields[k]);
            if (!value) {
                return error(i, "expected a number in column " + std::to_string(k + 1) +
                                    ", found " + quoted(fields[k]));
            }
            values[k] = *value;
        }
        RawPoint point;
        // 1-based, as messages write lines.
        point.line = static_cast<int>(i + 1);
        point.depth_m = values[static_cast<std::size_t>(depth_column - 1)];
        point.qc_kpa = values[static_cast<std::size_t>(qc_column - 1)];
        // Void values are compared exactly with the numbers as written, before the cone resistance
        // is scaled; a missing row is still stored with its numbers.
        point.missing = (depth.void_value && point.depth_m == *depth.void_value) ||
                        (qc.void_value && point.qc_kpa == *qc.void_value);
        // With MPa the factor is 1000: 4.2 MPa becomes 4200 kPa.
        point.qc_kpa *= qc_factor;
        test.rows.push_back(point);
    }
    return std::nullopt;
}

std::optional<InputError> GefReader::read(const ReadOptions& options, ConeTest& test) {
    if (auto e = read_header()) return e;
    long depth_column = 0, qc_column = 0;
    const bool corrected = options.depth == DepthKind::Corrected;
    // The depth column is looked up before the cone resistance, and both before the test id, so a
    // file without a needed column fails on that first.
    if (auto e = find_column(corrected ? kCorrectedDepth : kPenetrationLength,
                             corrected ? "corrected depth" : "penetration length", depth_column)) {
        return e;
    }
    if (auto e = find_column(kConeResistance, "cone resistance", qc_column)) return e;
    // An empty test_id accepts the file's test whatever its #TESTID=, an empty one included.
    if (!options.test_id.empty() && options.test_id != header_.test_id) {
        return error(0, "expected the test " + quoted(options.test_id) +
                            ", found #TESTID= " + quoted(header_.test_id));
    }
    test.id = header_.test_id;
    test.surface_level_m = header_.surface_level;
    test.datum = header_.datum;
    // split_lines gives no line after a final line end, so this is the number of the file's last
    // line.
    test.end_line = static_cast<int>(lines_.size());
    return read_rows(depth_column, qc_column, test);
}

}  // namespace

std::optional<InputError> read_gef(std::string_view text, std::string_view file_name,
                                   const ReadOptions& options, ConeTest& test) {
    // Cleared first, so no row of an earlier test remains; when read_rows fails, the rows before
    // the failing one stay in test.
    test = ConeTest{};
    GefReader reader(file_name, split_lines(text));
    return reader.read(options, test);
}

}  // namespace korva::cpt_import
