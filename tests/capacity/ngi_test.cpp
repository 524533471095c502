#include "capacity/ngi.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "capacity/accumulation.hpp"
#include "cpt_fixture.hpp"
#include "model/numeric.hpp"

namespace korva {
namespace {

using testing::CapturedReport;
using testing::make_grid;
using testing::set_clay;
using testing::set_pipe;
using testing::set_sand;
using testing::set_stresses;

TEST(NgiPileFactors, TipLoadAndMaterial) {
    struct Row {
        int end_condition;
        double di;
        int loading_type;
        int pile_type;
        double expected;  // F_tip F_load F_mat
        const char* why;
    } rows[] = {
        {1, 0.0, 0, 1, 2.08, "closed steel pipe in compression: 1.6 x 1.3 x 1.0"},
        {0, 10.0, 1, 3, 1.2, "open precast concrete in tension: 1.0 x 1.0 x 1.2"},
        {1, 10.0, 1, 1, 1.6, "closed-ended with an end-section ID: F_tip 1.6"},
        {0, 10.0, 0, 2, 1.56, "open timber in compression: 1.0 x 1.3 x 1.2"},
        {0, 10.0, 0, 6, 1.3, "open H-pile in compression"},
    };
    for (const Row& r : rows) {
        auto m = make_grid(2, 1.0, 2.0);
        set_pipe(*m, 24.0, r.di);
        m->end_condition = r.end_condition;
        m->loading_type = r.loading_type;
        m->pile_type = r.pile_type;
        const NgiPileFactors f = ngi_pile_factors(*m);
        EXPECT_NEAR(f.tip * f.load * f.material, r.expected, 1e-6) << r.why;
    }
}

// English open steel pile OD 24 in. (end section ID 22 in.) in compression, embedded 40 ft,
// segments of 2 ft; sand with qc 150 ksf and sigma'v 1.0 / 1.1 ksf everywhere.
class NgiSand : public ::testing::Test {
  protected:
    std::unique_ptr<AnalysisModel> owner = make_grid(25, 2.0, 40.0);
    AnalysisModel& m = *owner;

    void SetUp() override {
        set_pipe(m, 24.0, 22.0);
        m.pile_type = 1;
        for (int j = 1; j <= 25; ++j) {
            set_sand(m, j, 35.0, 1.0);
            m.seg.cpt_qc[j] = 150000.0;
            set_stresses(m, j, 1.0, 1.1);
        }
    }
};

TEST_F(NgiSand, HandCalculatedSideFriction) {
    // Segment 11: z / L = 20 / 40 = 0.5. Hand calculation of
    // pa F_Dr (sigma'v / pa)^0.25 0.5 x 1.0 x 1.3 x 1.0 with F_Dr = 2.1 (Dr - 0.1)^1.7.
    const SegmentUnitFriction f = ngi_sand_side_friction(m, 11);
    EXPECT_NEAR(f.top, 0.7816148147792568, 1e-14);
    EXPECT_NEAR(f.bottom, 0.751272109662006, 1e-14);
    EXPECT_EQ(f.plug_top, f.top);
}

TEST_F(NgiSand, FirstSegmentHasNoFriction) {
    set_stresses(m, 1, 0.0, 0.1);  // the top of the profile
    const SegmentUnitFriction f = ngi_sand_side_friction(m, 1);
    EXPECT_EQ(f.top, 0.0);
    EXPECT_EQ(f.bottom, 0.0);
}

TEST_F(NgiSand, LowConeResistanceTakesTheLeastRelativeDensity) {
    // qc 1 ksf < 22 sqrt(pa 1.1) = 33.4 ksf: Dr_e = 0.20001, F_Dr = 2.1 x 0.10001^1.7 (hand
    // calculation of the side friction with it).
    m.seg.cpt_qc[11] = 1000.0;
    EXPECT_NEAR(ngi_sand_side_friction(m, 11).bottom, 0.04846619721235104, 1e-15);
}

TEST(NgiSandSi, LowConeResistanceIsRaisedOnlyInSi) {
    // SI, embedded 20 m, segments of 1 m; segment 11 (z / L = 0.5): qc 1000 kPa below
    // x = 22 sqrt(100 x 100) = 2200 kPa, so qc becomes 2222 kPa for both ends. Hand calculations.
    auto m = make_grid(20, 1.0, 20.0);
    m->unit_system = 2;
    set_pipe(*m, 1000.0, 960.0);
    set_sand(*m, 11, 35.0, 1.0);
    m->seg.cpt_qc[11] = 1000.0;
    set_stresses(*m, 11, 20.0, 100.0);
    const SegmentUnitFriction f = ngi_sand_side_friction(*m, 11);
    EXPECT_NEAR(f.top, 7.276828692153774, 1e-12);  // 1.8216 with the unraised qc
    EXPECT_NEAR(f.bottom, 2.7239955619047445, 1e-12);
}

TEST(NgiClaySideFriction, ThreeRangesOfTheStrengthRatio) {
    // sigma'v,bot 1 ksf, so psi = su. Hand calculations; "plug" is the unit friction handed to the
    // soil plug, with the remolded strength.
    struct Row {
        int end_condition;
        double su;
        double remolded;
        double pi;
        double expected;
        double expected_plug;
        const char* why;
    } rows[] = {
        {0, 0.6, 0.2, 30.0, 0.39603085098458435, 0.15573677741901862,
         "0.25 <= psi <= 1, open (F_c 0.955): the plug value is held at the lower bound"},
        {1, 1.0, 0.5, 30.0, 0.5, 0.25, "psi = 1, closed: alpha 0.5 from both forms"},
        {1, 0.25, 0.1, 30.0, 0.19651648680402, 0.15573677741901862,
         "psi = 0.25: alpha = 0.32 (P - 10)^0.3"},
        {0, 3.0, 0.5, 30.0, 1.2367869961065, 0.20613116601774997,
         "psi > 1: F_c 0.5 / psi^0.3 su; the plug value has no lower bound"},
        {0, 0.2, 0.1, 30.0, 0.19651648680402, 0.19651648680402,
         "psi < 0.25: 0.08 sigma'v (PI - 10)^0.3; the plug value is the same"},
        {0, 0.2, 0.1, 5.0, 0.001249999765486387, 0.001249999765486387,
         "psi < 0.25, PI <= 10: almost no friction"},
    };
    for (const Row& r : rows) {
        auto m = make_grid(25, 2.0, 40.0);
        set_pipe(*m, 24.0, 22.0);
        m->end_condition = r.end_condition;
        set_clay(*m, 11, r.su, r.remolded);
        m->seg.plasticity_index[11] = r.pi;
        set_stresses(*m, 11, 0.9, 1.0);
        const SegmentUnitFriction f = ngi_clay_side_friction(*m, 11);
        EXPECT_NEAR(f.top, r.expected, 1e-14) << r.why;
        EXPECT_EQ(f.bottom, f.top) << r.why;
        EXPECT_NEAR(f.plug_top, r.expected_plug, 1e-14) << r.why;
        EXPECT_EQ(f.plug_bottom, f.plug_top) << r.why;
    }
}

TEST(NgiSideFriction, PlugSlotOfEachClaySegmentIsItsOwn) {
    // A clay in the middle range (psi 0.6) above a soft clay (psi 0.2): the soft clay's slot holds
    // its own side friction, nothing of the segment above.
    auto m = make_grid(3, 2.0, 6.0);
    set_pipe(*m, 24.0, 22.0);
    set_clay(*m, 2, 0.6, 0.2);
    set_clay(*m, 3, 0.2, 0.1);
    for (int j = 2; j <= 3; ++j) {
        m->seg.plasticity_index[j] = 30.0;
        set_stresses(*m, j, 0.9, 1.0);
    }
    set_sand(*m, 1, 35.0, 1.0);
    m->seg.cpt_qc[1] = 150000.0;
    set_stresses(*m, 1, 0.0, 0.5);
    const auto p = testing::run_routine(*m, kNgi);
    EXPECT_EQ(p->index, accumulation_index_of(kNgi));
    EXPECT_TRUE(p->warnings.empty());
    const BoundaryArray& slot = p->plug_friction;
    EXPECT_NEAR(slot(1, 2), 0.15573677741901862, 1e-14);
    EXPECT_NEAR(slot(1, 3), 0.19651648680402, 1e-14);
    EXPECT_NEAR(p->segment_friction(2, 3), 0.19651648680402, 1e-14);
}

TEST(NgiSandEndBearing, RelativeDensityWithoutFloor) {
    // SI, sigma'v 100 kPa at both ends: x = 2200 kPa; qc = x e^2.5 gives Dr = 1.
    const double qc_for_one = 2200.0 * std::exp(2.5);
    struct Row {
        int end_condition;
        double qc;
        double top_stress;
        double max_bearing;
        double expected_bottom;
        double expected_top;
        const char* why;
    } rows[] = {
        {0, qc_for_one, 100.0, kNoLimit, 0.175 * qc_for_one, 0.175 * qc_for_one,
         "open, Dr = 1: 0.7 qc / 4"},
        {1, qc_for_one, 100.0, kNoLimit, 0.4 * qc_for_one, 0.4 * qc_for_one,
         "closed, Dr = 1: 0.8 qc / 2"},
        {1, qc_for_one, 0.0, kNoLimit, 0.4 * qc_for_one, 0.0, "a stress of 0 gives 0"},
        {1, 0.0, 100.0, kNoLimit, 0.0, 0.0, "a cone resistance of 0 gives 0"},
        {1, qc_for_one, 100.0, 5000.0, 5000.0, 5000.0, "limited by the maximum unit bearing"},
    };
    for (const Row& r : rows) {
        auto m = make_grid(3, 1.0, 3.0);
        m->unit_system = 2;
        set_pipe(*m, 1000.0, 960.0);
        m->end_condition = r.end_condition;
        set_sand(*m, 2, 35.0, 1.0);
        m->seg.cpt_qc[2] = r.qc;
        m->seg.max_unit_bearing[2] = r.max_bearing;
        set_stresses(*m, 2, r.top_stress, 100.0);
        double top = -1.0;
        double bottom = -1.0;
        ngi_sand_end_bearing(*m, 2, top, bottom);
        EXPECT_NEAR(bottom, r.expected_bottom, 1e-6 * r.expected_bottom) << r.why;
        EXPECT_NEAR(top, r.expected_top, 1e-6 * r.expected_top) << r.why;
    }
}

TEST(NgiUnitEndBearing, ClayKeepsNineSu) {
    auto m = make_grid(2, 1.0, 2.0);
    m->unit_system = 2;
    set_pipe(*m, 1000.0, 960.0);
    set_sand(*m, 1, 35.0, 1.0);
    m->seg.cpt_qc[1] = 2200.0 * std::exp(2.5);
    set_stresses(*m, 1, 100.0, 100.0);
    set_clay(*m, 2, 50.0, 25.0);
    m->seg.cpt_qc[2] = 2000.0;
    compute_unit_end_bearing(*m, method_by_id(kNgi));
    EXPECT_NEAR(m->segment_unit_end_bearing(2, 1), 0.175 * 2200.0 * std::exp(2.5), 1e-2);
    EXPECT_EQ(m->segment_unit_end_bearing(1, 2), 450.0);
}

}  // namespace
}  // namespace korva
