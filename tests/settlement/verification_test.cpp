/*
 * Tests the verification t-z curves: which depths count as inside the soil, how a curve is built
 * at a listed depth, and what write_verification_curves writes to the report and plot streams. The
 * helper list_depths switches the option on and fills the 1-based depth list. The report lists
 * every listed depth, while the plot counts and repeats only the curves inside the soil.
 */
#include "settlement/verification.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settlement/settlement_fixture.hpp"

namespace korva {
namespace {

using testing::CapturedOutput;
using testing::lines_of;
using testing::make_pile;

// Takes the count from the vector size and stores entries from index 1, so verification_depths is
// read 1-based.
void list_depths(AnalysisModel& m, const std::vector<double>& depths) {
    m.verification_option = 1;
    m.verification_count = static_cast<int>(depths.size());
    for (std::size_t i = 0; i < depths.size(); ++i) {
        m.verification_depths[static_cast<int>(i) + 1] = depths[i];
    }
}

TEST(VerificationCurves, RangeIsTheGroundToTheDeepestDataPoint) {
    auto m = make_pile();  // deepest point at 60 ft
    struct Row {
        double depth;
        bool in_range;
    } rows[] = {{-0.1, false}, {0.0, true}, {30.0, true}, {60.0, true}, {60.001, false}};
    for (const Row& r : rows) EXPECT_EQ(verification_depth_in_range(*m, r.depth), r.in_range);
}

TEST(VerificationCurves, CurveIsBuiltAsAnAnalysisCurveWithoutStickupShift) {
    auto m = make_pile();
    m->stickup_length = 10.0;
    // A 10 ft stickup does not shift the curve: its ground depth stays 30 ft and its friction is
    // read at 30 ft.
    const TransferCurve c = verification_curve(*m, 30.0);
    EXPECT_EQ(c.ground_depth, 30.0);
    EXPECT_NEAR(c.peak_load_transfer, unit_friction_at(*m, 30.0), 1e-12);
    EXPECT_EQ(c.curve_class, 1);
    EXPECT_NEAR(c.friction_angle, 32.0, 1e-12);  // 30 + 6 x 15 / 45
    EXPECT_NEAR(c.movement[6], 0.2, 1e-12);      // z_peak of the sand points
    // The surface curve keeps its friction, also under a pile with stickup.
    EXPECT_GT(verification_curve(*m, 0.0).peak_load_transfer, 0.0);
}

TEST(VerificationCurves, DepthOutsideTheSoilIsReportedAndLeftOutOfThePlot) {
    auto m = make_pile();
    list_depths(*m, {30.0, 100.0, 0.0});
    CapturedOutput o;
    write_verification_curves(*m, o);

    const auto report = lines_of(o.report_text.str());
    // The last three terms are curve 1's row and ten points, curve 2's row and its notice line,
    // and curve 3's row and ten points.
    ASSERT_EQ(report.size(), 2u + 4u + 2u + 3u + 11u + 2u + 11u);
    EXPECT_EQ(report[3], "                * COMPUTE INTERNALLY-GENERATED LOAD-TRANSFER    *");
    EXPECT_EQ(report[4], "                * (t-z) CURVES FOR VERIFICATION                 *");
    EXPECT_EQ(report[8],
              "        T-Z CURVE   NO. OF   DEPTH TO CURVE   LOAD TRANSFER   PILE MOVEMENT");
    EXPECT_EQ(report[9], "           NO.      POINTS        FT.              PSI             IN.");
    EXPECT_EQ(report[11], "            1         10      0.3000E+02");
    EXPECT_EQ(report[22], "            2         10      0.1000E+03");
    EXPECT_EQ(report[23], "               CURVE NOT PRINTED SINCE DEPTH OUTSIDE SOIL RANGE");
    EXPECT_EQ(report[24], "            3         10      0.0000E+00");
    EXPECT_EQ(report[25].substr(0, 57), std::string(47, ' ') + "0.0000E+00");

    const auto plot = lines_of(o.plot_text.str());
    // A count line of 2, then the 11 report lines of each printed curve; the 100 ft curve leaves
    // no lines and is not counted.
    ASSERT_EQ(plot.size(), 1u + 11u + 11u);
    EXPECT_EQ(plot[0], "           2");
    EXPECT_EQ(plot[1], report[11]);
    EXPECT_EQ(plot[12], report[24]);
    for (int j = 1; j <= 10; ++j) {
        EXPECT_EQ(plot[static_cast<std::size_t>(1 + j)], report[static_cast<std::size_t>(11 + j)]);
    }
}

TEST(VerificationCurves, NothingWithoutAList) {
    auto m = make_pile();
    m->verification_option = 0;
    m->verification_count = 2;
    CapturedOutput o;
    write_verification_curves(*m, o);
    EXPECT_TRUE(o.report_text.str().empty());
    EXPECT_TRUE(o.plot_text.str().empty());

    // With the option on but no depth inside the soil, the plot still gets its count line.
    list_depths(*m, {70.0, 80.0});  // every depth below the soil: a count of 0 and nothing more
    CapturedOutput below;
    write_verification_curves(*m, below);
    EXPECT_EQ(below.plot_text.str(), "           0\n");
}

}  // namespace
}  // namespace korva
