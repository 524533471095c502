#include "capacity/accumulation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "capacity/api_rp2a.hpp"
#include "capacity/fhwa.hpp"
#include "capacity/revised_lambda.hpp"
#include "capacity/usace.hpp"
#include "capacity_fixture.hpp"
#include "model/numeric.hpp"
#include "soil/soil_profile.hpp"

namespace korva {
namespace {

using testing::accumulate;
using testing::make_grid;
using testing::set_clay;
using testing::set_sand;

constexpr double kQuarterPi = sp(0.7853975f);

// --- segment walk ----------------------------------------------------------------------------

TEST(AccumulationSegmentWalk, ReadsBoundaryValuesLinearlyWithinSegments) {
    auto m = make_grid(3, 2.0, 6.0);
    BoundaryArray v;
    // Segment 1 (0..2 ft) 0 to 4, segment 2 (2..4 ft) 10 to 20, segment 3 (4..6 ft) 1 to 3.
    const double ends[3][2] = {{0.0, 4.0}, {10.0, 20.0}, {1.0, 3.0}};
    for (int i = 1; i <= 3; ++i) {
        v(1, i) = ends[i - 1][0];
        v(2, i) = ends[i - 1][1];
    }
    struct Row {
        double y;
        double expected;  // hand calculation
    } rows[] = {
        {0.0, 0.0},
        {1.0, 2.0},
        {2.0, 4.0},                          // a boundary belongs to the segment above
        {2.0 + 1.0e-7, 4.0 + 1.0e-7 * 2.0},  // within the 1.0E-6 tolerance: still segment 1
        {3.0, 15.0},
        {5.5, 2.5},
        {7.0, 4.0},  // below the grid: extrapolated along the last segment
    };
    for (const Row& r : rows) {
        EXPECT_NEAR(boundary_value_at(*m, v, r.y), r.expected, 1e-12) << "y = " << r.y;
    }
}

// --- unit end bearing ------------------------------------------------------------------------

TEST(AccumulationUnitEndBearing, ClayTakesNineSuLimitedOnlyWhereAMaximumWasEntered) {
    auto m = make_grid(2, 1.0, 1.0);
    set_clay(*m, 1, 2.0, 1.0);
    set_clay(*m, 2, 2.0, 1.0);
    m->seg.max_unit_bearing[2] = 12.0;
    compute_unit_end_bearing(*m, method_by_id(kApi));
    EXPECT_DOUBLE_EQ(m->segment_unit_end_bearing(1, 1), 18.0);
    EXPECT_DOUBLE_EQ(m->segment_unit_end_bearing(2, 1), 18.0);
    EXPECT_DOUBLE_EQ(m->segment_unit_end_bearing(1, 2), 12.0);
    EXPECT_DOUBLE_EQ(m->segment_unit_end_bearing(2, 2), 12.0);
}

TEST(AccumulationUnitEndBearing, FhwaSandRuleCapsStressAndLimitsBearing) {
    // phi 35, r = 50 ft / 1 ft = 50 -> last column of alpha_t (r >= 45): 0.66; N'q = 64.
    auto m = make_grid(3, 1.0, 3.0);
    m->embedded_length = 50.0;
    m->outside_diameter = 12.0;
    for (int i = 1; i <= 3; ++i) set_sand(*m, i, 35.0, 0.8);
    m->seg.soil_type[3] = 3.0;  // silt counts as sand here
    m->effective_vertical_stress(1, 1) = 1.0;
    m->effective_vertical_stress(2, 1) = 2.0;
    m->effective_vertical_stress(1, 2) = 2.0;
    m->effective_vertical_stress(2, 2) = 5.0;  // above the 3.1328 ksf cap
    m->effective_vertical_stress(1, 3) = 1.0;
    m->effective_vertical_stress(2, 3) = 1.0;
    m->seg.max_unit_bearing[3] = 20.0;
    compute_unit_end_bearing(*m, method_by_id(kFhwa));

    const double factor = sp(0.66f) * 64.0;  // chart E, chart F
    const double limit = 2.0 * sp(53.8f);    // chart G doubled: 107.6 ksf
    EXPECT_DOUBLE_EQ(m->segment_unit_end_bearing(1, 1), factor * 1.0);
    EXPECT_DOUBLE_EQ(m->segment_unit_end_bearing(2, 1), factor * 2.0);
    // 42.24 x 3.1328 = 132.3 > 107.6: the limit governs.
    EXPECT_DOUBLE_EQ(m->segment_unit_end_bearing(2, 2), limit);
    EXPECT_DOUBLE_EQ(m->segment_unit_end_bearing(1, 3), 20.0);  // entered maximum
    // A zero bearing factor is replaced for good by the API factor at phi - 5; the FHWA rule's own
    // factor lasts only while the segment is computed.
    EXPECT_DOUBLE_EQ(m->seg.bearing_factor[1], api_bearing_factor(30.0));
}

TEST(AccumulationUnitEndBearing, FhwaSandRuleInSiConvertsLimitAndCap) {
    auto m = make_grid(1, 1.0, 1.0);
    m->unit_system = 2;
    m->embedded_length = 15.0;
    m->outside_diameter = 300.0;  // r = 15 m / 0.3 m = 50: last column
    set_sand(*m, 1, 30.0, 0.8);
    m->seg.bearing_factor[1] = 25.0;
    m->effective_vertical_stress(1, 1) = 30.0;
    m->effective_vertical_stress(2, 1) = 400.0;
    compute_unit_end_bearing(*m, method_by_id(kFhwa));
    const double factor = sp(0.49f) * 30.0;  // alpha_t and N'q at 30 degrees
    EXPECT_DOUBLE_EQ(m->segment_unit_end_bearing(1, 1), factor * 30.0);
    // 14.7 x 150 kPa = 2205 > 2 x 6.66 x 47.88 = 637.8: the limit governs.
    EXPECT_DOUBLE_EQ(m->segment_unit_end_bearing(2, 1), 2.0 * sp(6.66f) * sp(47.88f));
    EXPECT_DOUBLE_EQ(m->seg.bearing_factor[1], 25.0);  // restored
}

TEST(AccumulationUnitEndBearing, FhwaChartsHeldPerSegmentFollowAChangedAngleOrEmbedment) {
    // The charts' alpha_t N'q and limiting tip resistance are kept per segment with phi and L / D;
    // after each change the bearing is that of a model that never held them.
    struct Row {
        const char* change;
        void (*apply)(AnalysisModel&);
    } rows[] = {
        {"nothing", [](AnalysisModel&) {}},
        {"friction angle", [](AnalysisModel& x) { x.seg.friction_angle[1] = 32.0; }},
        {"embedded length", [](AnalysisModel& x) { x.embedded_length = 12.0; }},
        {"diameter", [](AnalysisModel& x) { x.outside_diameter = 18.0; }},
    };
    auto m = make_grid(1, 1.0, 1.0);
    m->embedded_length = 30.0;
    m->outside_diameter = 12.0;
    set_sand(*m, 1, 36.0, 0.8);
    m->effective_vertical_stress(1, 1) = 0.5;
    m->effective_vertical_stress(2, 1) = 3.0;
    compute_unit_end_bearing(*m, method_by_id(kFhwa));
    for (const Row& r : rows) {
        r.apply(*m);
        compute_unit_end_bearing(*m, method_by_id(kFhwa));
        auto fresh = std::make_unique<AnalysisModel>();
        *fresh = *m;
        fresh->fhwa_tip_charts[1] = HeldPair{};
        compute_unit_end_bearing(*fresh, method_by_id(kFhwa));
        for (int end = 1; end <= 2; ++end) {
            EXPECT_EQ(m->segment_unit_end_bearing(end, 1), fresh->segment_unit_end_bearing(end, 1))
                << r.change;
        }
    }
}

TEST(AccumulationUnitEndBearing, GeneralMethodHasNoSandEndBearing) {
    auto m = make_grid(1, 1.0, 1.0);
    set_sand(*m, 1, 30.0, 0.8);
    m->effective_vertical_stress(2, 1) = 1.0;
    m->segment_unit_end_bearing(2, 1) = 99.0;
    compute_unit_end_bearing(*m, method_by_id(kGeneral));
    EXPECT_EQ(m->segment_unit_end_bearing(2, 1), 0.0);
}

// --- end-bearing force of the cone-based methods on an open pipe -----------------------------

// An open pipe 12 x 11 in. through two one-foot clay segments.
std::unique_ptr<AnalysisModel> open_pipe_in_two_clay_segments() {
    auto m = make_grid(2, 1.0, 2.0);
    m->outside_diameter = 12.0;
    m->inside_diameter = 11.0;
    m->end_section_inside_diameter = 11.0;
    m->end_section_length = 10.0;
    set_clay(*m, 1, 1.0, 0.5);
    set_clay(*m, 2, 1.0, 0.5);
    return m;
}

TEST(AccumulationAnnulusBearing, ConeBasedMethodsUseConeResistanceOnTheWall) {
    // Open pipe 12 x 11 in.: wall area 0.7853975 x (144 - 121) / 144 ft2.
    const double wall = kQuarterPi * (144.0 - 121.0) / 144.0;
    struct Row {
        const char* source;
        double cpt_qc;      // psf on the segment
        int table_count;    // CPT data file
        double blow_count;  // of the segment
        double expected_q;  // ksf, hand calculation
    } rows[] = {
        {"segment cone resistance", 200000.0, 1, 10.0, 200.0},
        {"CPT data file", 0.0, 1, 10.0, 150.0},
        {"blow count", 0.0, 0, 10.0, sp(2.8f) * sp(2.1168f) * 10.0},
        {"nothing", 0.0, 0, 0.0, 0.0},
    };
    for (const Row& r : rows) {
        auto m = open_pipe_in_two_clay_segments();
        m->seg.cpt_qc[2] = r.cpt_qc;
        m->seg.blow_count[2] = r.blow_count;
        m->cpt_table_count = r.table_count;
        m->cpt_table_depth[1] = 0.0;
        m->cpt_table_qc[1] = 150000.0;  // psf
        accumulate(*m, kNgi);
        // The bottom of segment 1 reads segment 2 (the depth of the boundary is 1 ft).
        EXPECT_NEAR(m->boundary_end_bearing_force(2, 1), r.expected_q * wall, 1e-9) << r.source;
        // The classic methods keep 9 su on the wall.
        accumulate(*m, kApi);
        EXPECT_NEAR(m->boundary_end_bearing_force(2, 1), 9.0 * wall, 1e-12) << r.source;
    }
}

TEST(AccumulationAnnulusBearing, BottomOfTheLastSegmentReadsTheLastSegment) {
    // The bottom boundary of segment 2 (the last) would read segment 3, below the grid: whatever
    // storage holds there must not count, the last segment's cone resistance stands for it.
    auto m = open_pipe_in_two_clay_segments();
    m->seg.cpt_qc[2] = 100000.0;  // 100 ksf
    m->seg.cpt_qc[3] = 900000.0;  // left over below the grid
    accumulate(*m, kNgi);
    const double wall = kQuarterPi * (144.0 - 121.0) / 144.0;
    EXPECT_NEAR(m->boundary_end_bearing_force(2, 2), 100.0 * wall, 1e-9);
}

TEST(AccumulationAnnulusBearing, ClosedEndedPipeHasNoWallForTheConeResistance) {
    // The reader copies the inside diameter into the end section's, so a closed-ended pipe would
    // otherwise take the full cone resistance on a wall it does not have; with no inside
    // diameter the force is 9 su over the tip area 0.7853975 x 144 / 144 ft2.
    auto m = open_pipe_in_two_clay_segments();
    m->end_condition = 1;
    m->seg.cpt_qc[2] = 200000.0;
    accumulate(*m, kNgi);
    EXPECT_NEAR(m->boundary_end_bearing_force(2, 1), 9.0 * kQuarterPi, 1e-12);
}

// --- inner friction of the soil plug ---------------------------------------------------------

TEST(AccumulationInnerFriction, AlphaRuleInClayAndSandFrictionWithApiLimit) {
    auto m = make_grid(4, 1.0, 4.0);
    m->outside_diameter = 12.0;
    m->inside_diameter = 11.0;
    m->end_section_inside_diameter = 11.0;
    m->end_section_length = 10.0;
    set_clay(*m, 1, 1.0, 0.6);  // psi = 1 / 2 = 0.5: alpha = 0.5 / sqrt(0.5)
    m->effective_vertical_stress(2, 1) = 2.0;
    set_clay(*m, 2, 4.0, 0.6);  // psi = 4: alpha = 0.5 x 4^-0.25
    m->effective_vertical_stress(2, 2) = 1.0;
    set_clay(*m, 3, 0.0, 0.6);  // psi held at 1.0E-10: alpha capped at 1
    m->effective_vertical_stress(2, 3) = 0.0;
    set_sand(*m, 4, 35.0, 0.8);  // delta = 30 degrees
    m->effective_vertical_stress(1, 4) = 10.0;
    m->effective_vertical_stress(2, 4) = 12.0;

    const double tan30 = std::tan(30.0 / sp(57.2958f));
    const double expected_lambda[] = {0.6 * 0.5 / std::sqrt(0.5), 0.6 * 0.5 * std::pow(4.0, -0.25),
                                      0.6, 0.8 * tan30 * 10.0};
    accumulate(*m, kRevisedLambda);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_NEAR(m->plug_unit_friction(1, i), expected_lambda[i - 1], 1e-12) << "segment " << i;
    }
    EXPECT_NEAR(m->plug_unit_friction(2, 4), 0.8 * tan30 * 12.0, 1e-12);
    // The bottom stress of a clay segment is raised to 1.0E-10 and kept.
    EXPECT_EQ(m->effective_vertical_stress(2, 3), sp(1.0e-10f));

    // Friction on the inside wall, ID x pi / 2 x L x 2 f / 12, summed from the surface.
    const double wall = 11.0 * sp(1.5707950f) * 1.0 / 12.0;
    EXPECT_NEAR(m->cumulative_inner_friction(2, 1), wall * 2.0 * expected_lambda[0], 1e-12);
    EXPECT_EQ(m->cumulative_inner_friction(1, 2), m->cumulative_inner_friction(2, 1));
    EXPECT_NEAR(m->cumulative_inner_friction(2, 4) - m->cumulative_inner_friction(1, 4),
                wall * 0.8 * tan30 * 22.0, 1e-12);

    // API RP-2A limits the sand friction by its table at phi - 5 (2.0 ksf at 30 degrees).
    accumulate(*m, kApi);
    EXPECT_DOUBLE_EQ(m->plug_unit_friction(1, 4), api_friction_limit_table(30.0));
    EXPECT_DOUBLE_EQ(m->plug_unit_friction(2, 4), api_friction_limit_table(30.0));

    // Methods with their own routine hand over their unit friction (top entry in clay).
    BoundaryArray handed;
    handed(1, 1) = 0.3;
    handed(2, 1) = 0.9;
    handed(1, 4) = 0.4;
    handed(2, 4) = 0.5;
    accumulate(*m, kFhwa, &handed);
    EXPECT_EQ(m->plug_unit_friction(2, 1), 0.3);
    EXPECT_EQ(m->plug_unit_friction(1, 4), 0.4);
    EXPECT_EQ(m->plug_unit_friction(2, 4), 0.5);
}

TEST(AccumulationInnerFriction, AChangedFrictionAngleIsTakenAfresh) {
    // tan(delta) is kept per segment between accumulations; a segment whose angle changed, or
    // turned to 5 degrees (delta 0), must give what a model that never held the old angle gives.
    const auto sand_pipe = [](double phi) {
        auto m = make_grid(2, 1.0, 2.0);
        m->outside_diameter = 12.0;
        m->inside_diameter = 11.0;
        m->end_section_inside_diameter = 11.0;
        m->end_section_length = 10.0;
        for (int i = 1; i <= 2; ++i) {
            set_sand(*m, i, phi, 0.8);
            m->effective_vertical_stress(1, i) = 10.0 * i;
            m->effective_vertical_stress(2, i) = 10.0 * i + 10.0;
        }
        return m;
    };
    auto m = sand_pipe(35.0);
    accumulate(*m, kRevisedLambda);
    for (double phi : {35.0, 31.5, 5.0, 31.5}) {
        for (int i = 1; i <= 2; ++i) m->seg.friction_angle[i] = phi;
        accumulate(*m, kRevisedLambda);
        auto fresh = sand_pipe(phi);
        accumulate(*fresh, kRevisedLambda);
        EXPECT_EQ(m->plug_unit_friction(2, 2), fresh->plug_unit_friction(2, 2)) << phi;
        EXPECT_EQ(m->cumulative_inner_friction(2, 2), fresh->cumulative_inner_friction(2, 2))
            << phi;
        if (phi == 5.0) {
            EXPECT_EQ(m->plug_unit_friction(1, 1), 0.0);  // tan 0, not that of 31.5 degrees
        }
    }
}

// --- tip-zone average and plug resolution ----------------------------------------------------

// Open pipe 12 x 11 in. in uniform clay su = 1 ksf, 10 segments of 1 ft, 5 ft embedded (6
// penetrations); FHWA hands the plug a unit friction of 0.7 ksf (fhwa_plug).
std::unique_ptr<AnalysisModel> open_pipe_in_clay(int plug_option) {
    auto m = make_grid(10, 1.0, 5.0);
    m->outside_diameter = 12.0;
    m->inside_diameter = 11.0;
    m->end_section_inside_diameter = 11.0;
    m->end_section_length = 10.0;
    m->plug_option = plug_option;
    for (int i = 1; i <= 10; ++i) {
        set_clay(*m, i, 1.0, 0.5);
        m->effective_vertical_stress(1, i) = 1.0;
        m->effective_vertical_stress(2, i) = 1.0;
    }
    return m;
}

BoundaryArray uniform_plug_friction(double f) {
    BoundaryArray plug;
    for (int i = 1; i <= 10; ++i) {
        plug(1, i) = f;
        plug(2, i) = f;
    }
    return plug;
}

// FHWA's accumulation with the unit friction 0.7 ksf handed to the plug.
TipProfile accumulate_fhwa(AnalysisModel& m) {
    const BoundaryArray plug = uniform_plug_friction(0.7);
    return accumulate(m, kFhwa, &plug);
}

struct PlugHand {
    double inner = 11.0 * sp(1.5707950f) * 1.0 * 2.0 * 0.7 / 12.0;  // plug friction per ft
    double annulus = 9.0 * kQuarterPi * (144.0 - 121.0) / 144.0;    // Ea
    double base = 9.0 * kQuarterPi * 1.0;                           // 9 su over the full base
    // Ep: zone of 3 D = 3 ft; at z = 0 half of it, at z = 1 ft 2.5 of 3 ft lie below the ground.
    double averaged(int k) const { return k == 1 ? base * 0.5 : k == 2 ? base * 2.5 / 3.0 : base; }
};

TEST(AccumulationPlug, FallingInnerFrictionNeverGivesANegativeTipResistance) {
    // Friction inside the end section that falls with depth gives negative increments dP; the
    // plug friction sum and the unplugged tip resistance stay at 0 or above (without the floor
    // the end bearing of an open pipe turns negative in compression).
    auto m = open_pipe_in_clay(0);
    m->end_section_length = 2.0;
    BoundaryArray plug;
    for (int i = 1; i <= 10; ++i) {
        const double f = i <= 3 ? 5.0 : 0.0;  // strong crust, then no friction at all
        plug(1, i) = f;
        plug(2, i) = f;
        m->seg.undrained_shear_strength[i] = i <= 3 ? 1.0 : 0.0;
    }
    const TipProfile tip = accumulate(*m, kFhwa, &plug);
    bool some_negative_increment = false;
    for (int k = 1; k <= m->increment_count; ++k) {
        some_negative_increment = some_negative_increment || m->plug_friction_increment[k] < 0.0;
        EXPECT_GE(m->plug_friction_sum[k], 0.0) << k;
        EXPECT_GE(tip.end_bearing[k], 0.0) << k;
    }
    EXPECT_TRUE(some_negative_increment);
}

TEST(AccumulationPlug, ClosedPileTakesTheAveragedFullBase) {
    auto m = open_pipe_in_clay(0);
    m->end_condition = 1;
    const TipProfile tip = accumulate_fhwa(*m);
    const PlugHand h;
    for (int k = 1; k <= 6; ++k) {
        EXPECT_NEAR(m->averaged_end_bearing[k], h.averaged(k), 1e-12) << k;
        EXPECT_EQ(tip.end_bearing[k], m->averaged_end_bearing[k]) << k;
        EXPECT_EQ(tip.plug_state[k], 1) << k;
        EXPECT_EQ(tip.plug_length[k], 0.0) << k;
    }
}

TEST(AccumulationPlug, ProgramPlugGrowsByWholeIncrementsThenByFractions) {
    auto m = open_pipe_in_clay(0);
    const TipProfile tip = accumulate_fhwa(*m);
    const PlugHand h;
    // Hand calculation: inner 2.0159, annulus 1.1290, base 7.0686 kip.
    // k = 1..3: annulus + plug friction (1.129, 3.145, 5.161) stays below the full base: unplugged.
    // k = 4: 4.032 + 2.016 + 1.129 = 7.177 > 7.069: plugged, the plug advances by
    //        x / inner of an increment with x = base - 2 inner - annulus.
    // k = 5, 6: x = 0, the plug stops.
    const double x4 = h.base - 2.0 * h.inner - h.annulus;
    struct Row {
        double end_bearing, sum, length;
        int state;
    } rows[] = {
        {h.annulus, 0.0, 0.0, 2},
        {h.inner + h.annulus, h.inner, 1.0, 2},
        {2.0 * h.inner + h.annulus, 2.0 * h.inner, 2.0, 2},
        {h.base, 2.0 * h.inner + x4, 2.0 + x4 / h.inner, 1},
        {h.base, 2.0 * h.inner + x4, 2.0 + x4 / h.inner, 1},
        {h.base, 2.0 * h.inner + x4, 2.0 + x4 / h.inner, 1},
    };
    for (int k = 1; k <= 6; ++k) {
        const Row& r = rows[k - 1];
        EXPECT_NEAR(tip.end_bearing[k], r.end_bearing, 1e-9) << k;
        EXPECT_NEAR(m->plug_friction_sum[k], r.sum, 1e-9) << k;
        EXPECT_NEAR(tip.plug_length[k], r.length, 1e-9) << k;
        EXPECT_EQ(tip.plug_state[k], r.state) << k;
    }
}

TEST(AccumulationPlug, PluggedOptionReportsFullBaseButTracksThePlug) {
    auto tracked = open_pipe_in_clay(0);
    const TipProfile tracked_tip = accumulate_fhwa(*tracked);
    auto m = open_pipe_in_clay(1);
    const TipProfile tip = accumulate_fhwa(*m);
    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(tip.end_bearing[k], m->averaged_end_bearing[k]) << k;
        EXPECT_EQ(tip.plug_state[k], 1) << k;
        EXPECT_EQ(tip.plug_length[k], tracked_tip.plug_length[k]) << k;
    }
}

TEST(AccumulationPlug, UnpluggedOptionHasNoInnerFrictionAndMarksEveryPenetration) {
    auto m = open_pipe_in_clay(2);
    const TipProfile tip = accumulate_fhwa(*m);
    const PlugHand h;
    for (int k = 1; k <= 6; ++k) {
        EXPECT_NEAR(tip.end_bearing[k], h.annulus, 1e-12) << k;
        EXPECT_EQ(m->plug_friction[k], 0.0) << k;
        EXPECT_EQ(tip.plug_state[k], 2) << k;
        EXPECT_DOUBLE_EQ(tip.plug_length[k], static_cast<double>(k - 1)) << k;
    }
}

TEST(AccumulationPlug, ClosedEndSectionIsMarkedFullBaseWhileUnplugged) {
    // Program plug with a closed end section: no inner friction, the wall bears on the full
    // section, so from k = 3 on annulus and averaged base are equal and the unplugged path marks 1.
    auto m = open_pipe_in_clay(0);
    m->end_section_inside_diameter = 0.0;
    const TipProfile tip = accumulate_fhwa(*m);
    // k = 1, 2: the annulus exceeds the partly averaged base (plugged, the plug does not grow).
    EXPECT_EQ(tip.plug_state[3], 1);
    EXPECT_DOUBLE_EQ(tip.plug_length[2], 0.0);
    EXPECT_DOUBLE_EQ(tip.plug_length[3], 1.0);
}

TEST(AccumulationPlug, AveragedLimitGovernsOnlyWhereAMaximumWasEntered) {
    // ICP/MTD raises the full-base force to the wall's cone-resistance force (100 kip); with an
    // entered maximum of 5 ksf (the clay bearing itself is held to it too) the averaged limit
    // 5 ksf x A governs, without one the raised force stands.
    auto m = open_pipe_in_clay(0);
    m->inside_diameter = 0.0;  // treated as closed, while the end section keeps its wall
    for (int i = 1; i <= 10; ++i) {
        m->seg.cpt_qc[i] = 100000.0;  // 100 ksf on the wall only
        m->seg.max_unit_bearing[i] = 5.0;
    }
    m->tip_area = 1.0;  // ft2: wall force 100 kip
    EXPECT_NEAR(accumulate(*m, kIcp).end_bearing[4], 5.0, 1e-12);
    for (int i = 1; i <= 10; ++i) m->seg.max_unit_bearing[i] = kNoLimit;
    EXPECT_GE(accumulate(*m, kIcp).end_bearing[4], 100.0 - 1e-9);
}

TEST(AccumulationPlug, APlugFrictionNotHandedOverReadsAsZero) {
    // A method that uses its own plug friction with none handed over yet (the preliminary
    // accumulation of pass 1) accumulates as with a plug friction of 0; a method that does not
    // use its own ignores what it is handed.
    auto m = open_pipe_in_clay(0);
    const BoundaryArray zero;
    const TipProfile none = accumulate(*m, kUsace);
    const TipProfile zeros = accumulate(*m, kUsace, &zero);
    const BoundaryArray plug = uniform_plug_friction(0.7);
    const TipProfile lambda_handed = accumulate(*m, kRevisedLambda, &plug);
    const TipProfile lambda_alone = accumulate(*m, kRevisedLambda);
    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(none.end_bearing[k], zeros.end_bearing[k]) << k;
        EXPECT_EQ(none.plug_state[k], zeros.plug_state[k]) << k;
        EXPECT_EQ(lambda_handed.end_bearing[k], lambda_alone.end_bearing[k]) << k;
    }
    EXPECT_EQ(none.plug_state[3], 2);
    EXPECT_EQ(none.count, 6);
}

// --- self weight under tension ---------------------------------------------------------------

TEST(AccumulationSelfWeight, PileWeightWithAndWithoutBuoyancy) {
    const double gp = sp(0.49f);    // steel, kcf
    const double gw = sp(0.0624f);  // water, kcf
    const double net = kQuarterPi * (144.0 - 121.0) / 144.0;
    const double full = kQuarterPi * 144.0 / 144.0;
    struct Row {
        const char* name;
        double water_table;
        int end_condition;
        double section_area;  // in2, 0: from the geometry
        double z;             // tip depth, ft
        double expected;      // kip, hand calculation
    } rows[] = {
        {"stickup alone at the surface", 99999.0, 0, 0.0, 0.0, gp * net * 2.0},
        {"dry", 99999.0, 0, 0.0, 3.0, gp * net * 3.0 + gp * net * 2.0},
        {"water table at the surface acts as 0.1", 0.0, 0, 0.0, 3.0,
         gp * net * sp(0.1f) + (gp - gw) * net * (3.0 - sp(0.1f)) + gp * net * 2.0},
        {"above a deep water table", 4.0, 0, 0.0, 3.0, gp * net * 3.0 + gp * net * 2.0},
        {"closed pipe: buoyancy on the full section", 1.5, 1, 20.0, 3.0,
         gp * (20.0 / 144.0) * 3.0 - gw * full * (3.0 - 1.5) + gp * (20.0 / 144.0) * 2.0},
        {"closed pipe without an entered area: net section", 1.5, 1, 0.0, 3.0,
         gp * net * 1.5 + (gp - gw) * net * 1.5 + gp * net * 2.0},
    };
    for (const Row& r : rows) {
        auto m = open_pipe_in_clay(0);
        m->loading_type = 1;
        m->pile_type = 1;
        m->stickup_length = 2.0;
        m->water_table_depth = r.water_table;
        m->end_condition = r.end_condition;
        m->section_area_input = r.section_area;
        const TipProfile tip = accumulate_fhwa(*m);
        const int k = static_cast<int>(r.z) + 1;
        EXPECT_NEAR(tip.end_bearing[k], r.expected, 1e-12) << r.name;
    }
}

TEST(AccumulationSelfWeight, UnitWeightByPileTypeAndUnitSystem) {
    struct Row {
        int unit_system;
        int pile_type;
        double unit_weight;  // tabulated
    } rows[] = {
        {1, 2, sp(0.05f)},      {1, 3, sp(0.15f)},      {1, 6, sp(0.49f)},
        {2, 2, sp(7.8543506f)}, {2, 3, sp(23.563051f)}, {2, 1, sp(76.97263f)},
    };
    for (const Row& r : rows) {
        auto m = make_grid(4, 1.0, 3.0);
        for (int i = 1; i <= 4; ++i) set_clay(*m, i, 1.0, 0.5);
        m->unit_system = r.unit_system;
        m->outside_diameter = r.unit_system == 1 ? 12.0 : 300.0;
        m->end_condition = 1;
        m->loading_type = 1;
        m->pile_type = r.pile_type;
        m->section_area_input = r.unit_system == 1 ? 144.0 : 0.1;  // 1 ft2 or 0.1 m2
        const TipProfile tip = accumulate(*m, kApi);
        const double area = r.unit_system == 1 ? 1.0 : 0.1;
        EXPECT_NEAR(tip.end_bearing[4], r.unit_weight * area * 3.0, 1e-12)
            << r.unit_system << "/" << r.pile_type;
    }
}

TEST(AccumulationSelfWeight, PlugBookkeepingIgnoresTheSelfWeight) {
    auto compression = open_pipe_in_clay(0);
    const TipProfile compression_tip = accumulate_fhwa(*compression);
    auto tension = open_pipe_in_clay(0);
    tension->loading_type = 1;
    const TipProfile tension_tip = accumulate_fhwa(*tension);
    EXPECT_EQ(tension->water_table_depth, 99999.0);
    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(tension_tip.plug_length[k], compression_tip.plug_length[k]) << k;
        EXPECT_EQ(tension_tip.plug_state[k], compression_tip.plug_state[k]) << k;
        EXPECT_NE(tension_tip.end_bearing[k], compression_tip.end_bearing[k]) << k;
    }
}

// --- working columns ---------------------------------------------------------------------------

// An open pipe in alternating sand and clay under a rising stress, for every pass below.
std::unique_ptr<AnalysisModel> layered_open_pipe() {
    auto m = make_grid(12, 1.0, 10.0);
    m->outside_diameter = 12.0;
    m->inside_diameter = 11.0;
    m->end_section_inside_diameter = 11.0;
    m->end_section_length = 10.0;
    m->elastic_modulus = 29.0e6;
    m->seg.max_unit_bearing[5] = 20.0;  // one limit, for the averaged limit of the tip zone
    for (int i = 1; i <= 12; ++i) {
        if (i % 3 == 0) {
            set_clay(*m, i, 0.5 + 0.1 * i, 0.3);
        } else {
            set_sand(*m, i, 30.0 + i, 0.8);
        }
        m->seg.cpt_qc[i] = 100.0 * i;  // psf
        for (BoundaryArray* stress :
             {&m->effective_vertical_stress, &m->limited_effective_vertical_stress}) {
            (*stress)(1, i) = 0.12 * (i - 1);
            (*stress)(2, i) = 0.12 * i;
        }
    }
    return m;
}

TEST(CapacityScratch, PassesReadOnlyTheWorkingColumnsTheyWrite) {
    // The working columns are never initialised: a pass reads only entries it wrote itself. A
    // model whose columns hold NaN (left from nowhere) gives the same bits as one whose columns
    // hold zeros; an entry read before it is written would carry the NaN into the results.
    struct Pass {
        const char* name;
        // Runs the pass and gives its results at the first 11 penetrations.
        std::function<std::vector<double>(AnalysisModel&)> run;
    };
    const auto penetrations = [](const auto& column) {
        return std::vector<double>(column.v.begin(), column.v.begin() + 11);
    };
    const auto skin_friction_of = [&](int id) {
        return [&penetrations, id](AnalysisModel& m) {
            return penetrations(testing::run_routine(m, id)->skin_friction);
        };
    };
    const Pass passes[] = {
        {"tip zone (FHWA)",
         [&](AnalysisModel& m) {
             accumulate(m, kFhwa);
             return penetrations(m.averaged_end_bearing);
         }},
        {"tip zone (ICP)",
         [&](AnalysisModel& m) {
             accumulate(m, kIcp);
             return penetrations(m.averaged_end_bearing);
         }},
        {"Revised Lambda", skin_friction_of(kRevisedLambda)},
        {"USACE", skin_friction_of(kUsace)},
        {"FHWA", skin_friction_of(kFhwa)},
        {"API RP-2A", skin_friction_of(kApi)},
    };
    for (const Pass& pass : passes) {
        auto clean = layered_open_pipe();
        auto dirty = layered_open_pipe();
        clean->scratch = CapacityScratch{};
        constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
        // The columns are all doubles: every one of them NaN.
        static_assert(sizeof(CapacityScratch) % sizeof(double) == 0);
        auto* const bytes = reinterpret_cast<unsigned char*>(&dirty->scratch);
        for (std::size_t at = 0; at < sizeof(CapacityScratch); at += sizeof(double)) {
            std::memcpy(bytes + at, &kNan, sizeof(double));
        }
        const std::vector<double> expected = pass.run(*clean);
        EXPECT_GT(expected.back(), 0.0) << pass.name;  // the pass computed something
        EXPECT_EQ(pass.run(*dirty), expected) << pass.name;
    }
}

}  // namespace
}  // namespace korva
