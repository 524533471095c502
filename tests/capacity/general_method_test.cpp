/*
 * Tests for the user-input general capacity method: tip area selection, accumulation of skin
 * friction and tip bearing along penetration, and the check that decides whether the method
 * applies. Each test builds a small grid with make_grid, sets user unit values and pile geometry,
 * then either calls a function directly or runs the whole routine with run_routine. Expected
 * values are hand calculations with single-precision constants through sp, so they carry float
 * rounding.
 */
#include "capacity/general_method.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "capacity/capacity_fixture.hpp"
#include "model/numeric.hpp"

namespace korva {
namespace {

using testing::make_grid;

// Taking 3.14159 through sp gives the same float rounding as the routine, which is why the
// full-section expectations read 3.141590118408203 rather than pi.
constexpr double kPi = sp(3.14159f);  // pi of the pile perimeter

// The cases trace a priority order: a user tip area above 1.0E-4 is taken as given; otherwise
// plug_option 2 on an open end gives the annulus, and any other option or a closed end gives the
// full circle. Example: 0.7853975 x (576 - 484) / 144 = 0.502 ft2.
TEST(GeneralTipAreaTest, UserAreaElseAnnulusWhenUnpluggedElseFullSection) {
    struct Case {
        int unit_system;
        double tip_area;
        int plug_option;
        int end_condition;
        double od;
        double di;
        double expected;
        const char* why;
    };
    const std::vector<Case> cases{
        {1, 0.0, 2, 0, 24.0, 22.0, 0.5017817550235324,
         "hand: 0.7853975 (576 - 484) / 144 = 0.502 ft2"},
        {1, 0.0, 2, 1, 24.0, 22.0, 3.141590118408203,
         "closed-ended: Di is 0, 0.7853975 x 576 / 144"},
        {1, 0.0, 0, 0, 24.0, 22.0, 3.141590118408203, "program plug: full section 0.7853975 x 2^2"},
        {1, 0.0, 1, 0, 24.0, 22.0, 3.141590118408203, "plugged: full section"},
        {1, sp(1.0e-4f), 2, 0, 24.0, 22.0, 0.5017817550235324,
         "a user area at the threshold 1.0E-4 (single precision) is ignored"},
        {1, 2.0, 2, 0, 24.0, 22.0, 2.0, "a user area above 1.0E-4 wins over the plug option"},
        {2, 0.0, 2, 0, 600.0, 550.0, 0.04516035795211792,
         "SI: 0.7853975 (600^2 - 550^2) / 1.0E6 m2"},
        {2, 0.0, 0, 0, 600.0, 550.0, 0.28274311065673824, "SI: 0.7853975 x 0.6^2 m2"},
    };
    // Each case builds a fresh one-segment grid, so no setting from an earlier row carries over.
    for (const Case& c : cases) {
        auto m = make_grid(1, 1.0, 1.0);
        m->unit_system = c.unit_system;
        m->tip_area = c.tip_area;
        m->plug_option = c.plug_option;
        m->end_condition = c.end_condition;
        m->outside_diameter = c.od;
        m->inside_diameter = c.di;
        // Both inside diameters are equal here; the next test separates them to show which one the
        // annulus reads.
        m->end_section_inside_diameter = c.di;
        EXPECT_NEAR(general_tip_area(*m), c.expected, 1e-12) << c.why;
    }
}

TEST(GeneralTipAreaTest, AnnulusUsesTheInsideDiameterOfTheEndSection) {
    auto m = make_grid(1, 1.0, 1.0);
    m->plug_option = 2;
    m->outside_diameter = 24.0;
    m->inside_diameter = 23.0;
    m->end_section_inside_diameter = 22.0;
    // The result, 0.502 ft2, matches the 22 in. annulus. The 23 in. inside diameter would give
    // 0.7853975 x 47 / 144, so only the end-section diameter is used.
    EXPECT_NEAR(general_tip_area(*m), 0.5017817550235324, 1e-12);
}

// Three segments of 1 ft with user unit skin friction 1, 2, 3 ksf and unit end bearing 10, 20,
// 30 ksf; OD 12 in., so the perimeter is pi ft and the full section 0.7853975 ft2. Segment 4 holds
// values that must never be read (the grid has three segments).
std::unique_ptr<AnalysisModel> three_layers(double embedded_length) {
    auto m = make_grid(3, 1.0, embedded_length);
    m->outside_diameter = 12.0;
    for (int i = 1; i <= 3; ++i) {
        m->seg.unit_skin_friction[i] = static_cast<double>(i);
        m->seg.unit_end_bearing[i] = 10.0 * static_cast<double>(i);
    }
    // Segment 4 lies past the three-segment grid; its large values would dominate any sum that
    // read beyond the last segment.
    m->seg.unit_skin_friction[4] = 100.0;
    m->seg.unit_end_bearing[4] = 1000.0;
    m->seg.lrfd_friction_factor[4] = 100.0;
    return m;
}

TEST(GeneralMethodTest, SegmentPassedTimesOneIncrementOfPileSurface) {
    auto m = three_layers(3.0);
    const auto p = testing::run_routine(*m, kGeneral);
    const double area = sp(0.7853975f);
    // Hand: cumulative pi x (0, 1, 1 + 2, 1 + 2 + 3); bearing of the segment above the tip,
    // segment 1 at the surface and segment 3 (the last) at the bottom of the grid.
    const std::vector<double> skin{0.0, 1.0 * kPi, 3.0 * kPi, 6.0 * kPi};
    // Bearing at penetration i comes from segment i - 1. It is raised to segment 1 at the surface
    // and held at segment 3 below the grid, giving 10, 10, 20, 30.
    const std::vector<double> bearing{10.0, 10.0, 20.0, 30.0};
    const std::vector<double> unit{1.0, 2.0, 3.0, 3.0};
    for (int i = 1; i <= 4; ++i) {
        const auto s = static_cast<std::size_t>(i - 1);
        EXPECT_NEAR(p->skin_friction[i], skin[s], 1e-12) << i;
        EXPECT_NEAR(p->tip.end_bearing[i], bearing[s] * area, 1e-12) << i;
        EXPECT_EQ(p->unit_side_friction[i], unit[s]) << "segment k, the last below";
        // Depths step by the segment length from 0, so penetration i sits at i - 1 ft.
        EXPECT_EQ(m->penetration_depth[i], static_cast<double>(i - 1));
    }
    EXPECT_EQ(m->penetration_depth[5], 4.0);
    EXPECT_EQ(p->index, accumulation_index_of(kGeneral));
}

TEST(GeneralMethodTest, LrfdFactorOfTheSegmentBelowTheTip) {
    auto m = three_layers(3.0);
    m->seg.lrfd_friction_factor[1] = 100.0;  // penetration 1 adds nothing
    m->seg.lrfd_friction_factor[2] = 0.5;
    m->seg.lrfd_friction_factor[3] = 0.8;
    m->seg.lrfd_bearing_factor[2] = 0.1;  // the pass leaves the bearing unfactored
    const auto p = testing::run_routine(*m, kGeneral);
    // Hand: 0.5 x 1 + 0.8 x 2 + 0.8 x 3 (penetration 4 reads segment 3, the last) = 4.5.
    EXPECT_NEAR(p->skin_friction[2], 0.5 * kPi, 1e-12);
    EXPECT_NEAR(p->skin_friction[4], 4.5 * kPi, 1e-12);
    // Penetration 3 reads segment 2, whose bearing factor of 0.1 leaves 20 x area unchanged.
    EXPECT_NEAR(p->tip.end_bearing[3], 20.0 * sp(0.7853975f), 1e-12);
}

TEST(GeneralMethodTest, NoZeroFrictionLengthTensionFactorOrLimits) {
    auto m = three_layers(3.0);
    m->zero_friction_length = 2.0;
    m->loading_type = 1;
    m->tension_factor = 0.5;
    for (int i = 1; i <= 3; ++i) {
        m->seg.max_unit_friction[i] = 0.1;
        m->seg.max_unit_bearing[i] = 0.1;
    }
    const auto p = testing::run_routine(*m, kGeneral);
    // The totals match the plain three-layer run (6 pi and 30 x area), so the zero-friction
    // length, tension loading, tension factor and per-segment maximums all have no effect here.
    EXPECT_NEAR(p->skin_friction[4], 6.0 * kPi, 1e-12);
    EXPECT_NEAR(p->tip.end_bearing[4], 30.0 * sp(0.7853975f), 1e-12);
}

TEST(GeneralMethodTest, IntegratesOverTheLengthIncrementAlongABatteredPile) {
    auto m = three_layers(3.0);
    m->segment_length = 0.8;
    for (int i = 1; i <= 3; ++i) m->segment_thickness[i] = 0.8;
    const auto p = testing::run_routine(*m, kGeneral);
    // Depths now step by 0.8 ft, yet the friction total stays at the 6 pi of 1 ft segments.
    EXPECT_NEAR(m->penetration_depth[3], 1.6, 1e-15);
    EXPECT_NEAR(p->skin_friction[4], 6.0 * kPi, 1e-12);
}

TEST(GeneralMethodTest, SiUsesMetresForTheDiameter) {
    auto m = three_layers(3.0);
    m->unit_system = 2;
    // 1000 mm is 1 m, the same pi perimeter and 0.7853975 section as the 12 in. pile, so the
    // English expectations carry over unchanged.
    m->outside_diameter = 1000.0;
    const auto p = testing::run_routine(*m, kGeneral);
    EXPECT_NEAR(p->skin_friction[4], 6.0 * kPi, 1e-12);
    EXPECT_NEAR(p->tip.end_bearing[1], 10.0 * sp(0.7853975f), 1e-12);
}

TEST(GeneralMethodTest, ShorterThanOneIncrementGivesOnlyTheSurfaceBearing) {
    // An embedment of 0.5 ft is shorter than one 1 ft increment, leaving only the surface
    // penetration.
    auto m = three_layers(0.5);
    const auto p = testing::run_routine(*m, kGeneral);
    EXPECT_EQ(p->count, 1) << "only one penetration";
    EXPECT_EQ(p->tip.count, 1);
    EXPECT_NEAR(p->tip.end_bearing[1], 10.0 * sp(0.7853975f), 1e-12);
    EXPECT_EQ(p->skin_friction[1], 0.0);
    EXPECT_EQ(m->penetration_depth[2], 1.0);
}

TEST(GeneralMethodAppliesTest, AnyNonZeroUserValueOnTheGrid) {
    struct Case {
        int segment;
        double skin;
        double bearing;
        bool expected;
        const char* why;
    };
    const std::vector<Case> cases{
        {0, 0.0, 0.0, false, "all user values zero"},
        {3, 0.0, 5.0, true, "end bearing in the last segment"},
        {2, -0.5, 0.0, true, "a negative value is not zero"},
        {4, 1.0, 1.0, false, "values below the grid do not count"},
    };
    // Segment 0 means no values are written; segment 4 writes outside the three-segment grid.
    for (const Case& c : cases) {
        auto m = make_grid(3, 1.0, 3.0);
        if (c.segment > 0) {
            m->seg.unit_skin_friction[c.segment] = c.skin;
            m->seg.unit_end_bearing[c.segment] = c.bearing;
        }
        EXPECT_EQ(general_method_applies(*m), c.expected) << c.why;
    }
}

}  // namespace
}  // namespace korva
