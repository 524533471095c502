/*
 * Reads the input data file record by record into an AnalysisModel and normalises values as they
 * arrive. Each read_input_file overload wraps a RecordReader in Records, whose fixed buffer holds
 * one record's values until a read_* step copies them into the model. read_records runs the
 * header, then each soil point, then the option groups, in file order. The first error returns at
 * once, leaving the model with what earlier records set. Normalising relies on that order: the
 * unit system is known before the pile, the pile before the end section, and both records of a
 * point before that point is normalised.
 */
#include "input/input_file.hpp"

#include <array>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "model/constants.hpp"
#include "model/numeric.hpp"
#include "model/text_field.hpp"

namespace korva {
namespace {

// A perimeter above this (in or mm) marks a noncircular pile.
// An end section shorter than this (ft or m) means none: the whole pile is taken as its end
// section, kept just short of the pile length.
constexpr double kNoEndSection = kTolerance5;
// Subtracted from the pile length when no end section is given: with a pile length of 60 and an
// end section length of 0, the end section becomes 60 - kEndSectionShortfall long.
constexpr double kEndSectionShortfall = kTolerance7;
// The first point lighter than this lies below the water table (lb/ft3, kN/m3).
constexpr double kSubmergedUnitWeightEnglish = 75.0;
constexpr double kSubmergedUnitWeightSi = 12.0;
// While the model's water table depth is at or above this, the next point lighter than the
// submerged unit weight sets it; once set, later points leave it alone.
constexpr double kNoWaterTable = 99999.0;
// A maximum unit friction or bearing below this (0 as given) asks for no limit.
constexpr double kUnsetLimit = kTolerance10;
// The soil type is read as a real and compared to this exactly, so only a soil type of 1 is
// treated as sand.
constexpr double kSand = 1.0;

// Codes of the unit system; read_header refuses any other, so every later step sees one of these
// two.
constexpr int kEnglish = 1;
constexpr int kSi = 2;

// Names of the depth and of the nineteen soil columns in messages, in the order of the records.
constexpr std::array<std::string_view, 20> kSoilValueNames = {
    "the depth",
    "the soil type",
    "the earth pressure coefficient",
    "the effective unit weight",
    "the friction angle",
    "the bearing capacity factor",
    "the maximum unit friction",
    "the maximum unit bearing",
    "the undrained shear strength",
    "the remolded shear strength",
    "the blow count",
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

// Short builders for the field lists of each record; the Name is copied into the spec, so its
// viewed texts must outlive the read.
FieldSpec integer(const Name& name) {
    return {FieldKind::Integer, name};
}
FieldSpec real(const Name& name) {
    return {FieldKind::Real, name};
}

// The record reader with room for the values of the longest record.
struct Records {
    RecordReader reader;
    std::array<FieldValue, 14> values{};

    std::optional<InputError> read(const Name& record, std::span<const FieldSpec> fields) {
        // Only the first fields.size() values are filled, so a record may have at most 14 fields:
        // the second soil point record has exactly 14 (columns 6 to 19).
        return reader.read_record(record, fields, std::span(values.data(), fields.size()));
    }
    // The braced list lives until the end of the calling expression, so the span over it stays
    // valid for the whole read_record call.
    std::optional<InputError> read(const Name& record, std::initializer_list<FieldSpec> fields) {
        return read(record, std::span(fields.begin(), fields.size()));
    }
    // Index n counts from 0 within the record just read, not across records.
    double real(std::size_t n) const { return values[n].real; }
    std::int32_t integer(std::size_t n) const { return values[n].integer; }
};

// Tip area to ft2 in an English run; a noncircular pile gets the diameter of the circle of its
// perimeter and no inside diameter.
void normalise_pile(AnalysisModel& model) {
    // The as-read values are kept before any conversion below changes tip area or diameter.
    model.tip_area_as_read = model.tip_area;
    model.outside_diameter_as_read = model.outside_diameter;
    // Only an English run converts; an SI tip area is kept as read.
    if (model.unit_system == kEnglish) model.tip_area = model.tip_area / kSquareInchesPerSquareFoot;
    if (model.pile_perimeter > kNoncircularPerimeter) {
        // A circle with this perimeter has the diameter perimeter / pi; the pile is treated as
        // solid, hence no inside diameter.
        model.outside_diameter = model.pile_perimeter / kPiNoncircular;
        model.inside_diameter = 0.0;
    }
}

void normalise_end_section(AnalysisModel& model) {
    // Runs after normalise_pile, so a noncircular pile's end section takes the inside diameter of
    // 0 set there.
    if (model.end_section_length < kNoEndSection) {
        model.end_section_inside_diameter = model.inside_diameter;
        model.end_section_length = model.pile_length - kEndSectionShortfall;
    }
}

// A sand point gives its blow count in the place of the remolded shear strength. The first point
// lighter than a submerged unit weight sets the water table. Stresses go to ksf in an English
// run, Z peak to m in an SI run; a maximum of 0 means no limit.
void normalise_point(AnalysisModel& model, SoilLayer& point) {
    // Reset on each point so the flags reflect only this point's maxima.
    point.friction_limit_unset = false;
    point.bearing_limit_unset = false;
    // Swapped before the psf to ksf conversion below, so the blow count is never divided and the
    // cleared remolded strength stays 0.
    if (point.soil_type == kSand) {
        point.blow_count = point.remolded_shear_strength;
        point.remolded_shear_strength = 0.0;
    }
    if (model.unit_system == kEnglish || model.unit_system == kSi) {
        const double submerged =
            model.unit_system == kEnglish ? kSubmergedUnitWeightEnglish : kSubmergedUnitWeightSi;
        // Example in an English run: points at depths 10 (unit weight 110) and 20 (unit weight 60)
        // with no water table yet set the water table to 20, and a third light point at 30 does
        // not change it.
        if (model.water_table_depth >= kNoWaterTable && point.effective_unit_weight < submerged) {
            model.water_table_depth = point.depth;
        }
        if (model.unit_system == kEnglish) {
            // Stresses are divided into ksf; other columns keep their units.
            point.max_unit_friction = point.max_unit_friction / kPsfPerKsf;
            point.max_unit_bearing = point.max_unit_bearing / kPsfPerKsf;
            point.undrained_shear_strength = point.undrained_shear_strength / kPsfPerKsf;
            point.remolded_shear_strength = point.remolded_shear_strength / kPsfPerKsf;
        } else {
            // The Z peak is read in mm in an SI run and kept in m.
            point.z_peak = point.z_peak / kMillimetresPerMetre;
        }
    }
    // Checked after conversion, so a maximum of 0 in either unit system becomes kNoLimit with its
    // unset flag.
    if (point.max_unit_friction < kUnsetLimit) {
        point.max_unit_friction = kNoLimit;
        point.friction_limit_unset = true;
    }
    if (point.max_unit_bearing < kUnsetLimit) {
        point.max_unit_bearing = kNoLimit;
        point.bearing_limit_unset = true;
    }
}

// Soil point i: depth and columns 1 to 5, then columns 6 to 19.
std::optional<InputError> read_soil_point(Records& records, AnalysisModel& model, int i) {
    SoilLayer& point = model.layers[i];
    // kOf and kSoilValueNames view string literals, so the Names built from them stay valid
    // through both reads.
    constexpr std::string_view kOf = " of soil point ";
    std::array<FieldSpec, 14> fields;
    for (std::size_t c = 0; c <= 5; ++c) fields[c] = real(Name(kSoilValueNames[c], kOf, i));
    if (auto error =
            records.read(Name("soil point ", i, " (first record)"), std::span(fields.data(), 6))) {
        return error;
    }
    // The line of the point's depth is kept so later checks can name where the point stands.
    model.input_lines.soil_points[i] = records.values[0].line;
    point.depth = records.real(0);
    for (int c = 1; c <= 5; ++c) point.column(c) = records.real(static_cast<std::size_t>(c));

    for (std::size_t c = 6; c <= 19; ++c) fields[c - 6] = real(Name(kSoilValueNames[c], kOf, i));
    if (auto error = records.read(Name("soil point ", i, " (second record)"), fields)) {
        return error;
    }
    // Value c - 6 of the second record goes to column c, so columns 6 to 19 follow the order of
    // kSoilValueNames.
    for (int c = 6; c <= 19; ++c) point.column(c) = records.real(static_cast<std::size_t>(c - 6));
    // Called only after both records, since the sand swap needs the soil type from the first
    // record and the remolded strength may come from either.
    normalise_point(model, point);
    return std::nullopt;
}

// Reads the three title lines and the records up to the soil depth record; the units and counts
// record must come first because every later conversion needs the unit system.
std::optional<InputError> read_header(Records& records, AnalysisModel& model) {
    constexpr std::array<std::string_view, 3> kTitleNames = {"the project title", "the designer",
                                                             "the job number"};
    std::string line;
    for (std::size_t t = 0; t < kTitleNames.size(); ++t) {
        if (auto error = records.reader.read_text(kTitleNames[t], line)) return error;
        // Only the first kTitleReadLength characters of the line are used (a shorter or empty line
        // is taken whole) and are passed to fixed_field with kTitleLength.
        model.title_lines[t] =
            fixed_field(std::string_view(line).substr(0, kTitleReadLength), kTitleLength);
    }

    if (auto error =
            records.read("the units and counts record",
                         {integer("the unit system"), integer("the output interval"),
                          integer("the number of soil points"), integer("the end condition")})) {
        return error;
    }
    // The count is checked before it is stored, so layer_count never exceeds kMaxSoilPoints and
    // the soil point loop in read_records cannot pass the layer storage.
    if (auto error = check_count(records.reader, records.values[2], "the number of soil points",
                                 kMaxSoilPoints)) {
        return error;
    }
    // Every conversion and label depends on the unit system; a code that is neither would run
    // with SI labels and no conversion at all.
    if (records.integer(0) != kEnglish && records.integer(0) != kSi) {
        return records.reader.error_at(records.values[0].line,
                                       "the unit system is " + std::to_string(records.integer(0)) +
                                           ", expected 1 (English) or 2 (SI)");
    }
    // A profile without a single data point cannot be cut into segments.
    if (records.integer(2) == 0) {
        return records.reader.error_at(records.values[2].line,
                                       "the number of soil points is 0, at least 1 is needed");
    }
    // Nothing of this record reaches the model until all three checks pass.
    model.unit_system = records.integer(0);
    model.output_interval = records.integer(1);
    model.layer_count = records.integer(2);
    model.end_condition = records.integer(3);

    if (auto error = records.read(
            "the pile record",
            {real("the pile perimeter"), real("the tip area"), real("the outside diameter"),
             real("the inside diameter"), real("the modulus of elasticity"),
             real("the pile length"), real("the stickup length")})) {
        return error;
    }
    model.input_lines.pile = records.values[0].line;
    model.pile_perimeter = records.real(0);
    model.tip_area = records.real(1);
    model.outside_diameter = records.real(2);
    model.inside_diameter = records.real(3);
    model.elastic_modulus = records.real(4);
    model.pile_length = records.real(5);
    model.stickup_length = records.real(6);
    // Needs the unit system stored above for the tip area conversion.
    normalise_pile(model);

    if (auto error =
            records.read("the end section record",
                         {real("the end section length"), real("the end section inside diameter"),
                          real("the batter angle")})) {
        return error;
    }
    model.input_lines.end_section = records.values[0].line;
    model.end_section_length = records.real(0);
    model.end_section_inside_diameter = records.real(1);
    model.batter_angle = records.real(2);
    // Needs the pile length and inside diameter already stored and normalised.
    normalise_end_section(model);

    if (auto error = records.read(
            "the options record",
            {real("the zero friction length"), real("the length increment"),
             integer("the pile type"), real("the taper angle"), integer("the transfer method"),
             integer("the soil table option"), integer("the reduced unit values option")})) {
        return error;
    }
    model.input_lines.options = records.values[0].line;
    model.zero_friction_length = records.real(0);
    model.length_increment = records.real(1);
    model.pile_type = records.integer(2);
    model.taper_angle = records.real(3);
    model.transfer_method = records.integer(4);
    model.soil_table_option = records.integer(5);
    model.reduced_unit_values = records.integer(6);

    // The record holds nine flags, whatever the method table holds.
    std::array<FieldSpec, kInputMethodFlagCount> flags;
    // Flag m is value m - 1 of the record and goes to method_flags[m], so the model's flags are
    // indexed from 1.
    for (int m = 1; m <= kInputMethodFlagCount; ++m)
        flags[static_cast<std::size_t>(m - 1)] = integer(Name("method flag ", m));
    if (auto error = records.read("the method flags record", flags)) return error;
    for (int m = 1; m <= kInputMethodFlagCount; ++m) {
        model.method_flags[m] = records.integer(static_cast<std::size_t>(m - 1));
    }

    if (auto error = records.read("the soil depth record", {real("the soil profile depth"),
                                                            real("the cross section area")})) {
        return error;
    }
    model.input_lines.soil_depth = records.values[0].line;
    model.soil_profile_depth = records.real(0);
    model.section_area_input = records.real(1);
    return std::nullopt;
}

// A count record (`what`) of at most `max` rows, into `count`.
std::optional<InputError> read_count(Records& records, std::string_view what, int max, int& count) {
    if (auto error = records.read(what, {integer(what)})) return error;
    if (auto error = check_count(records.reader, records.values[0], what, max)) return error;
    count = records.integer(0);
    return std::nullopt;
}

// An option record (`option_name`) and, when it is 1, a count of at most N values and one record
// per value ("<value_stem><j>"), into values[1..count]: the verification depths, the tip movements.
template <int N>
std::optional<InputError> read_option_list(Records& records, std::string_view option_name,
                                           std::string_view count_name, const char* value_stem,
                                           std::int32_t& option, std::int32_t& count,
                                           Array1<double, N>& values) {
    // An option other than 1 means neither a count nor values follow in the file, and count and
    // values keep what they held.
    if (auto error = records.read(option_name, {integer(option_name)})) return error;
    option = records.integer(0);
    if (option != 1) return std::nullopt;
    if (auto error = read_count(records, count_name, N, count)) return error;
    // One record of a single real per value, named with its number, such as "verification depth
    // 2".
    for (int j = 1; j <= count; ++j) {
        const Name name(value_stem, j);
        if (auto error = records.read(name, {real(name)})) return error;
        values[j] = records.real(0);
    }
    return std::nullopt;
}

// The loading record and the method options record.
std::optional<InputError> read_loading(Records& records, AnalysisModel& model) {
    if (auto error = records.read("the loading record",
                                  {integer("the loading type"), real("the tension factor")})) {
        return error;
    }
    // The line of the loading type is kept in model.input_lines for later messages.
    model.input_lines.loading = records.values[0].line;
    model.loading_type = records.integer(0);
    model.tension_factor = records.real(1);

    if (auto error = records.read("the method options record",
                                  {integer("the ICP clay drainage option"),
                                   integer("the plug option"), integer("the long pile option")})) {
        return error;
    }
    model.icp_clay_drained = records.integer(0);
    model.plug_option = records.integer(1);
    model.usace_long_pile = records.integer(2);
    return std::nullopt;
}

// The section table record and its rows.
std::optional<InputError> read_section_table(Records& records, AnalysisModel& model) {
    if (auto error = records.read(
            "the section table record",
            {integer("the number of section rows"), integer("the section area mode")})) {
        return error;
    }
    // The row count is checked before it is stored or used as the loop bound below.
    if (auto error = check_count(records.reader, records.values[0], "the number of section rows",
                                 kMaxTableRows)) {
        return error;
    }
    model.input_lines.section_table = records.values[0].line;
    model.section_row_count = records.integer(0);
    model.section_area_mode = records.integer(1);
    // Rows are stored at 1 to section_row_count, each with the line of its distance.
    for (int j = 1; j <= model.section_row_count; ++j) {
        constexpr std::string_view kOf = " of section row ";
        if (auto error = records.read(Name("section row ", j), {real(Name("the distance", kOf, j)),
                                                                real(Name("the area", kOf, j))})) {
            return error;
        }
        model.input_lines.section_rows[j] = records.values[0].line;
        model.section_table[j] = SectionRow{records.real(0), records.real(1)};
    }
    return std::nullopt;
}

// The critical depth record, the t-z multiplier option and, when it is 1, its rows.
std::optional<InputError> read_tz_multipliers(Records& records, AnalysisModel& model) {
    if (auto error =
            records.read("the critical depth record",
                         {integer("the critical depth option"), real("the critical depth")})) {
        return error;
    }
    model.usace_critical_depth_option = records.integer(0);
    model.usace_critical_depth = records.real(1);

    if (auto error =
            records.read("the t-z multiplier option", {integer("the t-z multiplier option")})) {
        return error;
    }
    model.tz_multiplier_option = records.integer(0);
    // Any option but 1 ends this group: no count record and no rows follow.
    if (model.tz_multiplier_option != 1) return std::nullopt;
    if (auto error = read_count(records, "the number of t-z multiplier rows", kMaxTableRows,
                                model.tz_multiplier_count)) {
        return error;
    }
    for (int j = 1; j <= model.tz_multiplier_count; ++j) {
        constexpr std::string_view kOf = " of t-z multiplier row ";
        if (auto error = records.read(Name("t-z multiplier row ", j),
                                      {real(Name("the depth", kOf, j)),
                                       real(Name("the load transfer multiplier", kOf, j)),
                                       real(Name("the movement multiplier", kOf, j))})) {
            return error;
        }
        model.tz_multiplier_table[j] =
            TzMultiplierRow{records.real(0), records.real(1), records.real(2)};
    }
    return std::nullopt;
}

// The tip movement option and its list (see read_option_list), the tip curve option and its
// multipliers.
std::optional<InputError> read_tip_curve(Records& records, AnalysisModel& model) {
    if (auto error = read_option_list(
            records, "the tip movement option", "the number of tip movements", "tip movement ",
            model.tip_movement_option, model.tip_movement_count, model.tip_movement_list)) {
        return error;
    }
    if (auto error = records.read("the tip curve option", {integer("the tip curve option")})) {
        return error;
    }
    model.tip_curve_option = records.integer(0);
    // The multipliers record is present only when the option is 1; otherwise the model's
    // multipliers are left as they were.
    if (model.tip_curve_option == 1) {
        if (auto error = records.read(
                "the tip curve multipliers record",
                {real("the tip load multiplier"), real("the tip movement multiplier")})) {
            return error;
        }
        model.tip_load_multiplier = records.real(0);
        model.tip_movement_multiplier = records.real(1);
    }
    return std::nullopt;
}

// Records 12 to 19: the inputs of the load-settlement analysis and a few method options, in the
// order of the file.
std::optional<InputError> read_options(Records& records, AnalysisModel& model) {
    // Each step reads its own records in turn, so a value missing or added in one shifts all later
    // records and shows up as an error or an unread line.
    if (auto error = read_option_list(records, "the verification option",
                                      "the number of verification depths", "verification depth ",
                                      model.verification_option, model.verification_count,
                                      model.verification_depths)) {
        return error;
    }
    if (auto error = read_loading(records, model)) return error;
    if (auto error = read_section_table(records, model)) return error;
    if (auto error = read_tz_multipliers(records, model)) return error;
    return read_tip_curve(records, model);
}

// Soil points are read only after the header has checked layer_count to lie in 1..kMaxSoilPoints.
std::optional<InputError> read_records(Records& records, AnalysisModel& model,
                                       std::optional<std::string>* unread) {
    if (auto error = read_header(records, model)) return error;
    for (int i = 1; i <= model.layer_count; ++i) {
        if (auto error = read_soil_point(records, model, i)) return error;
    }
    if (auto error = read_options(records, model)) return error;
    // The note is taken only after every record was read; on an error, unread is left untouched.
    if (unread) *unread = records.reader.unread_line_note();
    return std::nullopt;
}

}  // namespace

std::optional<InputError> read_input_file(std::istream& in, std::string_view file_name,
                                          AnalysisModel& model,
                                          std::optional<std::string>* unread) {
    // Each call builds its own reader with zeroed values, so no state carries over between files.
    Records records{RecordReader(in, file_name)};
    return read_records(records, model, unread);
}

std::optional<InputError> read_input_file(InputText text, std::string_view file_name,
                                          AnalysisModel& model,
                                          std::optional<std::string>* unread) {
    // The reader views text, which therefore only needs to live for this call.
    Records records{RecordReader(text, file_name)};
    return read_records(records, model, unread);
}

}  // namespace korva
