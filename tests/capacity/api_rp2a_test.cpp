/*
 * Checks the kApi capacity routine stage by stage: unit side friction per soil segment, the value
 * and limit at each penetration, integration into cumulative skin friction, and unit end bearing.
 * Most tests build a small model with make_grid, fill soil and stress columns through the fixture
 * helpers and set_stress, run the routine with run_routine and compare the returned profile with
 * hand-computed numbers. Table-driven tests keep their inputs in a local Case struct and stream
 * its why text into every failure message. Some tests call api_friction_limit_of_angle,
 * api_unit_end_bearing and compute_unit_end_bearing directly.
 */
#include "capacity/api_rp2a.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "capacity/accumulation.hpp"
#include "capacity/capacity_fixture.hpp"
#include "model/numeric.hpp"

namespace korva {
namespace {

using testing::make_grid;
using testing::set_clay;
using testing::set_sand;

constexpr double kPi = sp(3.14159f);  // pi of the skin friction integral

// Effective vertical stress at the top and bottom of segment i.
void set_stress(AnalysisModel& m, int i, double top, double bottom) {
    // Row 1 of the stress column holds the top of the segment and row 2 the bottom; later tests
    // read row 2 back to see what the routine wrote into the model.
    m.effective_vertical_stress(1, i) = top;
    m.effective_vertical_stress(2, i) = bottom;
}

// ---- step 1: unit friction of the segments -------------------------------------------------

TEST(ApiSegmentFrictionTest, ClayAlphaFromBottomStressOnly) {
    // The why texts trace the clay rule: psi is su over the bottom stress, alpha is 0.5 /
    // sqrt(psi) up to psi 1 and 0.5 / psi^0.25 above it, capped at 1, and the unit friction is
    // alpha su.
    struct Case {
        double soil_type;
        double su;
        double stress_bottom;
        double alpha;
        const char* why;
    };
    const std::vector<Case> cases{
        {2.0, 1.0, 1.0, 0.5, "psi 1: 0.5 / sqrt(1)"},
        {2.0, 4.0, 1.0, 0.35355339059327373, "psi 4: d = 4^0.25 = sqrt 2, 0.5 / sqrt 2"},
        {2.0, 16.0, 1.0, 0.25, "psi 16: 0.5 / 2"},
        {2.0, 0.25, 1.0, 1.0, "psi 0.25: 0.5 / 0.5"},
        {2.0, 0.1, 1.0, 1.0, "psi 0.1: 0.5 / sqrt 0.1 = 1.58, capped at 1"},
        {3.0, 4.0, 1.0, 0.35355339059327373, "silt takes the clay rule"},
    };
    for (const Case& c : cases) {
        auto m = make_grid(1, 1.0, 1.0);
        m->outside_diameter = 12.0;
        set_clay(*m, 1, c.su, 0.0);
        m->seg.soil_type[1] = c.soil_type;
        // A top stress that would give another alpha if it were used.
        set_stress(*m, 1, 100.0, c.stress_bottom);
        const auto p = testing::run_routine(*m, kApi);
        // Both ends of the segment get the same alpha su because only the bottom stress sets
        // alpha; with the top stress of 100, psi would be 0.01 and alpha would be capped at 1.
        EXPECT_NEAR(p->segment_friction(1, 1), c.alpha * c.su, 1e-12) << c.why;
        EXPECT_NEAR(p->segment_friction(2, 1), c.alpha * c.su, 1e-12) << c.why;
    }
}

// A zero bottom stress in clay is raised to a small floor before psi is formed, and that raised
// value stays in the model; sand stress columns are left unchanged.
TEST(ApiSegmentFrictionTest, ClayBottomStressRaisedAndKeptInTheModel) {
    auto m = make_grid(2, 1.0, 2.0);
    m->outside_diameter = 12.0;
    set_clay(*m, 1, 1.0, 0.0);
    set_sand(*m, 2, 30.0, 1.0);
    set_stress(*m, 1, 0.0, 0.0);
    set_stress(*m, 2, 0.0, 0.0);
    const auto p = testing::run_routine(*m, kApi);
    EXPECT_EQ(m->effective_vertical_stress(2, 1), sp(1.0e-10f));
    EXPECT_EQ(m->effective_vertical_stress(2, 2), 0.0) << "sand stresses are left alone";
    // psi = 1 / 1.0E-10 = 1.0E10, d = 316.23, alpha = 0.0015811.
    EXPECT_NEAR(p->segment_friction(1, 1), 0.0015811388, 1e-9);
}

// Sand friction is K tan(delta) times the stress at each end, with delta five degrees below phi,
// then capped by the angle limit; in SI the ksf limit is scaled by 47.8 to give kPa.
TEST(ApiSegmentFrictionTest, SandKTanDeltaWithTheLimitTable) {
    struct Case {
        int unit_system;
        double phi;
        double k;
        double stress_top;
        double stress_bottom;
        double top;
        double bottom;
        const char* why;
    };
    const std::vector<Case> cases{
        {1, 30.0, 0.8, 1.0, 0.5, 0.3730459800938082, 0.1865229900469041,
         "hand: 0.8 tan(25 deg) x 1.0 and x 0.5, below the 1.7 ksf limit"},
        {1, 30.0, 1.0, 10.0, 10.0, sp(1.7f), sp(1.7f), "delta 25: limit 1.7 ksf"},
        {1, 20.0, 1.0, 10.0, 0.0, 1.0, 0.0, "delta 15: limit 1.0 ksf; zero stress gives 0"},
        {1, 27.5, 1.0, 10.0, 10.0, 1.55, 1.55, "delta 22.5: halfway between 1.4 and 1.7 ksf"},
        {1, 45.0, 1.0, 10.0, 10.0, sp(2.4f), sp(2.4f), "delta 40: above the table, 2.4 ksf"},
        {2, 20.0, 1.0, 500.0, 500.0, sp(47.8f), sp(47.8f), "SI: 1.0 ksf x 47.8"},
        {2, 45.0, 1.0, 500.0, 500.0, 114.72000272750847, 114.72000272750847,
         "SI: 2.4 ksf x 47.8 = 114.72 kPa"},
    };
    for (const Case& c : cases) {
        auto m = make_grid(1, 1.0, 1.0);
        m->unit_system = c.unit_system;
        // The diameter is in inches for unit system 1 and in millimetres for SI, as the SI
        // integration test shows with 1000 for 1 m.
        m->outside_diameter = c.unit_system == 1 ? 12.0 : 300.0;
        set_sand(*m, 1, c.phi, c.k);
        set_stress(*m, 1, c.stress_top, c.stress_bottom);
        const auto p = testing::run_routine(*m, kApi);
        EXPECT_NEAR(p->segment_friction(1, 1), c.top, 1e-6) << c.why;
        EXPECT_NEAR(p->segment_friction(2, 1), c.bottom, 1e-6) << c.why;
    }
}

// ---- steps 2 and 3: unit friction and limit at the penetrations ----------------------------

// Three sand segments of 1 ft whose friction grows linearly with depth (0.1 ksf per ft).
std::unique_ptr<AnalysisModel> linear_sand(double embedded_length) {
    auto m = make_grid(3, 1.0, embedded_length);
    m->outside_diameter = 12.0;
    for (int i = 1; i <= 3; ++i) {
        set_sand(*m, i, 30.0, 1.0);
        // Stress runs from i - 1 at the top to i at the bottom of segment i, so the sand friction
        // grows as k z along the whole pile with no jump between segments.
        set_stress(*m, i, static_cast<double>(i - 1), static_cast<double>(i));
    }
    return m;
}

TEST(ApiPenetrationTest, PenetrationReadsTheBottomOfTheSegmentAboveAndWritesVerticalDepths) {
    auto m = linear_sand(3.0);
    const auto p = testing::run_routine(*m, kApi);
    // k is the friction per unit depth: K 1 times tan of delta 25 for phi 30.
    const double k = 1.0 * std::tan(25.0 / sp(57.2958f));
    // z = 0 is the top of segment 1, z = 3 the bottom of segment 3.
    for (int i = 1; i <= 4; ++i) {
        // Penetration i sits at z = i - 1, so penetration 1 reads the top of segment 1 and each
        // later one reads the bottom of the segment above it.
        EXPECT_NEAR(p->unit_side_friction[i], k * static_cast<double>(i - 1), 1e-12) << i;
        EXPECT_EQ(m->penetration_depth[i], static_cast<double>(i - 1));
    }
    // With an embedded length of 3, penetrations 1 to 4 lie on the pile, but the depth array is
    // still filled one entry past them.
    EXPECT_EQ(m->penetration_depth[5], 4.0) << "entry m + 1 is written";
    // The profile records which accumulation slot belongs to this method.
    EXPECT_EQ(p->index, accumulation_index_of(kApi));
}

TEST(ApiPenetrationTest, ZeroFrictionLength) {
    struct Case {
        double zfl;
        std::vector<bool> zero;  // per penetration 1..4
        const char* why;
    };
    // A penetration is zeroed only when it lies more than 1.0E-6 above the zero friction length;
    // for example, with ZFL 1 + 2.0E-6 the point at z = 1 is zeroed, but with ZFL 1 + 0.5E-6 it
    // keeps its value.
    const std::vector<Case> cases{
        {1.0, {true, false, false, false}, "a penetration exactly at ZFL gets the full value"},
        {1.5, {true, true, false, false}, "z = 1 lies 0.5 above ZFL"},
        {1.0 + 0.5e-6, {true, false, false, false}, "within 1.0E-6 above ZFL counts as at it"},
        {1.0 + 2.0e-6, {true, true, false, false}, "2.0E-6 above ZFL is above it"},
    };
    for (const Case& c : cases) {
        auto m = linear_sand(3.0);
        // A clay profile so that the value at z = 0 is not zero by itself.
        for (int i = 1; i <= 3; ++i) set_clay(*m, i, 1.0, 0.0);
        m->zero_friction_length = c.zfl;
        const auto p = testing::run_routine(*m, kApi);
        for (int i = 1; i <= 4; ++i) {
            if (c.zero[static_cast<std::size_t>(i - 1)]) {
                EXPECT_EQ(p->unit_side_friction[i], 0.0) << c.why << " at " << i;
            } else {
                EXPECT_GT(p->unit_side_friction[i], 0.0) << c.why << " at " << i;
            }
        }
    }
}

TEST(ApiFrictionLimitTest, LimitOfTheFrictionAngle) {
    struct Case {
        double phi;
        bool english;
        double expected;
        const char* why;
    };
    const std::vector<Case> cases{
        {20.0, true, 1.0, "phi <= 20"},
        {22.5, true, 1.2, "1.0 + 0.4 x 2.5 / 5"},
        {27.5, true, 1.55, "1.4 + 0.3 x 2.5 / 5"},
        {32.5, true, 1.85, "1.7 + 0.3 x 2.5 / 5"},
        {37.5, true, 2.2, "2.0 + 0.4 x 2.5 / 5"},
        {40.0, true, 2.4, "end of the last band"},
        {45.0, true, 2.4, "phi > 40"},
        {10.0, false, 47.8, "SI, phi <= 20"},
        {22.5, false, 57.4, "47.8 + 19.2 x 2.5 / 5"},
        {27.5, false, 75.05, "67.0 + 16.1 x 2.5 / 5"},
        {32.5, false, 89.3, "83.1 + 12.4 x 2.5 / 5"},
        {37.5, false, 105.15, "95.5 + 19.3 x 2.5 / 5"},
        {45.0, false, 114.8, "SI, phi > 40"},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(api_friction_limit_of_angle(c.phi, c.english), c.expected, 1e-5) << c.why;
    }
}

// Embedded length 0 leaves a single penetration, so friction_limit[1] is the limit taken straight
// from segment 1.
TEST(ApiFrictionLimitTest, Exactly9999InASandSegmentAsksForTheAngleLimitAndIsWrittenBack) {
    struct Case {
        double soil_type;
        double max_unit_friction;
        double expected_limit;
        const char* why;
    };
    const std::vector<Case> cases{
        {1.0, 9999.0, 1.85, "sand, 9999: limit of phi 32.5, written back"},
        {2.0, 9999.0, 9999.0, "clay keeps 9999 as its limit"},
        {3.0, 9999.0, 9999.0, "silt keeps 9999 as its limit"},
        {1.0, 9999.5, 9999.5, "only exactly 9999 asks for the angle limit"},
        {1.0, kNoLimit, kNoLimit, "no user limit: no per-penetration limit"},
        {1.0, 0.8, 0.8, "a user limit is used as it is"},
    };
    for (const Case& c : cases) {
        auto m = make_grid(1, 1.0, 0.0);
        m->outside_diameter = 12.0;
        set_sand(*m, 1, 32.5, 1.0);
        set_stress(*m, 1, 1.0, 2.0);
        m->seg.soil_type[1] = c.soil_type;
        // su is set so that the clay and silt cases give a nonzero friction under the same
        // stresses.
        m->seg.undrained_shear_strength[1] = 1.0;
        m->seg.max_unit_friction[1] = c.max_unit_friction;
        const auto p = testing::run_routine(*m, kApi);
        EXPECT_NEAR(p->friction_limit[1], c.expected_limit, 1e-6) << c.why;
        // Handed to the accumulation in the profile; the soil column keeps what was entered.
        ASSERT_TRUE(p->has_friction_limits);
        // The resolved limit (1.85 from phi 32.5 for sand with 9999) is stored in the profile copy
        // of the column, while the model column below keeps the value that was entered.
        EXPECT_NEAR(p->segment_max_unit_friction[1], c.expected_limit, 1e-6) << c.why;
        EXPECT_EQ(m->seg.max_unit_friction[1], c.max_unit_friction) << c.why;
    }
}

// ---- step 4: integration -------------------------------------------------------------------

// Three clay segments of 1 ft with alpha 1 (psi 0.2) and su 2 ksf: 2 ksf at every penetration.
// OD 12 in, so the pile surface of one increment is pi ft2.
std::unique_ptr<AnalysisModel> uniform_clay(double embedded_length) {
    // With su 2 over stress 10, psi is 0.2, alpha 0.5 / sqrt 0.2 is about 1.12 and is capped at 1,
    // so every point carries 2 ksf.
    auto m = make_grid(3, 1.0, embedded_length);
    m->outside_diameter = 12.0;
    for (int i = 1; i <= 3; ++i) {
        set_clay(*m, i, 2.0, 0.0);
        set_stress(*m, i, 10.0, 10.0);
    }
    return m;
}

TEST(ApiIntegrationTest, LimitActsOnTheTrapezoidOfTheLimits) {
    auto m = uniform_clay(3.0);
    m->seg.max_unit_friction[1] = 0.5;
    m->seg.max_unit_friction[2] = 3.0;
    m->seg.max_unit_friction[3] = 2.5;
    const auto p = testing::run_routine(*m, kApi);
    // Hand: increment 2: limits (0.5 + 3.0) / 2 x pi = 1.75 pi < friction (2 + 2) / 2 x pi.
    // Increment 3: limits 2.75 pi > 2 pi, the friction. Increment 4: the limit of penetration 4
    // is that of the last segment (2.5): 2.5 pi > 2 pi.
    EXPECT_EQ(p->side_friction_increment[1], 0.0);
    // Each increment compares the average of the unlimited unit friction at its two ends with the
    // average of their limits and keeps the smaller one; the skin friction is the running sum 0 +
    // 1.75 + 2 + 2 = 5.75 pi.
    EXPECT_NEAR(p->side_friction_increment[2], 1.75 * kPi, 1e-12);
    EXPECT_NEAR(p->side_friction_increment[3], 2.0 * kPi, 1e-12);
    EXPECT_NEAR(p->side_friction_increment[4], 2.0 * kPi, 1e-12);
    EXPECT_EQ(p->skin_friction[1], 0.0);
    EXPECT_NEAR(p->skin_friction[4], 5.75 * kPi, 1e-12);
    // The unit friction is limited point by point.
    EXPECT_EQ(p->unit_side_friction[1], 0.5);
    EXPECT_EQ(p->unit_side_friction[2], 2.0);
    EXPECT_EQ(p->friction_limit[4], 2.5) << "penetration beyond the grid reads segment 3";
}

TEST(ApiIntegrationTest, IntegratesOverTheLengthIncrementNotTheVerticalSpacing) {
    auto m = uniform_clay(3.0);
    // Penetration depths follow the 0.8 vertical spacing, but each increment still covers 1 ft of
    // pile surface, so three increments of 2 pi give 6 pi.
    m->segment_length = 0.8;  // batter: vertical spacing 0.8 ft per 1 ft of pile
    for (int i = 1; i <= 3; ++i) m->segment_thickness[i] = 0.8;
    const auto p = testing::run_routine(*m, kApi);
    EXPECT_NEAR(m->penetration_depth[2], 0.8, 1e-15);
    EXPECT_NEAR(p->skin_friction[4], 3.0 * 2.0 * kPi, 1e-12);
}

TEST(ApiIntegrationTest, TensionFactorsEveryUnitFrictionBeforeLimiting) {
    auto m = uniform_clay(3.0);
    // Tension loading multiplies every unit friction by the factor, 2 x 0.5 = 1, before any limit
    // is applied.
    m->loading_type = 1;
    m->tension_factor = 0.5;
    m->seg.max_unit_friction[1] = 0.8;
    const auto p = testing::run_routine(*m, kApi);
    EXPECT_EQ(p->unit_side_friction[4], 1.0);
    EXPECT_EQ(p->unit_side_friction[1], 0.8) << "the surface value is factored, then limited";
    // Hand: increment 2: limits (0.8 + no limit) never govern; (1 + 1) / 2 x pi per increment.
    EXPECT_NEAR(p->skin_friction[4], 3.0 * kPi, 1e-12);
}

TEST(ApiIntegrationTest, LrfdFactorsOnTheIncrements) {
    // Hand: increments 2 pi each; LRFD factors of segments 2, 3 and (for penetration 4, beyond
    // the grid) 3: 0.5, 0.8, 0.8. W(4) = (1.0 + 1.6 + 1.6) pi = 4.2 pi.
    auto m = uniform_clay(3.0);
    // The factor of the segment below each increment scales that increment into the skin friction;
    // the 100 values would show up at once if the wrong segment were read.
    m->seg.lrfd_friction_factor[1] = 100.0;  // penetration 1 has no increment
    m->seg.lrfd_friction_factor[2] = 0.5;
    m->seg.lrfd_friction_factor[3] = 0.8;
    m->seg.lrfd_friction_factor[4] = 100.0;  // beyond the grid, never read
    const auto p = testing::run_routine(*m, kApi);
    // W(2) = 0.5 x 2 pi.
    EXPECT_NEAR(p->skin_friction[2], 1.0 * kPi, 1e-12);
    EXPECT_NEAR(p->skin_friction[4], 4.2 * kPi, 1e-12);
    EXPECT_EQ(p->side_friction_increment[4], 2.0 * kPi) << "increments are unfactored";
}

TEST(ApiIntegrationTest, SiUsesMetresForTheDiameter) {
    auto m = uniform_clay(3.0);
    // In SI the 1000 diameter is 1 m, so one increment covers pi m2 and three increments at 2 give
    // 6 pi.
    m->unit_system = 2;
    m->outside_diameter = 1000.0;  // 1 m
    m->reduced_unit_values = 1;
    const auto p = testing::run_routine(*m, kApi);
    EXPECT_NEAR(p->skin_friction[4], 6.0 * kPi, 1e-12);
}

TEST(ApiIntegrationTest, ShorterThanOneIncrementGivesOnlyTheSurfaceValue) {
    // An embedded length of half a segment allows no full increment, so only penetration 1 is
    // produced.
    auto m = uniform_clay(0.5);
    m->seg.max_unit_friction[1] = 1.5;
    const auto p = testing::run_routine(*m, kApi);
    EXPECT_EQ(p->count, 1) << "only one penetration";
    EXPECT_EQ(p->segment_friction(1, 1), 2.0);
    // The surface friction of 2 is clipped to the user limit of 1.5, while segment_friction keeps
    // the raw value.
    EXPECT_EQ(p->unit_side_friction[1], 1.5);
    EXPECT_EQ(p->side_friction_increment[1], 0.0);
    EXPECT_EQ(p->skin_friction[1], 0.0);
}

// ---- unit end bearing ----------------------------------------------------------------------

TEST(ApiEndBearingTest, NqStressLimitedByTheTableOrTheUserMaximum) {
    // Sand and silt use Nq times the stress, capped by a limit that rises with Nq (100 ksf at 20,
    // 150 at 30, from 40 below 8 up to 250 above 50), or by the user maximum when one is given;
    // clay uses 9 su, capped only by the user maximum.
    struct Case {
        int unit_system;
        double soil_type;
        double nq;
        double su;
        double max_bearing;
        double stress_top;
        double stress_bottom;
        double top;
        double bottom;
        const char* why;
    };
    const std::vector<Case> cases{
        {1, 1.0, 20.0, 0.0, kNoLimit, 1.0, 2.0, 20.0, 40.0, "hand: Nq sigma, below 100 ksf"},
        {1, 1.0, 20.0, 0.0, kNoLimit, 4.0, 10.0, 80.0, 100.0, "Nq 20: limit 100 ksf"},
        {1, 1.0, 30.0, 0.0, kNoLimit, 10.0, 10.0, 150.0, 150.0, "Nq 30: 100 + 5 x 10 ksf"},
        {2, 1.0, 30.0, 0.0, kNoLimit, 500.0, 500.0, 7200.0, 7200.0, "Nq 30: 4800 + 240 x 10 kPa"},
        {1, 1.0, 5.0, 0.0, kNoLimit, 10.0, 10.0, 40.0, 40.0, "Nq below 8: 40 ksf"},
        {1, 1.0, 60.0, 0.0, kNoLimit, 10.0, 10.0, 250.0, 250.0, "Nq above 50: 250 ksf"},
        {2, 1.0, 60.0, 0.0, kNoLimit, 500.0, 500.0, 12000.0, 12000.0, "Nq above 50: 12000 kPa"},
        {1, 1.0, 20.0, 0.0, 50.0, 1.0, 10.0, 20.0, 50.0, "the user maximum replaces the table"},
        {1, 3.0, 20.0, 0.0, kNoLimit, 4.0, 10.0, 80.0, 100.0, "silt takes the sand rule"},
        {1, 2.0, 20.0, 2.0, kNoLimit, 4.0, 10.0, 18.0, 18.0, "clay: 9 su"},
        {1, 2.0, 20.0, 2.0, 10.0, 4.0, 10.0, 10.0, 10.0, "clay: 9 su limited by the user"},
    };
    for (const Case& c : cases) {
        auto m = make_grid(1, 1.0, 1.0);
        m->unit_system = c.unit_system;
        m->seg.soil_type[1] = c.soil_type;
        m->seg.bearing_factor[1] = c.nq;
        m->seg.undrained_shear_strength[1] = c.su;
        m->seg.max_unit_bearing[1] = c.max_bearing;
        set_stress(*m, 1, c.stress_top, c.stress_bottom);
        // The -1 starting values make any end that api_unit_end_bearing leaves unwritten fail the
        // check.
        double top = -1.0;
        double bottom = -1.0;
        api_unit_end_bearing(*m, 1, top, bottom);
        EXPECT_NEAR(top, c.top, 1e-9) << c.why;
        EXPECT_NEAR(bottom, c.bottom, 1e-9) << c.why;
    }
}

TEST(ApiEndBearingTest, AccumulationUsesTheRuleWithTheTabulatedBearingFactor) {
    auto m = make_grid(1, 1.0, 1.0);
    // A zero bearing factor is taken from the table; delta 25 gives Nq 20, and that value is
    // written back into the model column.
    set_sand(*m, 1, 30.0, 1.0);  // bearing factor 0: delta 25 gives Nq 20
    set_stress(*m, 1, 1.0, 10.0);
    compute_unit_end_bearing(*m, method_by_id(kApi));
    EXPECT_EQ(m->seg.bearing_factor[1], 20.0);
    EXPECT_NEAR(m->segment_unit_end_bearing(1, 1), 20.0, 1e-12);
    // At the bottom, 20 x 10 = 200 ksf is capped at the 100 ksf limit for Nq 20.
    EXPECT_NEAR(m->segment_unit_end_bearing(2, 1), 100.0, 1e-12) << "limit 100 ksf at Nq 20";
}

}  // namespace
}  // namespace korva
