#include "report/input_echo.hpp"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/capture.hpp"
#include "input/checks.hpp"
#include "input/input_file.hpp"
#include "report/report_writer.hpp"

namespace korva {
namespace {

const std::filesystem::path kReferenceRoot =
    std::filesystem::path(KORVA_TEST_DATA_DIR) / "golden" / "reference";

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
    return s;
}

// The echo as a run writes it: the input captured as read, the model completed, the rest of the
// echo captured, then written from the result alone.
std::string echo_of(AnalysisModel& m) {
    Result r;
    capture_units(m, r.units);
    capture_input(m, r);
    complete_model(m);
    capture_input_echo(m, r.input.echo);
    std::ostringstream out;
    ReportWriter report(out);
    write_input_echo(r, report);
    return out.str();
}

// The lines from the first one containing `from` up to the first later one containing `to`
// (excluded), without the empty lines at the end of that stretch.
std::vector<std::string> block(const std::string& text, const std::string& from,
                               const std::string& to) {
    const std::vector<std::string> lines = lines_of(text);
    std::vector<std::string> out;
    bool inside = false;
    for (const std::string& line : lines) {
        if (!inside && line.find(from) != std::string::npos) inside = true;
        if (inside && !out.empty() && line.find(to) != std::string::npos) break;
        if (inside) out.push_back(line);
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

// --- reference reports -------------------------------------------------------------------------
// Each reference folder holds names.dat, the input data file and, under expected/, the report of
// an independent implementation built from the same description. The echo must reproduce its
// INPUT INFORMATION section byte for byte: from the page mark "1" that opens the section to the
// page mark that opens the COMPUTATION RESULT section. Both marks come from layouts of the form
// /,/,/,'1',..., so the echo starts with three empty lines and the result heading's own three
// empty lines stand before the second mark.

class ReferenceEcho : public ::testing::TestWithParam<std::string> {};

TEST_P(ReferenceEcho, ReproducesTheInputInformationSection) {
    const std::filesystem::path folder = kReferenceRoot / GetParam();
    const std::vector<std::string> names = lines_of(read_text(folder / "names.dat"));
    ASSERT_GE(names.size(), 6u);
    const std::string input_name = trimmed(names[4]);
    const std::string report_name = trimmed(names[5]);

    AnalysisModel m;
    std::ifstream input(folder / input_name, std::ios::binary);
    ASSERT_TRUE(input) << input_name;
    const auto error = read_input_file(input, input_name, m);
    ASSERT_FALSE(error.has_value());
    choose_unit_labels(m);
    const std::string actual = echo_of(m);

    const std::string report = read_text(folder / "expected" / report_name);
    const std::size_t first = report.find("\n1\n          *********************\n");
    const std::size_t second = report.find("\n1\n          **********************\n");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    const std::string section = report.substr(first + 1, second - first);

    ASSERT_TRUE(actual.starts_with("\n\n\n1\n"));
    const std::vector<std::string> expected_lines = lines_of(section);
    const std::vector<std::string> actual_lines = lines_of(actual.substr(3) + "\n\n\n");
    for (std::size_t i = 0; i < std::max(expected_lines.size(), actual_lines.size()); ++i) {
        const std::string e = i < expected_lines.size() ? expected_lines[i] : "<end>";
        const std::string a = i < actual_lines.size() ? actual_lines[i] : "<end>";
        ASSERT_EQ(a, e) << "section line " << i + 1;
    }
    EXPECT_EQ(actual.substr(3) + "\n\n\n", section);
}

INSTANTIATE_TEST_SUITE_P(Golden, ReferenceEcho,
                         ::testing::Values("r1-open-pipe-english-cpt-methods",
                                           "r2-concrete-tension-si", "r3-h-pile-battered-english",
                                           "r4-step-taper-english", "r5-open-pipe-blow-counts-si"),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                             return param.param.substr(0, 2);
                         });

// --- small fixture ---------------------------------------------------------------------------

// An English open pipe pile (OD 24 in, ID 23 in, 60 ft, no end section, no batter) in two
// points: a clay at the surface with K = 0 (program value 0.8) and a given bearing factor 9, and
// a sand at 30 ft, phi 35, with K 1.0 and a bearing factor of 0 (program value). Tests change
// what they need; echo() completes the model as the run does before the echo.
AnalysisModel two_point_pile() {
    AnalysisModel m;
    m.unit_system = 1;
    choose_unit_labels(m);
    m.transfer_method = kFhwa;
    m.pile_type = 1;
    m.end_condition = 0;
    m.outside_diameter = m.outside_diameter_as_read = 24.0;
    m.inside_diameter = 23.0;
    m.elastic_modulus = 29.0e6;
    m.pile_length = 60.0;
    m.end_section_length = 60.0 - 1.0e-7;
    m.end_section_inside_diameter = 23.0;
    m.length_increment = 1.0;
    m.section_area_mode = 1;
    m.section_area_input = 36.9;
    m.method_flags[kApi] = 1;
    m.layer_count = 2;
    SoilLayer& clay = m.layers[1];
    clay.soil_type = 2.0;
    clay.effective_unit_weight = 110.0;
    clay.bearing_factor = 9.0;
    clay.max_unit_friction = 1.5;
    clay.max_unit_bearing = 40.0;
    clay.undrained_shear_strength = 1.0;
    clay.remolded_shear_strength = 0.5;
    clay.lrfd_friction_factor = clay.lrfd_bearing_factor = 1.0;
    clay.z_peak = 0.2;
    SoilLayer& sand = m.layers[2];
    sand.depth = 30.0;
    sand.soil_type = 1.0;
    sand.earth_pressure_coef = 1.0;
    sand.effective_unit_weight = 60.0;
    sand.friction_angle = 35.0;
    sand.max_unit_friction = 2.0;
    sand.max_unit_bearing = 200.0;
    sand.blow_count = 25.0;
    sand.lrfd_friction_factor = sand.lrfd_bearing_factor = 1.0;
    sand.z_peak = 0.3;
    return m;
}

std::string echo(AnalysisModel m) {
    return echo_of(m);
}

using Lines = std::vector<std::string>;

const Lines kBaseCaptions{"                            LATERAL    EFFECTIVE    FRICTION   BEARING",
                          "                    SOIL    EARTH      UNIT         ANGLE      CAPACITY",
                          "           DEPTH    TYPE    PRESSURE   WEIGHT       DEGREES    FACTOR",
                          "            FT.                        LB/FT^3"};
const Lines kBothNotes{"", "          *  VALUE ASSUMED BY THE PROGRAM ",
                       "          ** VALUE ESTIMATED BY THE PROGRAM BASED ON FRICTION ANGLE"};

Lines joined(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The header variant follows the FHWA and USACE flags and the number of methods. Both rows take
// a default (K on the clay, the bearing factor on the sand), so both are written in the marked
// layout and both notes follow. Factors: the program's factor at phi - 5 = 30 is 40 (API table);
// FHWA N'q is 4.8 at phi 0 (chart clamped below 15) and 64 at 35 (chart point); USACE Nq is 1 at
// 0 (chart point) and 56 - (36 - 35)(56 - 30)/4 = 49.5 at 35.
TEST(InputEchoSoilTable, HeaderVariantFollowsTheMethodFlags) {
    struct Case {
        const char* name;
        std::array<int, 9> flags;
        Lines expected;
    };
    const Case cases[] = {
        {"base: neither FHWA nor USACE",
         {0, 0, 0, 1, 0, 0, 0, 0, 0},
         joined({kBaseCaptions,
                 {"             0.00   CLAY      0.80*      110.00         0.00      9.00  ",
                  "            30.00   SAND      1.00        60.00        35.00     40.00**"},
                 kBothNotes})},
        {"FHWA only",
         {1, 0, 0, 0, 0, 0, 0, 0, 0},
         joined({{"                            LATERAL    EFFECTIVE    FRICTION      Nq",
                  "                    SOIL    EARTH      UNIT         ANGLE       FACTOR",
                  "           DEPTH    TYPE    PRESSURE   WEIGHT       DEGREES      FHWA",
                  "            FT.                        LB/FT^3",
                  "             0.00   CLAY      0.80*      110.00         0.00      4.80**",
                  "            30.00   SAND      1.00        60.00        35.00     64.00**"},
                 kBothNotes})},
        {"FHWA and USACE",
         {1, 1, 0, 0, 0, 0, 0, 0, 0},
         joined(
             {{"                            LATERAL    EFFECTIVE    FRICTION      Nq          Nq",
               "                    SOIL    EARTH      UNIT         ANGLE       FACTOR      FACTOR",
               "           DEPTH    TYPE    PRESSURE   WEIGHT       DEGREES      FHWA       ARMY "
               "C.",
               "            FT.                        LB/FT^3",
               "             0.00   CLAY      0.80*      110.00         0.00      4.80**      "
               "1.00**",
               "            30.00   SAND      1.00        60.00        35.00     64.00**     "
               "49.50**"},
              kBothNotes})},
        {"FHWA with another method",
         {1, 0, 0, 1, 0, 0, 0, 0, 0},
         joined(
             {{"                            LATERAL    EFFECTIVE    FRICTION   BEARING        Nq",
               "                    SOIL    EARTH      UNIT         ANGLE      CAPACITY     FACTOR",
               "           DEPTH    TYPE    PRESSURE   WEIGHT       DEGREES    FACTOR        FHWA",
               "            FT.                        LB/FT^3",
               "             0.00   CLAY      0.80*      110.00         0.00      9.00        "
               "4.80**",
               "            30.00   SAND      1.00        60.00        35.00     40.00**     "
               "64.00**"},
              kBothNotes})},
        {"all methods",
         {1, 1, 1, 1, 1, 1, 1, 1, 1},
         joined({{"                            LATERAL    EFFECTIVE    FRICTION   BEARING        "
                  "Nq          Nq",
                  "                    SOIL    EARTH      UNIT         ANGLE      CAPACITY     "
                  "FACTOR      FACTOR",
                  "           DEPTH    TYPE    PRESSURE   WEIGHT       DEGREES    FACTOR        "
                  "FHWA        ARMY C.",
                  "            FT.                        LB/FT^3",
                  "             0.00   CLAY      0.80*      110.00         0.00      9.00        "
                  "4.80**      1.00**",
                  "            30.00   SAND      1.00        60.00        35.00     40.00**     "
                  "64.00**     49.50**"},
                 kBothNotes})},
    };
    for (const Case& c : cases) {
        AnalysisModel m = two_point_pile();
        for (int method = 1; method <= kMethodCount; ++method) {
            m.method_flags[method] = c.flags[static_cast<std::size_t>(method - 1)];
        }
        EXPECT_EQ(block(echo(m), "LATERAL", "MAXIMUM   MAXIMUM"), c.expected) << c.name;
    }
}

// Rows without any default use the unmarked layout (no trailing markers) and no note follows in
// the base variant; a soil type other than 1, 2 and 3 is labelled as unknown.
TEST(InputEchoSoilTable, GivenValuesAreUnmarkedAndAnUnknownSoilTypeShowsQuestionMarks) {
    AnalysisModel m = two_point_pile();
    m.layers[1].earth_pressure_coef = 1.0;
    m.layers[1].soil_type = 4.0;
    m.layers[2].bearing_factor = 40.0;
    EXPECT_EQ(block(echo(m), "LATERAL", "MAXIMUM   MAXIMUM"),
              joined({kBaseCaptions,
                      {"             0.00   ????      1.00       110.00         0.00      9.00",
                       "            30.00   SAND      1.00        60.00        35.00     40.00"}}));
}

// A maximum unit friction read as 0 is held as 9999999 with its flag: it prints as 0.10E+08
// with a "*" and the note follows. The general method's unit values are kept in psf in an
// English run and shown in ksf.
TEST(InputEchoLimitsTable, UnlimitedMaximumIsMarkedAndExplained) {
    AnalysisModel m = two_point_pile();
    m.layers[1].max_unit_friction = kNoLimit;
    m.layers[1].friction_limit_unset = true;
    m.layers[1].unit_skin_friction = 1250.0;
    m.layers[1].unit_end_bearing = 45000.0;
    EXPECT_EQ(
        block(echo(m), "MAXIMUM   MAXIMUM", "LRFD FACTOR"),
        (Lines{"          MAXIMUM   MAXIMUM   UNDISTURB  REMOLDED ",
               "          UNIT      UNIT      SHEAR      SHEAR     BLOW   UNIT SKIN  UNIT END",
               "          FRICTION  BEARING   STRENGTH   STRENGTH  COUNT  FRICTION   BEARING",
               "            KSF       KSF        KSF       KSF               KSF       KSF",
               "          0.10E+08* 0.40E+02        1.00      0.50   0.00       1.25     45.00",
               "          0.20E+01  0.20E+03        0.00      0.00  25.00       0.00      0.00", "",
               "          * MAXIMUM UNIT FRICTION AND/OR MAXIMUM UNIT BEARING ",
               "            WERE SET TO BE 0.10E+08 BECAUSE THE USER DOES NOT ",
               "            PLAN TO LIMIT THE COMPUTED DATA."}));
}

// A square precast concrete pile: the noncircular block shows the embedded length on the TOTAL
// PILE LENGTH line (60 - 5 ft), the batter angle in degrees as read and the tip area in in2 as
// read; no end section or plug lines follow.
TEST(InputEchoPile, NoncircularPileBlock) {
    AnalysisModel m = two_point_pile();
    m.pile_type = 3;
    m.pile_perimeter = 50.0;
    m.outside_diameter = 50.0 / 3.1416;
    m.inside_diameter = 0.0;
    m.tip_area_as_read = 156.25;
    m.tip_area = 156.25 / 144.0;
    m.stickup_length = 5.0;
    m.batter_angle = 10.0;
    m.zero_friction_length = 2.0;
    const std::string text = echo(m);
    EXPECT_EQ(block(text, "PILE TYPE", "DATA FOR AXIAL"),
              (Lines{"          PILE TYPE : ", "",
                     "          Precast concrete pile (Square/Rectangular/Orthogonal)"}));
    EXPECT_EQ(block(text, "NONCIRCULAR", "SOIL INFORMATIONS"),
              (Lines{"          NONCIRCULAR PILE PROPERTIES : ", "",
                     "          - TOTAL PILE LENGTH, TL     =     55.00 FT.",
                     "          - BATTER ANGLE              =     10.00 DEG",
                     "          - PILE STICKUP LENGTH, PSL  =      5.00 FT.",
                     "          - ZERO FRICTION LENGTH, ZFL =      2.00 FT.",
                     "          - PERIMETER OF PILE         =     50.00 IN.",
                     "          - TIP AREA OF PILE          =    156.25 IN2",
                     "          - INCREMENT OF PILE LENGTH",
                     "            USED IN COMPUTATION       =      1.00 FT."}));
}

TEST(InputEchoLoading, TensionWithApiShowsTheReductionFactor) {
    AnalysisModel m = two_point_pile();
    m.loading_type = 1;
    m.tension_factor = 0.7;
    EXPECT_EQ(block(echo(m), "TYPE OF LOADING", "PILE TYPE"),
              (Lines{"          TYPE OF LOADING : ", "          - TENSION  ",
                     "            REDUCTION FACTOR FOR TENSION LOADING =      0.70"}));
}

// Z peak 0 shows 0.01 D with "* "; T residual 0 shows 0.9 with "**" at a clay point only. The
// T residual note needs its own empty line when the Z peak note is absent.
TEST(InputEchoTransferParameters, DefaultsAndTheirNotes) {
    const std::string header =
        "           DEPTH     Z PEAK      T RESIDUAL                          ";
    const std::string units = "              FT.      IN.";
    struct Case {
        const char* name;
        double clay_z_peak;
        double sand_z_peak;
        Lines expected;
    };
    const Case cases[] = {
        {"only the clay T residual defaults",
         0.2,
         0.3,
         {header, units, "             0.00     0.200         0.90 **",
          "            30.00     0.300         0.00   ", "", "          ** DEFAULT VALUE = 0.9"}},
        {"Z peak defaults too: 0.01 x 24 in",
         0.0,
         0.0,
         {header, units, "             0.00     0.240 *       0.90 **",
          "            30.00     0.240 *       0.00   ", "", "          * DEFAULT VALUE = 0.01 D",
          "          ** DEFAULT VALUE = 0.9"}},
    };
    for (const Case& c : cases) {
        AnalysisModel m = two_point_pile();
        m.layers[1].z_peak = c.clay_z_peak;
        m.layers[2].z_peak = c.sand_z_peak;
        EXPECT_EQ(block(echo(m), "Z PEAK", "<end>"), c.expected) << c.name;
    }
}

// In an SI run Z peak is held in m and shown in mm; with the USACE load transfers the table is
// not written at all.
TEST(InputEchoTransferParameters, SiZPeakInMillimetresAndNoTableForUsace) {
    AnalysisModel m = two_point_pile();
    m.unit_system = 2;
    choose_unit_labels(m);
    m.layers[1].z_peak = 0.0052;
    m.layers[1].t_residual = 0.5;
    m.layers[2].z_peak = 0.0104;
    EXPECT_EQ(block(echo(m), "Z PEAK", "<end>"),
              (Lines{"           DEPTH     Z PEAK      T RESIDUAL                          ",
                     "              M.       MM.", "             0.00     5.200         0.50   ",
                     "            30.00    10.400         0.00   "}));
    m.transfer_method = kUsace;
    EXPECT_EQ(echo(m).find("Z PEAK"), std::string::npos);
}

}  // namespace
}  // namespace korva
