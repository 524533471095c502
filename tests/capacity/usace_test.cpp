#include "capacity/usace.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "capacity/accumulation.hpp"
#include "capacity_fixture.hpp"
#include "model/numeric.hpp"

namespace korva {
namespace {

using testing::make_grid;
using testing::set_clay;
using testing::set_sand;

constexpr double kPerimeter12In = sp(3.14159f);  // perimeter of a 12 in. pile, ft

// --- bearing factor chart ----------------------------------------------------------------------

TEST(UsaceBearingFactor, ReadsTheChartLinearlyAndClampsToItsEnds) {
    struct Row {
        double phi;
        double expected;  // tabulated point or hand interpolation between tabulated points
    } rows[] = {
        {-5.0, 1.0},     // below the chart: first value
        {0.0, 1.0},      // tabulated
        {2.5, 1.3},      // halfway between 1.0 and 1.6
        {20.0, 7.4},     // tabulated
        {25.0, 15.2},    // halfway between 7.4 and 23
        {31.0, 26.5},    // halfway between 23 and 30
        {35.0, 49.5},    // 56 - 1 x 26 / 4
        {38.5, 73.5},    // halfway between 68 and 79
        {47.5, 307.55},  // halfway between 200 and 415.1
        {50.0, 415.1},   // tabulated
        {60.0, 415.1},   // beyond the chart: last value
    };
    for (const Row& r : rows) {
        EXPECT_NEAR(usace_bearing_factor(r.phi), r.expected, 2e-5) << "phi = " << r.phi;
    }
}

// --- unit side friction of the segments ----------------------------------------------------------

// One segment whose limited stress runs from 0 at the top to 2.0 ksf at the bottom, 12 in. pile.
std::unique_ptr<AnalysisModel> one_segment(double soil_type) {
    auto m = make_grid(1, 1.0, 1.0);
    m->outside_diameter = 12.0;
    m->pile_type = 1;
    m->seg.soil_type[1] = soil_type;
    m->limited_effective_vertical_stress(2, 1) = 2.0;
    m->effective_vertical_stress(2, 1) = 2.0;
    return m;
}

TEST(UsaceSegmentFriction, SandTakesKTimesLimitedStressTimesTanDeltaByPileType) {
    struct Row {
        int pile_type;
        double batter_angle;
        double expected;  // 2.0 tan(delta) ksf, hand calculation
    } rows[] = {
        {1, 0.0, 0.8904574},  // steel pipe, delta 0.75 x 32 = 24
        {2, 0.0, 1.0995093},  // timber, 0.9 x 32 = 28.8
        {3, 0.0, 1.1733930},  // precast concrete, 0.95 x 32 = 30.4
        {4, 0.0, 0.8904574},  // step-taper, 0.75 phi
        {6, 0.0, 1.0634189},  // H-pile, (32 + 24) / 2 = 28
        {8, 0.0, 0.8904574},  // beyond the table: 0.75 phi
        {0, 0.0, 1.0190509},  // below the table: 32 - 5 = 27
        // battered by 0.2 rad: K s cos(beta) + s sin(beta) with s = 2.0 tan 24
        {1, 0.2, 1.0496141},
    };
    for (const Row& r : rows) {
        auto m = one_segment(1.0);
        set_sand(*m, 1, 32.0, 1.0);
        m->pile_type = r.pile_type;
        m->batter_angle = r.batter_angle;
        const auto out = testing::run_routine(*m, kUsace);
        EXPECT_NEAR(out->segment_friction(2, 1), r.expected, 2e-6) << "pile type " << r.pile_type;
        EXPECT_EQ(out->segment_friction(1, 1), 0.0);
        EXPECT_EQ(out->plug_friction(2, 1), out->segment_friction(2, 1));
    }
}

TEST(UsaceSegmentFriction, SelectingApiReplacesTheEarthPressureCoefficientByTheDefault) {
    struct Row {
        int api_flag;
        int loading_type;
        double expected;  // K x 2.0 tan 24, hand calculation
    } rows[] = {
        {0, 0, 1.7809147},  // the column's K = 2.0
        {1, 0, 1.1130717},  // K = 1.25 in compression
        {1, 1, 0.5342744},  // K = 0.6 in tension
    };
    for (const Row& r : rows) {
        auto m = one_segment(1.0);
        set_sand(*m, 1, 32.0, 2.0);
        m->loading_type = r.loading_type;
        HandedValues handed;
        handed.api_selected = r.api_flag == 1;
        const auto out = testing::run_routine(*m, kUsace, handed);
        EXPECT_NEAR(out->segment_friction(2, 1), r.expected, 2e-6)
            << "api " << r.api_flag << " loading " << r.loading_type;
    }
}

TEST(UsaceSegmentFriction, ClayAdhesionByStrengthBandAndLongPileRule) {
    struct Row {
        int unit_system;
        double su;
        int long_pile;
        double embedded_length;  // ft or m; the pile is 12 in. or 304.8 mm
        double expected_alpha;   // hand calculation
    } rows[] = {
        {1, 0.4, 0, 40.0, 1.0},        // below 0.5 ksf
        {1, 1.0, 0, 40.0, 0.75},       // 1 - 0.5 (1.0 - 0.5)
        {1, 2.0, 0, 40.0, 0.5},        // above 1.5 ksf
        {1, 2.0, 1, 40.0, 0.5},        // the long-pile rule acts on the middle band only
        {1, 1.0, 1, 40.0, 0.8666667},  // psi = 0.5: 1 - 0.4 x 0.15 / 0.45, F = 1 (r = 40)
        {1, 1.0, 1, 50.0, 0.8666667},  // r = 50: F = 1
        // r = 85 ft / 1 ft: F = 1 - 0.3 x 35 / 70 = 0.85 (a ratio of 85 / 12 / 12 would give 1)
        {1, 1.0, 1, 85.0, 0.8666667 * 0.85},
        {1, 1.0, 1, 120.0, 0.8666667 * 0.7},  // r = 120: F = 0.7
        {1, 1.0, 1, 150.0, 0.8666667 * 0.7},  // beyond: F = 0.7
        {1, 1.8, 1, 40.0, 0.5},               // the top band stays 0.5
        {2, 20.0, 0, 12.0, 1.0},              // SI: below 24 kPa
        {2, 48.0, 0, 12.0, 0.75},             // 1 - 0.5 (48 - 24) / 48
        {2, 80.0, 0, 12.0, 0.5},              // above 72 kPa
    };
    for (const Row& r : rows) {
        auto m = one_segment(2.0);
        m->unit_system = r.unit_system;
        if (r.unit_system == 2) {
            m->outside_diameter = 304.8;
            m->limited_effective_vertical_stress(2, 1) = 96.0;  // psi = 0.5 at 48 kPa
        }
        m->embedded_length = r.embedded_length;
        m->usace_long_pile = r.long_pile;
        set_clay(*m, 1, r.su, 0.5 * r.su);
        const auto out = testing::run_routine(*m, kUsace);
        for (int end = 1; end <= 2; ++end) {
            EXPECT_NEAR(out->segment_friction(end, 1), r.expected_alpha * r.su, 1e-6)
                << "su " << r.su << " long pile " << r.long_pile << " L " << r.embedded_length;
            // The plug receives alpha times the remolded strength.
            EXPECT_NEAR(out->plug_friction(end, 1), r.expected_alpha * 0.5 * r.su, 1e-6);
        }
    }
}

TEST(UsaceSegmentFriction, LongPileStrengthRatioBands) {
    struct Row {
        double limited_stress;
        double expected_alpha;  // alpha_p by psi = 1.0 / stress, F = 1, hand calculation
    } rows[] = {
        {4.0, 1.0},   // psi 0.25
        {1.25, 0.6},  // psi 0.8: 1 - 0.4 x 0.45 / 0.45
        {1.0, 0.6},   // psi 1.0 above 0.8
    };
    for (const Row& r : rows) {
        auto m = one_segment(2.0);
        m->embedded_length = 40.0;
        m->usace_long_pile = 1;
        m->limited_effective_vertical_stress(2, 1) = r.limited_stress;
        set_clay(*m, 1, 1.0, 0.0);
        const auto out = testing::run_routine(*m, kUsace);
        EXPECT_NEAR(out->segment_friction(1, 1), r.expected_alpha, 1e-6)
            << "stress " << r.limited_stress;
    }
}

TEST(UsaceSegmentFriction, SiltAddsClayAdhesionToSandFrictionButPlugSeesOnlyTheClayPart) {
    auto m = one_segment(3.0);
    m->seg.friction_angle[1] = 32.0;
    m->seg.earth_pressure_coef[1] = 1.0;
    m->seg.undrained_shear_strength[1] = 1.0;  // alpha 0.75
    m->seg.remolded_shear_strength[1] = 0.4;
    const auto out = testing::run_routine(*m, kUsace);
    EXPECT_NEAR(out->segment_friction(1, 1), 0.75, 1e-9);              // 0.75 + 0
    EXPECT_NEAR(out->segment_friction(2, 1), 0.75 + 0.8904574, 2e-6);  // + 2.0 tan 24
    EXPECT_NEAR(out->plug_friction(1, 1), 0.3, 1e-9);                  // 0.75 x 0.4
    EXPECT_NEAR(out->plug_friction(2, 1), 0.3, 1e-9);
}

TEST(UsaceSegmentFriction, CriticalDepthOption1IsFoundAgainAtTheFirstSandOrSiltOverTheThreshold) {
    struct Row {
        int unit_system;
        int option;
        double stress_step;  // sigma'v at the bottom of segment i is i x step
        bool clay_at_4;
        double expected;  // hand: bottom of the first sand/silt segment above the threshold
    } rows[] = {
        {1, 1, 1.0, true, 5.0},     // 4 ksf in clay segment 4 is passed over; sand segment 5
        {1, 1, 1.0, false, 4.0},    // 4 ksf in sand segment 4
        {1, 1, 0.5, false, 0.0},    // never above 3.5 ksf: stays 0
        {1, 0, 1.0, false, 99.0},   // other options leave the depth alone
        {2, 1, 41.95, false, 5.0},  // SI: 167.8 kPa in segment 4 is not above 168 kPa
        {2, 1, 42.1, false, 4.0},   // 168.4 kPa
    };
    for (const Row& r : rows) {
        auto m = make_grid(6, 1.0, 5.0);
        m->unit_system = r.unit_system;
        m->outside_diameter = r.unit_system == 1 ? 12.0 : 300.0;
        m->usace_critical_depth_option = r.option;
        m->usace_critical_depth = 99.0;
        for (int i = 1; i <= 6; ++i) {
            set_sand(*m, i, 30.0, 1.0);
            m->effective_vertical_stress(1, i) = static_cast<double>(i - 1) * r.stress_step;
            m->effective_vertical_stress(2, i) = static_cast<double>(i) * r.stress_step;
        }
        if (r.clay_at_4) set_clay(*m, 4, 1.0, 1.0);
        const auto out = testing::run_routine(*m, kUsace);
        EXPECT_EQ(m->usace_critical_depth, r.expected)
            << "units " << r.unit_system << " option " << r.option << " step " << r.stress_step;
    }
}

// --- skin friction over the penetrations -------------------------------------------------------

// Four 1 ft clay segments, alpha 0.75 so 0.75 ksf everywhere, 12 in. pile, 3 ft embedded.
std::unique_ptr<AnalysisModel> clay_column(int segments, double embedded_length) {
    auto m = make_grid(segments, 1.0, embedded_length);
    m->outside_diameter = 12.0;
    m->pile_type = 1;
    for (int i = 1; i <= segments; ++i) {
        set_clay(*m, i, 1.0, 0.0);
        m->limited_effective_vertical_stress(2, i) = 1.0;
    }
    return m;
}

TEST(UsaceSkinFriction, LimitsTheUnitFrictionAndTheIncrementAndFactorsTheSum) {
    auto m = clay_column(4, 3.0);
    m->seg.max_unit_friction[3] = 0.5;
    m->seg.max_unit_friction[4] = 0.5;
    m->seg.lrfd_friction_factor[2] = 0.8;
    const auto out = testing::run_routine(*m, kUsace);
    const double p = kPerimeter12In;
    // Hand calculation with dQ = (f_k + f_(k+1)) x dL / 2 x P and the limits of segments 3, 4:
    // k = 2: 0.75 P; k = 3: 0.75 P (the friction of 3 is limited after the increment);
    // k = 4: (0.5 + 0.75) / 2 P = 0.625 P over the limit (0.5 + 0.5) / 2 P = 0.5 P.
    const double unit[] = {0.75, 0.75, 0.5, 0.5};
    const double increment[] = {0.0, 0.75 * p, 0.75 * p, 0.5 * p};
    const double factored[] = {0.0, 0.6 * p, 1.35 * p, 1.85 * p};
    for (int k = 1; k <= 4; ++k) {
        const auto s = static_cast<std::size_t>(k - 1);
        EXPECT_NEAR(out->unit_side_friction[k], unit[s], 1e-12) << "k = " << k;
        EXPECT_NEAR(out->side_friction_increment[k], increment[s], 1e-12) << "k = " << k;
        EXPECT_NEAR(out->skin_friction[k], factored[s], 1e-12) << "k = " << k;
    }
}

TEST(UsaceSkinFriction, PenetrationBeyondTheLastSegmentReadsTheLastSegmentsLimitAndFactor) {
    // Three segments, 3 ft embedded: penetration 4 lies at the bottom of segment 3.
    auto m = clay_column(3, 3.0);
    m->seg.max_unit_friction[3] = 0.5;
    m->seg.lrfd_friction_factor[3] = 0.5;
    const auto out = testing::run_routine(*m, kUsace);
    const double p = kPerimeter12In;
    // k = 4: (0.5 + 0.75) / 2 P limited to (0.5 + 0.5) / 2 P, factored by 0.5.
    EXPECT_NEAR(out->unit_side_friction[4], 0.5, 1e-12);
    EXPECT_NEAR(out->side_friction_increment[4], 0.5 * p, 1e-12);
    EXPECT_NEAR(out->skin_friction[4], (0.75 + 0.375 + 0.25) * p, 1e-12);
}

TEST(UsaceSkinFriction, TensionMultipliesEveryUnitFrictionButTheSurfaceValue) {
    auto m = clay_column(4, 3.0);
    m->loading_type = 1;
    m->tension_factor = 0.5;
    const auto out = testing::run_routine(*m, kUsace);
    const double p = kPerimeter12In;
    EXPECT_EQ(out->side_friction_increment[1], 0.0);
    EXPECT_EQ(out->skin_friction[1], 0.0);
    EXPECT_NEAR(out->unit_side_friction[1], 0.75, 1e-12);
    EXPECT_NEAR(out->unit_side_friction[2], 0.375, 1e-12);
    EXPECT_NEAR(out->side_friction_increment[2], (0.75 + 0.375) / 2.0 * p, 1e-12);
    EXPECT_NEAR(out->side_friction_increment[3], 0.375 * p, 1e-12);
}

TEST(UsaceSkinFriction, NoFrictionAboveTheZeroFrictionLengthAndDepthsAlongTheBatteredPile) {
    auto m = clay_column(5, 4.0);
    m->zero_friction_length = 1.5;
    m->length_increment = 1.0;
    m->segment_length = 1.0;
    const auto out = testing::run_routine(*m, kUsace);
    EXPECT_EQ(out->unit_side_friction[1], 0.0);
    EXPECT_EQ(out->unit_side_friction[2], 0.0);
    EXPECT_NEAR(out->unit_side_friction[3], 0.75, 1e-12);
    EXPECT_NEAR(out->skin_friction[3], 0.375 * kPerimeter12In, 1e-12);

    // Vertical depths of penetrations 1..m + 1.
    m->segment_length = 0.9;
    testing::run_routine(*m, kUsace);
    for (int k = 1; k <= 6; ++k) {
        EXPECT_DOUBLE_EQ(m->penetration_depth[k], static_cast<double>(k - 1) * 0.9);
    }
}

// --- end bearing -------------------------------------------------------------------------------

// Thirty 1 ft sand segments, sigma'v = 0.1 ksf per foot, held at `held_stress` below the
// critical depth; penetration depths at the segment tops as the run sequence leaves them.
std::unique_ptr<AnalysisModel> sand_column(double phi, double held_stress) {
    auto m = make_grid(30, 1.0, 29.0);
    m->outside_diameter = 12.0;
    for (int i = 1; i <= 30; ++i) {
        set_sand(*m, i, phi, 1.0);
        m->seg.bearing_factor[i] = 7.0;
        m->effective_vertical_stress(1, i) = 0.1 * static_cast<double>(i - 1);
        m->effective_vertical_stress(2, i) = 0.1 * static_cast<double>(i);
        m->limited_effective_vertical_stress(1, i) =
            std::min(0.1 * static_cast<double>(i - 1), held_stress);
        m->limited_effective_vertical_stress(2, i) =
            std::min(0.1 * static_cast<double>(i), held_stress);
    }
    for (int k = 1; k <= 31; ++k) m->penetration_depth[k] = static_cast<double>(k - 1);
    return m;
}

TEST(UsaceEndBearing, StressIsCappedBelowTheCriticalDepthOfTheSandDensity) {
    struct Row {
        const char* name;
        int option;
        double critical_depth;
        double phi;
        double held_stress;
        double nq;         // chart value
        int first_capped;  // hand: first segment whose top is below the critical depth (31: none)
    } rows[] = {
        // 12 in. pile, option 0: 10 D + 1 = 11 ft, 15 D + 1 = 16 ft, 20 D + 1 = 21 ft.
        {"loose, 11 ft", 0, 0.0, 30.0, 1.1, 23.0, 13},
        {"medium dense, 16 ft", 0, 0.0, 35.0, 1.6, 49.5, 18},
        {"dense, 21 ft", 0, 0.0, 38.0, 2.1, 68.0, 23},
        {"user depth 5 ft", 2, 5.0, 35.0, 0.5, 49.5, 7},
        {"stress threshold found at 5 ft", 1, 5.0, 35.0, 0.5, 49.5, 7},
        // Threshold never reached: no critical depth, no cap (a depth of 0 would cap segment 2 on).
        {"stress threshold never reached", 1, 0.0, 35.0, 1.0e9, 49.5, 31},
    };
    for (const Row& r : rows) {
        auto m = sand_column(r.phi, r.held_stress);
        m->usace_critical_depth_option = r.option;
        m->usace_critical_depth = r.critical_depth;
        compute_unit_end_bearing(*m, method_by_id(kUsace));
        for (int i = 1; i <= 30; ++i) {
            double top = r.nq * 0.1 * static_cast<double>(i - 1);
            double bottom = r.nq * 0.1 * static_cast<double>(i);
            if (i >= r.first_capped) top = bottom = r.nq * r.held_stress;
            EXPECT_NEAR(m->segment_unit_end_bearing(1, i), top, 1e-9) << r.name << ", i = " << i;
            EXPECT_NEAR(m->segment_unit_end_bearing(2, i), bottom, 1e-9) << r.name << ", i = " << i;
        }
        EXPECT_EQ(m->seg.bearing_factor[5], 7.0) << "the input factor is restored";
    }
}

TEST(UsaceEndBearing, DenseSandBetweenTheMediumAndDenseDepthsIsNotCappedByTheLooseRule) {
    // A loose layer sets the cap at 11 ft; dense sand below 16 ft then takes the unset medium cap,
    // which lifts it, until its own cap from 21 ft.
    auto m = sand_column(38.0, 1.2);
    for (int i = 1; i <= 14; ++i) m->seg.friction_angle[i] = 30.0;
    compute_unit_end_bearing(*m, method_by_id(kUsace));
    EXPECT_NEAR(m->segment_unit_end_bearing(2, 14), 23.0 * 1.2, 1e-9);  // loose cap
    EXPECT_NEAR(m->segment_unit_end_bearing(2, 17), 68.0 * 1.2, 1e-9);  // top 16: loose cap kept
    EXPECT_NEAR(m->segment_unit_end_bearing(2, 18), 68.0 * 1.8, 1e-9);  // top 17: cap lifted
    EXPECT_NEAR(m->segment_unit_end_bearing(2, 23), 68.0 * 1.2, 1e-9);  // top 22: dense cap
}

TEST(UsaceEndBearing, MaximumUnitBearingLimitsOnlyWhenEnteredAndAboveOneThousandth) {
    struct Row {
        double max_unit_bearing;
        double expected_bottom;  // 49.5 x 1.0 ksf unless limited
    } rows[] = {
        {kNoLimit, 49.5},
        {0.001, 49.5},
        {0.0, 49.5},
        {20.0, 20.0},
    };
    for (const Row& r : rows) {
        auto m = sand_column(35.0, 1.0e9);
        m->seg.max_unit_bearing[10] = r.max_unit_bearing;
        compute_unit_end_bearing(*m, method_by_id(kUsace));
        EXPECT_NEAR(m->segment_unit_end_bearing(2, 10), r.expected_bottom, 1e-9)
            << "max " << r.max_unit_bearing;
    }
}

}  // namespace
}  // namespace korva
