/*
 * Converts between JobSpec and the record-by-record input data deck with its CPT file, through the
 * intermediate Deck. read_deck parses both texts in fixed record order with Records, which
 * remembers each record's line. deck_of lays job layers out as soil points, splits them at the
 * water table and stores effective unit weights below it, and write_input and write_cpt print the
 * Deck. deck_to_job regroups points into layers by their note markers and adds the water back.
 * deck_differences lists what that round trip changes.
 */
#include "jobfile/deck.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace korva::jobfile {
namespace {

// Names of the twenty soil point columns, indexed like DeckPoint::v, used in deck_differences
// messages. Some names cover two quantities that share a column.
constexpr std::array<std::string_view, 20> kColumnNames = {
    "the depth",
    "the soil type",
    "the earth pressure coefficient",
    "the effective unit weight",
    "the friction angle",
    "the bearing capacity factor",
    "the maximum unit friction",
    "the maximum unit bearing",
    "the undrained shear strength",
    "the remolded shear strength or blow count",
    "the blow count or yield stress ratio",
    "the plasticity index",
    "the cone resistance",
    "the unit skin friction",
    "the unit end bearing",
    "the LRFD friction factor",
    "the LRFD bearing factor",
    "the method parameter",
    "the Z peak",
    "the T residual",
};

// Deck numbers as short as they read back exactly, in plain digits unless very large or small
// (29000000 rather than 2.9e+07).
char* put_number(char* first, char* last, double value) {
    // Whole numbers (most of a deck) as integers: the same text, a fraction of the work.
    if (value == std::trunc(value) && std::fabs(value) < 1e15 && !std::signbit(value)) {
        // The 1e15 bound keeps the cast exact and within long long. -0.0 is left to the double
        // path so its sign is kept.
        return std::to_chars(first, last, static_cast<long long>(value)).ptr;
    }
    // The shortest text that reads back to the same double. It may use an exponent.
    const auto result = std::to_chars(first, last, value);
    const double size = std::fabs(value);
    // An exponent inside [1e-5, 1e15) is rewritten in fixed notation, still at its shortest
    // round-trip precision: 2.5e-05 becomes 0.000025.
    if (size < 1e15 && size >= 1e-5 && std::find(first, result.ptr, 'e') != result.ptr) {
        return std::to_chars(first, last, value, std::chars_format::fixed).ptr;
    }
    return result.ptr;
}

std::string num(double value) {
    char buffer[400];
    return std::string(buffer, put_number(buffer, buffer + sizeof buffer, value));
}

// Decimals of the shortest text of `value`, or -1 when it is written with an exponent.
int decimals(double value) {
    // Counts digits after the point in the text the deck would carry: 0.25 gives 2, 12 gives 0,
    // and 1e-07 gives -1.
    char buffer[400];
    const std::string_view text(buffer, put_number(buffer, buffer + sizeof buffer, value));
    if (text.find_first_of("eE") != std::string_view::npos) return -1;
    const std::size_t dot = text.find('.');
    return dot == std::string_view::npos ? 0 : static_cast<int>(text.size() - dot - 1);
}

double rounded(double value, int places) {
    char buffer[64];
    // Printing with a fixed number of places and parsing back gives the double nearest that
    // decimal: 0.30000000000000004 with 1 place becomes 0.3.
    std::snprintf(buffer, sizeof buffer, "%.*f", places, value);
    return std::strtod(buffer, nullptr);
}

double decimal_result(double exact, double a, double b) {
    const int da = decimals(a);
    const int db = decimals(b);
    // The exact result is kept when an operand needs an exponent or more than 12 decimals, or when
    // the result reaches 1e12 in size. Otherwise it is rounded to the larger decimal count of the
    // two, so decimal_sum(0.1, 0.2) gives 0.3.
    if (da < 0 || db < 0 || std::max(da, db) > 12 || std::fabs(exact) >= 1e12) return exact;
    return rounded(exact, std::max(da, db));
}

// The line of the text holding `line` (1-based); empty when there is none.
std::string_view line_of(std::string_view text, int line) {
    std::size_t start = 0;
    // Skips line - 1 newlines, and a text with fewer lines gives an empty view. The last line
    // needs no newline.
    for (int n = 1; n < line; ++n) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) return {};
        start = end + 1;
    }
    const std::size_t end = text.find('\n', start);
    return text.substr(start, end == std::string_view::npos ? text.size() - start : end - start);
}

// Reads records of the deck, one call per record.
class Records {
  public:
    // All reads go through reader_. After each successful read last_line_ holds the line of the
    // record's last field, which read_input uses for error_at messages and for line_of notes.
    Records(std::string_view text, std::string_view name) : reader_(InputText{text, false}, name) {}
    RecordReader& reader() { return reader_; }

    std::optional<InputError> ints(const Name& record, std::span<int> out) {
        // One field spec per output slot, all of one kind and named after the record. out is
        // written only when the whole record reads.
        std::vector<FieldSpec> fields(out.size(), FieldSpec{FieldKind::Integer, record});
        std::vector<FieldValue> values(out.size());
        if (auto error = reader_.read_record(record, fields, values)) return error;
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = values[i].integer;
        last_line_ = values.back().line;
        return std::nullopt;
    }
    std::optional<InputError> reals(const Name& record, std::span<double> out) {
        std::vector<FieldSpec> fields(out.size(), FieldSpec{FieldKind::Real, record});
        std::vector<FieldValue> values(out.size());
        if (auto error = reader_.read_record(record, fields, values)) return error;
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = values[i].real;
        last_line_ = values.back().line;
        return std::nullopt;
    }
    // An integer then a real (records 13 and 16).
    std::optional<InputError> int_real(const Name& record, int& i, double& r) {
        const std::array<FieldSpec, 2> fields = {FieldSpec{FieldKind::Integer, record},
                                                 FieldSpec{FieldKind::Real, record}};
        std::array<FieldValue, 2> values;
        if (auto error = reader_.read_record(record, fields, values)) return error;
        i = values[0].integer;
        r = values[1].real;
        last_line_ = values[1].line;
        return std::nullopt;
    }
    std::optional<InputError> count(const Name& record, std::string_view what, int maximum,
                                    int& out) {
        // Reads one integer and passes it to check_count with what and maximum. out is set only
        // when both succeed.
        const std::array<FieldSpec, 1> fields = {FieldSpec{FieldKind::Integer, record}};
        std::array<FieldValue, 1> values;
        if (auto error = reader_.read_record(record, fields, values)) return error;
        if (auto error = check_count(reader_, values[0], what, maximum)) return error;
        out = values[0].integer;
        return std::nullopt;
    }
    int last_line() const { return last_line_; }

  private:
    RecordReader reader_;
    int last_line_ = 0;
};

std::optional<InputError> read_input(std::string_view text, std::string_view name, Deck& d) {
    // Records are read strictly in deck order and the first failure returns, so d may keep the
    // records read before it.
    Records r(text, name);
    if (auto e = r.reader().read_text("the project title", d.title)) return e;
    if (auto e = r.reader().read_text("the designer", d.designer)) return e;
    if (auto e = r.reader().read_text("the job number", d.job_number)) return e;
    std::array<int, 4> units{};
    // The fields are the unit system, print interval, number of soil points and end condition. The
    // count is used only to size d.points.
    if (auto e = r.ints("the units and counts record", units)) return e;
    d.unit_system = units[0];
    d.output_interval = units[1];
    d.end_condition = units[3];
    // The point count is checked before any point is read and reported at this record's line, so 0
    // or 81 points are refused.
    if (units[2] < 1 || units[2] > 80) {
        return r.reader().error_at(r.last_line(), "the number of soil points is " +
                                                      std::to_string(units[2]) +
                                                      ", it must lie in 1 to 80");
    }
    if (auto e = r.reals("the pile record", d.pile)) return e;
    if (auto e = r.reals("the end section record", d.end_section)) return e;
    {
        // This record mixes kinds, so it is read with its own field list rather than through ints
        // or reals.
        constexpr FieldKind R = FieldKind::Real;
        constexpr FieldKind I = FieldKind::Integer;
        const Name record("the options record");
        const std::array<FieldSpec, 7> fields = {
            FieldSpec{R, record}, FieldSpec{R, record}, FieldSpec{I, record}, FieldSpec{R, record},
            FieldSpec{I, record}, FieldSpec{I, record}, FieldSpec{I, record}};
        std::array<FieldValue, 7> v;
        if (auto e = r.reader().read_record(record, fields, v)) return e;
        d.zero_friction_length = v[0].real;
        d.increment = v[1].real;
        d.pile_type = v[2].integer;
        d.taper = v[3].real;
        d.transfer = v[4].integer;
        d.cpt_option = v[5].integer;
        d.reduced = v[6].integer;
    }
    if (auto e = r.ints("the method flags", d.flags)) return e;
    {
        std::array<double, 2> depth{};
        if (auto e = r.reals("the soil depth record", depth)) return e;
        d.profile_depth = depth[0];
        d.section_area = depth[1];
        // The whole text of this record's line is kept. deck_to_job looks in it for the ", water "
        // value that deck_of writes there.
        d.profile_note = std::string(line_of(text, r.last_line()));
    }
    d.points.resize(static_cast<std::size_t>(units[2]));
    for (std::size_t i = 0; i < d.points.size(); ++i) {
        DeckPoint& p = d.points[i];
        const int n = static_cast<int>(i) + 1;
        // Each soil point takes two records, columns 0 to 5 and then 6 to 19. The first record's
        // line becomes the point's note, where deck_of puts its layer marker.
        if (auto e = r.reals(Name("soil point ", n, " (first record)"), std::span(p.v.data(), 6))) {
            return e;
        }
        p.note = std::string(line_of(text, r.last_line()));
        if (auto e = r.reals(Name("soil point ", n, " (second record)"),
                             std::span(p.v.data() + 6, 14))) {
            return e;
        }
    }
    if (auto e = r.ints("the verification option", std::span(&d.verification_option, 1))) {
        return e;
    }
    // The list follows only when the option is exactly 1, after its count (at most 100). T-z
    // multipliers and tip movements (at most 20) follow the same pattern.
    if (d.verification_option == 1) {
        int n = 0;
        if (auto e = r.count("the number of verification depths", "verification depths", 100, n)) {
            return e;
        }
        d.verification.resize(static_cast<std::size_t>(n));
        for (int j = 0; j < n; ++j) {
            if (auto e = r.reals(Name("verification depth ", j + 1),
                                 std::span(&d.verification[static_cast<std::size_t>(j)], 1))) {
                return e;
            }
        }
    }
    if (auto e = r.int_real("the loading record", d.loading, d.tension_factor)) return e;
    {
        std::array<int, 3> options{};
        if (auto e = r.ints("the plug record", options)) return e;
        d.icp_drained = options[0];
        d.plug = options[1];
        d.long_pile = options[2];
    }
    {
        std::array<int, 2> section{};
        if (auto e = r.ints("the section record", section)) return e;
        // Up to 100 section rows, each a distance and an area. A count of 0 reads no rows.
        if (section[0] < 0 || section[0] > 100) {
            return r.reader().error_at(r.last_line(), "the number of section rows is " +
                                                          std::to_string(section[0]) +
                                                          ", it must lie in 0 to 100");
        }
        d.section_mode = section[1];
        for (int j = 0; j < section[0]; ++j) {
            std::array<double, 2> row{};
            if (auto e = r.reals(Name("section row ", j + 1), row)) return e;
            d.sections.emplace_back(row[0], row[1]);
        }
    }
    if (auto e =
            r.int_real("the USACE critical depth record", d.critical_option, d.critical_depth)) {
        return e;
    }
    if (auto e = r.ints("the t-z multiplier option", std::span(&d.tz_option, 1))) return e;
    if (d.tz_option == 1) {
        int n = 0;
        if (auto e = r.count("the number of t-z multiplier rows", "t-z multiplier rows", 100, n)) {
            return e;
        }
        for (int j = 0; j < n; ++j) {
            std::array<double, 3> row{};
            if (auto e = r.reals(Name("t-z multiplier row ", j + 1), row)) return e;
            d.tz.push_back(row);
        }
    }
    if (auto e = r.ints("the tip movement option", std::span(&d.tip_option, 1))) return e;
    if (d.tip_option == 1) {
        int n = 0;
        if (auto e = r.count("the number of tip movements", "tip movements", 20, n)) return e;
        d.tips.resize(static_cast<std::size_t>(n));
        for (int j = 0; j < n; ++j) {
            if (auto e = r.reals(Name("tip movement ", j + 1),
                                 std::span(&d.tips[static_cast<std::size_t>(j)], 1))) {
                return e;
            }
        }
    }
    if (auto e = r.ints("the tip curve option", std::span(&d.tip_curve_option, 1))) return e;
    if (d.tip_curve_option == 1) {
        std::array<double, 2> pair{};
        if (auto e = r.reals("the tip curve multipliers", pair)) return e;
        d.tip_curve = {pair[0], pair[1]};
    }
    return std::nullopt;
}

std::optional<InputError> read_cone(std::string_view text, std::string_view name, Deck& d) {
    // Text of nothing but blanks and line ends means no cone data, which is not an error.
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return std::nullopt;
    Records r(text, name);
    const std::array<FieldSpec, 2> fields = {FieldSpec{FieldKind::Integer, "the CPT count record"},
                                             FieldSpec{FieldKind::Integer, "the CPT count record"}};
    std::array<FieldValue, 2> values;
    // The count record holds two integers. Only the second, at most 1000, is used, as the number
    // of depth and cone resistance pairs that follow.
    if (auto e = r.reader().read_record("the CPT count record", fields, values)) return e;
    if (auto e = check_count(r.reader(), values[1], "CPT points", 1000)) return e;
    for (int j = 0; j < values[1].integer; ++j) {
        std::array<double, 2> point{};
        if (auto e = r.reals(Name("CPT point ", j + 1), point)) return e;
        d.cone.emplace_back(point[0], point[1]);
    }
    return std::nullopt;
}

// ---- job to deck ---------------------------------------------------------------------------

double end_value(const LayerEnd& end, JobUnits units) {
    // A numeric end gives its number and the API table word gives the unit-dependent code. Every
    // other word gives 0, which end_of turns back into a word by column.
    switch (end.word) {
        case LayerEnd::Word::number:
            return end.number;
        case LayerEnd::Word::api_table:
            return api_table_code(units);
        default:
            return 0.0;
    }
}

// The layer's member that fills deck column c (3, the unit weight, is treated apart).
const LayerValue& column_value(const LayerSpec& layer, int c) {
    // Columns 2 to 19 map onto LayerSpec members. Column 9 is the blow count for sand and the
    // remolded strength otherwise, and the default branch serves column 19.
    switch (c) {
        case 2:
            return layer.earth_pressure_coefficient;
        case 3:
            return layer.unit_weight;
        case 4:
            return layer.friction_angle;
        case 5:
            return layer.bearing_factor;
        case 6:
            return layer.max_unit_friction;
        case 7:
            return layer.max_unit_bearing;
        case 8:
            return layer.undrained_strength;
        case 9:
            return layer.soil == SoilKind::sand ? layer.blow_count : layer.remolded_strength;
        case 10:
            return layer.yield_stress_ratio;
        case 11:
            return layer.plasticity_index;
        case 12:
            return layer.cone_resistance;
        case 13:
            return layer.unit_skin_friction;
        case 14:
            return layer.unit_end_bearing;
        case 15:
            return layer.lrfd_friction_factor;
        case 16:
            return layer.lrfd_bearing_factor;
        case 17:
            return layer.method_parameter;
        case 18:
            return layer.z_peak;
        default:
            return layer.t_residual;
    }
}

std::string quote_name(std::string_view text) {
    // Backslash-escapes quotes and backslashes so that marker_of can find the closing quote: a"b
    // is written as "a\"b".
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

}  // namespace

double submerged_unit_weight(JobUnits units) {
    // Points whose unit weight column is below this value are taken as under the water table when
    // deck_to_job reads a deck.
    return units == JobUnits::english ? 75.0 : 12.0;
}
double water_unit_weight(JobUnits units) {
    // The water's unit weight when a job's water table gives none.
    return units == JobUnits::english ? 62.4 : 9.8;
}
double api_table_code(JobUnits units) {
    // A column 6 value equal to this code is read back as the API table word.
    return units == JobUnits::english ? 9999000.0 : 9999.0;
}

double decimal_difference(double a, double b) {
    return decimal_result(a - b, a, b);
}
double decimal_sum(double a, double b) {
    return decimal_result(a + b, a, b);
}

std::optional<InputError> read_deck(std::string_view input, std::string_view input_name,
                                    std::string_view cpt, std::string_view cpt_name, Deck& deck) {
    // The cone text is read only after the input text succeeds.
    if (auto error = read_input(input, input_name, deck)) return error;
    return read_cone(cpt, cpt_name, deck);
}

Deck deck_of(const JobSpec& s) {
    Deck d;
    const bool english = s.units == JobUnits::english;
    d.title = s.title;
    d.designer = s.designer;
    d.job_number = s.job_number;
    // Unit system 1 is English and 2 is SI, the codes deck_to_job accepts.
    d.unit_system = english ? 1 : 2;
    d.output_interval = s.analysis.print_interval;
    const bool pipe = s.pile.type == PileType::open_pipe || s.pile.type == PileType::closed_pipe;
    // Pipe types take the end condition from their type, and other piles from closed_end.
    d.end_condition =
        pipe ? (s.pile.type == PileType::closed_pipe ? 1 : 0) : (s.pile.closed_end ? 1 : 0);
    const PileSpec& p = s.pile;
    // Absent dimensions are written as 0, which deck_to_job reads back as absent.
    d.pile = {p.perimeter.value_or(0.0),
              p.tip_area.value_or(0.0),
              p.outside_diameter.value_or(0.0),
              p.inside_diameter,
              p.elastic_modulus,
              p.length,
              p.stickup};
    d.end_section = {p.end_section_length.value_or(0.0),
                     p.end_section_inside_diameter.value_or(0.0), p.batter};
    d.zero_friction_length = p.zero_friction_length;
    d.increment = s.analysis.increment;
    // Both pipe types share deck code 1, and the end condition tells them apart. Other types keep
    // their enum value, which deck_to_job accepts from 2 to 7.
    d.pile_type = pipe ? 1 : static_cast<int>(p.type);
    d.taper = p.taper_angle;
    // Transfer methods are numbered from 1 in the deck.
    d.transfer = static_cast<int>(s.settlement.transfer_method) + 1;
    d.cpt_option = static_cast<int>(s.analysis.cpt_methods);
    d.reduced = s.settlement.factored_unit_values ? 1 : 0;
    // Each listed method sets the flag at its enum position. The flags of unlisted methods keep
    // the Deck's default.
    for (const Method m : s.analysis.tables) d.flags[static_cast<std::size_t>(m)] = 1;
    d.profile_depth =
        s.analysis.profile_depth.value_or(s.layers.empty() ? 0.0 : s.layers.back().bottom);
    d.section_area = p.cross_section_area.value_or(0.0);
    const double water = s.water_table ? s.water_table->unit_weight : water_unit_weight(s.units);
    if (s.water_table) {
        // The water table survives only in this note, e.g. "water table 15, water 62.4".
        d.profile_note = "water table " + num(s.water_table->depth) + ", water " + num(water);
    }
    for (std::size_t k = 0; k < s.layers.size(); ++k) {
        const LayerSpec& layer = s.layers[k];
        // A marker such as layer 2 "Silt A" top lets deck_to_job regroup the points into layers.
        const std::string marker = "layer " + std::to_string(k + 1) +
                                   (layer.name.empty() ? "" : " " + quote_name(layer.name));
        // Writes one point at depth, with t its position from the layer top (0) to the bottom (1).
        const auto point = [&](double depth, double t, bool below, const char* role) {
            DeckPoint pt;
            pt.v[0] = depth;
            pt.v[1] = layer.soil == SoilKind::sand ? 1.0 : layer.soil == SoilKind::clay ? 2.0 : 3.0;
            for (int c = 2; c <= 19; ++c) {
                const LayerValue& value = column_value(layer, c);
                const double a = end_value(value.top, s.units);
                const double b = end_value(value.bottom, s.units);
                double v = 0.0;
                // Equal ends, or t at an end, take that end. A friction or bearing limit set at
                // one end only keeps the set value. Anything else is linear: ends 100 and 200 at t
                // = 0.25 give 125.
                if (t == 0.0 || a == b) {
                    v = a;
                } else if (t == 1.0) {
                    v = b;
                } else if ((c == 6 || c == 7) && (a == 0.0 || b == 0.0)) {
                    v = a == 0.0 ? b : a;  // an unset limit takes the other point's value
                } else {
                    v = a + (b - a) * t;
                }
                pt.v[static_cast<std::size_t>(c)] = v;
            }
            // Below the water table the unit weight column holds total weight less water, rounded
            // to their decimals: 120 and 62.4 give 57.6.
            if (below) pt.v[3] = decimal_difference(pt.v[3], water);
            pt.note = marker + " " + role;
            pt.layer = static_cast<int>(k);
            pt.below = below;
            d.points.push_back(std::move(pt));
        };
        const bool has_water = s.water_table.has_value();
        const double wt = has_water ? s.water_table->depth : 0.0;
        // A layer ending at or above the water table gives two points, and one starting at or
        // below it gives two submerged points. One crossing it gives four: top 10, bottom 30,
        // water 15 give t = 0.25 and points at 10, 15, 15 and 30, the last two submerged.
        if (!has_water || layer.bottom <= wt) {
            point(layer.top, 0.0, false, "top");
            point(layer.bottom, 1.0, false, "bottom");
        } else if (layer.top >= wt) {
            point(layer.top, 0.0, true, "top");
            point(layer.bottom, 1.0, true, "bottom");
        } else {
            const double t = (wt - layer.top) / (layer.bottom - layer.top);
            point(layer.top, 0.0, false, "top");
            point(wt, t, false, "above the water table");
            point(wt, t, true, "below the water table");
            point(layer.bottom, 1.0, true, "bottom");
        }
    }
    // Each optional list is flagged 1 only when it has entries.
    d.verification_option = s.settlement.verification_depths.empty() ? 0 : 1;
    d.verification = s.settlement.verification_depths;
    d.loading = s.analysis.tension ? 1 : 2;
    d.tension_factor = s.analysis.tension_factor;
    d.icp_drained = s.analysis.icp_clay_drained ? 1 : 0;
    d.plug = static_cast<int>(s.analysis.plug);
    d.long_pile = s.analysis.usace_long_pile ? 1 : 0;
    d.section_mode = static_cast<int>(p.section_area);
    for (const SectionRowSpec& row : p.sections) d.sections.emplace_back(row.distance, row.area);
    d.critical_option = static_cast<int>(s.analysis.usace_critical_depth_rule);
    d.critical_depth = s.analysis.usace_critical_depth.value_or(0.0);
    d.tz_option = s.settlement.tz_multipliers.empty() ? 0 : 1;
    for (const TzMultiplierSpec& row : s.settlement.tz_multipliers) {
        d.tz.push_back({row.depth, row.load, row.movement});
    }
    d.tip_option = s.settlement.tip_movements.empty() ? 0 : 1;
    d.tips = s.settlement.tip_movements;
    d.tip_curve_option = s.settlement.tip_curve_multipliers ? 1 : 0;
    // Without tip curve multipliers both values are written as 0.
    d.tip_curve = s.settlement.tip_curve_multipliers.value_or(std::pair{0.0, 0.0});
    for (const ConePointSpec& c : s.cone) d.cone.emplace_back(c.depth, c.cone_resistance);
    return d;
}

namespace {

// A deck's text, record by record: values separated by ", ", then the record's note.
class DeckText {
  public:
    DeckText() { out_.reserve(4096); }
    DeckText& real(double v) {
        separate();
        char buffer[400];
        out_.append(buffer, put_number(buffer, buffer + sizeof buffer, v));
        return *this;
    }
    DeckText& integer(long long v) {
        separate();
        char buffer[24];
        out_.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
        return *this;
    }
    // Ends the record, its note aligned after the values.
    void end(std::string_view note = {}) {
        // Notes start at column 40, or two blanks after the values when these reach past it, so
        // values 12 characters wide get 28 blanks.
        if (!note.empty()) {
            const std::size_t width = out_.size() - line_start_;
            out_.append(width < 40 ? 40 - width : 2, ' ');
            out_.append(note);
        }
        out_ += '\n';
        line_start_ = out_.size();
        first_ = true;
    }
    void text_line(std::string_view line) {
        // A text line bypasses separate(), so titles carry no leading blank, and end() resets the
        // record state for the next line.
        out_.append(line);
        end();
    }
    std::string take() { return std::move(out_); }

  private:
    void separate() {
        // The first value of a record gets a leading blank and later ones ", ", giving " 1, 2, 3".
        out_.append(first_ ? " " : ", ");
        first_ = false;
    }
    std::string out_;
    std::size_t line_start_ = 0;
    bool first_ = true;
};

}  // namespace

// Records come in exactly the order read_input reads them, so a change to one must be matched in
// the other.
std::string write_input(const Deck& d) {
    DeckText t;
    const bool english = d.unit_system == 1;
    t.text_line(d.title);
    t.text_line(d.designer);
    t.text_line(d.job_number);
    // The soil point count comes from the points themselves, not from a stored field.
    t.integer(d.unit_system)
        .integer(d.output_interval)
        .integer(static_cast<long long>(d.points.size()));
    t.integer(d.end_condition);
    t.end("units (1 English, 2 SI), print interval, soil points, end (0 open, 1 closed)");
    for (const double v : d.pile) t.real(v);
    t.end(english ? "perimeter, tip area, OD, ID (in), E, length, stickup (ft)"
                  : "perimeter, tip area, OD, ID (mm), E, length, stickup (m)");
    for (const double v : d.end_section) t.real(v);
    t.end("end section length, its ID, batter (degrees)");
    t.real(d.zero_friction_length).real(d.increment).integer(d.pile_type).real(d.taper);
    t.integer(d.transfer).integer(d.cpt_option).integer(d.reduced);
    t.end(
        "zero-friction length, increment, pile type, taper, transfer method, CPT methods, "
        "factored");
    for (const int f : d.flags) t.integer(f);
    t.end("tables: FHWA USACE Lambda API general NGI ICP Fugro UWA");
    t.real(d.profile_depth).real(d.section_area);
    // The profile note follows the fixed note after "; ", where deck_to_job's search for ", water
    // " finds it.
    t.end(d.profile_note.empty() ? std::string("deepest soil profile, cross-section area")
                                 : "deepest soil profile, cross-section area; " + d.profile_note);
    for (const DeckPoint& p : d.points) {
        // Six values with the layer marker note, then the other fourteen on their own record.
        for (std::size_t c = 0; c <= 5; ++c) t.real(p.v[c]);
        t.end(p.note);
        for (std::size_t c = 6; c <= 19; ++c) t.real(p.v[c]);
        t.end();
    }
    t.integer(d.verification_option);
    t.end("t-z verification depths (1: a list)");
    // The count and list are written only when the option is 1, matching read_input.
    if (d.verification_option == 1) {
        t.integer(static_cast<long long>(d.verification.size()));
        t.end("number of depths");
        for (const double v : d.verification) {
            t.real(v);
            t.end();
        }
    }
    t.integer(d.loading).real(d.tension_factor);
    t.end("loading (1 tension, 2 compression), tension factor");
    t.integer(d.icp_drained).integer(d.plug).integer(d.long_pile);
    t.end("ICP clay drained, plug (0 computed, 1 plugged, 2 unplugged), USACE long pile");
    t.integer(static_cast<long long>(d.sections.size())).integer(d.section_mode);
    t.end("section rows, area mode (0 geometry, 1 given, 2 table)");
    for (const auto& [distance, area] : d.sections) {
        t.real(distance).real(area);
        t.end();
    }
    t.integer(d.critical_option).real(d.critical_depth);
    t.end("USACE critical depth (0 density, 1 stress, 2 given), its depth");
    t.integer(d.tz_option);
    t.end("t-z multipliers (1: a table)");
    if (d.tz_option == 1) {
        t.integer(static_cast<long long>(d.tz.size()));
        t.end("number of rows");
        for (const auto& row : d.tz) {
            t.real(row[0]).real(row[1]).real(row[2]);
            t.end();
        }
    }
    t.integer(d.tip_option);
    t.end("tip movements (1: a list)");
    if (d.tip_option == 1) {
        t.integer(static_cast<long long>(d.tips.size()));
        t.end("number of movements");
        for (const double v : d.tips) {
            t.real(v);
            t.end();
        }
    }
    t.integer(d.tip_curve_option);
    t.end("tip curve multipliers (1: they follow)");
    if (d.tip_curve_option == 1) {
        t.real(d.tip_curve.first).real(d.tip_curve.second);
        t.end();
    }
    return t.take();
}

std::string write_cpt(const Deck& d) {
    // The count is the second field, the one read_cone uses. The first is always 0.
    std::string out = " 0, " + std::to_string(d.cone.size()) + "\n";
    for (const auto& [depth, qc] : d.cone) out += " " + num(depth) + ", " + num(qc) + "\n";
    return out;
}

namespace {

// A marker "layer N ["name"] ROLE" in a point's comment.
struct Marker {
    // Layer numbers are 1-based. name is unescaped and empty when the marker has none.
    int layer = 0;
    std::string name;
    std::string role;
};

std::optional<Marker> marker_of(std::string_view note) {
    // The marker may sit anywhere in the note, and the first "layer " found is used. Layer 2 "Silt
    // A" above the water table gives layer 2, name Silt A and that role.
    const std::size_t at = note.find("layer ");
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = note.substr(at + 6);
    Marker m;
    const auto result = std::from_chars(rest.data(), rest.data() + rest.size(), m.layer);
    // A missing or non-positive number means no marker.
    if (result.ec != std::errc() || m.layer < 1) return std::nullopt;
    rest.remove_prefix(static_cast<std::size_t>(result.ptr - rest.data()));
    if (rest.substr(0, 2) == " \"") {
        std::size_t i = 2;
        for (; i < rest.size() && rest[i] != '"'; ++i) {
            // A backslash takes the next character literally. A name without its closing quote
            // means no marker.
            if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
            m.name += rest[i];
        }
        if (i >= rest.size()) return std::nullopt;
        rest.remove_prefix(i + 1);
    }
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\r')) rest.remove_suffix(1);
    if (rest.substr(0, 1) != " ") return std::nullopt;
    m.role = std::string(rest.substr(1));
    return m;
}

LayerEnd end_of(double v, int c, JobUnits units) {
    // Reverses end_value by column. A 0 in columns 2, 5, 17, 18 or 19 means the program's value,
    // and a 0 in column 6 or 7 means no limit. The API code counts only in column 6, and any other
    // value stays a number.
    const bool program = c == 2 || c == 5 || c == 17 || c == 18 || c == 19;
    if (program && v == 0.0) return LayerEnd::program();
    if ((c == 6 || c == 7) && v == 0.0) return LayerEnd::no_limit();
    if (c == 6 && v == api_table_code(units)) return LayerEnd::api_table();
    return LayerEnd::of(v);
}

LayerValue& column_member(LayerSpec& layer, int c) {
    // Reuses column_value's column-to-member map, so reading and writing stay in step. The layer
    // passed in is non-const, so the reference may be written.
    return const_cast<LayerValue&>(column_value(layer, c));
}

}  // namespace

std::optional<JobSpec> deck_to_job(const Deck& d, std::string& error) {
    JobSpec s;
    // Of the codes, only the unit system and the pile type fail the conversion. The others fall
    // back as shown below.
    if (d.unit_system != 1 && d.unit_system != 2) {
        error = "the unit system is " + std::to_string(d.unit_system) +
                ", expected 1 (English) or 2 (SI)";
        return std::nullopt;
    }
    s.units = d.unit_system == 1 ? JobUnits::english : JobUnits::si;
    s.title = d.title;
    s.designer = d.designer;
    s.job_number = d.job_number;
    s.analysis.print_interval = d.output_interval;
    PileSpec& p = s.pile;
    // A zero dimension means absent, matching deck_of's value_or(0.0).
    const auto given = [](double v) { return v == 0.0 ? std::nullopt : std::optional<double>(v); };
    if (d.pile_type == 1) {
        p.type = d.end_condition == 1 ? PileType::closed_pipe : PileType::open_pipe;
        p.closed_end = d.end_condition == 1;
    } else if (d.pile_type >= 2 && d.pile_type <= 7) {
        p.type = static_cast<PileType>(d.pile_type);
        p.closed_end = d.end_condition == 1;
    } else {
        error = "the pile type is " + std::to_string(d.pile_type) + ", expected 1 to 7";
        return std::nullopt;
    }
    p.perimeter = given(d.pile[0]);
    p.tip_area = given(d.pile[1]);
    p.outside_diameter = given(d.pile[2]);
    p.inside_diameter = d.pile[3];
    p.elastic_modulus = d.pile[4];
    p.length = d.pile[5];
    p.stickup = d.pile[6];
    p.end_section_length = given(d.end_section[0]);
    p.end_section_inside_diameter = given(d.end_section[1]);
    p.batter = d.end_section[2];
    p.zero_friction_length = d.zero_friction_length;
    s.analysis.increment = d.increment;
    p.taper_angle = d.taper;
    // Transfer codes outside 1 to 9 fall back to the API method.
    s.settlement.transfer_method =
        d.transfer >= 1 && d.transfer <= 9 ? static_cast<Method>(d.transfer - 1) : Method::api_rp2a;
    s.analysis.cpt_methods = d.cpt_option <= 0   ? CptMethods::off
                             : d.cpt_option == 1 ? CptMethods::on
                                                 : CptMethods::echo_only;
    s.settlement.factored_unit_values = d.reduced == 1;
    // Only a flag of exactly 1 selects a table.
    for (std::size_t m = 0; m < 9; ++m) {
        if (d.flags[m] == 1) s.analysis.tables.push_back(static_cast<Method>(m));
    }
    p.cross_section_area = given(d.section_area);

    // The layers: the points' markers when they describe the points whole, else pairs in order.
    struct Group {
        // Indices of a layer's top and bottom points in d.points. The name comes from the top
        // marker.
        std::size_t top, bottom;
        std::string name;
    };
    std::vector<Group> groups;
    bool marked = !d.points.empty();
    // Marked groups must run layer 1, 2, and so on: a top point, an optional above and below pair
    // for the same layer, then a bottom point. One mismatch discards all markers. Notes top,
    // bottom, top, above, below, bottom give groups (0, 1) and (2, 5).
    for (std::size_t i = 0; marked && i < d.points.size();) {
        const auto top = marker_of(d.points[i].note);
        if (!top || top->role != "top" || top->layer != static_cast<int>(groups.size()) + 1) {
            marked = false;
            break;
        }
        std::size_t j = i + 1;
        // The pair is looked for only when a point still follows it to serve as the bottom.
        if (j + 2 < d.points.size()) {
            const auto above = marker_of(d.points[j].note);
            const auto below = marker_of(d.points[j + 1].note);
            if (above && below && above->layer == top->layer && below->layer == top->layer &&
                above->role == "above the water table" && below->role == "below the water table") {
                j += 2;
            }
        }
        const auto bottom = j < d.points.size() ? marker_of(d.points[j].note) : std::nullopt;
        if (!bottom || bottom->role != "bottom" || bottom->layer != top->layer) {
            marked = false;
            break;
        }
        groups.push_back({i, j, top->name});
        i = j + 1;
    }
    if (!marked) {
        groups.clear();
        // Without usable markers the points pair off two by two, so an odd count cannot form
        // layers.
        if (d.points.size() % 2 != 0) {
            error = "the " + std::to_string(d.points.size()) +
                    " soil points are not pairs: each layer of a job has a top and a bottom point";
            return std::nullopt;
        }
        for (std::size_t i = 0; i < d.points.size(); i += 2) groups.push_back({i, i + 1, {}});
    }
    // The water table: where the engine puts it, at the first point lighter than the limit.
    const double limit = submerged_unit_weight(s.units);
    // The first point whose unit weight column is below the submerged limit sets the water depth.
    // In English units a point of 57.6 is below the limit of 75.
    std::optional<double> water_depth;
    for (const DeckPoint& pt : d.points) {
        if (pt.v[3] < limit) {
            water_depth = pt.v[0];
            break;
        }
    }
    double water = water_unit_weight(s.units);
    // The water's unit weight is read back from the text after ", water " when it parses as a
    // positive number. Otherwise the default for the units is used.
    if (const std::size_t at = d.profile_note.find(", water "); at != std::string::npos) {
        const std::string_view text = std::string_view(d.profile_note).substr(at + 8);
        double v = 0.0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), v);
        if (result.ec == std::errc() && v > 0.0) water = v;
    }
    if (water_depth) s.water_table = WaterTableSpec{*water_depth, water};
    for (const Group& g : groups) {
        const DeckPoint& top = d.points[g.top];
        const DeckPoint& bottom = d.points[g.bottom];
        LayerSpec layer;
        layer.name = g.name;
        layer.top = top.v[0];
        layer.bottom = bottom.v[0];
        // Soil code 2 is clay, 3 is silt, and any other code is sand.
        layer.soil = top.v[1] == 2.0   ? SoilKind::clay
                     : top.v[1] == 3.0 ? SoilKind::silt
                                       : SoilKind::sand;
        for (int c = 2; c <= 19; ++c) {
            LayerValue& value = column_member(layer, c);
            value.top = end_of(top.v[static_cast<std::size_t>(c)], c, s.units);
            value.bottom = end_of(bottom.v[static_cast<std::size_t>(c)], c, s.units);
        }
        // Effective unit weights to total: below the water table the water is added back.
        const bool below = water_depth && layer.top >= *water_depth && g.bottom - g.top == 1;
        const bool split = g.bottom - g.top == 3;
        // A two-point layer starting at or below the water depth gets the water added back at both
        // ends, so 57.6 and 62.4 give 120. A four-point split layer gets it only at its bottom,
        // since its top point lies above the water.
        if (below) {
            layer.unit_weight =
                LayerValue::linear(decimal_sum(top.v[3], water), decimal_sum(bottom.v[3], water));
        } else if (split) {
            layer.unit_weight.bottom = LayerEnd::of(decimal_sum(bottom.v[3], water));
        }
        s.layers.push_back(std::move(layer));
    }
    // The profile depth is kept only when it differs from the deepest bottom, which deck_of writes
    // when none is given.
    if (!s.layers.empty() && d.profile_depth != s.layers.back().bottom) {
        s.analysis.profile_depth = d.profile_depth;
    }
    s.settlement.verification_depths = d.verification;
    s.analysis.tension = d.loading == 1;
    s.analysis.tension_factor = d.tension_factor;
    s.analysis.icp_clay_drained = d.icp_drained == 1;
    // Unknown codes fall back: plug to computed, section mode above 1 to table, and the critical
    // depth option to density.
    s.analysis.plug = d.plug == 1 ? Plug::plugged : d.plug == 2 ? Plug::unplugged : Plug::computed;
    s.analysis.usace_long_pile = d.long_pile == 1;
    p.section_area = d.section_mode == 0   ? SectionArea::geometry
                     : d.section_mode == 1 ? SectionArea::given
                                           : SectionArea::table;
    for (const auto& [distance, area] : d.sections) p.sections.push_back({distance, area});
    s.analysis.usace_critical_depth_rule = d.critical_option == 1   ? UsaceCriticalDepth::stress
                                           : d.critical_option == 2 ? UsaceCriticalDepth::given
                                                                    : UsaceCriticalDepth::density;
    // A critical depth of 0 means none.
    s.analysis.usace_critical_depth = given(d.critical_depth);
    for (const auto& row : d.tz) s.settlement.tz_multipliers.push_back({row[0], row[1], row[2]});
    s.settlement.tip_movements = d.tips;
    // Tip curve multipliers are kept only when their option is 1.
    if (d.tip_curve_option == 1) s.settlement.tip_curve_multipliers = d.tip_curve;
    for (const auto& [depth, qc] : d.cone) s.cone.push_back({depth, qc});
    return s;
}

std::vector<std::string> deck_differences(const Deck& given, const Deck& written) {
    // Compares the deck as read with the one written back from its job. Each changed value becomes
    // a line of the form "what: given is written as written".
    std::vector<std::string> out;
    const auto differ = [&out](const std::string& what, const std::string& a,
                               const std::string& b) {
        if (a != b) out.push_back(what + ": " + a + " is written as " + b);
    };
    const auto code = [&](const std::string& what, int a, int b) {
        differ(what, std::to_string(a), std::to_string(b));
    };
    const auto real = [&](const std::string& what, double a, double b) {
        // Reals are compared exactly, and only differing ones are formatted, in the deck's own
        // number text.
        if (a != b) differ(what, num(a), num(b));
    };
    // Given codes are first mapped the way deck_to_job reads them (one, cpt, the loading and
    // section mode below). A code that means the same after the round trip, such as a flag of 5
    // written back as 0, is therefore not listed.
    const auto one = [](int v) { return v == 1 ? 1 : 0; };
    differ("the project title", given.title, written.title);
    differ("the designer", given.designer, written.designer);
    differ("the job number", given.job_number, written.job_number);
    code("the print interval", given.output_interval, written.output_interval);
    code("the end condition", given.end_condition, written.end_condition);
    static constexpr std::array<const char*, 7> kPile = {
        "the perimeter",       "the tip area",    "the outside diameter", "the inside diameter",
        "the elastic modulus", "the pile length", "the stickup"};
    for (std::size_t i = 0; i < 7; ++i) real(kPile[i], given.pile[i], written.pile[i]);
    static constexpr std::array<const char*, 3> kEnd = {
        "the end section length", "the end section inside diameter", "the batter"};
    for (std::size_t i = 0; i < 3; ++i) real(kEnd[i], given.end_section[i], written.end_section[i]);
    real("the zero-friction length", given.zero_friction_length, written.zero_friction_length);
    real("the length increment", given.increment, written.increment);
    real("the taper angle", given.taper, written.taper);
    code("the transfer method", given.transfer, written.transfer);
    const auto cpt = [](int v) { return v <= 0 ? 0 : v == 1 ? 1 : 2; };
    code("the CPT methods option", cpt(given.cpt_option), written.cpt_option);
    code("the reduced unit values option", given.reduced, written.reduced);
    for (std::size_t m = 0; m < 9; ++m) {
        code("method flag " + std::to_string(m + 1), one(given.flags[m]), written.flags[m]);
    }
    real("the deepest soil profile", given.profile_depth, written.profile_depth);
    real("the cross-section area", given.section_area, written.section_area);
    // When the number of points differs, only the counts are reported, since the points no longer
    // line up.
    if (given.points.size() != written.points.size()) {
        out.push_back("the soil points: " + std::to_string(given.points.size()) +
                      " are written as " + std::to_string(written.points.size()));
    } else {
        for (std::size_t i = 0; i < given.points.size(); ++i) {
            for (std::size_t c = 0; c < 20; ++c) {
                real(std::string(kColumnNames[c]) + " of soil point " + std::to_string(i + 1),
                     given.points[i].v[c], written.points[i].v[c]);
            }
        }
    }
    // A list counts only when its given option is 1, and otherwise the given side is taken as
    // empty. Entries are compared up to the shorter list, after the counts.
    const std::vector<double> verification =
        given.verification_option == 1 ? given.verification : std::vector<double>{};
    code("the number of verification depths", static_cast<int>(verification.size()),
         static_cast<int>(written.verification.size()));
    for (std::size_t j = 0; j < std::min(verification.size(), written.verification.size()); ++j) {
        real("verification depth " + std::to_string(j + 1), verification[j],
             written.verification[j]);
    }
    code("the loading", given.loading == 1 ? 1 : 2, written.loading);
    real("the tension factor", given.tension_factor, written.tension_factor);
    code("the ICP clay option", one(given.icp_drained), written.icp_drained);
    code("the plug option", given.plug, written.plug);
    code("the USACE long-pile option", one(given.long_pile), written.long_pile);
    code("the section area mode", given.section_mode > 1 ? 2 : given.section_mode,
         written.section_mode);
    code("the number of section rows", static_cast<int>(given.sections.size()),
         static_cast<int>(written.sections.size()));
    for (std::size_t j = 0; j < std::min(given.sections.size(), written.sections.size()); ++j) {
        real("the distance of section row " + std::to_string(j + 1), given.sections[j].first,
             written.sections[j].first);
        real("the area of section row " + std::to_string(j + 1), given.sections[j].second,
             written.sections[j].second);
    }
    code("the USACE critical depth option", given.critical_option, written.critical_option);
    real("the USACE critical depth", given.critical_depth, written.critical_depth);
    const auto tz = given.tz_option == 1 ? given.tz : std::vector<std::array<double, 3>>{};
    code("the number of t-z multiplier rows", static_cast<int>(tz.size()),
         static_cast<int>(written.tz.size()));
    for (std::size_t j = 0; j < std::min(tz.size(), written.tz.size()); ++j) {
        for (std::size_t c = 0; c < 3; ++c) {
            real("t-z multiplier row " + std::to_string(j + 1), tz[j][c], written.tz[j][c]);
        }
    }
    const std::vector<double> tips = given.tip_option == 1 ? given.tips : std::vector<double>{};
    code("the number of tip movements", static_cast<int>(tips.size()),
         static_cast<int>(written.tips.size()));
    for (std::size_t j = 0; j < std::min(tips.size(), written.tips.size()); ++j) {
        real("tip movement " + std::to_string(j + 1), tips[j], written.tips[j]);
    }
    code("the tip curve option", one(given.tip_curve_option), written.tip_curve_option);
    // The multiplier values are compared only when both decks have them.
    if (given.tip_curve_option == 1 && written.tip_curve_option == 1) {
        real("the tip curve load multiplier", given.tip_curve.first, written.tip_curve.first);
        real("the tip curve movement multiplier", given.tip_curve.second, written.tip_curve.second);
    }
    code("the number of CPT points", static_cast<int>(given.cone.size()),
         static_cast<int>(written.cone.size()));
    for (std::size_t j = 0; j < std::min(given.cone.size(), written.cone.size()); ++j) {
        real("the depth of CPT point " + std::to_string(j + 1), given.cone[j].first,
             written.cone[j].first);
        real("the cone resistance of CPT point " + std::to_string(j + 1), given.cone[j].second,
             written.cone[j].second);
    }
    return out;
}

}  // namespace korva::jobfile
