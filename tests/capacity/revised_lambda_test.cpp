#include "capacity/revised_lambda.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "capacity/accumulation.hpp"
#include "capacity_fixture.hpp"
#include "model/numeric.hpp"

namespace korva {
namespace {

using testing::make_grid;
using testing::set_clay;
using testing::set_sand;

constexpr double kPerimeter12In = sp(3.14159f);  // perimeter of a 12 in. pile, ft

// 1 ft segments of clay (su 1 ksf) under sigma'v = 0.1 ksf per foot; a 12 in. pile with a tip
// area of 1 ft2 (144 in2) and the given modulus (psi).
std::unique_ptr<AnalysisModel> column(int segments, double embedded_length, double modulus) {
    auto m = make_grid(segments, 1.0, embedded_length);
    m->outside_diameter = 12.0;
    m->tip_area = 1.0;
    m->elastic_modulus = modulus;
    for (int i = 1; i <= segments; ++i) {
        set_clay(*m, i, 1.0, 0.0);
        m->effective_vertical_stress(1, i) = 0.1 * static_cast<double>(i - 1);
        m->effective_vertical_stress(2, i) = 0.1 * static_cast<double>(i);
    }
    return m;
}

// A modulus so small that lambda sits at its floor of 0.14 at every penetration below the surface.
constexpr double kSoftModulus = 1.0e-6;

TEST(LambdaSideFriction, LambdaFollowsTheLogarithmOfTheCompressibilityRatioDownToItsFloor) {
    // Penetration 2 (z = 1 ft) in segment 1: mean stress 0.05 ksf, mean strength X_1. Clay:
    // X = su = 1, X / sigma = 20. Sand K 0.5, phi 30: X = 0.5 x 0.05 tan 30, X / sigma = 0.289.
    // The modulus is chosen to give the ratio Pi; lambda is read back from Q = lambda (sigma +
    // 2 X) P z, which the first increment passes on whole.
    struct Row {
        bool clay;
        double ratio;
        double expected;  // hand: 0.232 - 0.032 ln Pi (X / sigma >= 0.4), 0.178 - 0.016 ln Pi
    } rows[] = {
        {true, std::numbers::e, 0.2}, {false, std::numbers::e, 0.162}, {true, 1.0, 0.232},
        {true, 17.0, 0.1413372},   // just above the floor (reached at 17.73)
        {true, 20.0, 0.14},        // 0.1361 below the floor
        {false, 10.0, 0.1411586},  // just above the floor (reached at 10.75)
        {false, 12.0, 0.14},       // 0.1382 below the floor
    };
    for (const Row& r : rows) {
        auto m = column(2, 1.0, 1.0);
        double strength = 1.0;
        if (!r.clay) {
            set_sand(*m, 1, 30.0, 0.5);
            set_sand(*m, 2, 30.0, 0.5);
            strength = 0.5 * 0.05 * std::tan(std::numbers::pi / 6.0);
        }
        // Pi = 3141.59 OD z^2 X / (a E 0.1) with OD 12 in., z 1 ft, a 144 in2.
        m->elastic_modulus = sp(3141.59f) * 12.0 * strength / (144.0 * sp(0.1f) * r.ratio);
        const auto out = testing::run_routine(*m, kRevisedLambda);
        const double lambda = out->skin_friction[2] / ((0.05 + 2.0 * strength) * kPerimeter12In);
        EXPECT_NEAR(lambda, r.expected, 1e-6) << (r.clay ? "clay" : "sand") << " Pi " << r.ratio;
    }
}

TEST(LambdaSideFriction, AveragesStressAndStrengthOverTheEmbeddedDepth) {
    // lambda at its floor 0.14; segment 2 is sand with K 1 and phi 45, so X_2 = 0.15 ksf.
    auto m = column(4, 3.0, kSoftModulus);
    set_sand(*m, 2, 45.0, 1.0);
    m->seg.undrained_shear_strength[3] = 3.0;
    const auto out = testing::run_routine(*m, kRevisedLambda);
    const double p = kPerimeter12In;
    // Hand calculation, Q = 0.14 (sigma + 2 X) P z:
    // z = 1: sigma 0.05, X 1                                     -> 0.14 x 2.05 x 1 = 0.287
    // z = 2: sigma (0.05 + 0.15) / 2 = 0.1, X (1 + 0.15) / 2     -> 0.14 x 1.25 x 2 = 0.35
    // z = 3: sigma (0.05 + 0.15 + 0.25) / 3 = 0.15, X 4.15 / 3   -> 0.14 x 2.91667 x 3 = 1.225
    const double cumulative[] = {0.0, 0.287, 0.35, 1.225};
    for (int k = 1; k <= 4; ++k) {
        const double c = cumulative[static_cast<std::size_t>(k - 1)];
        EXPECT_NEAR(out->skin_friction[k], c * p, 1e-6) << "k = " << k;
    }
    EXPECT_NEAR(out->unit_side_friction[3], 0.35 - 0.287, 1e-6);
    EXPECT_NEAR(out->unit_side_friction[4], 1.225 - 0.35, 1e-6);
}

TEST(LambdaSideFriction, FirstPenetrationCarriesNoFrictionInCompressionOrTension) {
    for (int loading : {0, 1}) {
        auto m = column(3, 2.0, 3.0e4);
        m->loading_type = loading;
        m->tension_factor = 0.7;
        const auto out = testing::run_routine(*m, kRevisedLambda);
        EXPECT_EQ(out->unit_side_friction[1], 0.0) << "loading " << loading;
        EXPECT_EQ(out->skin_friction[1], 0.0) << "loading " << loading;
        EXPECT_GT(out->skin_friction[2], 0.0) << "loading " << loading;
    }
}

TEST(LambdaSideFriction, CumulativeFrictionNeverDecreasesWhereTheAveragesFall) {
    // A strong crust over very soft clay: the mean strength falls with depth and lambda with it,
    // so Q falls below the friction already accumulated and the previous unit friction carries on.
    auto m = column(30, 25.0, 3.0e4);
    for (int i = 1; i <= 30; ++i) {
        m->seg.undrained_shear_strength[i] = i <= 3 ? 5.0 : 0.01;
        m->effective_vertical_stress(1, i) = 0.001 * static_cast<double>(i - 1);
        m->effective_vertical_stress(2, i) = 0.001 * static_cast<double>(i);
    }
    const auto out = testing::run_routine(*m, kRevisedLambda);
    const double p = kPerimeter12In;
    int carried = 0;
    for (int k = 2; k <= 26; ++k) {
        const double gain = out->skin_friction[k] - out->skin_friction[k - 1];
        EXPECT_GT(gain, 0.0) << "k = " << k;
        if (out->unit_side_friction[k] == out->unit_side_friction[k - 1]) {
            ++carried;
            EXPECT_NEAR(gain, p * out->unit_side_friction[k - 1], 1e-12) << "k = " << k;
        }
    }
    EXPECT_GT(carried, 0) << "the profile must make Q fall somewhere";
}

TEST(LambdaSideFriction, TensionScalesTheCumulativeFrictionByTheTensionFactor) {
    auto compression = column(6, 5.0, 3.0e4);
    auto tension = column(6, 5.0, 3.0e4);
    tension->loading_type = 1;
    tension->tension_factor = 0.7;
    const auto compression_p = testing::run_routine(*compression, kRevisedLambda);
    const auto tension_p = testing::run_routine(*tension, kRevisedLambda);
    const double p = kPerimeter12In;
    for (int k = 2; k <= 6; ++k) {
        const double c = tension_p->skin_friction[k];
        EXPECT_NEAR(c, 0.7 * compression_p->skin_friction[k], 1e-12) << "k = " << k;
        // The unit friction is the growth of the factored sum.
        EXPECT_NEAR(tension_p->unit_side_friction[k], (c - tension_p->skin_friction[k - 1]) / p,
                    1e-12)
            << "k = " << k;
    }
}

TEST(LambdaSideFriction, ZeroFrictionLengthRemovesStrengthButKeepsStress) {
    // Strength removed by the zero friction length must act exactly like zero strength in those
    // segments: segments whose bottom lies at or above it lose their strength, the one that
    // contains it keeps its strength.
    auto reference = column(5, 4.0, 3.0e4);
    reference->seg.undrained_shear_strength[1] = 0.0;
    reference->seg.undrained_shear_strength[2] = 0.0;
    const auto reference_p = testing::run_routine(*reference, kRevisedLambda);
    for (double zfl : {2.0, 2.0 + 5.0e-7, 2.5}) {
        auto m = column(5, 4.0, 3.0e4);
        m->zero_friction_length = zfl;
        const auto out = testing::run_routine(*m, kRevisedLambda);
        for (int k = 1; k <= 5; ++k) {
            EXPECT_EQ(out->skin_friction[k], reference_p->skin_friction[k])
                << "zero friction length " << zfl << ", k = " << k;
        }
    }
    auto full = column(5, 4.0, 3.0e4);
    const auto full_p = testing::run_routine(*full, kRevisedLambda);
    EXPECT_GT(full_p->skin_friction[5], reference_p->skin_friction[5]);
}

TEST(LambdaSideFriction, LimitAndLrfdFactorOfSegmentKIncludingBeyondTheLastSegment) {
    // Three segments, 3 ft embedded: penetration 4 takes the values of segment 3. lambda 0.14.
    auto m = column(3, 3.0, kSoftModulus);
    m->seg.max_unit_friction[3] = 0.1;
    m->seg.lrfd_friction_factor[2] = 0.5;
    m->seg.lrfd_friction_factor[3] = 0.8;
    const auto out = testing::run_routine(*m, kRevisedLambda);
    const double p = kPerimeter12In;
    // lambda is the single-precision 0.14, hence the tolerance.
    // Unfactored: C(2) = Q(2) = 0.287 P; C(3) and C(4) grow by the limit 0.1 x 1 ft x P.
    const double factored[] = {0.0, 0.1435, 0.2235, 0.3035};  // increments x 0.5, 0.8, 0.8
    for (int k = 1; k <= 4; ++k) {
        const auto s = static_cast<std::size_t>(k - 1);
        EXPECT_NEAR(out->skin_friction[k], factored[s] * p, 1e-7) << "k = " << k;
    }
    EXPECT_NEAR(out->unit_side_friction[2], 0.287, 1e-7);  // never factored
    EXPECT_NEAR(out->unit_side_friction[3], 0.1, 1e-12);
    EXPECT_NEAR(out->unit_side_friction[4], 0.1, 1e-12);
}

TEST(LambdaSideFriction, SetsPenetrationDepthsToTheVerticalDepths) {
    auto m = column(5, 3.0, 3.0e4);
    m->segment_length = 0.9;  // battered
    testing::run_routine(*m, kRevisedLambda);
    for (int k = 1; k <= 5; ++k) {
        EXPECT_DOUBLE_EQ(m->penetration_depth[k], static_cast<double>(k - 1) * 0.9);
    }
}

// --- end bearing -------------------------------------------------------------------------------

TEST(LambdaEndBearing, LimitTabulatedAgainstTheBearingFactor) {
    struct Row {
        double nq;
        double english_ksf;  // hand calculation from the limit table
        double si_kpa;
    } rows[] = {
        {5.0, 40.0, 1900.0},     // <= 8
        {10.0, 50.0, 2400.0},    // 40 + 5 x 2, 1900 + 250 x 2
        {16.0, 80.0, 3850.0},    // 60 + 5 x 4, 2900 + 237.5 x 4
        {30.0, 150.0, 7200.0},   // 100 + 5 x 10, 4800 + 240 x 10
        {45.0, 225.0, 10800.0},  // 200 + 5 x 5, 9600 + 240 x 5
        {60.0, 250.0, 12000.0},  // > 50
    };
    for (const Row& r : rows) {
        for (int units : {1, 2}) {
            auto m = column(1, 1.0, 3.0e4);
            m->unit_system = units;
            set_sand(*m, 1, 35.0, 1.0);
            m->seg.bearing_factor[1] = r.nq;
            m->effective_vertical_stress(1, 1) = 1.0;
            m->effective_vertical_stress(2, 1) = 1.0e6;
            double q_top = 0.0;
            double q_bottom = 0.0;
            lambda_unit_end_bearing(*m, 1, q_top, q_bottom);
            EXPECT_EQ(q_top, r.nq * 1.0) << "Nq " << r.nq;  // below the limit
            EXPECT_EQ(q_bottom, units == 1 ? r.english_ksf : r.si_kpa) << "Nq " << r.nq;
        }
    }
}

TEST(LambdaEndBearing, EnteredMaximumReplacesTheTableAndTheDefaultFactorIsUsed) {
    auto m = column(2, 1.0, 3.0e4);
    set_sand(*m, 1, 35.0, 1.0);
    set_sand(*m, 2, 35.0, 1.0);
    m->seg.bearing_factor[1] = 0.0;  // the accumulation puts in the API factor at 30: 40
    m->seg.bearing_factor[2] = 30.0;
    m->seg.max_unit_bearing[2] = 170.0;  // above the tabulated 150
    m->effective_vertical_stress(2, 1) = 10.0;
    m->effective_vertical_stress(1, 2) = 10.0;
    m->effective_vertical_stress(2, 2) = 10.0;
    compute_unit_end_bearing(*m, method_by_id(kRevisedLambda));
    EXPECT_EQ(m->segment_unit_end_bearing(1, 1), 0.0);
    EXPECT_EQ(m->segment_unit_end_bearing(2, 1), 200.0);  // 40 x 10 over the limit 100 + 5 x 20
    EXPECT_EQ(m->segment_unit_end_bearing(2, 2), 170.0);  // 30 x 10 = 300 over the entered 170
}

}  // namespace
}  // namespace korva
