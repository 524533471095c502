/*
 * Checks the pile input reader, `read_input_file`, and through `read_reference` also
 * `read_cpt_file`, by feeding it text and inspecting the `AnalysisModel` it fills or the message
 * it returns. Most tests start from `english_lines`, a complete input with one record per line.
 * They edit a copy with `head`, `replaced` and `plus`, render it with `join`, and read it with
 * `read_ok` or `read_error`. Each of those readings uses a fresh model and the file name
 * "case.inp", which is the prefix of every expected message. `input_side` prints every field the
 * reader sets, so two differently written inputs can be compared whole. The reference tests read
 * real input and CPT files from the test data directory and spot-check values.
 */
#include "input/input_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "input/cpt_file.hpp"

namespace korva {
namespace {

using Lines = std::vector<std::string>;

// A small English input, one record per line: a sand point given with its blow count 12.0 in the
// remolded shear strength place, and a profile whose third point is the first lighter than
// 75 lb/ft3 (the fourth, lighter still, must not move the water table).
Lines english_lines() {
    // The trailing comments number the records, not the vector slots: record n is element n-1, and
    // each soil point takes two records, written 10.k and 11.k for point k. Record 4 "1 2 4 0" is
    // unit system 1 (English), output interval 2, four soil points and end condition 0. Record 13
    // "0 1" is loading type 0 and tension factor 1, which is why `tension_factor` reads back as
    // 1.0.
    return {
        "Project title",                                // 1
        "Designer",                                     // 2
        "Job 1",                                        // 3
        "1 2 4 0",                                      // 4 units, interval, points, open
        "0 1440 36 34.75 29000000 60.0 0",              // 5 pile
        "0 34.75 0",                                    // 6 no end section
        "0 2 1 0 1 0 0",                                // 7 options
        "1 1 1 1 0 0 0 0 0",                            // 8 method flags
        "80 0",                                         // 9 soil depth
        "0 1 0.8 120 30 0",                             // 10.1 sand
        "2000 0 0 12.0 0 0 40591 100 200 1 1 0 0.1 0",  // 11.1
        "20 2 0.8 110 0 9",                             // 10.2 clay
        "0 3000 1500 700 5 20 0 0 0 1 1 0 0.1 0.9",     // 11.2
        "40 2 0.8 60 0 9",                              // 10.3 first below 75
        "0 0 1500 700 5 20 0 0 0 1 1 0 0.1 0.9",        // 11.3
        "60 2 0.8 50 0 9",                              // 10.4
        "0 0 1500 700 5 20 0 0 0 1 1 0 0.1 0.9",        // 11.4
        "0",                                            // 12 verification option
        "0 1",                                          // 13 loading
        "0 0 0",                                        // 14
        "0 0",                                          // 15 section table
        "0 0",                                          // 16 critical depth
        "0",                                            // 17 t-z multipliers
        "0",                                            // 18 tip movements
        "0",                                            // 19 tip curve
    };
}

// Puts `line_end` after every line, including the last, so the text always ends with a terminator.
// The unterminated-file case therefore calls `pop_back` on a "\n" join, which removes exactly the
// final newline.
std::string join(const Lines& lines, const std::string& line_end = "\n") {
    std::string text;
    for (const std::string& line : lines) text += line + line_end;
    return text;
}

// The first n lines.
Lines head(const Lines& lines, std::size_t n) {
    // `n` must not exceed `lines.size()`. `head(lines, 0)` gives an empty list, which is how the
    // "empty file" row is built.
    return Lines(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(n));
}

// Line `number` (1-based) replaced by `replacement` (none, one or more lines).
Lines replaced(const Lines& lines, std::size_t number, const Lines& replacement) {
    // `number` is 1-based and must lie in 1..size. For example, `replaced(english_lines(), 5,
    // {x})` keeps records 1–4, puts `x` in place of record 5 and then appends records 6 onwards.
    // An empty replacement deletes the line. A two-line replacement shifts every later record down
    // by one, which is why some expected messages name a line one past the record that was edited.
    Lines result(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(number - 1));
    result.insert(result.end(), replacement.begin(), replacement.end());
    result.insert(result.end(), lines.begin() + static_cast<std::ptrdiff_t>(number), lines.end());
    return result;
}

// Takes `lines` by value, so the caller's vector is untouched and the extended copy is returned.
Lines plus(Lines lines, const Lines& tail) {
    lines.insert(lines.end(), tail.begin(), tail.end());
    return lines;
}

// Returns the string "no error" when the read succeeds. An `EXPECT_EQ` against an expected message
// then fails with readable text instead of dereferencing an empty optional.
std::string read_error(const std::string& text) {
    std::istringstream in(text);
    auto model = std::make_unique<AnalysisModel>();
    const auto error = read_input_file(in, "case.inp", *model);
    return error ? error->message : std::string("no error");
}

// Uses `EXPECT`, not `ASSERT`, so the model is returned even after a failed read. Google Test
// evaluates the streamed `error->message` only when the expectation fails, that is, only when
// `error` holds a value.
std::unique_ptr<AnalysisModel> read_ok(const std::string& text) {
    std::istringstream in(text);
    auto model = std::make_unique<AnalysisModel>();
    const auto error = read_input_file(in, "case.inp", *model);
    EXPECT_FALSE(error.has_value()) << error->message;
    return model;
}

// Reads the input file, then the CPT file into the same model, which is how the reference tests
// see `cpt_table_count` and the `cpt_table_*` arrays. Both streams are opened in binary mode, so
// line ends and any byte-order mark reach the reader as stored. An open failure is only recorded
// by the `EXPECT`, and reading goes on with the unopened stream. The CPT read also runs even when
// the input read returned an error.
std::unique_ptr<AnalysisModel> read_reference(const std::string& input, const std::string& cpt) {
    auto model = std::make_unique<AnalysisModel>();
    const std::string dir = std::string(KORVA_TEST_DATA_DIR) + "/input/data/";
    std::ifstream in(dir + input, std::ios::binary);
    EXPECT_TRUE(in.is_open()) << input;
    auto error = read_input_file(in, input, *model);
    EXPECT_FALSE(error.has_value()) << error->message;
    std::ifstream cpt_in(dir + cpt, std::ios::binary);
    EXPECT_TRUE(cpt_in.is_open()) << cpt;
    error = read_cpt_file(cpt_in, cpt, *model);
    EXPECT_FALSE(error.has_value()) << error->message;
    return model;
}

// Everything the reader fills, as text, so that two readings can be compared whole.
std::string input_side(const AnalysisModel& m) {
    // Seventeen significant digits print any double so that it reads back exactly. Two readings
    // that differ by a single rounding step, such as 60 against 60 - 1.0E-7f, therefore give
    // different text.
    std::ostringstream out;
    out << std::setprecision(17);
    // The bars make the trailing padding spaces and the full fixed length of each title part of
    // the comparison.
    for (const std::string& title : m.title_lines) out << '|' << title << "|\n";
    out << m.unit_system << ' ' << m.output_interval << ' ' << m.layer_count << ' '
        << m.end_condition << '\n'
        << m.pile_perimeter << ' ' << m.tip_area << ' ' << m.outside_diameter << ' '
        << m.inside_diameter << ' ' << m.elastic_modulus << ' ' << m.pile_length << ' '
        << m.stickup_length << '\n'
        << m.end_section_length << ' ' << m.end_section_inside_diameter << ' ' << m.batter_angle
        << '\n'
        << m.zero_friction_length << ' ' << m.length_increment << ' ' << m.pile_type << ' '
        << m.taper_angle << ' ' << m.transfer_method << ' ' << m.soil_table_option << ' '
        << m.reduced_unit_values << '\n';
    // `method_flags` and every list below are used 1-based: slot 0 is never printed.
    for (int i = 1; i <= kMethodCount; ++i) out << m.method_flags[i] << ' ';
    out << '\n' << m.soil_profile_depth << ' ' << m.section_area_input << '\n';
    // Only the first `layer_count` layers are printed, so values left in later slots cannot make
    // two readings differ. The same holds for each list below, which is printed only up to its
    // count.
    for (int i = 1; i <= m.layer_count; ++i) {
        const SoilLayer& p = m.layers[i];
        out << p.depth;
        // `column(c)` is read for columns 1 to 19 of the layer. The two unset flags follow as
        // adjacent 0/1 digits, so a limit of `kNoLimit` that was given differs from one that was
        // flagged unset.
        for (int c = 1; c <= 19; ++c) out << ' ' << p.column(c);
        out << ' ' << p.friction_limit_unset << p.bearing_limit_unset << '\n';
    }
    out << m.water_table_depth << '\n' << m.verification_option << ' ' << m.verification_count;
    for (int j = 1; j <= m.verification_count; ++j) out << ' ' << m.verification_depths[j];
    out << '\n'
        << m.loading_type << ' ' << m.tension_factor << ' ' << m.icp_clay_drained << ' '
        << m.plug_option << ' ' << m.usace_long_pile << '\n'
        << m.section_row_count << ' ' << m.section_area_mode;
    for (int j = 1; j <= m.section_row_count; ++j) {
        out << ' ' << m.section_table[j].distance << ' ' << m.section_table[j].area;
    }
    out << '\n'
        << m.usace_critical_depth_option << ' ' << m.usace_critical_depth << '\n'
        << m.tz_multiplier_option << ' ' << m.tz_multiplier_count;
    for (int j = 1; j <= m.tz_multiplier_count; ++j) {
        const TzMultiplierRow& row = m.tz_multiplier_table[j];
        out << ' ' << row.depth << ' ' << row.t_multiplier << ' ' << row.z_multiplier;
    }
    out << '\n' << m.tip_movement_option << ' ' << m.tip_movement_count;
    for (int j = 1; j <= m.tip_movement_count; ++j) out << ' ' << m.tip_movement_list[j];
    out << '\n'
        << m.tip_curve_option << ' ' << m.tip_load_multiplier << ' ' << m.tip_movement_multiplier
        << '\n';
    return out.str();
}

// Titles are compared as fixed-length fields of `kTitleLength` characters. `resize` pads shorter
// text with spaces and would cut longer text. Because the title test finds a size of 255 for a
// padded title, `kTitleLength` is 255.
std::string padded(const std::string& text) {
    std::string field = text;
    field.resize(kTitleLength, ' ');
    return field;
}

TEST(InputFileTest, EnglishPileAndPointsAreNormalised) {
    const auto m = read_ok(join(english_lines()));
    EXPECT_EQ(m->title_lines[0], padded("Project title"));
    EXPECT_EQ(m->title_lines[2], padded("Job 1"));
    EXPECT_EQ(m->layer_count, 4);
    // The English tip area in square inches becomes square feet: 1440 / 144 = 10.0.
    EXPECT_EQ(m->tip_area, 10.0);  // 1440 in2 / 144
    // A perimeter of 0 leaves the diameters as read.
    EXPECT_EQ(m->outside_diameter, 36.0);
    EXPECT_EQ(m->inside_diameter, 34.75);
    // No end section (0) on a 60.0 ft pile: the whole pile, 1.0E-7 (single precision) short.
    EXPECT_EQ(m->end_section_length, 60.0 - static_cast<double>(1.0E-7f));
    EXPECT_EQ(m->end_section_inside_diameter, 34.75);
    EXPECT_EQ(m->batter_angle, 0.0);

    // Sand point: 12.0 in the remolded place is its blow count; 2000 psf is 2.0 ksf; a maximum
    // unit bearing of 0 is no limit, flagged.
    const SoilLayer& sand = m->layers[1];
    EXPECT_EQ(sand.blow_count, 12.0);
    EXPECT_EQ(sand.remolded_shear_strength, 0.0);
    EXPECT_EQ(sand.max_unit_friction, 2.0);
    EXPECT_FALSE(sand.friction_limit_unset);
    // The sand point's maximum unit bearing (fifth column of record 11.1) is 0, so it becomes
    // `kNoLimit` and sets `bearing_limit_unset`. The friction limit of 2000 psf is kept, converted
    // to 2.0.
    EXPECT_EQ(sand.max_unit_bearing, kNoLimit);
    EXPECT_TRUE(sand.bearing_limit_unset);
    // Columns 12 to 14 and Z peak keep the values read.
    EXPECT_EQ(sand.cpt_qc, 40591.0);
    EXPECT_EQ(sand.unit_skin_friction, 100.0);
    EXPECT_EQ(sand.unit_end_bearing, 200.0);
    EXPECT_EQ(sand.z_peak, 0.1);

    // Clay point: columns 6 to 9 from psf to ksf, its blow count as read.
    const SoilLayer& clay = m->layers[2];
    // The clay point's first column in record 11.2 is 0, so its friction limit is unset. Its
    // bearing limit of 3000 psf becomes 3.0.
    EXPECT_EQ(clay.max_unit_friction, kNoLimit);
    EXPECT_TRUE(clay.friction_limit_unset);
    EXPECT_EQ(clay.max_unit_bearing, 3.0);
    EXPECT_FALSE(clay.bearing_limit_unset);
    // Strengths of 1500 and 700 psf are divided by 1000 to give 1.5 and 0.7 ksf. The blow count in
    // the fifth column stays 5.
    EXPECT_EQ(clay.undrained_shear_strength, 1.5);
    EXPECT_EQ(clay.remolded_shear_strength, 0.7);
    EXPECT_EQ(clay.blow_count, 5.0);
    EXPECT_EQ(clay.t_residual, 0.9);

    // The third point (60 lb/ft3) sets the water table, the fourth (50 lb/ft3) does not.
    EXPECT_EQ(m->water_table_depth, 40.0);

    EXPECT_EQ(m->verification_count, 0);
    EXPECT_EQ(m->tension_factor, 1.0);
    EXPECT_EQ(m->tip_curve_option, 0);
}

TEST(InputFileTest, NoncircularPileTakesTheDiameterOfItsPerimeter) {
    // A nonzero perimeter (37.7 in) replaces the outside diameter with perimeter / 3.1416, using
    // pi in single precision, so 37.7 / 3.1416 is about 12.0 in. The inside diameter becomes 0.
    // "29e6" and "60" read as reals like the forms in the base input.
    const auto m = read_ok(join(replaced(english_lines(), 5, {"37.7 1440 36 34.75 29e6 60 0"})));
    // 37.7 in / 3.1416 (single precision), no inside diameter.
    EXPECT_EQ(m->outside_diameter, 37.7 / static_cast<double>(3.1416f));
    EXPECT_EQ(m->inside_diameter, 0.0);
    // The default end section takes the inside diameter as just set.
    EXPECT_EQ(m->end_section_inside_diameter, 0.0);
}

TEST(InputFileTest, GivenEndSectionIsKept) {
    // A nonzero end section length keeps all three values of record 6 as given, with no 1.0E-7
    // subtracted and no inside diameter copied from the pile record.
    const auto m = read_ok(join(replaced(english_lines(), 6, {"12.5 30 4.5"})));
    EXPECT_EQ(m->end_section_length, 12.5);
    EXPECT_EQ(m->end_section_inside_diameter, 30.0);
    EXPECT_EQ(m->batter_angle, 4.5);
}

TEST(InputFileTest, SiPointsConvertZPeakOnlyAndUseTheSiWaterTableLimit) {
    // Indices here are 0-based: `lines[3]` is record 4, now unit system 2 (SI), and `lines[9]`,
    // `lines[11]` and `lines[13]` are the first records of points 1, 2 and 3. In SI the water
    // table limit is 12 kN/m3 and strict: 12 does not qualify, 11.9 at depth 20 does, and the
    // later 11 does not move it.
    Lines lines = english_lines();
    lines[3] = "2 2 4 0";
    lines[9] = "0 1 0.8 12 30 0";     // 12 kN/m3: not below 12
    lines[11] = "20 2 0.8 11.9 0 9";  // the first below 12
    lines[13] = "40 2 0.8 11 0 9";
    const auto m = read_ok(join(lines));
    // In SI the tip area and the point values are kept as read. Only Z peak changes, from mm to m:
    // 0.1 becomes 0.0001.
    EXPECT_EQ(m->tip_area, 1440.0);  // m2, not converted
    EXPECT_EQ(m->water_table_depth, 20.0);
    const SoilLayer& sand = m->layers[1];
    EXPECT_EQ(sand.max_unit_friction, 2000.0);  // kPa as read
    EXPECT_EQ(sand.blow_count, 12.0);
    EXPECT_EQ(sand.z_peak, 0.1 / 1000.0);  // mm to m
    EXPECT_EQ(m->layers[2].undrained_shear_strength, 1500.0);
}

// The tail replaces everything after record 11.4, so its first line is record 12. It tests that
// text after the last value of a record is ignored ("20.25 junk"), that commas separate values
// ("60,12", "1.1, 0.9"), and that tip movements take one value per record. For the tip movements,
// "0.2 0.3" gives only 0.2 and the third movement comes from the next line, 0.4.
TEST(InputFileTest, LoadSettlementListsAndOptions) {
    const Lines tail = {
        "1",           // 12: depths follow
        "2",           // 12a
        "10.5",        // 12b.1
        "20.25 junk",  // 12b.2
        "1 0.7",       // 13
        "1 2 1",       // 14
        "2 0",         // 15: two rows, even with the area computed from the geometry
        "0 10",        // 15a.1
        "60,12",       // 15a.2
        "2 25",        // 16
        "1",           // 17: a table follows
        "1",           // 17a: one row, which then applies at every depth
        "5 1.2 0.8",   // 17b.1
        "1",           // 18
        "3",           // 18a
        "0.1",         // 18b
        "0.2 0.3",     // one per record: 0.3 is skipped
        "0.4",
        "1",         // 19
        "1.1, 0.9",  // 19a
    };
    // `head(english_lines(), 17)` ends at record 11.4, the last record of point 4.
    const auto m = read_ok(join(plus(head(english_lines(), 17), tail)));
    EXPECT_EQ(m->verification_option, 1);
    ASSERT_EQ(m->verification_count, 2);
    EXPECT_EQ(m->verification_depths[1], 10.5);
    EXPECT_EQ(m->verification_depths[2], 20.25);
    EXPECT_EQ(m->loading_type, 1);
    EXPECT_EQ(m->tension_factor, 0.7);
    EXPECT_EQ(m->icp_clay_drained, 1);
    EXPECT_EQ(m->plug_option, 2);
    EXPECT_EQ(m->usace_long_pile, 1);
    ASSERT_EQ(m->section_row_count, 2);
    EXPECT_EQ(m->section_area_mode, 0);
    EXPECT_EQ(m->section_table[2].distance, 60.0);
    EXPECT_EQ(m->section_table[2].area, 12.0);
    EXPECT_EQ(m->usace_critical_depth_option, 2);
    EXPECT_EQ(m->usace_critical_depth, 25.0);
    EXPECT_EQ(m->tz_multiplier_option, 1);
    ASSERT_EQ(m->tz_multiplier_count, 1);
    EXPECT_EQ(m->tz_multiplier_table[1].depth, 5.0);
    EXPECT_EQ(m->tz_multiplier_table[1].t_multiplier, 1.2);
    EXPECT_EQ(m->tz_multiplier_table[1].z_multiplier, 0.8);
    ASSERT_EQ(m->tip_movement_count, 3);
    EXPECT_EQ(m->tip_movement_list[2], 0.2);
    EXPECT_EQ(m->tip_movement_list[3], 0.4);
    EXPECT_EQ(m->tip_curve_option, 1);
    EXPECT_EQ(m->tip_load_multiplier, 1.1);
    EXPECT_EQ(m->tip_movement_multiplier, 0.9);
}

TEST(InputFileTest, OptionsOtherThanOneHaveNoCountOrValues) {
    // Verification option 2, t-z option -1 and tip movement option 3 are read, but none of them
    // reads a count or a list. Tip curve option 0 reads no multipliers, which stay 0.0, unlike the
    // `tension_factor` of 1.0 that is always read.
    const Lines tail = {"2", "0 1", "0 0 0", "0 0", "0 0", "-1", "3", "0"};
    const auto m = read_ok(join(plus(head(english_lines(), 17), tail)));
    EXPECT_EQ(m->verification_option, 2);
    EXPECT_EQ(m->verification_count, 0);
    EXPECT_EQ(m->tz_multiplier_option, -1);
    EXPECT_EQ(m->tz_multiplier_count, 0);
    EXPECT_EQ(m->tip_movement_option, 3);
    EXPECT_EQ(m->tip_movement_count, 0);
    EXPECT_EQ(m->tip_curve_option, 0);
    EXPECT_EQ(m->tip_load_multiplier, 0.0);
    EXPECT_EQ(m->tip_movement_multiplier, 0.0);
    // Counts of 0 after option 1 read no values either.
    const Lines zero_counts = {"1", "0", "0 1", "0 0 0", "0 0", "0 0", "1", "0", "1", "0", "0"};
    const auto z = read_ok(join(plus(head(english_lines(), 17), zero_counts)));
    EXPECT_EQ(z->verification_option, 1);
    EXPECT_EQ(z->verification_count, 0);
    EXPECT_EQ(z->tz_multiplier_count, 0);
    EXPECT_EQ(z->tip_movement_count, 0);
}

// Every variant must print exactly the same `input_side` text as the plain input. Among the
// variations are these: record 4 split across two lines with a blank line between its parts, a
// trailing comma, the pile record over three lines with exponent forms, text after the last value
// ("! values", "data", "ft", "1 2 3"), and a tab separator.
TEST(InputFileTest, RecordsMayBeSplitJoinedAndCommented) {
    // The English input written the way real files vary: commas, values carried over several
    // lines, text after the last value of a record, CRLF and a byte-order mark.
    const Lines varied = {
        "Project title",
        "Designer",
        "Job 1",
        "    1,2",
        "",
        "  4 , 0 ,",
        "0e+00, 1.44E3 ,36",
        "34.75",
        "2.9e7 60. 0     ! values",
        "0,34.75,0,",
        " 0 ,2 ,1 ,0 ,1 ,0 ,",
        "0",
        "1 1 1 1",
        "0 0 0 0 0 data",
        "8.0E+01 0E0",
        "0 1 0.8 120 30 0",
        "2000 0 0 12.0 0 0 40591 100 200",
        "1 1 0 0.1 0 ft",
        "20 2 0.8 110 0 9",
        "0 3000 1500 700 5 20 0 0 0 1 1 0 0.1 0.9",
        "40 2 0.8 60 0 9",
        "0 0 1500 700 5 20 0 0 0 1 1 0 0.1 0.9",
        "60 2 0.8 50 0 9 1 2 3",
        "0 0 1500 700 5 20 0 0 0 1 1 0 0.1 0.9",
        "0     1 2 3",
        "0\t1",
        "0, 0, 0",
        "0 ,0",
        "0 0",
        "0",
        "0",
        "0",
    };
    // The one-record-per-line, LF-terminated base input is the reference that each variant is
    // compared with.
    const std::string plain = input_side(*read_ok(join(english_lines())));
    EXPECT_EQ(input_side(*read_ok(join(varied))), plain);
    EXPECT_EQ(input_side(*read_ok(join(english_lines(), "\r\n"))), plain);
    // The three bytes before the text are a UTF-8 byte-order mark. Combined with CRLF, they must
    // still give the same model.
    EXPECT_EQ(input_side(*read_ok("\xEF\xBB\xBF" + join(varied, "\r\n"))), plain);
    // No line end after the last record.
    std::string unterminated = join(english_lines());
    unterminated.pop_back();
    EXPECT_EQ(input_side(*read_ok(unterminated)), plain);
    // Line numbers in messages are the same with CRLF and a byte-order mark.
    const Lines bad = replaced(english_lines(), 15, {"0 0 nan 700 5 20 0 0 0 1 1 0 0.1 0.9"});
    EXPECT_EQ(read_error("\xEF\xBB\xBF" + join(bad, "\r\n")), read_error(join(bad)));
}

TEST(InputFileTest, TitlesKeepTheirFirst72Characters) {
    const std::string long_title(80, 'x');
    // The title is 80 'x' followed by a tab and '!'. Only its first 72 characters are kept, and
    // these are then padded to 255, so the tab and the '!' are dropped with the rest.
    const auto m = read_ok(join(replaced(english_lines(), 1, {long_title + "\t!"})));
    EXPECT_EQ(m->title_lines[0], padded(std::string(72, 'x')));
    EXPECT_EQ(m->title_lines[0].size(), 255u);
    // An empty line is a blank title.
    const auto e = read_ok(join(replaced(english_lines(), 3, {""})));
    EXPECT_EQ(e->title_lines[2], std::string(255, ' '));
}

TEST(InputFileTest, FilesEndingEarlyNameTheMissingRecord) {
    const Lines in = english_lines();
    const struct {
        Lines lines;
        const char* message;
    } rows[] = {
        {{}, "case.inp:1: expected the project title, found the end of the file"},
        {head(in, 2), "case.inp:3: expected the job number, found the end of the file"},
        {head(in, 3),
         "case.inp:4: expected 4 integers for the units and counts record, found the end of the "
         "file"},
        {replaced(head(in, 5), 5, {"0 1440 36 34.75 29000000"}),
         "case.inp:5: expected 7 reals for the pile record, found 5"},
        {head(in, 5),
         "case.inp:6: expected 3 reals for the end section record, found the end of the file"},
        {replaced(head(in, 7), 7, {"0 2 1"}),
         "case.inp:7: expected 7 values for the options record, found 3"},
        {replaced(head(in, 8), 8, {"1 1 1 1", "0 0"}),
         "case.inp:9: expected 9 integers for the method flags record, found 6"},
        {head(in, 8),
         "case.inp:9: expected 2 reals for the soil depth record, found the end of the file"},
        {replaced(head(in, 12), 12, {"20 2 0.8"}),
         "case.inp:12: expected 6 reals for soil point 2 (first record), found 3"},
        {replaced(head(in, 13), 13, {"0 3000 1500", "700", ""}),
         "case.inp:15: expected 14 reals for soil point 2 (second record), found 4"},
        {head(in, 16),
         "case.inp:17: expected 14 reals for soil point 4 (second record), found the end of the "
         "file"},
        {head(in, 17),
         "case.inp:18: expected an integer for the verification option, found the end of the "
         "file"},
        {plus(head(in, 17), {"1"}),
         "case.inp:19: expected an integer for the number of verification depths, found the end "
         "of the file"},
        {plus(head(in, 17), {"1", "3", "10"}),
         "case.inp:21: expected a real for verification depth 2, found the end of the file"},
        {head(in, 18),
         "case.inp:19: expected 2 values for the loading record, found the end of the file"},
        {head(in, 19),
         "case.inp:20: expected 3 integers for the method options record, found the end of the "
         "file"},
        {plus(head(in, 20), {"2 0", "0 10"}),
         "case.inp:23: expected 2 reals for section row 2, found the end of the file"},
        {head(in, 21),
         "case.inp:22: expected 2 values for the critical depth record, found the end of the "
         "file"},
        {head(in, 22),
         "case.inp:23: expected an integer for the t-z multiplier option, found the end of the "
         "file"},
        {plus(head(in, 22), {"1", "2", "5 1.2 0.8", "7 1.1"}),
         "case.inp:26: expected 3 reals for t-z multiplier row 2, found 2"},
        {head(in, 23),
         "case.inp:24: expected an integer for the tip movement option, found the end of the "
         "file"},
        {plus(head(in, 23), {"1", "2", "0.5"}),
         "case.inp:27: expected a real for tip movement 2, found the end of the file"},
        {head(in, 24),
         "case.inp:25: expected an integer for the tip curve option, found the end of the file"},
        {replaced(in, 25, {"1", "1.1"}),
         "case.inp:26: expected 2 reals for the tip curve multipliers record, found 1"},
    };
    // Each row is read on its own into a fresh model, so one failing row does not hide the others.
    for (const auto& row : rows) {
        EXPECT_EQ(read_error(join(row.lines)), row.message);
    }
}

TEST(InputFileTest, UnreadableValuesNameTheValue) {
    const Lines in = english_lines();
    // Each row replaces one record and names the token the reader refused. The refused tokens are
    // an integer slot holding "2.5" or "1.0", a unit system other than 1 or 2, junk joined to a
    // number ("29e6x"), an empty value between two commas, the non-finite or overflowing reals
    // "inf", "nan", "Infinity" and "1e999", and a word where a second value is required ("2, ft").
    // Text after the last value would be ignored, but "ft" stands in the critical depth's place.
    const struct {
        std::size_t line;
        Lines replacement;
        const char* message;
    } rows[] = {
        {4,
         {"1 2 2.5 0"},
         "case.inp:4: expected an integer for the number of soil points, found '2.5'"},
        {4, {"1.0 2 4 0"}, "case.inp:4: expected an integer for the unit system, found '1.0'"},
        // Only 1 and 2 choose the conversions and labels.
        {4, {"3 2 4 0"}, "case.inp:4: the unit system is 3, expected 1 (English) or 2 (SI)"},
        {4, {"0 2 4 0"}, "case.inp:4: the unit system is 0, expected 1 (English) or 2 (SI)"},
        {5,
         {"0 1440 36 34.75 29e6x 60 0"},
         "case.inp:5: expected a real for the modulus of elasticity, found '29e6x'"},
        {5,
         {"0,,1440 36 34.75 29e6 60 0"},
         "case.inp:5: expected a real for the tip area, found an empty value"},
        {7, {"0 2 1.0 0 1 0 0"}, "case.inp:7: expected an integer for the pile type, found '1.0'"},
        {8,
         {"1 1 1 1 0 0 0 0 yes"},
         "case.inp:8: expected an integer for method flag 9, found 'yes'"},
        {10,
         {"0 inf 0.8 120 30 0"},
         "case.inp:10: expected a real for the soil type of soil point 1, found 'inf'"},
        {15,
         {"0 0 nan 700 5 20 0 0 0 1 1 0 0.1 0.9"},
         "case.inp:15: expected a real for the undrained shear strength of soil point 3, found "
         "'nan'"},
        {17,
         {"0 0 1500 700 5 20 0 0 0 1 1 0 0.1", "Infinity"},
         "case.inp:18: expected a real for the T residual of soil point 4, found 'Infinity'"},
        {19, {"0 1e999"}, "case.inp:19: expected a real for the tension factor, found '1e999'"},
        {22, {"2, ft"}, "case.inp:22: expected a real for the critical depth, found 'ft'"},
        {25, {"one"}, "case.inp:25: expected an integer for the tip curve option, found 'one'"},
    };
    // The line number in each message is the line of the refused token. For the row for record
    // 11.4, which is split over two lines, that is 18.
    for (const auto& row : rows) {
        EXPECT_EQ(read_error(join(replaced(in, row.line, row.replacement))), row.message);
    }
}

TEST(InputFileTest, CountsBeyondTheirMaximaAreRefused) {
    const Lines in = english_lines();
    const struct {
        std::size_t line;
        Lines replacement;
        const char* message;
    } rows[] = {
        {4, {"1 2 81 0"}, "case.inp:4: the number of soil points is 81, at most 80 are allowed"},
        {4, {"1 2 -1 0"}, "case.inp:4: the number of soil points is -1, it must not be negative"},
        {4,
         {"1 2 2147483647 0"},
         "case.inp:4: the number of soil points is 2147483647, at most 80 are allowed"},
        {18,
         {"1", "101"},
         "case.inp:19: the number of verification depths is 101, at most 100 are allowed"},
        {18,
         {"1", "-2"},
         "case.inp:19: the number of verification depths is -2, it must not be negative"},
        {21, {"101 0"}, "case.inp:21: the number of section rows is 101, at most 100 are allowed"},
        {21, {"-1 2"}, "case.inp:21: the number of section rows is -1, it must not be negative"},
        {23,
         {"1", "101"},
         "case.inp:24: the number of t-z multiplier rows is 101, at most 100 are allowed"},
        {24, {"1", "21"}, "case.inp:25: the number of tip movements is 21, at most 20 are allowed"},
        {24,
         {"1", "-3"},
         "case.inp:25: the number of tip movements is -3, it must not be negative"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(read_error(join(replaced(in, row.line, row.replacement))), row.message);
    }
}

// Builds an input with every list at its maximum, to check that the last slot of each 1-based
// array is filled.
TEST(InputFileTest, FullListsAtTheirMaximaAreRead) {
    // 80 points, 100 verification depths, section rows and t-z rows, 20 tip movements.
    Lines lines = head(english_lines(), 9);
    // `lines[3]` is record 4. The 80 points follow record 9, and point i lies at depth i.
    lines[3] = "1 2 80 0";
    for (int i = 1; i <= 80; ++i) {
        lines.push_back(std::to_string(i) + " 2 0.8 110 0 9");
        lines.push_back("0 0 1500 700 5 20 0 0 0 1 1 0 0.1 0.9");
    }
    // Pushes the count record and then `count` records, each the row number followed by `row`.
    // With an empty `row` each value equals its index, so slot 100 (or 20) must hold 100.0 (or
    // 20.0).
    auto add_list = [&lines](int count, const std::string& row) {
        lines.push_back(std::to_string(count));
        for (int j = 1; j <= count; ++j) lines.push_back(std::to_string(j) + row);
    };
    lines.push_back("1");
    add_list(100, "");
    lines.push_back("0 1");
    lines.push_back("0 0 0");
    // There are 100 section rows with area mode 2, each row holding the distance j and the area
    // 12.
    lines.push_back("100 2");
    for (int j = 1; j <= 100; ++j) lines.push_back(std::to_string(j) + " 12");
    lines.push_back("0 0");
    lines.push_back("1");
    add_list(100, " 1 1");
    lines.push_back("1");
    add_list(20, "");
    // Tip curve option 0 ends the input without multipliers.
    lines.push_back("0");
    const auto m = read_ok(join(lines));
    EXPECT_EQ(m->layers[80].depth, 80.0);
    EXPECT_EQ(m->verification_depths[100], 100.0);
    EXPECT_EQ(m->section_table[100].distance, 100.0);
    EXPECT_EQ(m->tz_multiplier_table[100].depth, 100.0);
    EXPECT_EQ(m->tip_movement_list[20], 20.0);
}

// The six reference inputs, each read whole, a few values checked against the files.
TEST(InputFileTest, ReferenceOpenPipeEnglish) {
    // This reference is English with no end section given, so the end section length is the pile
    // length, 113.8, less the single-precision 1.0E-7.
    const auto m = read_reference("r1_case.inp", "r1_case.cpt");
    EXPECT_EQ(m->title_lines[0], padded("O'Hare access ramp - pile group 34"));
    EXPECT_EQ(m->layer_count, 8);
    EXPECT_EQ(m->outside_diameter, 36.0);
    EXPECT_EQ(m->end_section_length, 113.8 - static_cast<double>(1.0E-7f));
    EXPECT_EQ(m->end_section_inside_diameter, 34.75);
    EXPECT_EQ(m->batter_angle, 19.3);  // "1.93E+01"
    EXPECT_EQ(m->length_increment, 2.0);
    EXPECT_EQ(m->transfer_method, 8);
    EXPECT_EQ(m->method_flags[5], 1);
    EXPECT_EQ(m->method_flags[9], 0);
    // 836.3 psf in the file becomes 0.8363 ksf.
    EXPECT_EQ(m->layers[1].max_unit_friction, 836.3 / 1000.0);
    EXPECT_TRUE(m->layers[1].bearing_limit_unset);
    EXPECT_EQ(m->layers[6].blow_count, 36.1);  // sand, "3.61E1", record over two lines
    EXPECT_EQ(m->layers[6].lrfd_friction_factor, 1.0);
    EXPECT_EQ(m->layers[6].cpt_qc, 202611.0);
    EXPECT_EQ(m->water_table_depth, 112.5);
    EXPECT_EQ(m->tension_factor, 0.73);
    ASSERT_EQ(m->section_row_count, 6);
    EXPECT_EQ(m->section_area_mode, 2);
    EXPECT_EQ(m->section_table[2].area, 19.23);  // "1.923e1"
    EXPECT_EQ(m->section_table[6].distance, 113.8);
    EXPECT_EQ(m->usace_critical_depth, 13.0);
    EXPECT_EQ(m->tip_curve_option, 1);
    EXPECT_EQ(m->tip_load_multiplier, 1.13);
    EXPECT_EQ(m->tip_movement_multiplier, 0.56);
    // A CPT file is read for this case, yet the table stays empty.
    EXPECT_EQ(m->cpt_table_count, 0);
}

TEST(InputFileTest, ReferenceConcreteTensionSi) {
    const auto m = read_reference("r2_PILE_A.inp", "r2_PILE_A.cpt");
    // The expected title ends mid-word, where the reader cuts a long title to its first 72
    // characters before padding.
    EXPECT_EQ(m->title_lines[0],
              padded("Test case 24: a title line that is deliberately longer than the seventy-"));
    EXPECT_EQ(m->unit_system, 2);
    EXPECT_EQ(m->output_interval, 7);  // record 4 carried over two lines
    EXPECT_EQ(m->layer_count, 8);
    EXPECT_EQ(m->end_condition, 1);
    EXPECT_EQ(m->elastic_modulus, 27579028.0);
    EXPECT_EQ(m->method_flags[7], 1);
    EXPECT_EQ(m->soil_profile_depth, 14.9);
    EXPECT_EQ(m->layers[2].max_unit_friction, kNoLimit);
    EXPECT_EQ(m->layers[4].friction_angle, 30.2);
    // Z peak of 5.39 mm becomes 0.00539 m. The other SI values, such as the modulus and the
    // friction angle, are kept as read.
    EXPECT_EQ(m->layers[5].z_peak, 5.39 / 1000.0);
    EXPECT_EQ(m->water_table_depth, 14.6);  // 9.6 kN/m3 at the seventh point
    ASSERT_EQ(m->verification_count, 7);
    EXPECT_EQ(m->verification_depths[1], 16.1);
    EXPECT_EQ(m->verification_depths[6], 11.0);
    // A verification depth of 0.0 is kept as an ordinary entry of the list, not treated as its
    // end.
    EXPECT_EQ(m->verification_depths[7], 0.0);
    EXPECT_EQ(m->loading_type, 1);
    EXPECT_EQ(m->usace_critical_depth_option, 1);
    // The CPT table from the CPT file is 1-based, with slots 1 to 38 filled.
    ASSERT_EQ(m->cpt_table_count, 38);
    EXPECT_EQ(m->cpt_table_depth[1], 0.3);
    EXPECT_EQ(m->cpt_table_qc[17], 8636.0);  // "8.636E+03"
    EXPECT_EQ(m->cpt_table_depth[38], 16.74);
    EXPECT_EQ(m->cpt_table_qc[38], 9589.0);
}

TEST(InputFileTest, ReferenceHPileBatteredEnglish) {
    const auto m = read_reference("r3_pile.in", "r3_pile.cpt");
    // This reference is an H pile given by its perimeter: 150 in2 / 144 becomes ft2, and the
    // diameter is 49 / 3.1416 in single precision, with the inside diameter 0.
    EXPECT_EQ(m->tip_area, 150.0 / 144.0);
    EXPECT_EQ(m->outside_diameter, 49.0 / static_cast<double>(3.1416f));
    EXPECT_EQ(m->inside_diameter, 0.0);
    EXPECT_EQ(m->end_section_length, 71.0 - static_cast<double>(1.0E-7f));
    // The default end section copies the inside diameter, which the perimeter has just set to 0.
    EXPECT_EQ(m->end_section_inside_diameter, 0.0);
    EXPECT_EQ(m->pile_type, 6);
    EXPECT_EQ(m->transfer_method, 4);  // options record over two lines
    EXPECT_EQ(m->reduced_unit_values, 1);
    EXPECT_EQ(m->method_flags[2], 1);  // method flags over two lines
    EXPECT_EQ(m->layers[3].blow_count, 11.0);
    EXPECT_EQ(m->water_table_depth, 55.2);
    ASSERT_EQ(m->verification_count, 2);
    EXPECT_EQ(m->verification_depths[2], 84.85);
    EXPECT_EQ(m->tension_factor, 0.88);
    EXPECT_EQ(m->plug_option, 2);
    EXPECT_EQ(m->cpt_table_count, 0);
}

TEST(InputFileTest, ReferenceStepTaperEnglish) {
    const auto m = read_reference("r4_PILE_A.in", "r4_PILE_A.cpt");
    EXPECT_EQ(m->pile_type, 4);
    EXPECT_EQ(m->taper_angle, 0.396);
    EXPECT_EQ(m->layers[1].effective_unit_weight, 109.5);  // point 1 over two lines
    EXPECT_EQ(m->layers[3].bearing_factor, 0.0);
    // Strengths of 1415.4 and 682.7 psf become ksf by dividing by 1000.
    EXPECT_EQ(m->layers[8].undrained_shear_strength, 1415.4 / 1000.0);
    EXPECT_EQ(m->layers[8].remolded_shear_strength, 682.7 / 1000.0);
    EXPECT_EQ(m->layers[8].blow_count, 16.0);
    EXPECT_EQ(m->water_table_depth, 38.9);
    ASSERT_EQ(m->verification_count, 4);
    EXPECT_EQ(m->verification_depths[3], 31.59);
    ASSERT_EQ(m->cpt_table_count, 23);
    EXPECT_EQ(m->cpt_table_qc[5], 188051.0);  // "1.88051E5"
    EXPECT_EQ(m->cpt_table_depth[10], 17.68);
    EXPECT_EQ(m->cpt_table_qc[23], 329322.0);
}

TEST(InputFileTest, ReferenceOpenPipeBlowCountsSi) {
    const auto m = read_reference("r5_PILE_A.in", "r5_PILE_A.cpt");
    // The third title line is blank in the file, so it reads as 255 spaces.
    EXPECT_EQ(m->title_lines[2], std::string(255, ' '));
    EXPECT_EQ(m->inside_diameter, 895.35);  // pile record over two lines
    EXPECT_EQ(m->elastic_modulus, 199947953.0);
    // The end section length here is given, so it is kept as 3.1 m, with nothing subtracted.
    EXPECT_EQ(m->end_section_length, 3.1);
    EXPECT_EQ(m->end_section_inside_diameter, 882.65);
    EXPECT_EQ(m->layers[2].z_peak, 4.1 / 1000.0);
    EXPECT_EQ(m->layers[3].blow_count, 41.0);
    EXPECT_TRUE(m->layers[3].friction_limit_unset);
    EXPECT_EQ(m->water_table_depth, 15.6);
    EXPECT_EQ(m->section_area_mode, 1);
    EXPECT_EQ(m->usace_critical_depth, 2.6);
    // Two t-z multiplier rows are read, and the second is checked.
    ASSERT_EQ(m->tz_multiplier_count, 2);
    EXPECT_EQ(m->tz_multiplier_table[2].t_multiplier, 1.8);
    EXPECT_EQ(m->tz_multiplier_table[2].z_multiplier, 0.61);
    EXPECT_EQ(m->tip_load_multiplier, 0.93);
    EXPECT_EQ(m->tip_movement_multiplier, 1.39);
    EXPECT_EQ(m->cpt_table_count, 0);
}

TEST(InputFileTest, ReferenceTooShallowStop) {
    const auto m = read_reference("r6_pile.inp", "r6_pile.cpt");
    EXPECT_EQ(m->taper_angle, 0.226);
    EXPECT_EQ(m->reduced_unit_values, 1);  // after a trailing comma, on the next line
    EXPECT_EQ(m->method_flags[1], 1);
    // The area value from record 9 is kept as read.
    EXPECT_EQ(m->section_area_input, 0.298081);
    // The first point's 9.3 kN/m3 is already below the SI limit of 12, so the water table is that
    // point's depth, 0.0.
    EXPECT_EQ(m->water_table_depth, 0.0);  // 9.3 kN/m3 at the first point
    EXPECT_EQ(m->icp_clay_drained, 1);
    ASSERT_EQ(m->section_row_count, 6);
    EXPECT_EQ(m->section_table[4].area, 0.259954);  // "2.59954E-1"
    ASSERT_EQ(m->tz_multiplier_count, 4);
    EXPECT_EQ(m->tz_multiplier_table[1].depth, 0.8);
    EXPECT_EQ(m->tz_multiplier_table[4].z_multiplier, 1.44);
    // Tip movement option 0 reads no list.
    EXPECT_EQ(m->tip_movement_option, 0);
    ASSERT_EQ(m->cpt_table_count, 31);
    EXPECT_EQ(m->cpt_table_qc[14], 5837.0);
    EXPECT_EQ(m->cpt_table_depth[31], 10.06);
}

}  // namespace
}  // namespace korva
