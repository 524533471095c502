#include "capacity/fhwa.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "capacity/accumulation.hpp"
#include "capacity_fixture.hpp"
#include "model/numeric.hpp"

namespace korva {
namespace {

using testing::make_grid;
using testing::set_clay;
using testing::set_sand;

// Chart values are single precision: they agree with the tabulated decimals to a few parts in 1e8.
double chart_tolerance(double expected) {
    return 2e-7 * std::abs(expected) + 1e-9;
}

// --- charts ----------------------------------------------------------------------------------

TEST(FhwaCharts, KDeltaAgainstTabulatedPoints) {
    struct Row {
        double phi, omega, volume;
        double expected;  // source
    } rows[] = {
        {30.0, 0.0, 1.0, 1.15},     // tabulated
        {30.0, 0.0, 0.55, 1.0},     // 0.85 + 0.3 x 0.45 / 0.9
        {22.0, 0.0, 1.0, 0.85},     // below 25 degrees: the 25-degree chart unchanged
        {27.5, 0.0, 1.0, 1.0},      // mean of 0.85 (25) and 1.15 (30)
        {37.5, 0.0, 10.0, 3.325},   // mean of 2.35 (35) and 4.3 (40)
        {45.0, 0.0, 1.0, 3.0},      // 40 degrees and above: the 40-degree chart
        {30.0, 0.0, 20.0, 1.45},    // V beyond 10: last column
        {25.0, 0.25, 0.1, 0.8695},  // between omega 0.2 and 0.3
        {35.0, 0.75, 3.0, 8.55},    // value given for all volumes
        {40.0, 3.0, 0.1, 17.54},    // omega beyond the chart
    };
    for (const Row& r : rows) {
        EXPECT_NEAR(fhwa_k_delta(r.phi, r.omega, r.volume, true), r.expected,
                    chart_tolerance(r.expected))
            << r.phi << " " << r.omega << " " << r.volume;
    }
}

TEST(FhwaCharts, KDeltaLastBandEndsBelowFortyDegreesInSi) {
    const double phi = 39.999995;
    const double chart40 = fhwa_k_delta_chart(40, 0.0, 1.0);
    EXPECT_EQ(fhwa_k_delta(phi, 0.0, 1.0, false), chart40);
    EXPECT_NE(fhwa_k_delta(phi, 0.0, 1.0, true), chart40);  // interpolated from 35 degrees
    EXPECT_NEAR(fhwa_k_delta(phi, 0.0, 1.0, true), chart40, 1e-5);
}

TEST(FhwaCharts, OtherChartsAgainstTabulatedPoints) {
    struct Row {
        const char* chart;
        double value;
        double expected;  // source
    } rows[] = {
        {"A case 1, su 2.5, b 15", fhwa_adhesion_factor(1, 2.5, 15.0), 0.9375},  // mid b 10, 20
        {"A case 1, su 2.5, b 5", fhwa_adhesion_factor(1, 2.5, 5.0), 1.0},       // b <= 10
        {"A case 1, su 2.5, b 30", fhwa_adhesion_factor(1, 2.5, 30.0), 0.6875},  // mid b 20, 40
        {"A case 1, su 2.5, b 60", fhwa_adhesion_factor(1, 2.5, 60.0), 0.5},     // b >= 40
        {"A case 2, su 0.25, b 5", fhwa_adhesion_factor(2, 0.25, 5.0), 0.6095},  // mid su 0, 0.5
        {"A case 2, su 1.0, b 15", fhwa_adhesion_factor(2, 1.0, 15.0), 0.572},   // mid b 10, 20
        {"A case 3, su 5.0, b 40", fhwa_adhesion_factor(3, 5.0, 40.0), 0.299},   // su above 4.5
        {"A case 3, su 2.0, b 25", fhwa_adhesion_factor(3, 2.0, 25.0), 0.794},   // 0.688 + 0.212/2
        {"B V 0.52, H-pile", fhwa_delta_over_phi(0.52, 6), 0.972},
        {"B V 0.35, pipe", fhwa_delta_over_phi(0.35, 1), 0.376},  // mid 0.342, 0.41
        {"B V 0.05, H-pile", fhwa_delta_over_phi(0.05, 6), 0.727},
        {"B V 3, uniform taper", fhwa_delta_over_phi(3.0, 5), 1.27},
        {"D 0.6, 30", fhwa_correction_factor(0.6, 30.0), 0.82},
        {"D 0.5, 30", fhwa_correction_factor(0.5, 30.0), 0.755},  // mid 0.69, 0.82
        {"D 0.8, 36", fhwa_correction_factor(0.8, 36.0), 0.91},   // mid 0.92, 0.9
        {"D 0.1, 45", fhwa_correction_factor(0.1, 45.0), 0.24},
        {"D 2.0, 10", fhwa_correction_factor(2.0, 10.0), 1.02},
        {"E 30, r 10", fhwa_alpha_t(30.0, 10.0), 0.58},
        {"E 30, r 25", fhwa_alpha_t(30.0, 25.0), 0.55},  // mid 0.58, 0.52
        {"E 30, r 100", fhwa_alpha_t(30.0, 100.0), 0.49},
        {"E 27.5, r 37.5", fhwa_alpha_t(27.5, 37.5), 0.4},
        {"E 50, r 20", fhwa_alpha_t(50.0, 20.0), 0.8},
        {"F 30", fhwa_bearing_factor_nq(30.0), 30.0},
        {"F 31.25", fhwa_bearing_factor_nq(31.25), 36.5},
        {"F 10", fhwa_bearing_factor_nq(10.0), 4.8},
        {"F 50", fhwa_bearing_factor_nq(50.0), 475.0},
        {"G 35", fhwa_limiting_tip_resistance(35.0), 53.8},
        {"G 36.875", fhwa_limiting_tip_resistance(36.875), 99.4},  // mid 81.3, 117.5
        {"G 25", fhwa_limiting_tip_resistance(25.0), 6.66},
        {"G 45", fhwa_limiting_tip_resistance(45.0), 368.8},
    };
    for (const Row& r : rows) {
        EXPECT_NEAR(r.value, r.expected, chart_tolerance(r.expected)) << r.chart;
    }
}

// --- clay segments ---------------------------------------------------------------------------

// A 12 in. closed concrete pile, 15 ft embedded, in 20 segments of 1 ft: sand (phi 30) down to
// sand_depth, then clay of strength su (remoulded su / 2) down to 20 ft. The data points are the
// top and bottom of each layer.
std::unique_ptr<AnalysisModel> clay_profile(double sand_depth, double su) {
    auto m = make_grid(20, 1.0, 15.0);
    m->outside_diameter = 12.0;
    m->pile_type = 3;
    int p = 0;
    const auto add_point = [&](double depth, double type) {
        ++p;
        m->layers[p].depth = depth;
        m->layers[p].soil_type = type;
    };
    if (sand_depth > 0.0) {
        add_point(0.0, 1.0);
        add_point(sand_depth, 1.0);
    }
    add_point(sand_depth, 2.0);
    add_point(20.0, 2.0);
    m->layer_count = p;
    for (int i = 1; i <= 20; ++i) {
        if (m->segment_bottom_depth[i] <= sand_depth) {
            set_sand(*m, i, 30.0, 0.8);
        } else {
            set_clay(*m, i, su, 0.5 * su);
        }
    }
    return m;
}

TEST(FhwaSideFriction, ClayCaseFollowsTheStrataAbove) {
    // Penetration ratio b = (min(15, 20) - stratum top) / 1 ft: 15 in a clay from the surface,
    // 12 below 3 ft of sand. Alpha values are hand interpolations of chart A.
    struct Row {
        const char* name;
        bool sand_on_top;
        double su;
        int segment;
        double alpha;
    } rows[] = {
        {"surface clay, first su >= 0.8: case 3", false, 2.5, 2, 0.486},  // 0.443 + 0.258 / 6
        {"surface clay, first su < 0.8: case 2", false, 0.5, 2, 0.6795},  // mid 0.519, 0.84
        {"surface clay: no case in the first segment", false, 2.5, 1, 0.0},
        {"clay below sand: case 1", true, 2.5, 4, 0.975},  // 1.0 - 0.125 x 2 / 10
    };
    for (const Row& r : rows) {
        auto m = clay_profile(r.sand_on_top ? 3.0 : 0.0, r.su);
        const auto p = testing::run_routine(*m, kFhwa);
        EXPECT_EQ(p->index, accumulation_index_of(kFhwa));
        EXPECT_NEAR(p->segment_friction(1, r.segment), r.alpha * r.su, 1e-6) << r.name;
        EXPECT_NEAR(p->segment_friction(2, r.segment), r.alpha * r.su, 1e-6) << r.name;
        EXPECT_NEAR(p->plug_friction(1, r.segment), r.alpha * 0.5 * r.su, 1e-6) << r.name;
    }
}

TEST(FhwaSideFriction, UserCaseOverridesForThisAndTheFollowingClaySegments) {
    auto m = clay_profile(0.0, 2.5);
    m->seg.method_parameter[3] = 1.7;  // case 1
    const auto p = testing::run_routine(*m, kFhwa);
    EXPECT_NEAR(p->segment_friction(1, 2), 0.486 * 2.5, 1e-6);   // automatic case 3
    EXPECT_NEAR(p->segment_friction(1, 3), 0.9375 * 2.5, 1e-6);  // case 1, b 15
    EXPECT_NEAR(p->segment_friction(1, 4), 0.9375 * 2.5, 1e-6);  // still case 1
}

TEST(FhwaSideFriction, AStratumIsCountedOnceWhenTwoSegmentsReachItsBottom) {
    // SI, increments of 0.2 m: the segments ending at 0.8 m and 1.0 m both lie within 0.28956 m
    // of the bottom of the clay interval 0..1 m, which must add its 1 m to the accumulator once.
    // Below, the segment ending at 2.0 m: b = (1.0 + min(2.0, 3.0) - 1.0) / 0.1 m = 20 (30 if the
    // interval were counted twice); case 3 at su 2.5 ksf: 0.443 + 0.258 x 10 / 30 = 0.529.
    auto m = make_grid(15, 0.2, 2.0);
    m->unit_system = 2;
    m->outside_diameter = 100.0;
    m->pile_type = 3;
    const double points[] = {0.0, 1.0, 1.0, 3.0};
    for (int p = 1; p <= 4; ++p) {
        m->layers[p].depth = points[p - 1];
        m->layers[p].soil_type = 2.0;
    }
    m->layer_count = 4;
    const double su = 2.5 * sp(47.88f);
    for (int i = 1; i <= 15; ++i) set_clay(*m, i, su, 0.5 * su);
    const auto p = testing::run_routine(*m, kFhwa);
    EXPECT_NEAR(p->segment_friction(1, 10), 0.529 * su, 1e-4);
}

// --- sand segments ---------------------------------------------------------------------------

TEST(FhwaSideFriction, NordlundInSand) {
    // Closed 12 in. concrete pile, phi 30: V = 0.7854 ft3/ft, delta/phi = 0.70231,
    // K_delta = 1.07847, C_F = 0.88138, f = sigma'v C_F sin(delta / 57.2958) K_delta
    // = 0.3417142505 sigma'v.
    auto m = make_grid(4, 1.0, 3.0);
    m->outside_diameter = 12.0;
    m->pile_type = 3;
    for (int i = 1; i <= 4; ++i) {
        set_sand(*m, i, 30.0, 0.8);
        m->effective_vertical_stress(1, i) = static_cast<double>(i - 1) * 0.1;
        m->effective_vertical_stress(2, i) = static_cast<double>(i) * 0.1;
    }
    const auto p = testing::run_routine(*m, kFhwa);
    EXPECT_NEAR(p->segment_friction(2, 1), 0.1 * 0.3417142505, 1e-9);
    EXPECT_NEAR(p->segment_friction(1, 3), 0.2 * 0.3417142505, 1e-9);
    EXPECT_EQ(p->plug_friction(1, 3), p->segment_friction(1, 3));
}

TEST(FhwaSideFriction, OpenPipeDisplacesItsFullSectionWhereThePlugGoverns) {
    const auto friction_of = [](double inside_diameter, int plug_state) {
        auto m = make_grid(2, 1.0, 1.0);
        m->outside_diameter = 12.0;
        m->inside_diameter = inside_diameter;
        m->pile_type = 1;
        // The states of FHWA's preliminary accumulation, handed to the routine.
        TipProfile preliminary;
        preliminary.count = 2;
        for (int i = 1; i <= 2; ++i) {
            set_sand(*m, i, 33.0, 0.8);
            m->effective_vertical_stress(1, i) = 1.0;
            m->effective_vertical_stress(2, i) = 1.0;
            preliminary.plug_state[i] = plug_state;
        }
        HandedValues handed;
        handed.fhwa_preliminary = &preliminary;
        const auto p = testing::run_routine(*m, kFhwa, handed);
        return p->segment_friction(1, 2);
    };
    const double closed = friction_of(0.0, 0);
    EXPECT_EQ(friction_of(11.0, 1), closed);  // plugged: full section
    EXPECT_NE(friction_of(11.0, 2), closed);  // soil enters the pipe: wall only
    EXPECT_EQ(friction_of(11.0, 2), friction_of(11.0, 0));
}

// --- skin friction over the penetrations -----------------------------------------------------

// Surface clay su 1 ksf with case 3 entered everywhere: f = 0.935833 ksf at every depth
// (chart A case 3 at b 15: 0.923 + 0.077 / 6). Perimeter 3.14159 ft.
struct UniformClay {
    std::unique_ptr<AnalysisModel> m = clay_profile(0.0, 1.0);
    double f = 0.9358333333;
    double perimeter = sp(3.14159f);
    UniformClay() {
        for (int i = 1; i <= 20; ++i) m->seg.method_parameter[i] = 3.0;
    }
};

TEST(FhwaSkinFriction, NothingAboveTheZeroFrictionLength) {
    UniformClay c;
    c.m->zero_friction_length = 2.5;
    const auto p = testing::run_routine(*c.m, kFhwa);
    const double expected_unit[] = {0.0, 0.0, 0.0, c.f, c.f};
    const double expected_increment[] = {0.0, 0.0, 0.0, 0.5 * c.f * c.perimeter, c.f * c.perimeter};
    for (int k = 1; k <= 5; ++k) {
        EXPECT_NEAR(p->unit_side_friction[k], expected_unit[k - 1], 1e-6) << k;
        EXPECT_NEAR(p->side_friction_increment[k], expected_increment[k - 1], 1e-6) << k;
    }
}

TEST(FhwaSkinFriction, TensionFactorSparesTheSurfaceValue) {
    UniformClay c;
    c.m->loading_type = 1;
    c.m->tension_factor = 0.5;
    const auto p = testing::run_routine(*c.m, kFhwa);
    // First increment (f + 0.5 f) / 2, then (0.5 f + 0.5 f) / 2 per foot.
    EXPECT_NEAR(p->side_friction_increment[2], 0.75 * c.f * c.perimeter, 1e-6);
    EXPECT_NEAR(p->side_friction_increment[3], 0.5 * c.f * c.perimeter, 1e-6);
    EXPECT_EQ(p->unit_side_friction[1], 0.0);
    EXPECT_NEAR(p->unit_side_friction[2], 0.5 * c.f, 1e-6);
}

TEST(FhwaSkinFriction, LimitAndLrfdFactor) {
    UniformClay c;
    for (int i = 1; i <= 20; ++i) {
        c.m->seg.max_unit_friction[i] = 0.3;
        c.m->seg.lrfd_friction_factor[i] = 0.8;
    }
    const auto p = testing::run_routine(*c.m, kFhwa);
    const double increment = 0.3 * c.perimeter;  // limited: (0.3 + 0.3) / 2 per foot
    for (int k = 2; k <= 16; ++k) {
        const double unfactored = increment * static_cast<double>(k - 1);
        EXPECT_NEAR(p->unit_side_friction[k], 0.3, 1e-12) << k;
        EXPECT_NEAR(p->side_friction_increment[k], increment, 1e-12) << k;
        EXPECT_NEAR(p->skin_friction[k], 0.8 * unfactored, 1e-9) << k;
    }
}

TEST(FhwaSkinFriction, PenetrationsBelowTheGridReadTheLastSegment) {
    // 20 one-foot segments and a pile 21 ft long: penetration 22 lies below the grid. Its limit
    // and LRFD factor are those of segment 20 (storage beyond the grid holds nothing).
    UniformClay c;
    c.m->embedded_length = 21.0;
    c.m->increment_count = 22;
    for (int i = 1; i <= 20; ++i) {
        c.m->seg.max_unit_friction[i] = 0.3;
        c.m->seg.lrfd_friction_factor[i] = 0.8;
    }
    const auto p = testing::run_routine(*c.m, kFhwa);
    EXPECT_NEAR(p->unit_side_friction[22], 0.3, 1e-12);
    EXPECT_NEAR(p->skin_friction[22] - p->skin_friction[21], 0.8 * 0.3 * c.perimeter, 1e-9);
}

TEST(FhwaSkinFriction, AccumulationFollowsWithTheFhwaEndBearing) {
    UniformClay c;
    const auto p = testing::run_routine(*c.m, kFhwa);
    const TipProfile tip = testing::accumulate(*c.m, kFhwa, &p->plug_friction);
    // Closed pile in clay: 9 su over the full base at depth.
    EXPECT_NEAR(tip.end_bearing[10], 9.0 * sp(0.7853975f), 1e-9);
    EXPECT_EQ(tip.plug_state[10], 1);
}

}  // namespace
}  // namespace korva
