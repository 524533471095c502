#include "soil/soil_profile.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/numeric.hpp"

namespace korva {
namespace {

constexpr double kTight = 1e-12;

// A soil data point with no limits on unit friction and bearing, as the reader stores them.
SoilLayer point(double depth, double soil_type, double unit_weight, double friction_angle = 0.0) {
    SoilLayer p;
    p.depth = depth;
    p.soil_type = soil_type;
    p.earth_pressure_coef = 1.0;
    p.effective_unit_weight = unit_weight;
    p.friction_angle = friction_angle;
    p.max_unit_friction = kNoLimit;
    p.max_unit_bearing = kNoLimit;
    p.friction_limit_unset = true;
    p.bearing_limit_unset = true;
    return p;
}

constexpr double kSand = 1.0;
constexpr double kClay = 2.0;

class SoilProfileTest : public ::testing::Test {
  protected:
    // The model is large; keep it off the stack.
    std::unique_ptr<AnalysisModel> owner = std::make_unique<AnalysisModel>();
    AnalysisModel& m = *owner;

    void set_profile(int unit_system, double increment, double profile_depth,
                     const std::vector<SoilLayer>& points) {
        m.unit_system = unit_system;
        m.length_increment = increment;
        m.soil_profile_depth = profile_depth;
        m.embedded_length = profile_depth / 2.0;
        m.outside_diameter = unit_system == 1 ? 12.0 : 300.0;
        m.layer_count = static_cast<int>(points.size());
        for (int j = 1; j <= m.layer_count; ++j) {
            m.layers[j] = points[static_cast<std::size_t>(j - 1)];
        }
    }
};

// ---- step 1: close points --------------------------------------------------------------------

TEST(AdjustClosePointsTest, SnapsThinLayersAndGapsToTheIncrement) {
    struct Case {
        double increment;
        std::vector<double> depths;
        std::vector<double> expected;
        const char* why;
    };
    const std::vector<Case> cases = {
        {1.0,
         {0, 10, 10, 10.3, 10.3, 20},
         {0, 10, 10, 10, 10, 20},
         "0.3 ft layer (< half) disappears, the next top follows it, 20 stays"},
        {1.0,
         {0, 10, 10, 10.7, 10.7, 20},
         {0, 10, 10, 11, 11, 20},
         "0.7 ft layer becomes one increment, the next top follows, 20 stays"},
        {1.0, {0, 10, 10.6, 20}, {0, 10, 11, 20}, "0.6 ft gap between pairs becomes 1 ft"},
        {1.0, {0, 10, 10.2}, {0, 10, 10}, "odd count: 0.2 ft gap to the last point closes"},
        {1.0, {0, 0.5}, {0, 1}, "exactly half an increment is pushed to a whole one"},
        {1.0, {0, 5, 6, 9}, {0, 5, 6, 9}, "thicknesses and gaps of one increment stay"},
        {0.5,
         {2, 2.2, 2.6, 3.0},
         {2, 2, 2.6, 3.1},
         "0.2 m (< 0.25) closes; gap 0.6 m stays; 0.4 m layer becomes 0.5 m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        auto owner = std::make_unique<AnalysisModel>();
        AnalysisModel& m = *owner;
        m.length_increment = c.increment;
        m.layer_count = static_cast<int>(c.depths.size());
        for (int j = 1; j <= m.layer_count; ++j) {
            m.layers[j].depth = c.depths[static_cast<std::size_t>(j - 1)];
        }
        adjust_close_points(m);
        for (int j = 1; j <= m.layer_count; ++j) {
            EXPECT_NEAR(m.layers[j].depth, c.expected[static_cast<std::size_t>(j - 1)], kTight)
                << "point " << j;
        }
    }
}

// ---- step 2: segment count -------------------------------------------------------------------

TEST(CountSegmentsTest, TruncatesWithTolerance) {
    struct Case {
        double depth, increment;
        int expected;
        const char* why;
    };
    const Case cases[] = {
        {100.0, 0.2, 500, "exactly 500 increments: the most the grid holds"},
        {100.0, 0.19, 526, "526.3 truncated"},
        {9.9999995, 1.0, 10, "within 1.0E-6 below a whole count rounds up"},
        {9.999998, 1.0, 9, "2.0E-6 below a whole count truncates"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        auto m = std::make_unique<AnalysisModel>();
        m->soil_profile_depth = c.depth;
        m->length_increment = c.increment;
        EXPECT_EQ(count_segments(*m), c.expected);
    }
}

// ---- step 3 and 5: grid and counts -----------------------------------------------------------

TEST_F(SoilProfileTest, FiveHundredSegmentsFillTheGrid) {
    set_profile(1, 0.2, 100.0, {point(0, kSand, 100, 30), point(100, kSand, 100, 30)});
    m.embedded_length = 30.0;
    discretise_soil_profile(m);
    EXPECT_EQ(m.segment_count, 500);
    EXPECT_EQ(m.increment_count, 151);  // int(30 / 0.2 + 1.0E-6) + 1
    EXPECT_NEAR(m.segment_top_depth[500], 99.8, 1e-9);
    EXPECT_NEAR(m.segment_bottom_depth[500], 100.0, 1e-9);
    // 500 segments of 0.2 ft at 100 pcf: 10 ksf at the bottom.
    EXPECT_NEAR(m.effective_vertical_stress(2, 500), 10.0, 1e-9);
    EXPECT_EQ(m.effective_vertical_stress(1, 500), m.effective_vertical_stress(2, 499));
}

TEST_F(SoilProfileTest, BatteredPileGridEndsAboveTheProfile) {
    set_profile(1, 1.0, 10.0, {point(0, kSand, 100, 30), point(10, kSand, 100, 30)});
    m.batter_angle = 60.0 * sp(3.1415927f) / 180.0;
    discretise_soil_profile(m);
    // Counted with the increment, spaced by its vertical projection (cos 60 = 0.5).
    EXPECT_EQ(m.segment_count, 10);
    EXPECT_NEAR(m.segment_length, 0.5, 1e-7);
    EXPECT_NEAR(m.segment_bottom_depth[10], 5.0, 1e-6);
    EXPECT_EQ(m.segment_thickness[3], m.segment_bottom_depth[3] - m.segment_top_depth[3]);
}

// ---- step 4: interpolation -------------------------------------------------------------------

TEST_F(SoilProfileTest, ColumnSpecialCases) {
    SoilLayer top = point(0, kSand, 100, 30);
    SoilLayer bottom = point(10, kClay, 100, 30);
    top.earth_pressure_coef = bottom.earth_pressure_coef = 0.0;
    top.unit_skin_friction = bottom.unit_skin_friction = 50.0;
    top.unit_end_bearing = 100.0;
    bottom.unit_end_bearing = 200.0;
    top.method_parameter = 1.0;
    bottom.method_parameter = 3.0;
    set_profile(1, 1.0, 10.0, {top, bottom});
    m.tension_factor = 0.7;
    m.loading_type = 1;
    discretise_soil_profile(m);
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(m.seg.earth_pressure_coef[i], sp(0.8f)) << i;  // K = 0 asks for 0.8
        EXPECT_EQ(m.seg.soil_type[i], kSand) << i;               // copied from the upper point
        EXPECT_DOUBLE_EQ(m.seg.unit_skin_friction[i], 0.05 * 0.7) << i;  // 50 psf, tension
        EXPECT_EQ(m.seg.settlement_method_parameter[i], m.seg.method_parameter[i]) << i;
    }
    // Mid-depth 4.5 ft: 100 + 100 x 0.45 = 145 psf -> 0.145 ksf x 0.7.
    EXPECT_DOUBLE_EQ(m.seg.unit_end_bearing[5], 0.145 * 0.7);
    EXPECT_DOUBLE_EQ(m.seg.method_parameter[5], 1.9);
}

TEST_F(SoilProfileTest, SiUserValuesStayAsGivenAndKInterpolates) {
    SoilLayer top = point(0, kSand, 18, 30);
    SoilLayer bottom = point(10, kSand, 18, 30);
    top.earth_pressure_coef = 0.0;
    bottom.earth_pressure_coef = 1.0;
    top.unit_skin_friction = bottom.unit_skin_friction = 50.0;
    set_profile(2, 1.0, 10.0, {top, bottom});
    m.tension_factor = 0.7;
    discretise_soil_profile(m);
    EXPECT_EQ(m.seg.unit_skin_friction[4], 50.0);  // compression: no tension factor
    m.loading_type = 1;
    discretise_soil_profile(m);
    EXPECT_DOUBLE_EQ(m.seg.unit_skin_friction[4], 50.0 * 0.7);  // tension, SI as well
    // Only a value that comes out exactly 0 is replaced: K at 0.5 m is 0.05.
    EXPECT_DOUBLE_EQ(m.seg.earth_pressure_coef[1], 0.05);
}

TEST_F(SoilProfileTest, BelowTheDeepestPointItsValuesHold) {
    SoilLayer a = point(0, kClay, 100);
    SoilLayer b = point(5, kClay, 100);
    a.undrained_shear_strength = 1.0;
    b.undrained_shear_strength = 2.0;
    set_profile(1, 1.0, 8.0, {a, b});
    discretise_soil_profile(m);
    EXPECT_DOUBLE_EQ(m.seg.undrained_shear_strength[5], 1.9);  // mid 4.5: 1 + 4.5 / 5
    for (int i = 6; i <= 8; ++i) EXPECT_EQ(m.seg.undrained_shear_strength[i], 2.0) << i;
}

TEST_F(SoilProfileTest, ExtrapolatesAlongThePairOnlyWithinTheData) {
    // Segment 5 (top 4, mid 4.5) is read from the pair (0, 4.3) although its mid-depth lies below
    // 4.3: 1 + 0.86 x 4.5 / 4.3 = 1.9.
    SoilLayer a = point(0, kClay, 100);
    SoilLayer b = point(4.3, kClay, 100);
    SoilLayer c = point(4.3, kClay, 100);
    SoilLayer d = point(10, kClay, 100);
    a.undrained_shear_strength = 1.0;
    b.undrained_shear_strength = 1.86;
    c.undrained_shear_strength = d.undrained_shear_strength = 5.0;
    set_profile(1, 1.0, 10.0, {a, b, c, d});
    discretise_soil_profile(m);
    EXPECT_NEAR(m.seg.undrained_shear_strength[5], 1.9, kTight);
    EXPECT_EQ(m.seg.undrained_shear_strength[6], 5.0);

    // Mid-depth 10.5 beyond the deepest point 10.3 while the pair is (10, 10.2): the deepest
    // point's value 4, not the extrapolation 4.5.
    SoilLayer e = point(0, kClay, 100);
    SoilLayer f = point(10, kClay, 100);
    SoilLayer g = point(10.2, kClay, 100);
    SoilLayer h = point(10.3, kClay, 100);
    e.undrained_shear_strength = 1.0;
    f.undrained_shear_strength = 2.0;
    g.undrained_shear_strength = 3.0;
    h.undrained_shear_strength = 4.0;
    set_profile(1, 1.0, 11.0, {e, f, g, h});
    discretise_soil_profile(m);
    EXPECT_EQ(m.seg.undrained_shear_strength[11], 4.0);
}

TEST_F(SoilProfileTest, UnsetLimitsAreNotInterpolated) {
    struct Case {
        double upper, lower, expected;
        const char* why;
    };
    const Case cases[] = {
        {kNoLimit, 2.0, 2.0, "upper unset: the lower point's limit"},
        {1.0, kNoLimit, 1.0, "lower unset: the upper point's limit"},
        {kNoLimit, kNoLimit, kNoLimit, "both unset: no limit"},
        {1.0, 2.0, 1.45, "both set: interpolated at mid-depth 4.5 of 0..10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SoilLayer a = point(0, kSand, 100, 30);
        SoilLayer b = point(10, kSand, 100, 30);
        a.max_unit_friction = a.max_unit_bearing = c.upper;
        b.max_unit_friction = b.max_unit_bearing = c.lower;
        a.friction_limit_unset = a.bearing_limit_unset = c.upper == kNoLimit;
        b.friction_limit_unset = b.bearing_limit_unset = c.lower == kNoLimit;
        set_profile(1, 1.0, 10.0, {a, b});
        discretise_soil_profile(m);
        EXPECT_NEAR(m.seg.max_unit_friction[5], c.expected, kTight);
        EXPECT_NEAR(m.seg.max_unit_bearing[5], c.expected, kTight);
    }
}

// ---- step 6: effective stresses, angles and strengths ----------------------------------------

TEST_F(SoilProfileTest, TwoLayerEnglishProfileWithWaterTable) {
    // Sand above the water table at 3 ft (120 pcf, N = 20, no angle, qc 15000 psf), clay below it
    // (buoyant 57.6 pcf, su 1.0 to 1.6 ksf, no angle, no blow count).
    SoilLayer s1 = point(0, kSand, 120);
    SoilLayer s2 = point(3, kSand, 120);
    s1.blow_count = s2.blow_count = 20.0;
    s1.cpt_qc = s2.cpt_qc = 15000.0;
    SoilLayer c1 = point(3, kClay, 57.6);
    SoilLayer c2 = point(6, kClay, 57.6);
    c1.undrained_shear_strength = 1.0;
    c2.undrained_shear_strength = 1.6;
    set_profile(1, 1.0, 6.0, {s1, s2, c1, c2});
    m.water_table_depth = 3.0;
    discretise_soil_profile(m);

    // Hand calculation: 0.120 ksf per foot of sand, 0.0576 ksf per foot of clay.
    const double bottom[] = {0.12, 0.24, 0.36, 0.4176, 0.4752, 0.5328};
    EXPECT_EQ(m.effective_vertical_stress(1, 1), 0.0);
    for (int i = 1; i <= 6; ++i) {
        EXPECT_NEAR(m.effective_vertical_stress(2, i), bottom[i - 1], kTight) << i;
        if (i > 1) {
            EXPECT_EQ(m.effective_vertical_stress(1, i), m.effective_vertical_stress(2, i - 1));
        }
    }
    // Sand angles from N = 20 at p = 0.12, 0.24, 0.36 ksf = 0.8333, 1.6667, 2.5 psi: the chart
    // (about 44.6 degrees) is capped at 37.5 - 5 p / 40.
    EXPECT_NEAR(m.seg.friction_angle[1], 37.5 - 0.125 * (120.0 / 144.0), 1e-12);
    EXPECT_NEAR(m.seg.friction_angle[2], 37.5 - 0.125 * (240.0 / 144.0), 1e-12);
    EXPECT_NEAR(m.seg.friction_angle[3], 37.1875, 1e-12);
    // The clay has neither: the angle most recently derived holds.
    for (int i = 4; i <= 6; ++i) EXPECT_NEAR(m.seg.friction_angle[i], 37.1875, 1e-12) << i;
    // Sand strength from qc / 15: 15000 psf = 15 ksf -> 1.0 ksf; clay as interpolated.
    EXPECT_NEAR(m.seg.undrained_shear_strength[1], 1.0, kTight);
    EXPECT_NEAR(m.seg.undrained_shear_strength[4], 1.1, kTight);
    EXPECT_NEAR(m.seg.undrained_shear_strength[6], 1.5, kTight);
}

TEST_F(SoilProfileTest, SiStrengthFromConeResistance) {
    SoilLayer a = point(0, kSand, 18, 30);
    SoilLayer b = point(2, kSand, 18, 30);
    a.cpt_qc = b.cpt_qc = 1500.0;
    set_profile(2, 1.0, 2.0, {a, b});
    discretise_soil_profile(m);
    EXPECT_NEAR(m.seg.undrained_shear_strength[1], 100.0, kTight);  // 1500 kPa / 15
    EXPECT_NEAR(m.effective_vertical_stress(2, 2), 36.0, kTight);
}

TEST_F(SoilProfileTest, AngleWithoutBlowCountIsZeroUntilOneIsDerivedInTheRun) {
    // Clay (no angle, no blow count) over sand with N = 20, 100 pcf.
    SoilLayer c1 = point(0, kClay, 100);
    SoilLayer c2 = point(2, kClay, 100);
    SoilLayer s1 = point(2, kSand, 100);
    SoilLayer s2 = point(4, kSand, 100);
    s1.blow_count = s2.blow_count = 20.0;
    set_profile(1, 1.0, 4.0, {c1, c2, s1, s2});
    discretise_soil_profile(m);
    EXPECT_EQ(m.seg.friction_angle[1], 0.0);
    EXPECT_EQ(m.seg.friction_angle[2], 0.0);
    const double deepest = m.seg.friction_angle[4];
    EXPECT_NEAR(deepest, 37.5 - 0.125 * (400.0 / 144.0), 1e-12);  // p = 0.4 ksf
    // The second pass remembers the angle derived last in the first.
    discretise_soil_profile(m);
    EXPECT_EQ(m.seg.friction_angle[1], deepest);
}

// ---- step 7: critical depth and limited stress -----------------------------------------------

TEST_F(SoilProfileTest, CriticalDepthByDensityUnderA12InchPile) {
    struct Case {
        double phi, critical_depth;
        const char* why;
    };
    const Case cases[] = {
        {32.0, 10.0, "loose: 10 D"},
        {33.0, 15.0, "medium from 33: 15 D"},
        {35.9, 15.0, "medium below 36: 15 D"},
        {36.0, 20.0, "dense: 20 D = 20 ft"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        set_profile(1, 1.0, 40.0, {point(0, kSand, 100, c.phi), point(40, kSand, 100, c.phi)});
        discretise_soil_profile(m);
        const int above = static_cast<int>(c.critical_depth) - 1;
        const BoundaryArray& lim = m.limited_effective_vertical_stress;
        EXPECT_EQ(lim(2, above), m.effective_vertical_stress(2, above));
        // 100 pcf down to the critical depth, then constant.
        EXPECT_NEAR(lim(2, above + 1), c.critical_depth * 0.1, 1e-12);
        EXPECT_NEAR(lim(2, 40), c.critical_depth * 0.1, 1e-12);
        EXPECT_NEAR(lim(1, 40), c.critical_depth * 0.1, 1e-12);
        EXPECT_EQ(lim(1, 1), 0.0);
    }
}

TEST_F(SoilProfileTest, LimitedStressIsExtrapolatedFromTheSegmentAbove) {
    // Dense sand, 100 pcf to 19.5 ft and 60 pcf below, 1.5 ft increments, 12 in pile: z_c = 20 ft
    // lies in segment 14 (19.5..21). The held stress is sigma(18 ft) + 2 ft x 100 pcf = 2.0 ksf,
    // not the true 1.98 ksf at 20 ft.
    set_profile(1, 1.5, 39.0,
                {point(0, kSand, 100, 36), point(19.5, kSand, 100, 36), point(19.5, kSand, 60, 36),
                 point(40, kSand, 60, 36)});
    discretise_soil_profile(m);
    const BoundaryArray& lim = m.limited_effective_vertical_stress;
    EXPECT_NEAR(lim(2, 13), 1.95, kTight);
    EXPECT_NEAR(lim(1, 14), 1.95, kTight);
    for (int i = 14; i <= 26; ++i) EXPECT_NEAR(lim(2, i), 2.0, kTight) << i;
    EXPECT_NEAR(m.effective_vertical_stress(2, 14), 2.04, kTight);
}

TEST_F(SoilProfileTest, ClayTakesTheCriticalDepthOfTheSandAroundIt) {
    // 6 in pile (D = 0.5 ft), 100 pcf throughout. Clay 0..10 ft, dense sand 10..20 (z_c 10 ft),
    // loose sand 20..40 (z_c 5 ft). Clay above the first sand takes the deepest sand's 5 ft.
    SoilLayer c1 = point(0, kClay, 100);
    SoilLayer c2 = point(10, kClay, 100);
    c1.undrained_shear_strength = c2.undrained_shear_strength = 1.0;
    set_profile(1, 1.0, 40.0,
                {c1, c2, point(10, kSand, 100, 36), point(20, kSand, 100, 36),
                 point(20, kSand, 100, 30), point(40, kSand, 100, 30)});
    m.outside_diameter = 6.0;
    discretise_soil_profile(m);
    const BoundaryArray& lim = m.limited_effective_vertical_stress;
    EXPECT_NEAR(lim(2, 4), 0.4, kTight);
    for (int i = 5; i <= 10; ++i) EXPECT_NEAR(lim(2, i), 0.5, kTight) << i;
    for (int i = 11; i <= 20; ++i) EXPECT_NEAR(lim(2, i), 1.0, kTight) << i;
    for (int i = 21; i <= 40; ++i) EXPECT_NEAR(lim(2, i), 0.5, kTight) << i;
}

TEST_F(SoilProfileTest, CriticalDepthWhereTheStressExceeds3500Psf) {
    set_profile(1, 1.0, 40.0, {point(0, kSand, 125, 30), point(40, kSand, 125, 30)});
    m.usace_critical_depth_option = 1;
    m.usace_critical_depth = 12.0;  // found anew in every pass
    discretise_soil_profile(m);
    // 0.125 ksf per ft: 3.5 at 28 ft is not above the threshold, 3.625 at 29 ft is.
    EXPECT_EQ(m.usace_critical_depth, 29.0);
    const BoundaryArray& lim = m.limited_effective_vertical_stress;
    EXPECT_NEAR(lim(2, 28), 3.5, kTight);
    EXPECT_NEAR(lim(2, 29), 3.625, kTight);
    EXPECT_NEAR(lim(2, 40), 3.625, kTight);
}

TEST_F(SoilProfileTest, SiThresholdIsTestedFromTheSecondSegment) {
    // 200 kN/m3: 200 kPa at the bottom of segment 1 already exceeds 167.58 but only segment 2
    // counts.
    set_profile(2, 1.0, 5.0, {point(0, kSand, 200, 30), point(5, kSand, 200, 30)});
    m.usace_critical_depth_option = 1;
    discretise_soil_profile(m);
    EXPECT_EQ(m.usace_critical_depth, 2.0);
}

TEST_F(SoilProfileTest, ThresholdNeverReachedMeansNoCriticalDepth) {
    // A zero critical depth would hold the stress at 0 below the first segment and so take away
    // all sand friction; with no critical depth the limited stress is the effective stress.
    set_profile(2, 1.0, 10.0, {point(0, kSand, 10, 30), point(10, kSand, 10, 30)});
    m.usace_critical_depth_option = 1;
    discretise_soil_profile(m);
    EXPECT_EQ(m.usace_critical_depth, 0.0);
    const BoundaryArray& lim = m.limited_effective_vertical_stress;
    for (int i = 1; i <= 10; ++i) {
        EXPECT_NEAR(lim(2, i), 10.0 * i, kTight) << i;
        EXPECT_EQ(lim(2, i), m.effective_vertical_stress(2, i)) << i;
    }
}

TEST_F(SoilProfileTest, NegativeExtrapolationIsTakenAsZero) {
    // Segment 5 (mid 4.5) is read from the pair (0, 4.3) whose value falls from 1.0 to 0.0: the
    // extrapolation gives 1 - 4.5 / 4.3 < 0, taken as 0 (a negative yield stress ratio).
    SoilLayer a = point(0, kClay, 100);
    SoilLayer b = point(4.3, kClay, 100);
    SoilLayer c = point(4.3, kClay, 100);
    SoilLayer d = point(10, kClay, 100);
    a.blow_count = 1.0;
    b.blow_count = 0.0;
    c.blow_count = d.blow_count = 2.0;
    set_profile(1, 1.0, 10.0, {a, b, c, d});
    discretise_soil_profile(m);
    EXPECT_GT(m.seg.blow_count[4], 0.0);
    EXPECT_EQ(m.seg.blow_count[5], 0.0);
}

TEST_F(SoilProfileTest, UserCriticalDepth) {
    set_profile(1, 1.0, 20.0, {point(0, kSand, 100, 30), point(20, kSand, 100, 30)});
    m.usace_critical_depth_option = 2;
    m.usace_critical_depth = 7.0;
    discretise_soil_profile(m);
    const BoundaryArray& lim = m.limited_effective_vertical_stress;
    EXPECT_NEAR(lim(2, 6), 0.6, kTight);
    for (int i = 7; i <= 20; ++i) EXPECT_NEAR(lim(2, i), 0.7, kTight) << i;
    EXPECT_EQ(m.usace_critical_depth, 7.0);
}

// ---- charts ----------------------------------------------------------------------------------

TEST(BlowCountChartTest, ChartValues) {
    struct Case {
        double n, p, expected;
        const char* why;
    };
    const Case cases[] = {
        {1, 0, 16, "P0 between (0, 0) and (2, 32)"},
        {2, 0, 32, "P0 point"},
        {5, 0, 35, "P0 between (4, 34) and (6, 36)"},
        {6, 0, 36, "P0 point"},
        {15, 0, 42, "P0 point"},
        {20, 0, 45, "P0 point"},
        {3, 10, 31.5, "N < 6: P0 33 - 0.5 (33 - 30)"},
        {20, 10, 40.5, "P0 - 0.5 (P0 - P20) = 45 - 4.5"},
        {6, 20, 30, "P20 point"},
        {10, 20, 32, "P20 point"},
        {25, 20, 37, "P20 point"},
        {25, 10, 41, "20 < N < 55: 37 + 0.5 (45 - 37)"},
        {50, 0, 45, "44 + 1 (45 - 44)"},
        {55, 10, 48, "N >= 55 at p <= 20 uses the 20..40 psi rule: 45 + 0.5 (45 - 39)"},
        {60, 10, 47.5, "40 + 1.5 (45 - 40)"},
        {90, 10, 50, "N = 90: no chart value, read like N > 90"},
        {100, 10, 50, "N > 90"},
        {5, 30, 30, "20 < p < 40, N <= 6"},
        {8, 30, 31, "30 + 0.5 (8 - 6)"},
        {10, 30, 31.5, "32 - 0.5 (32 - 31)"},
        {55, 30, 42, "45 - 0.5 (45 - 39)"},
        {60, 30, 42.5, "40 + 0.5 (45 - 40)"},
        {90, 30, 50, "N = 90: no chart value, read like N > 90"},
        {91, 30, 50, "N > 90"},
        {30, 40, 36, "P40 point"},
        {12.5, 50, 31.5, "P40 between (10, 31) and (15, 32)"},
        {10, 40, 31, "p >= 40, N <= 10: first P40 value"},
        {5, 45, 31, "p >= 40, N <= 10: first P40 value"},
        {90, 40, 44, "p >= 40, N >= 90: last P40 value"},
        {120, 60, 44, "p >= 40, N >= 90: last P40 value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_NEAR(blow_count_chart_angle(c.n, c.p), c.expected, 1e-12) << c.n << " " << c.p;
    }
}

TEST(BlowCountChartTest, Cap) {
    struct Case {
        double n, p, expected;
        const char* why;
    };
    const Case cases[] = {
        {1, 0, 30, "K0 held below N = 3"},
        {3, 0, 30, "K0 point"},
        {4, 0, 32, "K0 point"},
        {10, 0, 35, "K0 point"},
        {30, 0, 40, "K0 point"},
        {60, 0, 43, "K0 point"},
        {100, 0, 43, "K0 held beyond 60"},
        {3, 40, 25, "K40 point"},
        {60, 40, 38, "K40 point"},
        {45, 50, 36.5, "K40 between 30 and 60"},
        {20, 10, 36.25, "37.5 + 10 (32.5 - 37.5) / 40"},
        {10, 20, 32.5, "halfway between 35 and 30"},
        {20, -1, 37.5, "negative pressure: K0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_NEAR(blow_count_angle_cap(c.n, c.p), c.expected, 1e-12);
    }
}

TEST(BlowCountChartTest, FrictionAngleIsTheSmallerOfChartAndCap) {
    EXPECT_NEAR(friction_angle_from_blow_count(20, 10), 36.25, 1e-12);  // chart 40.5, capped
    EXPECT_NEAR(friction_angle_from_blow_count(1, 0), 16.0, 1e-12);     // below the cap of 30
    EXPECT_NEAR(friction_angle_from_blow_count(1, 0.5), 16.35, 1e-12);  // 16 - 0.025 (16 - 30)
    EXPECT_NEAR(friction_angle_from_blow_count(5, 45), 27.5, 1e-12);    // K40 27 + 0.5
}

TEST(ApiTablesTest, BearingFactor) {
    struct Case {
        double delta, expected;
        const char* why;
    };
    const Case cases[] = {
        {10, 8, "held below 15"},     {15, 8, "first point"},
        {17.5, 10, "halfway 8..12"},  {20, 12, "point"},
        {22, 15.2, "20 - 3 x 8 / 5"}, {30, 40, "point"},
        {32.5, 45, "halfway 40..50"}, {35, 50, "last point"},
        {36, 50, "held beyond 35"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_NEAR(api_bearing_factor(c.delta), c.expected, 1e-12);
    }
}

TEST(ApiTablesTest, FrictionLimit) {
    struct Case {
        double delta, expected;
        const char* why;
    };
    const Case cases[] = {
        {10, 1.0, "held below 15"},  {17.5, 1.2, "halfway 1.0..1.4"},
        {25, 1.7, "point"},          {27.5, 1.85, "halfway 1.7..2.0"},
        {30, 2.0, "point"},          {34, 2.32, "2.4 - 1 x 0.4 / 5"},
        {40, 2.4, "held beyond 35"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_NEAR(api_friction_limit_table(c.delta), c.expected, 1e-6);
    }
    // Tabulated in single precision: the breakpoint values are the widened floats.
    EXPECT_EQ(api_friction_limit_table(20), sp(1.4f));
    EXPECT_EQ(api_friction_limit_table(35), sp(2.4f));
}

TEST(ConeResistanceTest, TableLookup) {
    auto owner = std::make_unique<AnalysisModel>();
    AnalysisModel& m = *owner;
    EXPECT_EQ(cone_resistance_at(m, 3.0), 0.0);  // no table
    const double depth[] = {2, 4, 4, 6};
    const double qc[] = {100, 300, 500, 200};
    m.cpt_table_count = 4;
    for (int j = 1; j <= 4; ++j) {
        m.cpt_table_depth[j] = depth[j - 1];
        m.cpt_table_qc[j] = qc[j - 1];
    }
    struct Case {
        double d, expected;
        const char* why;
    };
    const Case cases[] = {
        {1, 100, "above the first point"},
        {2, 100, "first point"},
        {3, 200, "between 2 and 4"},
        {4, 300, "the upper point is the first not above 4 ft: (4, 300)"},
        {5, 350, "between the second 4 ft point (500) and 6 ft (200)"},
        {6, 200, "last point"},
        {7, 200, "beyond the last point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_NEAR(cone_resistance_at(m, c.d), c.expected, 1e-12);
    }
}

TEST(ConeResistanceTest, ReadsDownTheTableAndAtTheSegmentTopsAsTheLookupDoes) {
    // Every read that goes on from the last point, or takes the value held for a segment top,
    // must give the very bits of a lookup from the first point: depths that rise, repeat, fall
    // back and leave the table, over a table with two points at one depth.
    auto owner = std::make_unique<AnalysisModel>();
    AnalysisModel& m = *owner;
    const double depth[] = {0.5, 1.3, 2.0, 2.0, 3.7, 4.1, 6.0};
    const double qc[] = {120, 310, 505, 180, 260, 90, 400};
    m.cpt_table_count = 7;
    m.cpt_table_ascending = true;
    for (int j = 1; j <= 7; ++j) {
        m.cpt_table_depth[j] = depth[j - 1];
        m.cpt_table_qc[j] = qc[j - 1];
    }
    ConeTableWalk walk(m);
    for (double d : {0.2, 0.9, 1.3, 1.3, 2.0, 2.7, 4.0, 1.0, 1.7, 5.9, 6.0, 8.0, 3.0}) {
        EXPECT_EQ(walk.at(d), cone_resistance_at(m, d)) << d;
    }

    // The values held for the segment tops of a grid, and what happens once the grid changes.
    m.unit_system = 2;
    m.length_increment = 0.7;
    m.soil_profile_depth = 7.0;
    m.embedded_length = 5.0;
    m.outside_diameter = 300.0;
    m.layer_count = 2;
    m.layers[1] = point(0.0, kSand, 10.0, 30.0);
    m.layers[2] = point(7.0, kSand, 10.0, 30.0);
    discretise_soil_profile(m);
    ASSERT_EQ(m.segment_cone_count, m.segment_count);
    for (int j = 1; j <= m.segment_count + 1; ++j) {
        const double top = static_cast<double>(j - 1) * m.segment_length;
        EXPECT_EQ(cone_resistance_at_segment_top(m, j), cone_resistance_at(m, top)) << j;
    }
    m.segment_length = 0.5;  // another grid: the table is read again
    EXPECT_EQ(cone_resistance_at_segment_top(m, 4), cone_resistance_at(m, 1.5));
}

}  // namespace
}  // namespace korva
