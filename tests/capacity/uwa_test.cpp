/*
 * Checks the UWA capacity rules for piles against hand calculations: sand side friction of one
 * segment, the effective area ratio, sand end bearing, end bearing dispatched through the
 * accumulation, and a full run through the method's routine. The UwaSand fixture builds a
 * 25-segment uniform sand pipe model, and each test changes a field in place before calling the
 * function under test. End bearing values are read only after compute_unit_end_bearing has filled
 * them, and run_routine drives the whole pass, including the clay warnings.
 */
#include "capacity/uwa.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "capacity/accumulation.hpp"
#include "cpt_fixture.hpp"
#include "model/numeric.hpp"

namespace korva {
namespace {

using testing::CapturedReport;
using testing::make_grid;
using testing::set_icp_clay;
using testing::set_pipe;
using testing::set_sand;
using testing::set_stresses;

// English pile OD 24 in. embedded 40 ft, segments of 2 ft; the sand of segment j has qc 150 ksf,
// phi 35 deg and sigma'v 1.0 / 1.1 ksf.
class UwaSand : public ::testing::Test {
  protected:
    // Members are initialised in declaration order, so owner must stay above m, which refers into
    // it.
    std::unique_ptr<AnalysisModel> owner = make_grid(25, 2.0, 40.0);
    AnalysisModel& m = *owner;

    // Runs before every TEST_F, so each test starts from a fresh model and settings such as
    // loading_type do not carry over between tests.
    void SetUp() override {
        set_pipe(m, 24.0, 22.0);
        for (int j = 1; j <= 25; ++j) {
            set_sand(m, j, 35.0, 1.0);
            m.seg.cpt_qc[j] = 150000.0;
            set_stresses(m, j, 1.0, 1.1);
        }
    }
};

// The top of segment 11 is at (11 - 1) x 2 = 20 ft, which is where the h/D of 10 in the comment
// below comes from.
TEST_F(UwaSand, HandCalculatedSideFriction) {
    // Segment 11, top at 20 ft: h/D = 240 / 24 = 10. Hand calculation of
    // (0.03 qc Ar^0.3 / sqrt(h/D) + 185 qc / qc1N^0.75 x 0.0031496063 / OD) tan(30 deg).
    struct Row {
        int end_condition;
        double expected_top;
        double expected_bottom;
        const char* why;
    } rows[] = {
        {1, 0.8862412796691176, 0.8885940295054598, "closed: Ar,eff = 1 (end-section ID ignored)"},
        {0, 0.6430056262673001, 0.6453583761036423, "open, Di 22 in.: Ar,eff = 0.3103"},
    };
    // Both rows share the fixture model; only end_condition changes between them.
    for (const Row& r : rows) {
        m.end_condition = r.end_condition;
        const SegmentUnitFriction f = uwa_sand_side_friction(m, 11);
        EXPECT_NEAR(f.top, r.expected_top, 1e-13) << r.why;
        EXPECT_NEAR(f.bottom, r.expected_bottom, 1e-13) << r.why;
        // In sand the plug takes the same unit friction as the pile wall at the bottom end.
        EXPECT_EQ(f.plug_bottom, f.bottom) << r.why;
    }
}

// The same segment is evaluated twice, before and after switching to tension, so the 0.75 ratio is
// checked with nothing else changed.
TEST_F(UwaSand, TensionTakesThreeQuartersAtBothEnds) {
    const SegmentUnitFriction compression = uwa_sand_side_friction(m, 11);
    m.loading_type = 1;
    const SegmentUnitFriction tension = uwa_sand_side_friction(m, 11);
    EXPECT_NEAR(tension.top, 0.75 * compression.top, 1e-15);
    EXPECT_NEAR(tension.bottom, 0.75 * compression.bottom, 1e-15);
}

// With D = 2 ft, segments 20 and 22 must give the same bottom value as segment 19, while segment
// 18, higher up, must give less.
TEST_F(UwaSand, DistanceToTheTipIsAtLeastTwoDiameters) {
    // Segment 19 is 2 D above the tip, segment 20 one D, segment 22 below the tip.
    const double at_two_diameters = uwa_sand_side_friction(m, 19).bottom;
    EXPECT_EQ(uwa_sand_side_friction(m, 20).bottom, at_two_diameters);
    EXPECT_EQ(uwa_sand_side_friction(m, 22).bottom, at_two_diameters);
    EXPECT_GT(at_two_diameters, uwa_sand_side_friction(m, 18).bottom);
}

TEST_F(UwaSand, NoConeResistanceGivesNoFriction) {
    m.seg.cpt_qc[11] = 0.0;  // no CPT table and a blow count of 0
    const SegmentUnitFriction f = uwa_sand_side_friction(m, 11);
    EXPECT_EQ(f.top, 0.0);
    EXPECT_EQ(f.bottom, 0.0);
}

// The expected ratio is 1 - IFR (Di / OD)^2; for the last row this is 1 - 0.9216 x 0.91461 =
// 0.15710.
TEST(UwaEffectiveAreaRatio, FromTheInsideDiameterInMetres) {
    struct Row {
        int unit_system;
        int end_condition;
        double od;
        double di;
        double expected;
        double tolerance;
        const char* why;
    } rows[] = {
        {1, 1, 24.0, 22.0, 1.0, 0.0, "closed-ended: Di = 0"},
        {2, 0, 2000.0, 1500.0, 1.0 - 0.5625, 1e-7, "Di 1.5 m: IFR = 1"},
        {1, 0, 80.0, 59.0551, 1.0 - (59.0551 / 80.0) * (59.0551 / 80.0), 1e-6,
         "Di 59.0551 in. is 1.5 m: IFR = 1"},
        {2, 0, 1000.0, 960.0, 0.15709532140148363, 1e-13,
         "IFR = (0.96 / 1.5)^0.2 = 0.91461 (hand calculation)"},
    };
    for (const Row& r : rows) {
        auto m = make_grid(3, 1.0, 3.0);
        m->unit_system = r.unit_system;
        set_pipe(*m, r.od, r.di);
        m->end_condition = r.end_condition;
        EXPECT_NEAR(uwa_effective_area_ratio(*m), r.expected, r.tolerance) << r.why;
    }
}

// Here (Di / OD)^2 = 0.9, so 1 - 0.9 gives an effective area ratio of 0.1, and the unplugged
// fraction 0.195 in the rows follows from it.
TEST(UwaSandEndBearing, FractionOfTheConeResistance) {
    // SI, qc 10000 kPa. Di = 2000 sqrt(0.9) mm gives IFR = 1 and Ar,eff = 0.1.
    const double di_for_tenth = 2000.0 * std::sqrt(0.9);
    struct Row {
        int end_condition;
        double di;
        int plug_option;
        double max_bearing;
        double expected;
        const char* why;
    } rows[] = {
        {1, di_for_tenth, 0, kNoLimit, 6000.0, "closed: max(0.3 qc, 0.6 qc) = 0.6 qc"},
        {0, di_for_tenth, 2, kNoLimit, 1950.0, "unplugged: max(0.15 qc, 0.195 qc)"},
        {0, di_for_tenth, 0, kNoLimit, 1950.0, "program decides: as unplugged"},
        {0, di_for_tenth, 1, kNoLimit, 3000.0, "plugged: max(0.3 qc, 0.195 qc)"},
        {1, di_for_tenth, 0, 5000.0, 5000.0, "limited by the maximum unit bearing"},
        {1, di_for_tenth, 0, 0.001, 6000.0, "a maximum of 0.001 or less is no limit"},
    };
    for (const Row& r : rows) {
        auto m = make_grid(3, 1.0, 3.0);
        m->unit_system = 2;
        set_pipe(*m, 2000.0, r.di);
        m->end_condition = r.end_condition;
        m->plug_option = r.plug_option;
        set_sand(*m, 2, 35.0, 1.0);
        m->seg.cpt_qc[2] = 10000.0;
        m->seg.max_unit_bearing[2] = r.max_bearing;
        double top = 0.0;
        double bottom = 0.0;
        uwa_sand_end_bearing(*m, 2, top, bottom);
        EXPECT_NEAR(top, r.expected, 1e-3) << r.why;
        // The sand end bearing must be the same at both ends of a segment.
        EXPECT_EQ(bottom, top) << r.why;
    }
}

// The first index of segment_unit_end_bearing is the end (1 top, 2 bottom) and the second is the
// segment.
TEST(UwaUnitEndBearing, AccumulationDispatchesSandAndClayRules) {
    auto m = make_grid(2, 1.0, 2.0);
    set_pipe(*m, 24.0, 0.0);
    m->end_condition = 1;
    set_sand(*m, 1, 35.0, 1.0);
    m->seg.cpt_qc[1] = 100000.0;
    set_icp_clay(*m, 2, 1.0, 0.5, 1.0, 20.0);
    m->seg.cpt_qc[2] = 50000.0;
    compute_unit_end_bearing(*m, method_by_id(kUwa));
    EXPECT_NEAR(m->segment_unit_end_bearing(2, 1), 60.0, 1e-5);  // 0.6 qc
    EXPECT_NEAR(m->segment_unit_end_bearing(1, 2), 40.0, 1e-5);  // closed, undrained: 0.8 qc
}

TEST(UwaSideFriction, PassFillsTheUwaProfileAndTheClayWarnings) {
    // Sand over clay; the clay segment reaches the tip (h/R* < 8).
    auto m = make_grid(3, 2.0, 6.0);
    set_pipe(*m, 24.0, 0.0);
    m->end_condition = 1;
    set_sand(*m, 1, 35.0, 1.0);
    m->seg.cpt_qc[1] = 150000.0;
    set_stresses(*m, 1, 0.0, 0.2);
    for (int j = 2; j <= 3; ++j) {
        set_icp_clay(*m, j, 1.0, 0.5, 1.0, 20.0);
        set_stresses(*m, j, 0.2 * static_cast<double>(j - 1), 0.2 * static_cast<double>(j));
    }
    const auto p = testing::run_routine(*m, kUwa);
    // The profile must be stored in the slot the accumulation assigns to this method.
    EXPECT_EQ(p->index, accumulation_index_of(kUwa));
    ASSERT_EQ(p->warnings.size(), 2u);
    for (const MethodWarning& w : p->warnings) {
        EXPECT_EQ(w.text, "WARNING - h/R SHOULD BE GREATER THAN 8.");
    }
    // Exactly one warning is expected per clay segment, each placed at that segment's top.
    EXPECT_EQ(p->warnings[0].depth, 2.0);  // the tops of segments 2 and 3
    EXPECT_EQ(p->warnings[1].depth, 4.0);
    // Checks that the pass uses the same sand rule for the plug as the direct call does.
    EXPECT_EQ(p->plug_friction(2, 1), uwa_sand_side_friction(*m, 1).bottom);
    // Penetration 4 is the bottom of the third and last segment.
    EXPECT_GT(p->skin_friction[4], 0.0);
}

}  // namespace
}  // namespace korva
