#include "settlement/load_settlement.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/numeric.hpp"
#include "settlement/settlement_fixture.hpp"

namespace korva {
namespace {

using testing::CapturedOutput;
using testing::lines_of;
using testing::make_pile;
using testing::numbers_of;
using testing::set_friction;
using testing::set_point;

struct Solver {
    SettlementGeometry g;
    std::vector<TransferCurve> nodes;
    std::vector<StiffnessRow> stiffness;
    TipCurve tip;
    explicit Solver(const AnalysisModel& m)
        : g(settlement_geometry(m)),
          nodes(analysis_curve_set(m, g)),
          stiffness(axial_stiffness_table(m, g)),
          tip(build_tip_curve(m)) {}
};

// A curve whose load transfer is `value` at every movement beyond 1 in.
TransferCurve flat_curve(double depth, double value) {
    TransferCurve c;
    c.depth = depth;
    for (int j = 1; j <= 10; ++j) {
        c.movement[j] = 0.1 * static_cast<double>(j - 1);
        c.load_transfer[j] = j == 1 ? 0.0 : value;
    }
    return c;
}

// ---- geometry and stiffness -------------------------------------------------------------------

TEST(LoadSettlementGeometry, TipAtTheEmbeddedLengthBelowTheStickup) {
    auto m = make_pile();
    m->stickup_length = 10.0;
    m->pile_length = 40.0;
    m->embedded_length = 30.0;
    m->printed_row_count = 8;
    m->zero_friction_length = 15.0;
    const SettlementGeometry g = settlement_geometry(*m);
    EXPECT_EQ(g.total_length, 480.0);  // (10 + 30) ft in inches, not (10 + 40) ft
    EXPECT_EQ(g.segment_count, 8);
    EXPECT_EQ(g.segment_length, 60.0);
    EXPECT_NEAR(g.shaft_area, sp(3.1416f) * 24.0 * 60.0, 1e-9);
    EXPECT_EQ(g.zero_friction_length, 180.0);
}

TEST(AxialStiffness, ConstantSectionFromTheFirstAreaAvailable) {
    auto m = make_pile();
    const SettlementGeometry g = settlement_geometry(*m);
    struct Row {
        double section_area;   // in2
        double tip_area;       // ft2
        double expected_area;  // in2: the section area, else the tip area, else the annulus
    } rows[] = {
        {100.0, 3.0, 100.0},
        {0.0, 0.5, 72.0},  // 0.5 ft2 x 144
        {0.0, 0.0, sp(0.7854f) * (24.0 * 24.0 - 22.0 * 22.0)},
    };
    m->inside_diameter = 22.0;
    for (const Row& r : rows) {
        m->section_area_input = r.section_area;
        m->tip_area = r.tip_area;
        const auto table = axial_stiffness_table(*m, g);
        ASSERT_EQ(table.size(), 2u);
        EXPECT_EQ(table[1].distance, g.total_length);
        for (double x : {0.0, 100.0, 360.0, 500.0}) {
            EXPECT_NEAR(axial_stiffness_at(table, x), r.expected_area * 29.0e6, 1e-3) << x;
        }
    }
}

TEST(AxialStiffness, SectionTableAlongThePile) {
    auto m = make_pile();
    m->section_area_mode = 2;
    m->section_row_count = 3;
    m->elastic_modulus = 1000.0;
    m->section_table[1] = {5.0, 100.0};  // ft, in2
    m->section_table[2] = {15.0, 50.0};
    m->section_table[3] = {25.0, 50.0};
    const auto table = axial_stiffness_table(*m, settlement_geometry(*m));
    ASSERT_EQ(table.size(), 3u);
    struct Row {
        double x;  // in from the head
        double expected;
    } rows[] = {
        {0.0, 100000.0},   // before the first row: its value
        {60.0, 100000.0},  // at the first row
        {120.0, 75000.0},  // 10 ft, halfway between the rows at 5 and 15 ft
        {180.0, 50000.0},  // at a row
        {400.0, 50000.0},  // beyond the last row: its value
    };
    for (const Row& r : rows) EXPECT_NEAR(axial_stiffness_at(table, r.x), r.expected, 1e-9);
    // Read down the table (the segments from the head), each scan going on from the last: the
    // same values, also where a distance falls back.
    DepthCursor cursor;
    for (double x : {0.0, 60.0, 61.0, 120.0, 120.0, 179.0, 90.0, 200.0, 400.0}) {
        EXPECT_EQ(axial_stiffness_at(table, x, cursor), axial_stiffness_at(table, x)) << x;
    }
}

// ---- tip movements ----------------------------------------------------------------------------

TEST(TipMovements, DefaultListUnlessAListIsGiven) {
    auto m = make_pile();
    const std::vector<double> inches{0.0001, 0.001, 0.005, 0.01, 0.02, 0.05, 0.08,
                                     0.1,    0.2,   0.5,   0.8,  1.0,  2.0};
    auto list = tip_movements(*m);
    ASSERT_EQ(list.size(), 13u);
    for (std::size_t i = 0; i < 13; ++i) EXPECT_NEAR(list[i], inches[i], 1e-7 * inches[i]);

    m->unit_system = 2;  // the built-in list is converted to metres
    list = tip_movements(*m);
    ASSERT_EQ(list.size(), 13u);
    EXPECT_NEAR(list[0], 0.0001 / 39.37, 1e-7 * 0.0001 / 39.37);
    EXPECT_NEAR(list[12], 2.0 / 39.37, 1e-7 * 2.0 / 39.37);

    m->tip_movement_option = 1;  // option 1 with no values: the built-in list
    m->tip_movement_count = 0;
    EXPECT_EQ(tip_movements(*m).size(), 13u);

    m->tip_movement_count = 3;  // a given list is taken as it stands, also in SI runs
    m->tip_movement_list[1] = 0.5;
    m->tip_movement_list[2] = 5.0;
    m->tip_movement_list[3] = 50.0;
    EXPECT_EQ(tip_movements(*m), (std::vector<double>{0.5, 5.0, 50.0}));

    m->tip_movement_option = 0;  // a count without its option is ignored
    EXPECT_EQ(tip_movements(*m).size(), 13u);
}

// ---- curve sets -------------------------------------------------------------------------------

TEST(PrintedCurveSet, ThreeCurvesPerPairOfPointsAtLeast011Apart) {
    auto m = make_pile();
    m->stickup_length = 10.0;  // stickup curves are not part of the printed set
    m->layer_count = 8;
    set_point(*m, 1, 0.0, 2.0, 0.0, 0.0, 0.9);
    set_point(*m, 2, 15.0, 2.0, 0.0, 0.0, 0.9);    // clay-clay: class 2
    set_point(*m, 3, 15.0, 1.0, 30.0, 0.2, 0.0);   // 2-3: zero thickness, no curves
    set_point(*m, 4, 15.1, 1.0, 30.0, 0.2, 0.0);   // 3-4: 0.1 ft, no curves
    set_point(*m, 5, 15.21, 1.0, 30.0, 0.2, 0.0);  // 4-5: 0.11 ft, sand-sand: class 1
    set_point(*m, 6, 20.0, 3.0, 34.0, 0.2, 0.0);   // 5-6: sand-silt: class 3
    set_point(*m, 7, 20.0, 3.0, 34.0, 0.2, 0.0);
    set_point(*m, 8, 60.0, 3.0, 38.0, 0.2, 0.0);  // 7-8: silt-silt: class 3
    const auto curves = printed_curve_set(*m);
    ASSERT_EQ(curves.size(), 12u);
    const double half_inch = 0.5 / 12.0;
    struct Row {
        std::size_t index;
        double ground_depth;
        int curve_class;
        double phi;  // hand interpolation between the pair
    } rows[] = {
        {0, half_inch, 2, 0.0},
        {1, 7.5, 2, 0.0},
        {2, 15.0 - half_inch, 2, 0.0},
        {3, 15.1 + half_inch, 1, 30.0},
        {6, 15.21 + half_inch, 3, 30.0 + 4.0 * half_inch / 4.79},
        {7, 17.605, 3, 32.0},
        {10, 40.0, 3, 36.0},
        {11, 60.0 - half_inch, 3, 38.0 - 4.0 * half_inch / 40.0},
    };
    for (const Row& r : rows) {
        const TransferCurve& c = curves[r.index];
        EXPECT_NEAR(c.ground_depth, r.ground_depth, 1e-9) << r.index;
        EXPECT_NEAR(c.depth, (c.ground_depth + 10.0) * 12.0, 1e-9) << r.index;
        EXPECT_EQ(c.curve_class, r.curve_class) << r.index;
        EXPECT_NEAR(c.friction_angle, r.phi, 1e-9) << r.index;
        EXPECT_NEAR(c.peak_load_transfer, unit_friction_at(*m, c.ground_depth), 1e-12);
    }
    m->unit_system = 2;  // SI curves stand 0.01 m inside the pair
    EXPECT_NEAR(printed_curve_set(*m)[0].ground_depth, 0.01, 1e-9);
}

TEST(AnalysisCurveSet, NodesSpanTheEmbeddedLengthBelowTheStickup) {
    auto m = make_pile();
    m->stickup_length = 10.0;
    m->pile_length = 40.0;
    m->embedded_length = 30.0;
    m->printed_row_count = 4;
    const auto nodes = analysis_curve_set(*m, settlement_geometry(*m));
    ASSERT_EQ(nodes.size(), 4u);
    const double ground[] = {0.0, 10.0, 20.0, 30.0};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(nodes[k].ground_depth, ground[k], 1e-12);
        EXPECT_NEAR(nodes[k].depth, (10.0 + ground[k]) * 12.0, 1e-9);  // the last one at the tip
    }
    EXPECT_EQ(nodes[0].peak_load_transfer, 0.0);  // the ground node of a pile with stickup
    EXPECT_NEAR(nodes[1].peak_load_transfer, unit_friction_at(*m, 10.0), 1e-12);
    EXPECT_EQ(nodes[0].curve_class, 2);
    EXPECT_EQ(nodes[3].curve_class, 1);
    EXPECT_NEAR(nodes[3].friction_angle, 30.0 + 6.0 * 15.0 / 45.0, 1e-12);

    m->stickup_length = 0.0;  // without stickup the ground node carries its friction
    EXPECT_GT(analysis_curve_set(*m, settlement_geometry(*m))[0].peak_load_transfer, 0.0);

    m->batter_angle = 0.3;  // vertical depths on a battered pile
    const auto battered = analysis_curve_set(*m, settlement_geometry(*m));
    EXPECT_NEAR(battered[3].ground_depth, std::cos(0.3) * 30.0, 1e-12);
}

TEST(AnalysisCurveSet, OneRowGivesOneNodeAtTheGroundAndStorageFollowsTheRun) {
    auto m = make_pile();
    m->printed_row_count = 1;
    const auto one = analysis_curve_set(*m, settlement_geometry(*m));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].ground_depth, 0.0);
    Solver s(*m);
    const LoadSettlementPoint p =
        solve_tip_movement(*m, s.g, s.nodes, s.stiffness, s.tip, 0.1, nullptr);
    EXPECT_TRUE(std::isfinite(p.head_load));
    EXPECT_GT(p.head_load, p.tip_load);  // the ground curve is read over the whole pile

    m->printed_row_count = 500;  // more nodes than the 490 curves of old
    m->increment_count = 500;
    m->embedded_length = 499.0;
    EXPECT_EQ(analysis_curve_set(*m, settlement_geometry(*m)).size(), 500u);
}

TEST(ShaftLoadTransfer, WalksTheNodesAboveTheTipNode) {
    const std::vector<TransferCurve> nodes{flat_curve(0.0, 1.0), flat_curve(10.0, 2.0),
                                           flat_curve(20.0, 3.0), flat_curve(30.0, 4.0)};
    struct Row {
        double depth;
        double expected;  // from the node values 1, 2, 3, 4 at depths 0, 10, 20, 30
    } rows[] = {
        {-5.0, 1.0},                            // above the first node: the first curve
        {0.0, 1.0},                             // at a node: that curve alone
        {5.0, 1.5},                             // between nodes: linear in depth
        {10.0, 2.0}, {15.0, 2.5}, {20.0, 3.0},  // the last node of the walk
        {25.0, 3.0},  // below it: that node alone, the tip node is not read
        {30.0, 3.0},
    };
    for (const Row& r : rows) {
        EXPECT_NEAR(shaft_load_transfer(nodes, r.depth, 5.0), r.expected, 1e-12) << r.depth;
    }
    EXPECT_EQ(shaft_load_transfer(std::span(nodes).first(1), 25.0, 5.0), 1.0);
    EXPECT_EQ(shaft_load_transfer(nodes, 15.0, 0.0), 0.0);  // no movement, no transfer
}

// ---- segment balance and march ----------------------------------------------------------------

TEST(BalanceSegment, ConstantTransferConvergesInTwoRounds) {
    // t = 2 everywhere: dP = 3 x 2, P_t = 16, P_avg = 13, s_t = 1 + 8 x 13 / 100,
    // u' = 1 + 2 x (10 + 13) / 100 (hand calculation).
    const SegmentBalance b =
        balance_segment(10.0, 1.0, 1.0, 8.0, 3.0, 100.0, [](double) { return 2.0; });
    EXPECT_EQ(b.rounds, 2);
    EXPECT_DOUBLE_EQ(b.top_load, 16.0);
    EXPECT_DOUBLE_EQ(b.average_load, 13.0);
    EXPECT_DOUBLE_EQ(b.top_movement, 1.0 + 8.0 * 13.0 / 100.0);
    EXPECT_DOUBLE_EQ(b.mid_movement, 1.0 + 2.0 * 23.0 / 100.0);
}

TEST(BalanceSegment, StopsAfter1000RoundsAndKeepsTheLast) {
    // The transfer switches off beyond 0.5: u alternates between 0 and 500 for ever.
    const auto switching = [](double u) { return u < 0.5 ? 1000.0 : 0.0; };
    const SegmentBalance b = balance_segment(0.0, 0.0, 0.0, 4.0, 1.0, 1.0, switching);
    EXPECT_EQ(b.rounds, 1000);
    EXPECT_EQ(b.mid_movement, 0.0);  // round 1000 started from u = 500
    EXPECT_EQ(b.top_load, 0.0);
}

TEST(SolveTipMovement, ZeroSideFrictionShortensThePileElastically) {
    for (double stickup : {0.0, 10.0}) {
        auto m = make_pile();
        set_friction(*m, 0.0, 0.0);
        m->stickup_length = stickup;
        Solver s(*m);
        const double w = 0.05;
        const LoadSettlementPoint p =
            solve_tip_movement(*m, s.g, s.nodes, s.stiffness, s.tip, w, nullptr);
        const double l_tot = (stickup + 30.0) * 12.0;
        EXPECT_GT(p.tip_load, 0.0);
        EXPECT_EQ(p.tip_load, tip_load_at(s.tip, w));
        EXPECT_EQ(p.head_load, p.tip_load);
        EXPECT_NEAR(p.head_movement, w + l_tot * p.tip_load / (100.0 * 29.0e6), 1e-12)
            << "stickup " << stickup;
    }
}

TEST(SolveTipMovement, NoTransferAboveTheGroundOrWithinTheZeroFrictionLength) {
    auto m = make_pile();
    m->stickup_length = 10.0;  // head 120 in above the ground
    m->pile_length = 40.0;
    m->printed_row_count = 8;  // segments of 60 in, mid-points 450, 390, ..., 90, 30 in
    const auto rows_for = [&](double zero_friction_length) {
        m->zero_friction_length = zero_friction_length;
        Solver s(*m);
        LoadDistribution d;
        const LoadSettlementPoint p =
            solve_tip_movement(*m, s.g, s.nodes, s.stiffness, s.tip, 0.5, &d);
        EXPECT_EQ(d.segments.size(), 8u);
        // The average load of the segments against the head load, as printed (kips).
        std::vector<bool> carries_head_load;
        for (const DistributionPoint& row : d.segments) {
            carries_head_load.push_back(format_exponent(row.load, 10, 3) ==
                                        format_exponent(p.head_load / 1000.0, 10, 3));
        }
        return carries_head_load;
    };
    // Segments 7 and 8 lie above the ground; segment 6 (mid-point 150 in from the head, 30 in
    // below the ground) transfers load unless the zero friction length reaches past it.
    EXPECT_EQ(rows_for(0.0),
              (std::vector<bool>{false, false, false, false, false, false, true, true}));
    EXPECT_EQ(rows_for(15.0),
              (std::vector<bool>{false, false, false, false, false, true, true, true}));
}

TEST(SolveTipMovement, DistributionGivesMidPointDistanceLoadAndMovement) {
    auto m = make_pile();
    m->printed_row_count = 3;
    Solver s(*m);
    LoadDistribution d;
    const LoadSettlementPoint p = solve_tip_movement(*m, s.g, s.nodes, s.stiffness, s.tip, 0.2, &d);
    ASSERT_EQ(d.segments.size(), 3u);
    EXPECT_DOUBLE_EQ(d.segments[0].position, 25.0);  // 30 ft - 5 ft: the tip segment first
    EXPECT_DOUBLE_EQ(d.segments[2].position, 5.0);
    EXPECT_GT(d.segments[0].movement, 0.2);
    EXPECT_GT(p.head_movement, p.tip_movement);
    EXPECT_GT(p.head_load, p.tip_load);
}

// ---- report section ---------------------------------------------------------------------------

TEST(WriteLoadSettlement, ReportSectionHeadingsUnitsAndTable) {
    auto m = make_pile();
    CapturedOutput o;
    write_load_settlement(*m, o);
    const auto lines = lines_of(o.report_text.str());
    auto find = [&](const std::string& text) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] == text) return static_cast<int>(i);
        }
        return -1;
    };
    EXPECT_EQ(find("            NOTES:"), 2);
    EXPECT_EQ(find("            - A NEGATIVE SELF-WEIGHT VALUE IS DUE TO THE"), -1);
    EXPECT_GT(find("                * COMPUTE LOAD-DISTRIBUTION AND LOAD-SETTLEMENT *"), 0);
    EXPECT_GT(find("           NO.      POINTS        FT.              PSI             IN."), 0);
    EXPECT_GT(find("            KIP               IN."), 0);
    const int units = find("           KIP             IN.              KIP            IN.");
    ASSERT_GT(units, 0);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(units + 1 + 13));
    EXPECT_EQ(lines[static_cast<std::size_t>(units + 1)].substr(55), "0.1000E-03");
    EXPECT_EQ(lines.back().substr(55), "0.2000E+01");

    m->loading_type = 1;  // tension adds the buoyancy note
    CapturedOutput tension;
    write_load_settlement(*m, tension);
    EXPECT_NE(tension.report_text.str().find("\n            - A NEGATIVE SELF-WEIGHT VALUE IS "
                                             "DUE TO THE\n              BOUYANCY EFFECT.\n"),
              std::string::npos);
}

TEST(WriteLoadSettlement, SiUnitLinesAndListedTipMovements) {
    auto m = make_pile();
    m->unit_system = 2;
    choose_unit_labels(*m);
    m->outside_diameter = 609.6;
    m->tip_movement_option = 1;
    m->tip_movement_count = 3;
    m->tip_movement_list[1] = 0.001;
    m->tip_movement_list[2] = 0.01;
    m->tip_movement_list[3] = 0.1;
    CapturedOutput o;
    write_load_settlement(*m, o);
    const auto lines = lines_of(o.report_text.str());
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[lines.size() - 4],
              "           KN.             M.               KN.            M. ");
    EXPECT_EQ(lines.back().substr(55), "0.1000E+00");
    EXPECT_NE(o.report_text.str().find(
                  "\n           NO.      POINTS        M.               KPA             M. \n"),
              std::string::npos);
}

}  // namespace
}  // namespace korva
