// The common step from the rows of a cone test to the profile of a CPT data file: dropped rows,
// order, merged depths, thinning and units.
#include "cpt_import/cone_test.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace korva::cpt_import {
namespace {

ConeTest test_of(const std::vector<RawPoint>& rows) {
    ConeTest test;
    test.rows = rows;
    test.end_line = 40;
    return test;
}

TEST(FinishProfile, DropsMissingAndNegativeRowsOrdersByDepthAndMergesRepeatedDepths) {
    // A cone pulled back 0.02 m repeats 1.00 (mean of 4000 and 5000 kPa) and reverses to 0.98.
    const ConeTest test = test_of({{0.00, 1000.0, false, 10},
                                   {0.02, -15.0, false, 11},  // zero drift: dropped
                                   {0.50, 9999.0, true, 12},  // void: dropped
                                   {1.00, 4000.0, false, 13},
                                   {0.98, 3900.0, false, 14},
                                   {1.00, 5000.0, false, 15},
                                   {1.50, 6000.0, false, 16}});
    ConeProfile p;
    ASSERT_FALSE(finish_profile(test, UnitChoice::Si, "a.gef", p));
    EXPECT_EQ(p.depth, (std::vector<double>{0.00, 0.98, 1.00, 1.50}));
    EXPECT_EQ(p.qc, (std::vector<double>{1000.0, 3900.0, 4500.0, 6000.0}));
    EXPECT_EQ(p.rows_read, 7);
    EXPECT_EQ(p.dropped_missing, 1);
    EXPECT_EQ(p.dropped_negative, 1);
    EXPECT_EQ(p.merged, 1);
    EXPECT_EQ(p.thinned, 0);
}

TEST(FinishProfile, DepthsWrittenEqualAreMergedInTheUnitsWritten) {
    // 1.0000, 1.0004 and 0.9996 m all write as 1.000 m (F12.3): one point at the mean of 3000,
    // 4000 and 5000 kPa, the shallowest depth kept; 1.0006 m writes as 1.001 and stays.
    const std::vector<RawPoint> rows = {{1.0000, 3000.0, false, 1},
                                        {1.0004, 4000.0, false, 2},
                                        {0.9996, 5000.0, false, 3},
                                        {1.0006, 6000.0, false, 4},
                                        {1.0006, 7000.0, false, 5}};
    ConeProfile si;
    ASSERT_FALSE(finish_profile(test_of(rows), UnitChoice::Si, "a.gef", si));
    EXPECT_EQ(si.depth, (std::vector<double>{0.9996, 1.0006}));
    EXPECT_EQ(si.qc, (std::vector<double>{4000.0, 6500.0}));
    EXPECT_EQ(si.merged, 1);        // 1.0006 twice
    EXPECT_EQ(si.merged_close, 2);  // 1.0000 and 1.0004 into 0.9996
    // In feet the same rows write as 3.280, 3.281, 3.282 and 3.283 (twice): four points.
    ConeProfile ft;
    ASSERT_FALSE(finish_profile(test_of(rows), UnitChoice::English, "a.gef", ft));
    EXPECT_EQ(ft.depth.size(), 4u);
    EXPECT_EQ(ft.merged, 1);
    EXPECT_EQ(ft.merged_close, 0);
}

TEST(FinishProfile, EnglishUnitsAreFeetAndPoundsPerSquareFoot) {
    ConeProfile p;
    ASSERT_FALSE(finish_profile(test_of({{3.048, 4788.0258980335840, false, 1}}),
                                UnitChoice::English, "a.gef", p));
    // 3.048 m / 0.3048 = 10 ft; 1 psf = 0.45359237 x 9.80665 / 0.3048^2 Pa = 47.880259 Pa, so
    // 4788.026 kPa = 100000 psf.
    EXPECT_NEAR(p.depth[0], 10.0, 1e-12);
    EXPECT_NEAR(p.qc[0], 100000.0, 1e-6);
}

TEST(FinishProfile, ThinningKeepsEveryPeakTheEndsAndShortProfilesWhole) {
    // 1229 rows 0.01 m apart on a gently rising trend, with 20 thin layers of one row each: a
    // peak of 5727 kPa at 0.06 m and others every 0.61 m below it, alternately peaks and troughs.
    // Thinned by index, 4 of them were lost.
    std::vector<RawPoint> rows;
    std::vector<std::pair<double, double>> layers;
    for (int i = 0; i < 1229; ++i) {
        double qc = 2000.0 + i + 50.0 * (i % 3);
        if (i % 61 == 6 && i / 61 < 20) {
            qc = (i / 61) % 2 == 0 ? 5727.0 + 100.0 * i : 500.0;
            layers.push_back({0.01 * i, qc});
        }
        rows.push_back({0.01 * i, qc, false, i + 1});
    }
    ConeProfile p;
    ASSERT_FALSE(finish_profile(test_of(rows), UnitChoice::Si, "a.gef", p));
    EXPECT_LE(p.depth.size(), 1000u);
    EXPECT_GE(p.depth.size(), 990u);  // the bins are as many as the limit allows
    EXPECT_EQ(p.thinned, 1229 - static_cast<int>(p.depth.size()));
    EXPECT_EQ(p.depth.front(), 0.0);
    EXPECT_DOUBLE_EQ(p.depth.back(), 12.28);
    ASSERT_EQ(layers.size(), 20u);
    for (const auto& [depth, qc] : layers) {
        const auto at = std::find(p.depth.begin(), p.depth.end(), depth);
        ASSERT_NE(at, p.depth.end()) << depth;
        EXPECT_EQ(p.qc[static_cast<std::size_t>(at - p.depth.begin())], qc) << depth;
    }
    for (std::size_t i = 1; i < p.depth.size(); ++i) ASSERT_LT(p.depth[i - 1], p.depth[i]);
    EXPECT_GT(p.thin_bin_width, 0.0);
    EXPECT_LT(p.thin_bin_width, 0.03);

    // 1000 points: nothing thinned, every value as it was.
    rows.resize(1000);
    ASSERT_FALSE(finish_profile(test_of(rows), UnitChoice::Si, "a.gef", p));
    EXPECT_EQ(p.depth.size(), 1000u);
    EXPECT_EQ(p.thinned, 0);
    EXPECT_EQ(p.qc[6], 5727.0 + 600.0);
}

TEST(FinishProfile, DepthsAtOrBelowZeroAreTakenAsAbsoluteValues) {
    // Penetration recorded downwards as negative numbers, the first row at 0.
    ConeProfile p;
    ASSERT_FALSE(finish_profile(test_of({{0.0, 1000.0, false, 10},
                                         {-0.12, 2000.0, false, 11},
                                         {-999.0, 9999.0, true, 12},  // void
                                         {-0.24, 3000.0, false, 13}}),
                                UnitChoice::Si, "a.gef", p));
    EXPECT_TRUE(p.depths_negated);
    EXPECT_EQ(p.depth, (std::vector<double>{0.0, 0.12, 0.24}));
    EXPECT_EQ(p.qc, (std::vector<double>{1000.0, 2000.0, 3000.0}));
    ASSERT_FALSE(finish_profile(test_of({{0.0, 1.0, false, 1}, {0.5, 1.0, false, 2}}),
                                UnitChoice::Si, "a.gef", p));
    EXPECT_FALSE(p.depths_negated);
}

TEST(FinishProfile, Errors) {
    ConeProfile p;
    const auto none = finish_profile(test_of({{0.0, 1.0, true, 30}}), UnitChoice::Si, "a.gef", p);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->message,
              "a.gef:40: expected at least one data row with a depth and a cone resistance, "
              "found none");
    const auto large = finish_profile(test_of({{0.0, 1.0, false, 30}, {1.0, 1e12, false, 31}}),
                                      UnitChoice::Si, "a.gef", p);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->message,
              "a.gef:31: expected a depth and a cone resistance of a cone test, found values too "
              "large for the CPT data file");
    // Depths of both signs: the first row whose sign differs from the first signed row's.
    const auto mixed = finish_profile(
        test_of({{0.0, 1.0, false, 9}, {0.5, 1.0, false, 10}, {-999.999, 1.0, false, 12}}),
        UnitChoice::Si, "a.gef", p);
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->message,
              "a.gef:12: expected depths of one sign (line 10 has 0.5 m), found -999.999 m");
}

}  // namespace
}  // namespace korva::cpt_import
