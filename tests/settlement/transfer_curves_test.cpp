#include "settlement/transfer_curves.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/numeric.hpp"
#include "settlement/settlement_fixture.hpp"

namespace korva {
namespace {

using testing::make_pile;
using testing::set_point;

TransferCurve curve_with(double peak, int curve_class, double phi = 0.0) {
    TransferCurve c;
    c.peak_load_transfer = peak;
    c.curve_class = curve_class;
    c.friction_angle = phi;
    return c;
}

// ---- depth lookups ----------------------------------------------------------------------------

TEST(TransferCurveLookups, UnitFrictionReadsTheProfileAlongThePileInPsi) {
    auto m = make_pile();  // f_k = 0.5 + 0.05 (k - 1) ksf at L_k = k - 1 ft, k = 1..31
    struct Row {
        double depth;
        double expected_ksf;  // hand values of the linear profile
    } rows[] = {
        {-3.0, 0.5},     // above the first penetration: f_1
        {0.0, 0.5},      // first row
        {7.0, 0.85},     // a tabulated length gives its row
        {7.25, 0.8625},  // a quarter of the way to the next row
        {30.0, 2.0},     // last row
        {45.0, 2.0},     // below the last penetration: f_m
    };
    for (const Row& r : rows) {
        EXPECT_NEAR(unit_friction_at(*m, r.depth), r.expected_ksf * 1000.0 / 144.0, 1e-12)
            << "depth " << r.depth;
    }
    m->unit_system = 2;  // SI values stay in kPa
    EXPECT_NEAR(unit_friction_at(*m, 7.25), 0.8625, 1e-12);
}

TEST(TransferCurveLookups, UnitFrictionFindsTheRowAScanFindsAtEveryRoundedLength) {
    // With 0.1 ft increments neither (k - 1) x 0.1 nor depth / 0.1 is exact, so the row the
    // lookup jumps to must be checked against a plain scan right at and beside every length.
    auto m = make_pile();
    m->length_increment = 0.1;
    m->unit_system = 2;  // kPa: no unit factor
    auto& f = m->transfer.unit_side_friction;
    for (int k = 1; k <= m->increment_count; ++k)
        f[k] = k % 2 == 0 ? 1.0 : 3.0;  // a wrong row shows
    const auto length = [&](int k) { return static_cast<double>(k - 1) * 0.1; };
    const auto scanned = [&](double depth) {
        int k = 2;
        while (length(k) < depth) ++k;
        if (length(k) == depth) return f[k];
        return f[k - 1] + (f[k] - f[k - 1]) * (depth - length(k - 1)) / (length(k) - length(k - 1));
    };
    for (int k = 2; k < m->increment_count; ++k) {
        for (double depth : {std::nextafter(length(k), 0.0), length(k),
                             std::nextafter(length(k), 10.0), length(k) + 0.03}) {
            // exact: beside a length, a neighbouring row's reading differs in the last bits only
            EXPECT_EQ(unit_friction_at(*m, depth), scanned(depth)) << depth;
        }
    }
}

TEST(TransferCurveLookups, UnitFrictionOfAMethodThatDidNotRunIsZero) {
    auto m = make_pile();
    ASSERT_NE(unit_friction_at(*m, 10.0), 0.0);
    m->transfer_method = kNgi;
    m->transfer.computed = false;  // the run hands over nothing for a method that did not run
    EXPECT_EQ(unit_friction_at(*m, 10.0), 0.0);
    m->transfer_method = 99;  // no such method: nothing either
    m->transfer.computed = true;
    EXPECT_EQ(unit_friction_at(*m, 10.0), 0.0);
}

TEST(TransferCurveLookups, SoilTypeWalksTheLayersTwoPointsAtATime) {
    auto m = make_pile();  // clay 0-15 ft, sand 15-60 ft
    set_point(*m, 5, 60.0, 3.0, 32.0, 0.0, 0.0);
    set_point(*m, 6, 70.0, 3.0, 32.0, 0.0, 0.0);
    m->layer_count = 6;
    struct Row {
        double depth;
        int expected;  // the bottom point of the first layer reaching the depth
    } rows[] = {{-1.0, 2}, {0.0, 2},  {10.0, 2}, {15.0, 2}, {15.5, 1},
                {60.0, 1}, {65.0, 3}, {70.0, 3}, {80.0, 3}};
    for (const Row& r : rows) EXPECT_EQ(soil_type_at(*m, r.depth), r.expected) << r.depth;
}

TEST(TransferCurveLookups, ZPeakAndTResidualInterpolateInsideALayer) {
    auto m = make_pile();
    // Layer 1 from 0 to 10 ft with z_peak 0.1 -> 0.3 in; layer 2 from 20 to 20 ft (zero thickness)
    // with 0.5 and 0.7; a gap between them.
    m->layer_count = 4;
    set_point(*m, 1, 0.0, 2.0, 0.0, 0.1, 0.8);
    set_point(*m, 2, 10.0, 2.0, 0.0, 0.3, 0.6);
    set_point(*m, 3, 20.0, 2.0, 0.0, 0.5, 0.5);
    set_point(*m, 4, 20.0, 2.0, 0.0, 0.7, 0.4);
    struct Row {
        double depth;
        double z_peak;
        double t_residual;  // hand interpolation
    } rows[] = {
        {-2.0, 0.1, 0.8},  // above the ground: point 1
        {0.0, 0.1, 0.8},   // the depth of point 1
        {5.0, 0.2, 0.7},   // halfway through layer 1
        {10.0, 0.5, 0.5},  // not above point 2, and not the depth of point 3: on to layer 2,
                           // whose points share one depth: the upper point's value
        {15.0, 0.5, 0.5},  // in the gap, read by the zero-thickness layer below: upper point
        {20.0, 0.7, 0.4},  // at the last point: its value
        {30.0, 0.7, 0.4},  // below the last point
    };
    for (const Row& r : rows) {
        EXPECT_NEAR(z_peak_at(*m, r.depth), r.z_peak, 1e-12) << r.depth;
        EXPECT_NEAR(t_residual_at(*m, r.depth), r.t_residual, 1e-12) << r.depth;
    }
    // The depth of an odd point (the top of the next layer) takes that point's value.
    set_point(*m, 3, 12.0, 2.0, 0.0, 0.5, 0.5);
    set_point(*m, 4, 20.0, 2.0, 0.0, 0.7, 0.4);
    EXPECT_NEAR(z_peak_at(*m, 12.0), 0.5, 1e-12);
    // A depth in the gap above layer 2 extends layer 2's line upwards: 0.5 - 0.2 x 2 / 8.
    EXPECT_NEAR(z_peak_at(*m, 10.0), 0.45, 1e-12);
}

TEST(TransferCurveLookups, FrictionAngleIsLinearBetweenConsecutivePoints) {
    auto m = make_pile();  // (0, 0), (15, 0), (15, 30), (60, 36) degrees
    struct Row {
        double depth;
        double expected;  // hand interpolation
    } rows[] = {
        {-5.0, 0.0},   // above the first point: its value
        {10.0, 0.0},   // inside the clay
        {15.0, 0.0},   // the first pair reaching 15 ft ends at point 2
        {37.5, 33.0},  // halfway from 15 to 60 ft
        {60.0, 36.0},  // at the last point
        {75.0, 36.0},  // below the last point: its value
    };
    for (const Row& r : rows) EXPECT_NEAR(friction_angle_at(*m, r.depth), r.expected, 1e-12);
}

// ---- standard family --------------------------------------------------------------------------

TEST(StandardTransferCurve, AWalkGoingOnFromTheLastPairFindsWhatAWalkFromTheTopFinds) {
    // Curves built down a series of depths share one layer cursor; each must equal, bit for bit,
    // the curve built with a walk from the first pair. The layouts put depths on data points,
    // between pairs, on a point deeper than the next pair's bottom and out of order.
    struct Layout {
        const char* name;
        std::vector<double> depths;
    };
    const Layout layouts[] = {
        {"in order", {0.0, 10.0, 10.0, 20.0, 20.0, 35.0, 35.0, 60.0}},
        {"gaps between pairs", {0.0, 10.0, 12.0, 20.0, 25.0, 35.0, 40.0, 60.0}},
        {"out of order", {0.0, 30.0, 5.0, 40.0, 20.0, 50.0, 10.0, 60.0}},
        {"odd count", {0.0, 8.0, 8.0, 16.0, 30.0}},
        // Below 20 ft the walk passes the second pair, whose top (30 ft) lies deeper: a depth of
        // 30 ft is found on that point, not in the third pair.
        {"a pair upside down", {0.0, 10.0, 30.0, 20.0, 40.0, 60.0}},
    };
    std::vector<double> series;
    for (int i = 0; i <= 130; ++i) series.push_back(0.5 * i);
    for (double d : {12.0, 5.0, 25.0, 10.0, 40.0, 20.0, 20.0, 59.5}) series.push_back(d);
    for (const Layout& layout : layouts) {
        auto m = make_pile();
        m->layer_count = static_cast<int>(layout.depths.size());
        for (int i = 1; i <= m->layer_count; ++i) {
            set_point(*m, i, layout.depths[static_cast<std::size_t>(i - 1)], 1.0, 30.0,
                      0.1 + 0.01 * i, 0.5 + 0.02 * i);
        }
        DepthCursor tz_row;
        LayerCursor layer;
        for (double depth : series) {
            TransferCurve walked = curve_with(10.0, 1);
            TransferCurve fresh = curve_with(10.0, 1);
            build_transfer_curve(*m, walked, depth, tz_row, layer);
            build_transfer_curve(*m, fresh, depth);
            for (int j = 1; j <= kCurvePointCount; ++j) {
                EXPECT_EQ(walked.movement[j], fresh.movement[j]) << layout.name << " " << depth;
                EXPECT_EQ(walked.load_transfer[j], fresh.load_transfer[j])
                    << layout.name << " " << depth;
            }
        }
    }
}

TEST(StandardTransferCurve, ClayCurveOnA24InchPileWithDefaults) {
    auto m = make_pile();
    set_point(*m, 1, 0.0, 2.0, 0.0, 0.0, 0.0);  // z_peak and t_residual 0: program values
    set_point(*m, 2, 15.0, 2.0, 0.0, 0.0, 0.0);
    TransferCurve c = curve_with(10.0, 2);
    build_transfer_curve(*m, c, 5.0);
    // z_j / z_p = 0, 0.16, 0.31, 0.57, 0.80, 1, 2, 3, 5, 20 with z_p = 0.01 x 24 in = 0.24 in.
    const double z_ratio[] = {0.0, 0.16, 0.31, 0.57, 0.80, 1.0, 2.0, 3.0, 5.0, 20.0};
    const double t_ratio[] = {0.0, 0.30, 0.50, 0.75, 0.90, 1.0, 0.9, 0.9, 0.9, 0.9};
    EXPECT_EQ(c.point_count, 10);
    EXPECT_NEAR(c.movement[6], 0.24, 1e-7);
    for (int j = 1; j <= 10; ++j) {
        EXPECT_NEAR(c.movement[j], z_ratio[j - 1] * 0.24, 1e-7 * z_ratio[j - 1]) << j;
        EXPECT_NEAR(c.load_transfer[j], t_ratio[j - 1] * 10.0, 1e-6) << j;
    }
}

TEST(StandardTransferCurve, SandCurveKeepsThePeakAndGivenValuesAreUsed) {
    auto m = make_pile();  // sand points: z_peak 0.2 in
    TransferCurve sand = curve_with(8.0, 1);
    build_transfer_curve(*m, sand, 30.0);
    EXPECT_NEAR(sand.movement[6], 0.2, 1e-12);
    EXPECT_NEAR(sand.movement[10], 4.0, 1e-6);  // 20 z_p
    for (int j = 6; j <= 10; ++j) EXPECT_EQ(sand.load_transfer[j], 8.0) << j;

    // A clay curve in a layer with z_peak 0.119 in and t_residual 0.72.
    set_point(*m, 1, 0.0, 2.0, 0.0, 0.119, 0.72);
    set_point(*m, 2, 15.0, 2.0, 0.0, 0.119, 0.72);
    TransferCurve clay = curve_with(10.0, 2);
    build_transfer_curve(*m, clay, 5.0);
    EXPECT_NEAR(clay.movement[6], 0.119, 1e-12);
    EXPECT_NEAR(clay.load_transfer[7], 7.2, 1e-12);

    // Silt (class 3) takes the sand shape.
    TransferCurve silt = curve_with(10.0, 3);
    build_transfer_curve(*m, silt, 5.0);
    EXPECT_EQ(silt.load_transfer[10], 10.0);
}

TEST(StandardTransferCurve, SiDefaultZPeakIsOnePercentOfTheDiameterInMetres) {
    auto m = make_pile();
    m->unit_system = 2;
    m->outside_diameter = 609.6;  // mm
    set_point(*m, 1, 0.0, 2.0, 0.0, 0.0, 0.9);
    TransferCurve c = curve_with(50.0, 2);
    build_transfer_curve(*m, c, 1.0);
    EXPECT_NEAR(c.movement[6], 0.006096, 1e-9);
}

TEST(StandardTransferCurve, ZeroPeakGivesZeroLoadTransferAtTheNormalMovements) {
    auto m = make_pile();
    TransferCurve c = curve_with(0.0, 1);
    build_transfer_curve(*m, c, 30.0);
    for (int j = 1; j <= 10; ++j) EXPECT_EQ(c.load_transfer[j], 0.0);
    EXPECT_NEAR(c.movement[10], 4.0, 1e-6);
}

// ---- USACE family -----------------------------------------------------------------------------

TEST(UsaceTransferCurve, SandModulusAgainstFrictionAngle) {
    struct Row {
        double phi;
        double expected;  // psf per inch, from the modulus table
    } rows[] = {
        {20.0, 6000.0},  {28.0, 6000.0},   {30.0, 8666.6},  // 6000 + 1333.3 x 2
        {31.0, 9999.9},  // the rising branch ends just short of 10000
        {31.5, 10000.0}, {32.0, 10000.0},  {34.0, 12666.6},  // 10000 + 1333.3 x 2
        {34.5, 14000.0},                                     // the step after 34 degrees
        {35.0, 14000.0}, {36.5, 15999.95},                   // 14000 + 1333.3 x 1.5
        {38.0, 17999.9}, {38.5, 18000.0},
    };
    for (const Row& r : rows) EXPECT_NEAR(usace_sand_modulus(r.phi), r.expected, 2e-3) << r.phi;
}

TEST(UsaceTransferCurve, SandCurveIsTheHyperbolaInPsf) {
    auto m = make_pile();
    m->transfer_method = kUsace;
    TransferCurve c = curve_with(10.0, 1, 34.0);
    build_transfer_curve(*m, c, 30.0);
    // t = z / (z / 1440 + 1 / 12666.6) psf / 144, z in inches (hand calculation).
    EXPECT_NEAR(c.movement[2], 0.01, 1e-9);
    EXPECT_NEAR(c.load_transfer[2], 0.808507, 1e-6);
    EXPECT_NEAR(c.load_transfer[9], 8.147505, 1e-6);   // z = 0.5 in
    EXPECT_NEAR(c.load_transfer[10], 9.887593, 1e-6);  // z = 10 in
    EXPECT_EQ(c.load_transfer[1], 0.0);

    TransferCurve none = curve_with(0.0, 1, 34.0);  // tau_f below 1.0E-9 psf
    build_transfer_curve(*m, none, 30.0);
    for (int j = 1; j <= 10; ++j) EXPECT_EQ(none.load_transfer[j], 0.0);
}

TEST(UsaceTransferCurve, ClayCurveHasFixedMovementsAndEndsAt10InchesInSi) {
    auto m = make_pile();
    m->transfer_method = kUsace;
    TransferCurve c = curve_with(20.0, 2);
    build_transfer_curve(*m, c, 5.0);
    const double z[] = {0.0, 0.01, 0.02, 0.04, 0.06, 0.08, 0.12, 0.16, 0.50, 10.0};
    const double t[] = {0.0, 0.18, 0.38, 0.79, 0.97, 1.0, 0.97, 0.93, 0.93, 0.93};
    for (int j = 1; j <= 10; ++j) {
        EXPECT_NEAR(c.movement[j], z[j - 1], 1e-7) << j;
        EXPECT_NEAR(c.load_transfer[j], t[j - 1] * 20.0, 1e-6) << j;
    }
    m->unit_system = 2;
    TransferCurve si = curve_with(20.0, 2);
    build_transfer_curve(*m, si, 5.0);
    EXPECT_NEAR(si.movement[10], 10.0 / 39.37, 1e-7);
    EXPECT_NEAR(si.load_transfer[10], 0.93 * 20.0, 1e-6);
}

// ---- t-z multipliers --------------------------------------------------------------------------

TEST(TransferCurveLookups, ScansGoingOnFromTheLastGiveTheLookupsFromTheTop) {
    // Nodes and listed depths come down the pile, so each scan goes on where the last stopped.
    // Whatever the order of the rows (the t-z rows here are not sorted), a series of depths that
    // rise, repeat, fall back and leave the tables must read exactly what lookups from the first
    // row read.
    auto m = make_pile();
    set_point(*m, 5, 60.0, 3.0, 32.0, 0.0, 0.0);
    set_point(*m, 6, 70.0, 1.0, 38.0, 0.0, 0.0);
    m->layer_count = 6;
    m->tz_multiplier_option = 1;
    m->tz_multiplier_count = 5;
    m->tz_multiplier_table[1] = {5.0, 1.0, 1.0};
    m->tz_multiplier_table[2] = {30.0, 3.0, 0.5};
    m->tz_multiplier_table[3] = {20.0, 2.0, 2.0};  // out of order
    m->tz_multiplier_table[4] = {45.0, 0.5, 1.5};
    m->tz_multiplier_table[5] = {65.0, 1.5, 1.0};
    DepthCursor soil;
    DepthCursor angle;
    DepthCursor row;
    for (double d : {-1.0, 0.0, 3.0, 15.0, 15.0, 17.5, 25.0, 33.0, 33.0, 12.0, 22.0, 50.0, 62.0,
                     70.0, 90.0, 40.0}) {
        EXPECT_EQ(soil_type_at(*m, d, soil), soil_type_at(*m, d)) << d;
        EXPECT_EQ(friction_angle_at(*m, d, angle), friction_angle_at(*m, d)) << d;
        TransferCurve scanned = curve_with(8.0, 1);
        TransferCurve from_top = curve_with(8.0, 1);
        build_transfer_curve(*m, scanned, d, row);
        build_transfer_curve(*m, from_top, d);
        for (int j = 1; j <= 10; ++j) {
            EXPECT_EQ(scanned.load_transfer[j], from_top.load_transfer[j]) << d;
            EXPECT_EQ(scanned.movement[j], from_top.movement[j]) << d;
        }
    }
}

TEST(TzMultipliers, ScaleByTheRowsAroundTheDepth) {
    auto m = make_pile();
    m->tz_multiplier_option = 1;
    m->tz_multiplier_count = 2;
    m->tz_multiplier_table[1] = {10.0, 2.0, 1.0};
    m->tz_multiplier_table[2] = {20.0, 4.0, 0.5};
    struct Row {
        double depth;
        double t_multiplier;
        double z_multiplier;  // first row above, last row below, linear between
    } rows[] = {
        {0.0, 2.0, 1.0}, {10.0, 2.0, 1.0}, {12.5, 2.5, 0.875}, {20.0, 4.0, 0.5}, {40.0, 4.0, 0.5}};
    for (const Row& r : rows) {
        TransferCurve c;
        for (int j = 1; j <= 10; ++j) {
            c.load_transfer[j] = static_cast<double>(j);
            c.movement[j] = 0.1 * static_cast<double>(j);
        }
        apply_tz_multipliers(*m, c, r.depth);
        EXPECT_NEAR(c.load_transfer[10], 10.0 * r.t_multiplier, 1e-12) << r.depth;
        EXPECT_NEAR(c.movement[10], 1.0 * r.z_multiplier, 1e-12) << r.depth;
    }
}

TEST(TzMultipliers, AppliedOnceByTheBuilderAndOneRowAppliesEverywhere) {
    auto m = make_pile();
    TransferCurve plain = curve_with(8.0, 1);
    build_transfer_curve(*m, plain, 30.0);
    m->tz_multiplier_option = 1;
    m->tz_multiplier_count = 1;
    m->tz_multiplier_table[1] = {5.0, 2.0, 1.0};
    TransferCurve doubled = curve_with(8.0, 1);
    build_transfer_curve(*m, doubled, 30.0);
    for (int j = 1; j <= 10; ++j) {
        EXPECT_EQ(doubled.load_transfer[j], 2.0 * plain.load_transfer[j]);  // once, not twice
        EXPECT_EQ(doubled.movement[j], plain.movement[j]);
    }
    m->tz_multiplier_option = 0;  // a table without its option is not applied
    TransferCurve off = curve_with(8.0, 1);
    build_transfer_curve(*m, off, 30.0);
    EXPECT_EQ(off.load_transfer[10], 8.0);
}

// ---- tip curve --------------------------------------------------------------------------------

TEST(TipCurve, StandardFamilyScalesTheApiPointsInPounds) {
    auto m = make_pile();  // Q_p = 200 kips, D = 24 in
    const TipCurve tip = build_tip_curve(*m);
    const double w[] = {0.0, 0.0005, 0.001, 0.002, 0.013, 0.042, 0.073, 0.1, 0.15, 0.2};
    const double q[] = {0.0, 0.0625, 0.125, 0.25, 0.5, 0.75, 0.9, 1.0, 1.0, 1.0};
    for (int j = 1; j <= 10; ++j) {
        EXPECT_NEAR(tip.movement[j], w[j - 1] * 24.0, 1e-6) << j;
        EXPECT_NEAR(tip.load[j], q[j - 1] * 200000.0, 1e-2) << j;
    }
    m->tip_curve_option = 1;
    m->tip_load_multiplier = 0.93;
    m->tip_movement_multiplier = 1.39;
    const TipCurve scaled = build_tip_curve(*m);
    EXPECT_NEAR(scaled.load[8], 0.93 * 200000.0, 1e-6);
    EXPECT_NEAR(scaled.movement[8], 1.39 * tip.movement[8], 1e-12);
}

TEST(TipCurve, AMethodThatDidNotRunGivesNoFrictionAndNoTipLoad) {
    // A transfer method whose method did not run (a cone-based one without the soil table) has
    // result columns nothing wrote: they are not read, and its friction and tip load are 0.
    auto m = make_pile();
    m->transfer_method = kIcp;
    TransferMethodResult& r = m->transfer;
    r.computed = false;
    r.unit_side_friction.fill(std::nan(""));
    r.tip_end_bearing = std::nan("");
    for (double depth : {0.0, 7.25, 30.0, 45.0}) {
        EXPECT_EQ(std::signbit(unit_friction_at(*m, depth)), false) << depth;
        EXPECT_EQ(unit_friction_at(*m, depth), 0.0) << depth;
    }
    const TipCurve tip = build_tip_curve(*m);
    for (int j = 1; j <= 10; ++j) EXPECT_EQ(tip.load[j], 0.0) << j;
}

TEST(TipCurve, UsaceSandTipRisesAboveQpBeyondTheMobilisingMovement) {
    auto m = make_pile();
    m->transfer_method = kUsace;
    m->embedded_length = 40.0;
    m->pile_length = 40.0;
    m->increment_count = 41;
    testing::set_tip_bearing(*m, 100.0);
    m->layer_count = 2;
    set_point(*m, 1, 0.0, 1.0, 30.0, 0.0, 0.0);
    set_point(*m, 2, 50.0, 1.0, 37.5, 0.0, 0.0);
    // At the tip (40 ft) phi = 36 degrees: exponent 0.333; w_b = 0.05 x 24 = 1.2 in.
    TipCurve tip = build_tip_curve(*m);
    const double w[] = {0.0, 0.0001, 0.005, 0.01, 0.05, 0.1, 0.2, 0.5, 1.0, 2.0};
    for (int j = 1; j <= 10; ++j) {
        EXPECT_NEAR(tip.movement[j], w[j - 1], 1e-7);
        EXPECT_NEAR(tip.load[j], 100000.0 * std::pow(tip.movement[j] / 1.2, sp(0.333f)), 1e-2);
    }
    EXPECT_GT(tip.load[10], 100000.0);
    // phi = 42 degrees at the tip: exponent 0.25.
    m->layers[2].friction_angle = 45.0;
    tip = build_tip_curve(*m);
    EXPECT_NEAR(tip.load[10], 100000.0 * std::pow(2.0 / 1.2, 0.25), 1e-2);
    // phi = 28 degrees at the tip: exponent 0.5.
    m->layers[2].friction_angle = 27.5;
    tip = build_tip_curve(*m);
    EXPECT_NEAR(tip.load[10], 100000.0 * std::sqrt(2.0 / 1.2), 1e-2);
    // A movement given on the segment below the tip replaces 0.05 D.
    m->seg.settlement_method_parameter[41] = 0.5;
    tip = build_tip_curve(*m);
    EXPECT_NEAR(tip.load[8], 100000.0, 1e-6);  // w = w_b
    // A tip below the last segment reads the last segment, never past it.
    m->segment_count = 30;
    m->seg.settlement_method_parameter[30] = 0.2;
    m->seg.settlement_method_parameter[31] = 0.5;
    tip = build_tip_curve(*m);
    EXPECT_NEAR(tip.load[7], 100000.0, 1e-2);  // w = 0.2 in = w_b of segment 30
}

TEST(TipCurve, UsaceTipSoilIsTakenAtTheEmbeddedTipNotBelowTheStickup) {
    auto m = make_pile();
    m->transfer_method = kUsace;
    m->stickup_length = 10.0;
    m->pile_length = 40.0;  // stickup included
    m->embedded_length = 30.0;
    testing::set_tip_bearing(*m, 100.0);
    // Clay to 35 ft, sand below: the tip at 30 ft stands in clay; 40 ft would be sand.
    set_point(*m, 1, 0.0, 2.0, 0.0, 0.0, 0.9);
    set_point(*m, 2, 35.0, 2.0, 0.0, 0.0, 0.9);
    set_point(*m, 3, 35.0, 1.0, 34.0, 0.0, 0.0);
    set_point(*m, 4, 60.0, 1.0, 34.0, 0.0, 0.0);
    const TipCurve tip = build_tip_curve(*m);
    // Clay: Q = min(Q_p, 0.5 Q_p sqrt(w / (2 x 0.005 x 24))), hand values.
    EXPECT_NEAR(tip.load[4], 100000.0 * 0.5 * std::sqrt(0.01 / 0.24), 0.5);
    EXPECT_NEAR(tip.load[10], 100000.0, 1e-6);
}

TEST(TipCurve, LoadAtAMovement) {
    TipCurve tip;
    for (int j = 1; j <= 10; ++j) {
        tip.movement[j] = static_cast<double>(j - 1);
        tip.load[j] = 10.0 * static_cast<double>(j - 1);
    }
    EXPECT_EQ(tip_load_at(tip, -1.0), 0.0);  // no movement, no load
    EXPECT_EQ(tip_load_at(tip, 0.0), 0.0);
    EXPECT_NEAR(tip_load_at(tip, 2.5), 25.0, 1e-12);
    EXPECT_EQ(tip_load_at(tip, 4.0), 40.0);
    EXPECT_EQ(tip_load_at(tip, 50.0), 90.0);  // beyond the last point: its load

    TransferCurve c;
    c.load_transfer = tip.load;
    c.movement = tip.movement;
    EXPECT_EQ(load_transfer_at(c, -0.5), 0.0);
    EXPECT_NEAR(load_transfer_at(c, 8.5), 85.0, 1e-12);
    EXPECT_EQ(load_transfer_at(c, 9.0), 90.0);
}

TEST(TransferCurveReading, SearchFromAHintReadsAsTheScanFromTheFirstPoint) {
    // A polyline whose movements never fall, with a repeated movement (a vertical step: the scan
    // takes the first of the two points) and a first point above 0. From every hint, at every
    // kind of movement, the reading is polyline_at's to the bit; the hint ends on the point found.
    Array1<double, kCurvePointCount> xs;
    Array1<double, kCurvePointCount> ys;
    const double movements[kCurvePointCount] = {0.1, 0.2, 0.2, 0.5, 0.7, 1.0, 1.0, 1.5, 2.0, 3.0};
    for (int j = 1; j <= kCurvePointCount; ++j) {
        xs[j] = movements[j - 1];
        ys[j] = 7.0 * static_cast<double>(j) + (j % 2 == 0 ? 0.3 : 0.0);
    }
    const double nan = std::nan("");
    const double probes[] = {-1.0, 0.0, 0.05, 0.1,  0.15, 0.2, 0.2000001,
                             0.6,  1.0, 1.2,  2.99, 3.0,  9.0, nan};
    for (int n : {1, 2, 7, kCurvePointCount}) {
        ASSERT_TRUE(polyline_rises(xs, n));
        for (double x : probes) {
            const double scan = polyline_at(xs, ys, n, x);
            for (int start = -1; start <= kCurvePointCount + 1; ++start) {
                int hint = start;
                const double read = rising_polyline_at(xs, ys, n, x, hint);
                if (std::isnan(scan)) {
                    EXPECT_TRUE(std::isnan(read)) << n << " " << x << " " << start;
                } else {
                    EXPECT_EQ(read, scan) << n << " " << x << " " << start;
                }
            }
        }
    }
    // Movements that fall somewhere, or are not numbers, are read by the scan alone.
    Array1<double, kCurvePointCount> falling = xs;
    falling[5] = 0.4;  // below the 0.5 of point 4
    EXPECT_FALSE(polyline_rises(falling, kCurvePointCount));
    EXPECT_TRUE(polyline_rises(falling, 4));
    Array1<double, kCurvePointCount> unknown = xs;
    unknown[3] = nan;
    EXPECT_FALSE(polyline_rises(unknown, kCurvePointCount));
}

}  // namespace
}  // namespace korva
