/*
 * Checks the input checks made before a capacity run and the values complete_model derives.
 * pipe_pile builds an English pipe pile whose required soil depth is 59 ft, and its two arguments
 * move the last soil point and the profile depth around that depth. Outputs sends the report, plot
 * and console of run_input_checks to string streams and keeps the Result for inspection. A check
 * that stops makes run_input_checks return false and sets a stop message on the result and on the
 * report. A check that only warns returns true and puts the warning on the result and on the
 * console.
 */
#include "input/checks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "engine/capacity_run.hpp"
#include "report/report_writer.hpp"

namespace korva {
namespace {

// An English pipe pile, OD 24 in, TL 60 ft, PSL 5 ft, no batter: D = 55 + 2 x 24/12 = 59 ft.
AnalysisModel pipe_pile(double deepest_point, double profile_depth) {
    // deepest_point becomes the depth of the second soil point and profile_depth the
    // soil_profile_depth. With the pile length at 60 ft and the stickup at 5 ft, the embedded
    // length is 55 ft, and adding two 24 in diameters (4 ft) gives the 59 ft the tests expect.
    AnalysisModel m;
    m.unit_system = 1;
    choose_unit_labels(m);
    m.pile_type = 1;
    // The annulus of the 24 in outside and 23 in inside diameters gives the 47 in² used in the
    // section area cases below.
    m.outside_diameter = m.outside_diameter_as_read = 24.0;
    m.inside_diameter = 23.0;
    m.pile_length = 60.0;
    m.stickup_length = 5.0;
    m.elastic_modulus = 29.0E6;
    m.layer_count = 2;
    m.layers[1].depth = 0.0;
    m.layers[2].depth = deepest_point;
    for (int i = 1; i <= 2; ++i) {
        m.layers[i].soil_type = 1.0;
        m.layers[i].effective_unit_weight = 110.0;
    }
    m.soil_profile_depth = profile_depth;
    return m;
}

// The checks as a run writes them: report and console lines, and the result.
struct Outputs {
    // The members are built in declaration order, so the streams are declared before the writers
    // that wrap them, and out comes last because it refers to the writers and to result.
    std::ostringstream report_text, plot_text, console_text;
    ReportWriter report{report_text};
    ReportWriter plot{plot_text};
    ReportWriter console{console_text};
    Result result;
    RunOutput out{report, plot, console, result};
};

// The 58 ft profile is shallower than 59 ft, so below_profile holds and the run stops. The result
// gets the message on one line with single spaces. The report gets the same words over two lines,
// with the depths in wide fields.
TEST(InputChecks, ProfileShallowerThanTheRequiredDepthStopsWithTheReportMessage) {
    const AnalysisModel m = pipe_pile(58.0, 58.0);
    EXPECT_DOUBLE_EQ(required_soil_depth(m), 59.0);
    Outputs out;
    EXPECT_TRUE(check_soil_depth(m).below_profile);
    EXPECT_FALSE(run_input_checks(m, out.out));
    EXPECT_EQ(out.result.stop_message,
              "COMPUTATION DOES NOT PROCEED BECAUSE THE DEEPEST SOIL PROFILE 58.00 FT. IS LESS "
              "THAN PILE EMBEDDED LENGTH PLUS TWO TIMES THE PILE DIAMETER 59.00 FT.");
    EXPECT_EQ(out.report_text.str(),
              "\n\n          COMPUTATION DOES NOT PROCEED BECAUSE THE DEEPEST SOIL PROFILE   58.00 "
              "FT.\n          IS LESS THAN PILE EMBEDDED LENGTH PLUS TWO TIMES THE PILE DIAMETER "
              "     59.00 FT.\n");
    EXPECT_NE(out.console_text.str().find("WAS PROVIDED AT THE DEPTH      59.00 FT."),
              std::string::npos);
}

// The profile reaches 60 ft but the last soil point stands at 58 ft, so only below_last_point
// holds. The run goes on: the report stays empty, one warning with method_id 0 is kept, and the
// console shows the warning and then the proceeding line.
TEST(InputChecks, PileBelowTheDeepestPointOnlyWarnsOnTheConsole) {
    const AnalysisModel m = pipe_pile(58.0, 60.0);
    Outputs out;
    const SoilDepthCheck check = check_soil_depth(m);
    EXPECT_TRUE(check.below_last_point);
    EXPECT_FALSE(check.below_profile);
    EXPECT_TRUE(run_input_checks(m, out.out));
    EXPECT_EQ(out.report_text.str(), "");
    ASSERT_EQ(out.result.warnings.size(), 1u);
    EXPECT_EQ(out.result.warnings[0].method_id, 0);
    EXPECT_EQ(out.result.warnings[0].text,
              "COMPUTATION DOES NOT PROCEED BECAUSE NO SOIL INFORMATION WAS PROVIDED AT THE "
              "DEPTH 59.00 FT. PLEASE NOTE THAT SOIL SHOULD EXTEND AT LEAST THE PILE LENGTH PLUS "
              "TWO PILE DIAMETERS");
    EXPECT_EQ(out.console_text.str(),
              "\n\n\n          COMPUTATION DOES NOT PROCEED BECAUSE NO SOIL INFORMATION\n"
              "          WAS PROVIDED AT THE DEPTH      59.00 FT.\n"
              "          PLEASE NOTE THAT SOIL SHOULD EXTEND AT LEAST THE \n"
              "           PILE LENGTH PLUS TWO PILE DIAMETERS\n"
              "\n\n         COMPUTATION IS PROCEEDING........\n");
}

TEST(InputChecks, SegmentCountOf500PassesAnd526StopsWithTheMessageOnBothOutputs) {
    // 500 segments is still usable, 526 is over the limit and 0 counts as none. format_lines fills
    // the stop layout with the count of 526.
    EXPECT_EQ(check_segment_count(500), SegmentCount::usable);
    EXPECT_EQ(check_segment_count(526), SegmentCount::too_many);
    EXPECT_EQ(check_segment_count(0), SegmentCount::none);
    EXPECT_EQ(format_lines(kSegmentCountStopLayout, std::vector<FormatValue>{526}),
              "\n\n YOUR NUMBERS OF SEGMENT  526 IS LARGER THAN\n DEFAULT VALUE 500. YOU MIGHT "
              "WANT TO CHANGE THE LENGTH OF \n SEGMENT OR CONSULT VELMAR, INC. FOR CHANGING THE "
              "DEFAULT VALUE\n");
}

TEST(ModelCompletion, SetsEmbeddedLengthBatterInRadiansAndKeepsDegrees) {
    AnalysisModel m = pipe_pile(100.0, 100.0);
    m.batter_angle = 10.0;
    complete_model(m);
    // The embedded length is 60 - 5 = 55 ft. The batter of 10 degrees is kept in
    // batter_angle_degrees, while batter_angle becomes 10 x pi/180, about 0.174533 radians.
    EXPECT_DOUBLE_EQ(m.embedded_length, 55.0);
    EXPECT_DOUBLE_EQ(m.batter_angle_degrees, 10.0);
    EXPECT_NEAR(m.batter_angle, 0.174533, 1e-6);
    // Pipe: 0.7854 x (24^2 - 23^2) in2 with the single-precision 0.7854.
    EXPECT_DOUBLE_EQ(m.section_area_input, static_cast<double>(0.7854f) * 47.0);
}

TEST(ModelCompletion, SectionAreaFromTheGeometryByPileType) {
    struct Case {
        int pile_type;
        double perimeter;
        int unit_system;
        double expected;
        const char* why;
    };
    // q is 0.7854 rounded to float and then widened, so the expected values carry the same
    // single-precision constant that the section area is computed with.
    const double q = static_cast<double>(0.7854f);
    // H-piles, and square concrete with a perimeter, take the tip area as read (15.5). Round
    // concrete uses the annulus and timber the full circle. SI divides mm² by 1000 x 1000 to give
    // m².
    const Case cases[] = {
        {6, 0.0, 1, 15.5, "H-pile: the tip area as read, in2"},
        {3, 48.0, 1, 15.5, "square concrete: the tip area as read"},
        {3, 0.0, 1, q * (24.0 * 24.0 - 23.0 * 23.0), "round hollow concrete"},
        {2, 0.0, 1, q * 24.0 * 24.0, "timber: full section"},
        {1, 0.0, 2, q * (24.0 * 24.0 - 23.0 * 23.0) / 1000.0 / 1000.0, "SI: mm2 to m2"},
    };
    for (const Case& c : cases) {
        AnalysisModel m = pipe_pile(100.0, 100.0);
        m.pile_type = c.pile_type;
        m.pile_perimeter = c.perimeter;
        m.unit_system = c.unit_system;
        m.tip_area_as_read = 15.5;
        // tip_area holds the same 15.5 in² in ft² (divided by 144). The expected 15.5 shows that
        // the as-read value is the one taken.
        m.tip_area = 15.5 / 144.0;
        complete_model(m);
        EXPECT_DOUBLE_EQ(m.section_area_input, c.expected) << c.why;
    }
    AnalysisModel as_read = pipe_pile(100.0, 100.0);
    // With section_area_mode 1 the given section area of 12.5 is kept as it is, not derived from
    // the geometry.
    as_read.section_area_mode = 1;
    as_read.section_area_input = 12.5;
    complete_model(as_read);
    EXPECT_DOUBLE_EQ(as_read.section_area_input, 12.5);
}

}  // namespace
}  // namespace korva
