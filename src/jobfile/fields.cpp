// The job file's fields: read from the tree both syntaxes share (with the line of every field, for
// the messages), written back to it with the unit of each value, and checked as a whole.
#include "jobfile/fields.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "jobfile/deck.hpp"
#include "jobfile/tree.hpp"

namespace korva::jobfile {
namespace {

using Kind = Node::Kind;

// Words maps an enum to its spelling in the job file by position: name i belongs to the enum value
// whose underlying number is i. Both name and word_of depend on this, so each table below must
// list its words in the same order as the enum's values.
template <class E, std::size_t N>
struct Words {
    std::array<const char*, N> names;
    // The value is cast straight to an index with no range check, so callers must pass a value
    // below N.
    const char* name(E value) const { return names[static_cast<std::size_t>(value)]; }
};

// Reading and writing both go through these tables, so a word changed here changes the file syntax
// in both directions at once.
constexpr Words<JobUnits, 2> kUnits{{"english", "si"}};
constexpr Words<PileType, 8> kPileTypes{{"open-pipe", "closed-pipe", "timber", "concrete",
                                         "step-taper", "uniform-taper", "h-pile",
                                         "monotube-taper"}};
constexpr Words<Method, 9> kMethods{
    {"fhwa", "usace", "revised-lambda", "api-rp2a", "general", "ngi", "icp-mtd", "fugro", "uwa"}};
constexpr Words<SoilKind, 3> kSoils{{"sand", "clay", "silt"}};
constexpr Words<CptMethods, 3> kCpt{{"off", "on", "echo-only"}};
constexpr Words<UsaceCriticalDepth, 3> kCritical{{"density", "stress", "given"}};
constexpr Words<Plug, 3> kPlugs{{"computed", "plugged", "unplugged"}};
constexpr Words<SectionArea, 3> kSectionAreas{{"geometry", "given", "table"}};

// The quantity a value is measured in, so that unit_label can give its label in either unit
// system. none gives an empty label.
enum class Unit {
    none,
    length,
    small_length,
    stress,
    unit_weight,
    modulus,
    area,
    degrees,
    percent
};

// Picks the English or the SI label. Degrees and percent do not depend on the unit system, and
// none falls to the default, an empty string. For example, stress gives "psf" in English units and
// "kPa" in SI.
const char* unit_label(Unit unit, JobUnits units) {
    const bool e = units == JobUnits::english;
    switch (unit) {
        case Unit::length:
            return e ? "ft" : "m";
        case Unit::small_length:
            return e ? "in" : "mm";
        case Unit::stress:
            return e ? "psf" : "kPa";
        case Unit::unit_weight:
            return e ? "pcf" : "kN/m3";
        case Unit::modulus:
            return e ? "psi" : "kPa";
        case Unit::area:
            return e ? "in2" : "m2";
        case Unit::degrees:
            return "degrees";
        case Unit::percent:
            return "%";
        default:
            return "";
    }
}

// The words a layer value may hold besides numbers.
enum WordSet : unsigned { kNone = 0, kProgram = 1, kNoLimit = 2, kApiTable = 4 };

// One row of the layer table. decode, check_layers and encode all walk kLayerFields, so a field
// added here is read, range-checked and written back without further code. words is a bit set of
// WordSet values: the words the field accepts besides a number.
struct LayerField {
    const char* name;
    // A pointer to a member, applied as layer.*f.member to reach the LayerValue this row fills in.
    LayerValue LayerSpec::*member;
    unsigned words;
    Unit unit;
    const char* about;  // for the unit comment
};

// The order of this array is the order in which the fields are read and in which encode writes
// them. The word bits decide which fields take which words. "program" is allowed for the
// coefficient, bearing factor, method parameter, z_peak and t_residual. "none" is allowed for both
// unit limits, and "api-table" only for max_unit_friction.
const std::array<LayerField, 19> kLayerFields = {{
    {"unit_weight", &LayerSpec::unit_weight, kNone, Unit::unit_weight, "total unit weight"},
    {"earth_pressure_coefficient", &LayerSpec::earth_pressure_coefficient, kProgram, Unit::none,
     "K"},
    {"friction_angle", &LayerSpec::friction_angle, kNone, Unit::degrees, ""},
    {"bearing_factor", &LayerSpec::bearing_factor, kProgram, Unit::none, "Nq or Nc"},
    {"max_unit_friction", &LayerSpec::max_unit_friction, kNoLimit | kApiTable, Unit::stress, ""},
    {"max_unit_bearing", &LayerSpec::max_unit_bearing, kNoLimit, Unit::stress, ""},
    {"undrained_strength", &LayerSpec::undrained_strength, kNone, Unit::stress, ""},
    {"remolded_strength", &LayerSpec::remolded_strength, kNone, Unit::stress, ""},
    {"blow_count", &LayerSpec::blow_count, kNone, Unit::none, "N"},
    {"yield_stress_ratio", &LayerSpec::yield_stress_ratio, kNone, Unit::none, ""},
    {"plasticity_index", &LayerSpec::plasticity_index, kNone, Unit::percent, ""},
    {"cone_resistance", &LayerSpec::cone_resistance, kNone, Unit::stress, "qc"},
    {"unit_skin_friction", &LayerSpec::unit_skin_friction, kNone, Unit::stress, "general method"},
    {"unit_end_bearing", &LayerSpec::unit_end_bearing, kNone, Unit::stress, "general method"},
    {"lrfd_friction_factor", &LayerSpec::lrfd_friction_factor, kNone, Unit::none, ""},
    {"lrfd_bearing_factor", &LayerSpec::lrfd_bearing_factor, kNone, Unit::none, ""},
    {"method_parameter", &LayerSpec::method_parameter, kProgram, Unit::none,
     "FHWA clay case, or USACE tip movement (in or m)"},
    {"z_peak", &LayerSpec::z_peak, kProgram, Unit::small_length, ""},
    {"t_residual", &LayerSpec::t_residual, kProgram, Unit::none, ""},
}};

// end_of matches against this text when reading and end_node writes it, so the spelling is kept
// the same in both directions. A number end gives "".
const char* word_text(LayerEnd::Word word) {
    switch (word) {
        case LayerEnd::Word::program:
            return "program";
        case LayerEnd::Word::no_limit:
            return "none";
        case LayerEnd::Word::api_table:
            return "api-table";
        default:
            return "";
    }
}

// Describes a node for the "found ..." part of a message. A real is printed through number_text,
// and the return after the switch covers any kind the switch does not list.
std::string found_text(const Node& node) {
    switch (node.kind) {
        case Kind::string:
            return "the text \"" + node.text + "\"";
        case Kind::integer:
            return "the number " + std::to_string(node.integer);
        case Kind::real:
            return "the number " + number_text(node.real);
        case Kind::boolean:
            return node.boolean ? "true" : "false";
        case Kind::table:
            return "a table";
        case Kind::array:
            return "a list";
    }
    return "a value";
}

// Reads the members of one table, noting the line of every field read and every problem.
class Reader {
  public:
    // A Reader holds a reference to its table and to the shared Problems, so it must not outlive
    // either. path is the dotted prefix put in front of every message.
    Reader(const Node& table, std::string path, Problems& problems)
        : table_(table), path_(std::move(path)), problems_(problems) {
        // used_ gets one entry for each key asked for, whether or not the key is present. The
        // reserve only avoids regrowth for tables with many fields.
        used_.reserve(32);
    }

    // At the root the prefix is empty and the key stands alone. Otherwise the prefix and key are
    // joined with a dot, so that "pile" and "type" give "pile.type".
    std::string path(std::string_view key) const {
        return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
    }

    // The key is recorded as used before the lookup, so a field that is asked for is never
    // reported by finish as unknown. A missing required field has no line of its own, so it is
    // reported at the line of its enclosing table. An absent field always returns null, and the
    // caller keeps its default.
    const Node* get(std::string_view key, bool required) {
        used_.emplace_back(key);
        const Node* node = table_.find(key);
        if (node == nullptr && required) {
            problems_.add(table_.line, path(key) + ": missing (required)");
        }
        return node;
    }

    // Formats a type mismatch at the value's own line, for example "pile.length: expected a
    // number, found the text \"ten\"".
    void wrong(const Node& node, std::string_view key, std::string_view expected) {
        problems_.add(node.line, path(key) + ": expected " + std::string(expected) + ", found " +
                                     found_text(node));
    }

    // An absent optional field yields nullopt with no message. A present field is checked by
    // number_of.
    std::optional<double> number(std::string_view key, bool required = false) {
        const Node* node = get(key, required);
        if (node == nullptr) return std::nullopt;
        return number_of(*node, key);
    }
    // Both integers and reals are accepted, with integers widened to double. A non-finite real is
    // reported rather than returned. This takes the node directly, so list items can be read under
    // an item name such as "verification_depths[2]".
    std::optional<double> number_of(const Node& node, std::string_view key) {
        if (node.kind == Kind::integer) return static_cast<double>(node.integer);
        if (node.kind == Kind::real) {
            if (std::isfinite(node.real)) return node.real;
            problems_.add(node.line,
                          path(key) + ": " + number_text(node.real) + " is not a finite number");
            return std::nullopt;
        }
        wrong(node, key, "a number");
        return std::nullopt;
    }
    // If the field is absent or not a number, out is left untouched, so the default in the spec
    // struct stands.
    void number_into(std::string_view key, double& out, bool required = false) {
        if (auto v = number(key, required)) out = *v;
    }
    // Only an integer node is accepted. A real is rejected even when it is whole: 5.0 gives
    // "expected a whole number".
    std::optional<std::int64_t> integer(std::string_view key) {
        const Node* node = get(key, false);
        if (node == nullptr) return std::nullopt;
        if (node->kind == Kind::integer) return node->integer;
        wrong(*node, key, "a whole number");
        return std::nullopt;
    }
    // A quoted string is required. A number or boolean is reported, not converted.
    std::optional<std::string> text(std::string_view key, bool required = false) {
        const Node* node = get(key, required);
        if (node == nullptr) return std::nullopt;
        if (node->kind == Kind::string) return node->text;
        wrong(*node, key, "a text in quotes");
        return std::nullopt;
    }
    std::optional<bool> boolean(std::string_view key) {
        const Node* node = get(key, false);
        if (node == nullptr) return std::nullopt;
        if (node->kind == Kind::boolean) return node->boolean;
        wrong(*node, key, "true or false");
        return std::nullopt;
    }
    // Looks up the key, then matches its text against the table with the path built here.
    template <class E, std::size_t N>
    std::optional<E> word(std::string_view key, const Words<E, N>& words, bool required = false) {
        const Node* node = get(key, required);
        if (node == nullptr) return std::nullopt;
        return word_of(*node, path(key), words);
    }
    // The caller supplies the full path, so list items such as "analysis.tables[3]" can be named.
    // Matching is exact and case-sensitive, and the match's index becomes the enum value. On
    // failure every word is listed: kPlugs gives "computed, plugged, unplugged". A string that
    // matches none of the words and a value that is not a string get different messages.
    template <class E, std::size_t N>
    std::optional<E> word_of(const Node& node, const std::string& where, const Words<E, N>& words) {
        if (node.kind == Kind::string) {
            for (std::size_t i = 0; i < N; ++i) {
                if (node.text == words.names[i]) return static_cast<E>(i);
            }
        }
        std::string list;
        for (const char* w : words.names) list += (list.empty() ? "" : ", ") + std::string(w);
        if (node.kind == Kind::string) {
            problems_.add(node.line, where + ": \"" + node.text + "\" is not one of " + list);
            return std::nullopt;
        }
        problems_.add(node.line,
                      where + ": expected one of " + list + ", found " + found_text(node));
        return std::nullopt;
    }
    // A present key that is not a table is reported and treated as absent, so its contents are not
    // read.
    const Node* table(std::string_view key, bool required = false) {
        const Node* node = get(key, required);
        if (node == nullptr) return nullptr;
        if (node->kind == Kind::table) return node;
        wrong(*node, key, "a table");
        return nullptr;
    }
    // As with table, a non-list value is reported once and then ignored by the caller.
    const Node* list(std::string_view key) {
        const Node* node = get(key, false);
        if (node == nullptr) return nullptr;
        if (node->kind == Kind::array) return node;
        wrong(*node, key, "a list");
        return nullptr;
    }
    // Items that are not numbers are reported and dropped, so the result can be shorter than the
    // list. The item name is key plus a 1-based index, which path turns into, for example,
    // "settlement.tip_movements[2]".
    std::vector<double> numbers(std::string_view key) {
        std::vector<double> out;
        if (const Node* node = list(key)) {
            for (std::size_t i = 0; i < node->items.size(); ++i) {
                const std::string item = std::string(key) + "[" + std::to_string(i + 1) + "]";
                if (auto v = number_of(node->items[i], item)) out.push_back(*v);
            }
        }
        return out;
    }

    // Every member not read is an unknown field.
    void finish() {
        // Call this after the last get on this table. Any member whose key never went through get
        // is reported. used_ holds string_views, so every key passed to get must outlive the
        // Reader. Each key in this file is a literal or a name from kLayerFields.
        for (const auto& [key, value] : table_.members) {
            if (std::find(used_.begin(), used_.end(), key) == used_.end()) {
                problems_.add(value.line, path(key) + ": unknown field");
            }
        }
    }

    // Lets the free helpers below add messages to the same list without a separate reference.
    Problems& problems() { return problems_; }

  private:
    const Node& table_;
    std::string path_;
    Problems& problems_;
    // A linear list is used because finish searches it once per member and the tables are small.
    std::vector<std::string_view> used_;
};

// Reads one end of a layer value. A string must be one of the words the field's bits allow. For
// max_unit_friction, the list is built as ", \"none\", \"api-table\"", and substr(1) trims the
// leading comma, giving "is not a number or one of \"none\", \"api-table\"". A field with no
// allowed words gets just "is not a number". Anything else goes through number_of.
std::optional<LayerEnd> end_of(Reader& r, const Node& node, const std::string& key,
                               unsigned words) {
    if (node.kind == Kind::string) {
        const std::pair<unsigned, LayerEnd> all[] = {{kProgram, LayerEnd::program()},
                                                     {kNoLimit, LayerEnd::no_limit()},
                                                     {kApiTable, LayerEnd::api_table()}};
        std::string list;
        for (const auto& [bit, end] : all) {
            if ((words & bit) == 0) continue;
            if (node.text == word_text(end.word)) return end;
            list += std::string(", \"") + word_text(end.word) + "\"";
        }
        r.problems().add(node.line, r.path(key) + ": \"" + node.text + "\" is not a number" +
                                        (list.empty() ? "" : " or one of" + list.substr(1)));
        return std::nullopt;
    }
    if (auto v = r.number_of(node, key)) return LayerEnd::of(*v);
    return std::nullopt;
}

// A layer value is either one end, which stays constant through the layer, or a two-item list
// [top, bottom] that varies from top to bottom. Lists of any other length are rejected. Both ends
// must read cleanly before the value is set; otherwise the default stays and the messages stand.
void read_layer_value(Reader& r, const LayerField& f, LayerSpec& layer, bool required) {
    const Node* node = r.get(f.name, required);
    if (node == nullptr) return;
    LayerValue& value = layer.*f.member;
    if (node->kind == Kind::array) {
        if (node->items.size() != 2) {
            r.problems().add(node->line, r.path(f.name) +
                                             ": expected [top, bottom], found a list of " +
                                             std::to_string(node->items.size()));
            return;
        }
        const auto top = end_of(r, node->items[0], f.name, f.words);
        const auto bottom = end_of(r, node->items[1], f.name, f.words);
        if (top && bottom) value = {*top, *bottom};
        return;
    }
    if (auto end = end_of(r, *node, f.name, f.words)) value = LayerValue::constant(*end);
}

}  // namespace

// Problems are kept in the order they are found. decode succeeds only when this list is still
// empty at the end.
void Problems::add(int line, std::string what) {
    list.emplace_back(line, std::move(what));
}

// Maps a dotted path from check, such as "layers[2].unit_weight", to a line in the tree. Names are
// split at "." or "[", and indices count from 1. For that path the walk goes root, then "layers",
// then items[1], then "unit_weight". If a step fails, the walk stops and the last positive line
// found is kept, so a message still points at the nearest ancestor.
int line_at(const Node& root, std::string_view path) {
    const Node* node = &root;
    int line = root.line > 0 ? root.line : 1;
    while (!path.empty() && node != nullptr) {
        if (path.front() == '.') path.remove_prefix(1);
        const Node* next = nullptr;
        if (path.front() == '[') {
            const std::size_t close = path.find(']');
            std::size_t index = 0;
            // If the digits do not parse, index stays 0, and the test below rejects it.
            std::from_chars(path.data() + 1, path.data() + close, index);
            // Indices are 1-based, as check writes them, so [1] is items[0].
            if (node->kind == Kind::array && index >= 1 && index <= node->items.size()) {
                next = &node->items[index - 1];
            }
            path.remove_prefix(close == std::string_view::npos ? path.size() : close + 1);
        } else {
            const std::size_t end = path.find_first_of(".[");
            next = node->find(path.substr(0, end));
            path.remove_prefix(end == std::string_view::npos ? path.size() : end);
        }
        node = next;
        if (node != nullptr && node->line > 0) line = node->line;
    }
    return line;
}

// Reads the whole tree into a JobSpec, collecting every problem instead of stopping at the first.
// units is read first because the water table's default unit weight depends on it. units, pile,
// analysis and layers are required. Each table's Reader calls finish once its fields have been
// read, so unknown keys are reported for each table.
std::optional<JobSpec> decode(const Node& root, Problems& problems) {
    JobSpec s;
    Reader r(root, "", problems);
    // If units is missing or misspelled, s.units keeps its default. The run still fails, because a
    // problem has been added.
    if (auto units = r.word("units", kUnits, true)) s.units = *units;
    if (const Node* project = r.table("project")) {
        Reader p(*project, "project", problems);
        if (auto v = p.text("title")) s.title = *v;
        if (auto v = p.text("designer")) s.designer = *v;
        if (auto v = p.text("job_number")) s.job_number = *v;
        p.finish();
    }
    if (const Node* pile = r.table("pile", true)) {
        Reader p(*pile, "pile", problems);
        PileSpec& q = s.pile;
        if (auto type = p.word("type", kPileTypes, true)) q.type = *type;
        // For pipe types the type alone fixes closed_end, so an explicit end is rejected for them.
        // For every other type, end is required.
        const bool pipe = q.type == PileType::open_pipe || q.type == PileType::closed_pipe;
        q.closed_end = q.type == PileType::closed_pipe;
        if (const Node* end = p.get("end", false)) {
            if (pipe) {
                problems.add(end->line, "pile.end: a " + std::string(kPileTypes.name(q.type)) +
                                            " pile is open or closed by its type");
            } else if (end->kind == Kind::string && end->text == "closed") {
                q.closed_end = true;
            } else if (!(end->kind == Kind::string && end->text == "open")) {
                // Only the message is wanted here. Any value other than "open" or "closed" is
                // reported with the two allowed words, and the result is discarded.
                p.word_of(*end, "pile.end", Words<int, 2>{{"open", "closed"}});
            }
        } else if (!pipe) {
            problems.add(pile->line, "pile.end: missing (required for a " +
                                         std::string(kPileTypes.name(q.type)) +
                                         " pile: \"open\" or \"closed\")");
        }
        // These fields stay optional so that check can tell absent from given. For example,
        // outside_diameter is required only when perimeter is absent.
        q.perimeter = p.number("perimeter");
        q.tip_area = p.number("tip_area");
        q.outside_diameter = p.number("outside_diameter");
        p.number_into("inside_diameter", q.inside_diameter);
        p.number_into("elastic_modulus", q.elastic_modulus, true);
        p.number_into("length", q.length, true);
        p.number_into("stickup", q.stickup);
        p.number_into("batter", q.batter);
        p.number_into("taper_angle", q.taper_angle);
        p.number_into("zero_friction_length", q.zero_friction_length);
        q.end_section_length = p.number("end_section_length");
        q.end_section_inside_diameter = p.number("end_section_inside_diameter");
        if (auto v = p.word("section_area", kSectionAreas)) q.section_area = *v;
        q.cross_section_area = p.number("cross_section_area");
        // Each row must be a table with both distance and area. A row that is not a table is
        // reported and skipped, and the later rows are still read.
        if (const Node* rows = p.list("sections")) {
            for (std::size_t i = 0; i < rows->items.size(); ++i) {
                const std::string path = "pile.sections[" + std::to_string(i + 1) + "]";
                const Node& row = rows->items[i];
                if (row.kind != Kind::table) {
                    problems.add(row.line,
                                 path +
                                     ": expected a table { distance = ..., area = ... }, found " +
                                     found_text(row));
                    continue;
                }
                Reader rr(row, path, problems);
                SectionRowSpec out;
                rr.number_into("distance", out.distance, true);
                rr.number_into("area", out.area, true);
                rr.finish();
                q.sections.push_back(out);
            }
        }
        p.finish();
    }
    if (const Node* analysis = r.table("analysis", true)) {
        Reader a(*analysis, "analysis", problems);
        AnalysisSpec& q = s.analysis;
        a.number_into("increment", q.increment, true);
        if (auto v = a.integer("print_interval")) {
            // The clamp keeps the narrowing to int defined for any 64-bit value. For example,
            // 5000000000 becomes 1000000, and check still rejects anything below 1.
            q.print_interval = static_cast<int>(std::clamp<std::int64_t>(*v, -1000000, 1000000));
        }
        q.profile_depth = a.number("profile_depth");
        if (const Node* tables = a.list("tables")) {
            for (std::size_t i = 0; i < tables->items.size(); ++i) {
                const std::string path = "analysis.tables[" + std::to_string(i + 1) + "]";
                if (auto m = a.word_of(tables->items[i], path, kMethods)) {
                    // A repeated method is reported but kept, so the run fails while later items
                    // are still checked.
                    if (std::find(q.tables.begin(), q.tables.end(), *m) != q.tables.end()) {
                        problems.add(tables->items[i].line,
                                     path + ": \"" + kMethods.name(*m) + "\" is given twice");
                    }
                    q.tables.push_back(*m);
                }
            }
            // Held in the methods' order, as the input data file's flags keep them.
            std::sort(q.tables.begin(), q.tables.end());
        }
        if (auto v = a.word("cpt_methods", kCpt)) q.cpt_methods = *v;
        // The local two-word table gives 0 for compression and 1 for tension.
        if (auto v = a.word("loading", Words<int, 2>{{"compression", "tension"}})) {
            q.tension = *v == 1;
        }
        a.number_into("tension_factor", q.tension_factor);
        if (auto v = a.word("icp_clay", Words<int, 2>{{"undrained", "drained"}})) {
            q.icp_clay_drained = *v == 1;
        }
        if (auto v = a.word("plug", kPlugs)) q.plug = *v;
        if (auto v = a.boolean("usace_long_pile")) q.usace_long_pile = *v;
        if (auto v = a.word("usace_critical_depth_rule", kCritical)) {
            q.usace_critical_depth_rule = *v;
        }
        q.usace_critical_depth = a.number("usace_critical_depth");
        a.finish();
    }
    if (const Node* settlement = r.table("settlement")) {
        Reader t(*settlement, "settlement", problems);
        SettlementSpec& q = s.settlement;
        if (auto v = t.word("transfer_method", kMethods)) q.transfer_method = *v;
        if (auto v = t.word("unit_values", Words<int, 2>{{"unfactored", "factored"}})) {
            q.factored_unit_values = *v == 1;
        }
        q.verification_depths = t.numbers("verification_depths");
        if (const Node* rows = t.list("tz_multipliers")) {
            for (std::size_t i = 0; i < rows->items.size(); ++i) {
                const std::string path = "settlement.tz_multipliers[" + std::to_string(i + 1) + "]";
                const Node& row = rows->items[i];
                if (row.kind != Kind::table) {
                    problems.add(row.line, path +
                                               ": expected a table { depth = ..., load = ..., "
                                               "movement = ... }, found " +
                                               found_text(row));
                    continue;
                }
                Reader rr(row, path, problems);
                TzMultiplierSpec out;
                rr.number_into("depth", out.depth, true);
                rr.number_into("load", out.load, true);
                rr.number_into("movement", out.movement, true);
                rr.finish();
                q.tz_multipliers.push_back(out);
            }
        }
        q.tip_movements = t.numbers("tip_movements");
        if (const Node* tip = t.table("tip_curve_multipliers")) {
            Reader rr(*tip, "settlement.tip_curve_multipliers", problems);
            // Both multipliers start at 1.0, but both fields are required, so the defaults matter
            // only when a field is missing, and the run then fails.
            std::pair<double, double> m{1.0, 1.0};
            rr.number_into("load", m.first, true);
            rr.number_into("movement", m.second, true);
            rr.finish();
            q.tip_curve_multipliers = m;
        }
        t.finish();
    }
    if (const Node* water = r.table("water_table")) {
        Reader w(*water, "water_table", problems);
        // The default unit weight of water follows the unit system read above. depth is required.
        WaterTableSpec q{0.0, water_unit_weight(s.units)};
        w.number_into("depth", q.depth, true);
        w.number_into("unit_weight", q.unit_weight);
        w.finish();
        s.water_table = q;
    }
    // Each layer needs top, bottom and soil. name is optional. The values are read through
    // kLayerFields in table order.
    if (const Node* layers = r.list("layers")) {
        for (std::size_t i = 0; i < layers->items.size(); ++i) {
            const std::string path = "layers[" + std::to_string(i + 1) + "]";
            const Node& node = layers->items[i];
            if (node.kind != Kind::table) {
                problems.add(node.line, path + ": expected a table, found " + found_text(node));
                continue;
            }
            Reader l(node, path, problems);
            LayerSpec layer;
            if (auto v = l.text("name")) layer.name = *v;
            l.number_into("top", layer.top, true);
            l.number_into("bottom", layer.bottom, true);
            if (auto v = l.word("soil", kSoils, true)) layer.soil = *v;
            for (const LayerField& f : kLayerFields) {
                // unit_weight is the only layer value that is required; all the others keep their
                // LayerSpec defaults.
                read_layer_value(l, f, layer, f.member == &LayerSpec::unit_weight);
            }
            l.finish();
            s.layers.push_back(std::move(layer));
        }
    } else if (root.find("layers") == nullptr) {
        problems.add(1, "layers: missing (required)");
    }
    // Each cone point must be a two-item list [depth, cone resistance]. A point in any other form
    // is reported and skipped.
    if (const Node* cone = r.table("cone")) {
        Reader c(*cone, "cone", problems);
        if (const Node* points = c.list("points")) {
            for (std::size_t i = 0; i < points->items.size(); ++i) {
                const Node& p = points->items[i];
                const std::string path = "cone.points[" + std::to_string(i + 1) + "]";
                if (p.kind != Kind::array || p.items.size() != 2) {
                    problems.add(p.line, path + ": expected [depth, cone resistance], found " +
                                             found_text(p));
                    continue;
                }
                // This Reader is used only for number_of and its messages. It calls no get, so it
                // needs no finish.
                Reader pr(p, "cone.points", problems);
                const auto depth = pr.number_of(p.items[0], "[" + std::to_string(i + 1) + "]");
                const auto qc = pr.number_of(p.items[1], "[" + std::to_string(i + 1) + "]");
                if (depth && qc) s.cone.push_back({*depth, *qc});
            }
        }
        c.finish();
    }
    // Reports the unknown keys at the top level, after every known key has been asked for.
    r.finish();
    // A problem in any nested table fails the whole decode. No partial job is returned.
    if (!problems.list.empty()) return std::nullopt;
    // A deepest soil profile at the last layer's bottom is the default: held as absent, so that a
    // job written and read again is the same job.
    if (s.analysis.profile_depth && !s.layers.empty() &&
        *s.analysis.profile_depth == s.layers.back().bottom) {
        s.analysis.profile_depth.reset();
    }
    return s;
}

namespace {

// Collects (path, message) pairs. The paths use the same dotted form that line_at resolves. The
// references tie a Check to the spec and output it was built with.
struct Check {
    const JobSpec& s;
    std::vector<std::pair<std::string, std::string>>& out;

    void add(std::string path, std::string what) {
        out.emplace_back(std::move(path), std::move(what));
    }
    // Texts are put together only for a problem: a job that is right costs no strings.
    void range(std::string_view path, double v, bool ok, std::string_view rule) {
        // The message names the value and the rule, for example "-2 is out of range (above 0)".
        if (!ok)
            add(std::string(path), number_text(v) + " is out of range (" + std::string(rule) + ")");
    }
    // An absent value passes, and a present one must be above 0. NaN also fails, because !(v > 0)
    // is true for it. absent tells the user what leaving the field out means.
    void given_positive(std::string_view path, const std::optional<double>& v,
                        std::string_view absent) {
        if (v && !(*v > 0.0)) {
            add(std::string(path),
                number_text(*v) + " is out of range (above 0; " + std::string(absent) + ")");
        }
    }
    // Reports only when n exceeds maximum, giving the count and the limit.
    void count(std::string_view path, std::size_t n, std::size_t maximum, std::string_view what) {
        if (n > maximum) {
            add(std::string(path), std::to_string(n) + " " + std::string(what) + ", at most " +
                                       std::to_string(maximum));
        }
    }
};

// Formats a depth with its length unit, for example "12.5 ft".
std::string where(double depth, JobUnits units) {
    return number_text(depth) + " " + unit_label(Unit::length, units);
}

// Checks the layer profile in stages. First it checks a contiguous profile starting at 0 or below,
// with positive thicknesses, the field ranges and the soil-specific columns. Then it checks the
// water table, but only if the first stage added nothing. Last, it builds the deck to check the
// point count and where the engine would see water. Each stage relies on the previous one being
// sound.
void check_layers(Check& c) {
    const JobSpec& s = c.s;
    const JobUnits u = s.units;
    if (s.layers.empty()) {
        c.add("layers", "no layer given; at least one is needed");
        return;
    }
    // The profile checks add to this same output, so comparing sizes with before shows whether
    // they found anything.
    const std::size_t before = c.out.size();  // the problems of the rest of the job
    for (std::size_t i = 0; i < s.layers.size(); ++i) {
        const LayerSpec& l = s.layers[i];
        const std::string path = "layers[" + std::to_string(i + 1) + "]";
        if (l.name.find_first_of("\r\n") != std::string::npos) {
            c.add(path + ".name", "a line break is not allowed");
        }
        // Only the first top is checked against the ground. Each later top must equal the bottom
        // above exactly. With layers[1] ending at 10, a top of 9.5 is an overlap and 10.5 is a
        // gap.
        if (i == 0) c.range(path + ".top", l.top, l.top >= 0.0, "0 or more: the ground is at 0");
        if (i > 0) {
            const double above = s.layers[i - 1].bottom;
            if (l.top < above) {
                c.add(path + ".top", number_text(l.top) + " overlaps layers[" + std::to_string(i) +
                                         "], which ends at " + number_text(above));
            } else if (l.top > above) {
                c.add(path + ".top", number_text(l.top) + " leaves a gap below layers[" +
                                         std::to_string(i) + "], which ends at " +
                                         number_text(above));
            }
        }
        if (l.bottom < l.top) {
            c.add(path + ".bottom", number_text(l.bottom) + " is above top " + number_text(l.top));
        } else if (l.bottom == l.top) {
            c.add(path + ".bottom",
                  number_text(l.bottom) + " is not below top " + number_text(l.top));
        }
        // Both ends of every field are range-checked, but a bottom equal to its top is skipped, so
        // a constant value is reported once. Ends that hold a word are skipped.
        for (const LayerField& f : kLayerFields) {
            const LayerValue& v = l.*f.member;
            for (const LayerEnd* end : {&v.top, &v.bottom}) {
                if (end->word != LayerEnd::Word::number ||
                    (end == &v.bottom && v.bottom == v.top)) {
                    continue;
                }
                const double x = end->number;
                std::string what;
                // The rules form an else-if chain, so each field gets only the first rule that
                // applies. unit_weight must be above 0, and friction_angle must be from 0 up to
                // but not including 90. Zero is refused where a word stands for the program's
                // value or for no limit.
                if (f.member == &LayerSpec::unit_weight) {
                    if (!(x > 0.0)) what = number_text(x) + " is out of range (above 0)";
                } else if (f.member == &LayerSpec::friction_angle) {
                    if (!(x >= 0.0 && x < 90.0)) {
                        what = number_text(x) + " is out of range (0 to below 90 degrees)";
                    }
                } else if ((f.words & kProgram) != 0 && x == 0.0) {
                    what =
                        "0.0 is out of range (leave the field out, or write \"program\", for "
                        "the program's value)";
                } else if ((f.words & kNoLimit) != 0 && x == 0.0) {
                    what =
                        "0.0 is out of range (leave the field out, or write \"none\", for no "
                        "limit)";
                } else if ((f.words & kApiTable) != 0 && x == api_table_code(u)) {
                    // A number equal to the input data file's code for the API table limit is
                    // refused for max_unit_friction, so that limit is only ever written as the
                    // word.
                    what = number_text(x) +
                           " is the input data file's code for the API table's limit: write "
                           "\"api-table\"";
                }
                if (!what.empty()) c.add(path + "." + f.name, std::move(what));
            }
        }
        // Sand uses the column shared by blow count and remolded strength for the blow count, and
        // other soils use it for remolded strength. So a value given in the other field is
        // reported unless it is zero at both ends.
        const bool sand = l.soil == SoilKind::sand;
        const LayerValue zero = LayerValue::linear(0, 0);
        if (sand && l.remolded_strength != zero) {
            c.add(path + ".remolded_strength",
                  "a sand layer has no remolded strength (its column holds the blow count)");
        }
        if (!sand && l.blow_count != zero) {
            c.add(path + ".blow_count", std::string("a ") + kSoils.name(l.soil) +
                                            " layer has no blow count (its column holds the "
                                            "remolded strength)");
        }
    }
    // These bounds are read before the early returns, because the water table check needs them.
    const double first = s.layers.front().top;
    const double last = s.layers.back().bottom;
    if (c.out.size() > before) return;  // the profile itself is wrong: no place for the water
    if (s.water_table) {
        const double d = s.water_table->depth;
        // The water table may lie at the first top but not at the last bottom. With a profile from
        // 0 to 30, a depth of 30 is rejected.
        if (d < first || d >= last) {
            c.add("water_table.depth", number_text(d) + " is outside the soil profile (" +
                                           number_text(first) + " to above " + number_text(last) +
                                           ")");
        }
        c.range("water_table.unit_weight", s.water_table->unit_weight,
                s.water_table->unit_weight > 0.0, "above 0");
    }
    // deck_of is called only on a profile and water table that passed, so the deck points below
    // describe a consistent job.
    if (c.out.size() > before) return;
    // The points the input data file gets, and where the engine would see the water table.
    const Deck deck = deck_of(s);
    // The limit of 80 applies to the deck's points, not to the layers, and each layer adds more
    // than one point.
    c.count("layers", deck.points.size(), 80,
            "soil points (a top and a bottom point per layer, two more at the water table)");
    // The engine takes the first point lighter than this limit as the water table, so the loop
    // finds that first light point and compares it with the water table the job gives.
    const double limit = submerged_unit_weight(u);
    const double water = s.water_table ? s.water_table->unit_weight : 0.0;
    bool seen = false;
    for (const DeckPoint& p : deck.points) {
        const auto fp = [&p] { return "layers[" + std::to_string(p.layer + 1) + "].unit_weight"; };
        // v[3] is the point's unit weight as the deck holds it, which is effective below the water
        // table. The column index must match what deck_of writes.
        const double effective = p.v[3];
        const bool below = p.below;
        // Below the water, a weight of 0 or less means the total weight does not exceed water's.
        // The first such point is reported and the check stops, to avoid a message for every
        // deeper point.
        if (below && effective <= 0.0) {
            c.add(fp(), "at " + where(p.v[0], u) + " it is not above the unit weight of water (" +
                            number_text(water) + ")");
            return;
        }
        // Only the first point under the limit matters. Points at or above the limit are passed
        // over, and once a light point is seen, the rest of the points are skipped.
        if (seen || effective >= limit) continue;
        seen = true;
        // With no water table given, a light point would make the engine invent one, so the user
        // is asked for a depth. With a water table, the first light point must lie exactly at its
        // depth.
        if (!s.water_table) {
            c.add(fp(), "at " + where(p.v[0], u) + " it is under " + number_text(limit) + " " +
                            unit_label(Unit::unit_weight, u) +
                            ", which the engine takes for the water table: give water_table.depth");
        } else if (p.v[0] != s.water_table->depth) {
            // A light point at any other depth means the engine would place the water table there,
            // above the one the job gives.
            c.add(fp(), "at " + where(p.v[0], u) + " it is under " + number_text(limit) + " " +
                            unit_label(Unit::unit_weight, u) +
                            " above the water table, which the engine would put there");
        }
    }
    // A water table was given, but no point falls below the limit, so the engine would not find
    // the water table at all.
    if (s.water_table && !seen) {
        c.add("water_table.depth",
              "the effective unit weight just below " + where(s.water_table->depth, u) +
                  " is not under " + number_text(limit) + " " + unit_label(Unit::unit_weight, u) +
                  ", so the engine would not see the water table: check the unit weights");
    }
}

}  // namespace

// Checks the ranges and dependencies of a whole job and returns every problem as a (path, message)
// pair. An empty result means no problem was found. The project texts, pile, analysis and
// settlement are checked first. The layers come last because that stage builds a deck from the
// job.
std::vector<std::pair<std::string, std::string>> check(const JobSpec& s) {
    std::vector<std::pair<std::string, std::string>> out;
    Check c{s, out};
    // Each of the three project texts is checked for a carriage return or a line feed.
    for (const auto& [path, text] :
         {std::pair{"project.title", &s.title}, std::pair{"project.designer", &s.designer},
          std::pair{"project.job_number", &s.job_number}}) {
        if (text->find_first_of("\r\n") != std::string::npos) {
            c.add(path, "a line break is not allowed");
        }
    }
    const PileSpec& p = s.pile;
    c.given_positive("pile.perimeter", p.perimeter, "leave it out for a round pile");
    c.given_positive("pile.tip_area", p.tip_area, "leave it out for none");
    // At least one of outside_diameter and perimeter must be given, and both may be.
    if (!p.outside_diameter && !p.perimeter) {
        c.add("pile.outside_diameter", "missing (required without a perimeter)");
    }
    c.given_positive("pile.outside_diameter", p.outside_diameter, "required without a perimeter");
    c.range("pile.inside_diameter", p.inside_diameter, p.inside_diameter >= 0.0, "0 or more");
    c.range("pile.elastic_modulus", p.elastic_modulus, p.elastic_modulus > 0.0, "above 0");
    c.range("pile.length", p.length, p.length > 0.0, "above 0");
    c.range("pile.batter", p.batter, p.batter > -90.0 && p.batter < 90.0,
            "above -90 and below 90 degrees");
    c.given_positive("pile.end_section_length", p.end_section_length,
                     "leave it out for no enhanced end section");
    c.given_positive("pile.end_section_inside_diameter", p.end_section_inside_diameter,
                     "leave it out for none");
    c.given_positive("pile.cross_section_area", p.cross_section_area, "leave it out for none");
    // Each section_area mode has its own requirement: "given" needs cross_section_area, and
    // "table" needs at least one row.
    if (p.section_area == SectionArea::given && !p.cross_section_area) {
        c.add("pile.cross_section_area", "missing (required with section_area = \"given\")");
    }
    c.count("pile.sections", p.sections.size(), 100, "rows");
    if (p.section_area == SectionArea::table && p.sections.empty()) {
        c.add("pile.sections", "no row given; section_area = \"table\" needs at least one");
    }
    // Rows are ordered and range-checked only under "table". Under any other mode, rows are
    // counted but their values are not tested. Distances must rise strictly: 0, 5, 5 fails at the
    // third row.
    for (std::size_t j = 0; j < p.sections.size(); ++j) {
        const std::string path = "pile.sections[" + std::to_string(j + 1) + "]";
        if (p.section_area == SectionArea::table && j > 0 &&
            !(p.sections[j].distance > p.sections[j - 1].distance)) {
            c.add(path + ".distance", number_text(p.sections[j].distance) +
                                          " does not rise above the row before (" +
                                          number_text(p.sections[j - 1].distance) + ")");
        }
        if (p.section_area == SectionArea::table) {
            c.range(path + ".area", p.sections[j].area, p.sections[j].area > 0.0, "above 0");
        }
    }
    const AnalysisSpec& a = s.analysis;
    c.range("analysis.increment", a.increment, a.increment > 0.0, "above 0");
    // decode clamps large values, and this check rejects 0 and negatives.
    if (a.print_interval < 1) {
        c.add("analysis.print_interval",
              std::to_string(a.print_interval) + " is out of range (1 or more)");
    }
    c.given_positive("analysis.profile_depth", a.profile_depth,
                     "leave it out for the bottom of the last layer");
    // A method counts as a repeat if it appears earlier in the list. For [fhwa, ngi, fhwa], only
    // tables[3] is reported.
    for (std::size_t i = 0; i < a.tables.size(); ++i) {
        if (std::count(a.tables.begin(), a.tables.begin() + static_cast<std::ptrdiff_t>(i),
                       a.tables[i]) > 0) {
            c.add("analysis.tables[" + std::to_string(i + 1) + "]",
                  std::string("\"") + kMethods.name(a.tables[i]) + "\" is given twice");
        }
    }
    c.range("analysis.tension_factor", a.tension_factor, a.tension_factor >= 0.0, "0 or more");
    c.given_positive("analysis.usace_critical_depth", a.usace_critical_depth,
                     "leave it out for none");
    // The "given" rule takes its depth from usace_critical_depth, so that depth must then be
    // present.
    if (a.usace_critical_depth_rule == UsaceCriticalDepth::given && !a.usace_critical_depth) {
        c.add("analysis.usace_critical_depth",
              "missing (required with usace_critical_depth_rule = \"given\")");
    }
    // These limits cap the lengths of the lists only. Their values are not range-checked here.
    c.count("settlement.verification_depths", s.settlement.verification_depths.size(), 100,
            "depths");
    c.count("settlement.tz_multipliers", s.settlement.tz_multipliers.size(), 100, "rows");
    c.count("settlement.tip_movements", s.settlement.tip_movements.size(), 20, "movements");
    c.count("cone.points", s.cone.size(), 1000, "points");
    // The layer checks run last. They can return early, and later stages depend on earlier ones
    // passing.
    check_layers(c);
    return out;
}

namespace {

// Short helpers that keep the node building below compact.
Node real(double v) {
    return Node::of_real(v);
}
Node word(const char* w) {
    return Node::of_string(w);
}

// This is the counterpart of end_of: a number becomes a real node and a word becomes its text, so
// a value written here reads back to the same end.
Node end_node(const LayerEnd& end) {
    if (end.word == LayerEnd::Word::number) return real(end.number);
    return word(word_text(end.word));
}

}  // namespace

// Builds the tree that decode reads, with a unit label passed alongside each measured value.
// Values equal to their defaults are left out, such as stickup 0, tension_factor 1.0 or plug
// "computed". A job written here and decoded again therefore gives the same job. Required fields
// are always written.
Node encode(const JobSpec& s) {
    const JobUnits u = s.units;
    const auto label = [u](Unit unit) { return std::string(unit_label(unit, u)); };
    Node root;
    // units comes first in the output, as decode reads it first.
    root.add("units", word(kUnits.name(u)));
    Node& project = root.add("project", Node::table());
    project.add("title", Node::of_string(s.title));
    project.add("designer", Node::of_string(s.designer));
    project.add("job_number", Node::of_string(s.job_number));

    const PileSpec& p = s.pile;
    Node& pile = root.add("pile", Node::table());
    pile.add("type", word(kPileTypes.name(p.type)));
    const bool pipe = p.type == PileType::open_pipe || p.type == PileType::closed_pipe;
    // end is written only for non-pipe types, matching decode, which rejects end on a pipe.
    if (!pipe) pile.add("end", word(p.closed_end ? "closed" : "open"));
    if (p.outside_diameter)
        pile.add("outside_diameter", real(*p.outside_diameter), label(Unit::small_length));
    // inside_diameter is written even when it is 0, unlike the optional pile fields around it.
    pile.add("inside_diameter", real(p.inside_diameter), label(Unit::small_length));
    if (p.perimeter) pile.add("perimeter", real(*p.perimeter), label(Unit::small_length));
    if (p.tip_area) pile.add("tip_area", real(*p.tip_area), label(Unit::area));
    pile.add("elastic_modulus", real(p.elastic_modulus), label(Unit::modulus));
    pile.add("length", real(p.length), label(Unit::length));
    if (p.stickup != 0.0)
        pile.add("stickup", real(p.stickup), label(Unit::length) + " above the ground");
    if (p.batter != 0.0) pile.add("batter", real(p.batter), "degrees");
    if (p.taper_angle != 0.0) pile.add("taper_angle", real(p.taper_angle), "degrees");
    if (p.zero_friction_length != 0.0) {
        pile.add("zero_friction_length", real(p.zero_friction_length), label(Unit::length));
    }
    if (p.end_section_length) {
        pile.add("end_section_length", real(*p.end_section_length), label(Unit::length));
    }
    if (p.end_section_inside_diameter) {
        pile.add("end_section_inside_diameter", real(*p.end_section_inside_diameter),
                 label(Unit::small_length));
    }
    // geometry is the mode decode assumes when the key is absent, so only the other modes are
    // written.
    if (p.section_area != SectionArea::geometry) {
        pile.add("section_area", word(kSectionAreas.name(p.section_area)));
    }
    if (p.cross_section_area) {
        pile.add("cross_section_area", real(*p.cross_section_area), label(Unit::area));
    }
    if (!p.sections.empty()) {
        Node rows = Node::array();
        for (const SectionRowSpec& row : p.sections) {
            Node r;
            r.add("distance", real(row.distance));
            r.add("area", real(row.area));
            rows.items.push_back(std::move(r));
        }
        pile.add("sections", std::move(rows),
                 "distance " + label(Unit::length) + ", area " + label(Unit::area));
    }

    const AnalysisSpec& a = s.analysis;
    Node& analysis = root.add("analysis", Node::table());
    analysis.add("increment", real(a.increment), label(Unit::length));
    analysis.add("print_interval", Node::of_integer(a.print_interval),
                 "every N-th penetration in the tables");
    // decode resets a profile depth equal to the last layer's bottom, so a job read from a file
    // writes it back only when it differs from that bottom.
    if (a.profile_depth) analysis.add("profile_depth", real(*a.profile_depth), label(Unit::length));
    // tables is always written, as an empty list when no table is chosen. print_interval and
    // cpt_methods are likewise written every time.
    Node tables = Node::array();
    for (const Method m : a.tables) tables.items.push_back(word(kMethods.name(m)));
    analysis.add("tables", std::move(tables), "capacity tables printed");
    analysis.add("cpt_methods", word(kCpt.name(a.cpt_methods)));
    analysis.add("loading", word(a.tension ? "tension" : "compression"));
    if (a.tension_factor != 1.0) analysis.add("tension_factor", real(a.tension_factor));
    if (a.icp_clay_drained) analysis.add("icp_clay", word("drained"));
    if (a.plug != Plug::computed) analysis.add("plug", word(kPlugs.name(a.plug)));
    if (a.usace_long_pile) analysis.add("usace_long_pile", Node::of_boolean(true));
    if (a.usace_critical_depth_rule != UsaceCriticalDepth::density) {
        analysis.add("usace_critical_depth_rule",
                     word(kCritical.name(a.usace_critical_depth_rule)));
    }
    if (a.usace_critical_depth) {
        analysis.add("usace_critical_depth", real(*a.usace_critical_depth), label(Unit::length));
    }

    const SettlementSpec& t = s.settlement;
    Node& settlement = root.add("settlement", Node::table());
    settlement.add("transfer_method", word(kMethods.name(t.transfer_method)));
    if (t.factored_unit_values) settlement.add("unit_values", word("factored"));
    if (!t.verification_depths.empty()) {
        Node list = Node::array();
        for (const double v : t.verification_depths) list.items.push_back(real(v));
        settlement.add("verification_depths", std::move(list), label(Unit::length));
    }
    if (!t.tz_multipliers.empty()) {
        Node rows = Node::array();
        for (const TzMultiplierSpec& row : t.tz_multipliers) {
            Node r;
            r.add("depth", real(row.depth));
            r.add("load", real(row.load));
            r.add("movement", real(row.movement));
            rows.items.push_back(std::move(r));
        }
        settlement.add("tz_multipliers", std::move(rows), "depth " + label(Unit::length));
    }
    if (!t.tip_movements.empty()) {
        Node list = Node::array();
        for (const double v : t.tip_movements) list.items.push_back(real(v));
        // Tip movements are labelled in or m, not with the small_length labels in or mm.
        settlement.add("tip_movements", std::move(list), u == JobUnits::english ? "in" : "m");
    }
    if (t.tip_curve_multipliers) {
        Node m;
        m.add("load", real(t.tip_curve_multipliers->first));
        m.add("movement", real(t.tip_curve_multipliers->second));
        settlement.add("tip_curve_multipliers", std::move(m));
    }
    if (s.water_table) {
        Node& water = root.add("water_table", Node::table());
        water.add("depth", real(s.water_table->depth), label(Unit::length));
        water.add("unit_weight", real(s.water_table->unit_weight), label(Unit::unit_weight));
    }
    Node layers = Node::array();
    // A default-constructed LayerSpec supplies the value each field is compared against. A field
    // equal to its default is omitted, except unit_weight, which decode requires.
    const LayerSpec defaults;
    for (const LayerSpec& l : s.layers) {
        Node layer;
        if (!l.name.empty()) layer.add("name", Node::of_string(l.name));
        layer.add("top", real(l.top), label(Unit::length));
        layer.add("bottom", real(l.bottom), label(Unit::length));
        layer.add("soil", word(kSoils.name(l.soil)));
        for (const LayerField& f : kLayerFields) {
            const LayerValue& v = l.*f.member;
            if (f.member != &LayerSpec::unit_weight && v == defaults.*f.member) continue;
            // A constant value is written as a single end, and a varying one as [top, bottom], the
            // two forms read_layer_value accepts.
            Node value = v.top == v.bottom ? end_node(v.top) : Node::array();
            if (v.top != v.bottom) {
                value.items.push_back(end_node(v.top));
                value.items.push_back(end_node(v.bottom));
            }
            // The note puts the about text before the unit. cone_resistance in English units gives
            // "qc, psf", earth_pressure_coefficient gives "K", and friction_angle gives "degrees".
            std::string note = label(f.unit);
            if (*f.about != '\0')
                note = note.empty() ? f.about : std::string(f.about) + ", " + note;
            layer.add(f.name, std::move(value), note);
        }
        layers.items.push_back(std::move(layer));
    }
    // layers is written even when empty, because decode reports a missing layers key.
    root.add("layers", std::move(layers));
    // cone is written only when there are points, since decode accepts its absence.
    if (!s.cone.empty()) {
        Node& cone = root.add("cone", Node::table());
        Node points = Node::array();
        for (const ConePointSpec& c : s.cone) {
            Node pair = Node::array();
            pair.items.push_back(real(c.depth));
            pair.items.push_back(real(c.cone_resistance));
            points.items.push_back(std::move(pair));
        }
        cone.add(
            "points", std::move(points),
            "[depth " + label(Unit::length) + ", cone resistance " + label(Unit::stress) + "]");
    }
    // The tree is returned by value, and the writer for either syntax formats it.
    return root;
}

}  // namespace korva::jobfile
