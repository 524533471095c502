/*
 * Reads one cone test out of AGS4 text in two passes. read_groups splits each line into quoted
 * fields and gathers the groups, which are separated by blank lines. It checks that each group
 * runs HEADING, UNIT, then TYPE or DATA rows, and that every row has as many fields as its
 * headings. take_test then finds LOCA and SCPT and checks their columns and units. It chooses the
 * test or the pushes asked for, checks them against SCPG when that group exists, and fills the
 * ConeTest with raw points, push depth ranges and ground level. Every error names the file and
 * line; read_ags4 runs both passes in order.
 */
#include "cpt_import/ags_reader.hpp"

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cpt_import/text_scan.hpp"

namespace korva::cpt_import {

namespace {

struct Row {
    // Kept with its file line so later checks can point at the exact DATA row.
    std::vector<std::string> fields;  // without the leading row kind
    int line = 0;
};

struct Group {
    std::string name;
    int line = 0;  // of its GROUP row
    // add_row makes units and every data row as long as headings, so an index found here is valid
    // in all of them.
    std::vector<std::string> headings;
    std::vector<std::string> units;
    std::vector<Row> data;

    // Index of a heading in the data fields, or -1.
    int column(std::string_view heading) const {
        // With a repeated heading the first one wins.
        const auto it = std::find(headings.begin(), headings.end(), heading);
        return it == headings.end() ? -1 : static_cast<int>(it - headings.begin());
    }
};

// A cone test of group SCPT: its location and its test number (empty without SCPG_TESN).
struct TestKey {
    std::string location;
    std::string number;
};

class AgsReader {
  public:
    explicit AgsReader(std::string_view file_name) : file_name_(file_name) {}

    std::optional<InputError> read_groups(std::string_view text);
    std::optional<InputError> take_test(const ReadOptions& options, ConeTest& test);

  private:
    InputError error(int line, const std::string& what) const {
        // Messages read "file:line: what".
        return InputError{file_name_ + ":" + std::to_string(line) + ": " + what};
    }
    std::optional<InputError> split_row(std::string_view line, int number,
                                        std::vector<std::string>& fields) const;
    std::optional<InputError> add_row(std::vector<std::string> fields, int number);
    std::optional<InputError> needed_column(const Group& group, std::string_view heading,
                                            int& column) const;
    std::optional<InputError> choose_test(const Group& scpt, int loca_col, int tesn_col,
                                          const ReadOptions& options, std::vector<TestKey>& chosen,
                                          std::string& name) const;
    std::optional<InputError> listed_in_scpg(const Group& scpg, const TestKey& key,
                                             const std::string& name) const;
    std::optional<InputError> fill_test(const Group& loca, int loca_id, const Group& scpt,
                                        const std::vector<TestKey>& keys, ConeTest& test) const;

    std::string file_name_;
    std::deque<Group> groups_;  // a deque: open_ stays valid while groups are added
    Group* open_ = nullptr;     // the group being read, until a blank line
    // Rejects a repeated group name and reports where the name first appeared.
    std::map<std::string, int, std::less<>> group_lines_;  // line of each group's GROUP row
    // The line given to end-of-file errors; at least 1 even for empty text.
    int last_line_ = 1;
};

// A row of quoted fields: "a","b","c""d" (a doubled quote inside a field is one quote).
std::optional<InputError> AgsReader::split_row(std::string_view line, int number,
                                               std::vector<std::string>& fields) const {
    // Example: "a","b""c" gives the fields a and b"c. The row must begin with a quote and end
    // right after a closing quote.
    std::size_t i = 0;
    for (;;) {
        if (i >= line.size() || line[i] != '"') {
            return error(number, "expected a quoted field at column " + std::to_string(i + 1) +
                                     " of an AGS4 row, found " + quoted(line.substr(i)));
        }
        std::string field;
        for (++i;;) {
            // Up to the next quote in one piece: it closes the field or, doubled, is one quote.
            const std::size_t quote = line.find('"', i);
            if (quote == std::string_view::npos) {
                return error(number, "expected a closing quote before the end of the line");
            }
            field.append(line.substr(i, quote - i));
            i = quote;
            // A doubled quote adds one quote and the scan goes on; a single quote closes the
            // field.
            if (i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                i += 2;
            } else {
                break;
            }
        }
        fields.push_back(std::move(field));
        ++i;
        // The row ends only right after a closing quote; a trailing comma brings the loop back to
        // its start, which then reports a missing quoted field.
        if (i == line.size()) return std::nullopt;
        if (line[i] != ',') {
            return error(number,
                         "expected a comma after a quoted field, found " + quoted(line.substr(i)));
        }
        ++i;
    }
}

std::optional<InputError> AgsReader::add_row(std::vector<std::string> fields, int number) {
    // split_row always yields at least one field, so front() exists; the kind is copied before the
    // erase removes it.
    const std::string kind = fields.front();
    fields.erase(fields.begin());
    if (kind == "GROUP") {
        // A GROUP row is taken only when no group is open, that is at the start or after a blank
        // line, and it must carry exactly one non-empty name.
        if (open_ != nullptr || fields.size() != 1 || fields[0].empty()) {
            return error(number, "expected a blank line and then one group name in a GROUP row");
        }
        if (const auto [seen, added] = group_lines_.emplace(fields[0], number); !added) {
            return error(number, "expected each group once, found " + quoted(fields[0]) +
                                     " again (first on line " + std::to_string(seen->second) + ")");
        }
        // groups_ is a deque, so push_back leaves the open_ pointer to an earlier group valid.
        groups_.push_back({fields[0], number, {}, {}, {}});
        open_ = &groups_.back();
        return std::nullopt;
    }
    if (open_ == nullptr) return error(number, "expected a GROUP row, found " + quoted(kind));
    const bool heading = kind == "HEADING";
    // Stage 0 wants HEADING, stage 1 UNIT, stage 2 TYPE or DATA. Example: GROUP followed directly
    // by UNIT fails with "expected a HEADING row".
    const std::size_t stage = open_->headings.empty() ? 0 : open_->units.empty() ? 1 : 2;
    const char* expected = stage == 0 ? "HEADING" : stage == 1 ? "UNIT" : "TYPE or DATA";
    if ((stage == 0) != heading || (stage == 1 && kind != "UNIT") ||
        (stage == 2 && kind != "TYPE" && kind != "DATA")) {
        return error(number, "expected a " + std::string(expected) + " row in group " +
                                 escaped(open_->name) + ", found " + quoted(kind));
    }
    // UNIT, TYPE and DATA rows must match the heading count, which later lets columns be indexed
    // without bounds checks.
    if (!heading && fields.size() != open_->headings.size()) {
        return error(number, "expected " + std::to_string(open_->headings.size()) +
                                 " fields after the row kind, as the HEADING row of group " +
                                 escaped(open_->name) + ", found " + std::to_string(fields.size()));
    }
    if (heading) {
        open_->headings = std::move(fields);
    } else if (kind == "UNIT") {
        open_->units = std::move(fields);
    } else if (kind == "DATA") {
        open_->data.push_back({std::move(fields), number});
    }
    return std::nullopt;
}

std::optional<InputError> AgsReader::read_groups(std::string_view text) {
    const std::vector<std::string_view> lines = split_lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i + 1);
        const std::string_view line = trim(lines[i]);
        // Lines are trimmed first, so a whitespace-only line also closes the group; a group
        // without its UNIT row cannot be closed.
        if (line.empty()) {
            if (open_ != nullptr && open_->units.empty()) {
                return error(number, "expected the HEADING and UNIT rows of group " +
                                         escaped(open_->name) + " before a blank line");
            }
            open_ = nullptr;
            continue;
        }
        std::vector<std::string> fields;
        if (auto e = split_row(line, number, fields)) return e;
        if (auto e = add_row(std::move(fields), number)) return e;
    }
    // A file may end without a blank line, as long as the open group already has its UNIT row.
    last_line_ = std::max<int>(1, static_cast<int>(lines.size()));
    if (open_ != nullptr && open_->units.empty()) {
        return error(last_line_, "expected the HEADING and UNIT rows of group " +
                                     escaped(open_->name) + ", found the end of the file");
    }
    return std::nullopt;
}

std::optional<InputError> AgsReader::needed_column(const Group& group, std::string_view heading,
                                                   int& column) const {
    // A missing heading is reported on the group's GROUP row.
    column = group.column(heading);
    if (column < 0) {
        return error(group.line, "expected the heading " + std::string(heading) + " in group " +
                                     escaped(group.name));
    }
    return std::nullopt;
}

std::string test_name(const TestKey& key, bool with_number) {
    return with_number ? key.location + "/" + key.number : key.location;
}

// A test is named "LOCA_ID" when its location has one, else "LOCA_ID/SCPG_TESN"; the name of a
// location with several (downhole pushes) takes them all, as one profile.
std::optional<InputError> AgsReader::choose_test(const Group& scpt, int loca_col, int tesn_col,
                                                 const ReadOptions& options,
                                                 std::vector<TestKey>& chosen,
                                                 std::string& name) const {
    // The tests that have rows in SCPT, in order of first appearance.
    std::vector<TestKey> keys;
    std::set<std::pair<std::string, std::string>> seen;
    std::map<std::string, int> per_location;
    for (const Row& row : scpt.data) {
        TestKey key{row.fields[static_cast<std::size_t>(loca_col)],
                    tesn_col < 0 ? "" : row.fields[static_cast<std::size_t>(tesn_col)]};
        if (seen.insert({key.location, key.number}).second) {
            keys.push_back(key);
            ++per_location[key.location];
        }
    }
    if (keys.empty()) return error(scpt.line, "expected DATA rows in group SCPT, found none");
    std::vector<std::string> names;
    for (const auto& key : keys) {
        // The number is added only when the location has several tests. Example: BH1 with tests 1
        // and 2 shows "BH1/1" and "BH1/2", while a lone BH2 shows "BH2".
        const std::string shown = test_name(key, per_location[key.location] > 1);
        names.push_back(shown);
        // An empty test_id matches every test; otherwise the shown name, the full location/number
        // name or the bare location matches. The bare location takes all of its pushes and names
        // the result after the location.
        if (options.test_id.empty() || options.test_id == shown ||
            options.test_id == test_name(key, true) || options.test_id == key.location) {
            chosen.push_back(key);
            name = options.test_id == key.location ? key.location : shown;
        }
    }
    const bool one_location =
        !chosen.empty() && std::all_of(chosen.begin(), chosen.end(), [&](const TestKey& k) {
            return k.location == chosen.front().location;
        });
    // Accepted are exactly one match, or a requested id whose matches all share one location. An
    // empty id with several tests lists them; an id that matches nothing falls through to the
    // second error.
    if (chosen.size() == 1 || (!options.test_id.empty() && one_location)) return std::nullopt;
    if (options.test_id.empty()) {
        return error(scpt.line, "expected one cone test, found " + std::to_string(keys.size()) +
                                    " (" + listed_names(names) +
                                    "); choose one with --test (a location takes all its pushes)");
    }
    return error(scpt.line, "expected the test " + quoted(options.test_id) + ", found " +
                                std::to_string(keys.size()) + " (" + listed_names(names) + ")");
}

std::optional<InputError> AgsReader::take_test(const ReadOptions& options, ConeTest& test) {
    const auto find = [&](std::string_view name) -> const Group* {
        for (const Group& g : groups_) {
            if (g.name == name) return &g;
        }
        return nullptr;
    };
    const Group* loca = find("LOCA");
    const Group* scpt = find("SCPT");
    if (loca == nullptr || scpt == nullptr) {
        return error(last_line_, std::string("expected the group ") +
                                     (loca == nullptr ? "LOCA" : "SCPT") +
                                     " (locations and cone test rows), found the end of the file");
    }
    int loca_id = 0, scpt_loca = 0, depth_col = 0, qc_col = 0;
    if (auto e = needed_column(*loca, "LOCA_ID", loca_id)) return e;
    if (auto e = needed_column(*scpt, "LOCA_ID", scpt_loca)) return e;
    if (auto e = needed_column(*scpt, "SCPT_DPTH", depth_col)) return e;
    if (auto e = needed_column(*scpt, "SCPT_RES", qc_col)) return e;
    // The unit index is valid because add_row made the UNIT row as long as the headings.
    const std::string& depth_unit = scpt->units[static_cast<std::size_t>(depth_col)];
    const std::string& qc_unit = scpt->units[static_cast<std::size_t>(qc_col)];
    if (!is_metres(depth_unit) || !kilopascals_per(qc_unit)) {
        // The HEADING row must be the very next line after GROUP and the UNIT row the line after
        // that, since a blank line between them is an error, so line + 2 is the UNIT row.
        return error(scpt->line + 2,
                     "expected SCPT_DPTH in m and SCPT_RES in MN/m2, MPa, kN/m2 "
                     "or kPa in the UNIT row, found " +
                         quoted(depth_unit) + " and " + quoted(qc_unit));
    }
    std::vector<TestKey> keys;
    // -1 when SCPT has no SCPG_TESN column; every key number is then empty.
    const int tesn_col = scpt->column("SCPG_TESN");
    if (auto e = choose_test(*scpt, scpt_loca, tesn_col, options, keys, test.id)) return e;
    // SCPG is optional. When present, each chosen test needs a row there, and the error uses the
    // full name when several pushes were chosen.
    if (const Group* scpg = find("SCPG")) {
        for (const TestKey& key : keys) {
            if (auto e =
                    listed_in_scpg(*scpg, key, keys.size() > 1 ? test_name(key, true) : test.id))
                return e;
        }
    }
    return fill_test(*loca, loca_id, *scpt, keys, test);
}

std::optional<InputError> AgsReader::listed_in_scpg(const Group& scpg, const TestKey& key,
                                                    const std::string& name) const {
    const int loca = scpg.column("LOCA_ID");
    const int tesn = scpg.column("SCPG_TESN");
    for (const Row& row : scpg.data) {
        // A column that SCPG lacks matches any value.
        if ((loca < 0 || row.fields[static_cast<std::size_t>(loca)] == key.location) &&
            (tesn < 0 || row.fields[static_cast<std::size_t>(tesn)] == key.number)) {
            return std::nullopt;
        }
    }
    return error(scpg.line, "expected a row of group SCPG for the test " + quoted(name) +
                                " of group SCPT, found none");
}

std::optional<InputError> AgsReader::fill_test(const Group& loca, int loca_id, const Group& scpt,
                                               const std::vector<TestKey>& keys,
                                               ConeTest& test) const {
    // All four columns exist, as take_test checked before calling.
    const int scpt_loca = scpt.column("LOCA_ID");
    const int tesn = scpt.column("SCPG_TESN");
    const auto depth_col = static_cast<std::size_t>(scpt.column("SCPT_DPTH"));
    const auto qc_col = static_cast<std::size_t>(scpt.column("SCPT_RES"));
    // take_test already accepted this unit, so the optional holds a factor.
    const double qc_factor = *kilopascals_per(scpt.units[qc_col]);
    // choose_test leaves either a single key or keys of one location, so the first key's location
    // serves for all.
    const std::string& location_id = keys.front().location;
    std::map<std::string, std::size_t> push_of;  // test number -> index in pushes
    std::vector<Push> pushes;
    for (const TestKey& key : keys) {
        push_of.emplace(key.number, pushes.size());
        pushes.push_back({test_name(key, true), 0.0, 0.0, 0});
    }
    for (const Row& row : scpt.data) {
        if (row.fields[static_cast<std::size_t>(scpt_loca)] != location_id) continue;
        // Rows of tests at the same location that were not chosen are skipped.
        const auto push =
            push_of.find(tesn >= 0 ? row.fields[static_cast<std::size_t>(tesn)] : std::string());
        if (push == push_of.end()) continue;
        RawPoint point;
        point.line = row.line;
        // An empty depth or qc field keeps the point but marks it missing; any other field that is
        // not a number stops the read.
        for (const auto& [col, out] :
             {std::pair{depth_col, &point.depth_m}, std::pair{qc_col, &point.qc_kpa}}) {
            const std::string& field = row.fields[col];
            if (field.empty()) {
                point.missing = true;
            } else if (const auto value = parse_number(field)) {
                *out = *value;
            } else {
                return error(row.line, "expected a number or an empty field for " +
                                           escaped(scpt.headings[col]) + ", found " +
                                           quoted(field));
            }
        }
        // Only rows with a depth widen a push's range. Example: depths 2.0, 1.0 and 3.5 give a top
        // of 1.0 and a bottom of 3.5.
        if (!row.fields[depth_col].empty()) {
            Push& p = pushes[push->second];
            p.top_m = p.rows == 0 ? point.depth_m : std::min(p.top_m, point.depth_m);
            p.bottom_m = p.rows == 0 ? point.depth_m : std::max(p.bottom_m, point.depth_m);
            ++p.rows;
        }
        // qc is stored multiplied by the factor of the qc unit in the UNIT row.
        point.qc_kpa *= qc_factor;
        test.rows.push_back(point);
    }
    // Pushes are kept only when there are several, ordered by top depth; the stable sort keeps
    // first-appearance order for equal tops.
    if (pushes.size() > 1) {
        std::stable_sort(pushes.begin(), pushes.end(),
                         [](const Push& a, const Push& b) { return a.top_m < b.top_m; });
        test.pushes = std::move(pushes);
    }
    const auto location = std::find_if(loca.data.begin(), loca.data.end(), [&](const Row& r) {
        return r.fields[static_cast<std::size_t>(loca_id)] == location_id;
    });
    if (location == loca.data.end()) {
        // rows is not empty here, since the row that produced the first key has this location and
        // was added above.
        return error(test.rows.front().line, "expected the location " + quoted(location_id) +
                                                 " of this SCPT row in group LOCA, found none");
    }
    const int gl = loca.column("LOCA_GL");
    // LOCA_GL is optional; when present, its field's parse result is stored as it comes.
    if (gl >= 0)
        test.surface_level_m = parse_number(location->fields[static_cast<std::size_t>(gl)]);
    // The last row in file order gives the end line.
    test.end_line = test.rows.back().line;
    return std::nullopt;
}

}  // namespace

std::optional<InputError> read_ags4(std::string_view text, std::string_view file_name,
                                    const ReadOptions& options, ConeTest& test) {
    // Reset first so nothing from an earlier use of test remains; groups may appear in any order,
    // since take_test searches all of them.
    test = ConeTest{};
    AgsReader reader(file_name);
    if (auto e = reader.read_groups(text)) return e;
    return reader.take_test(options, test);
}

}  // namespace korva::cpt_import
