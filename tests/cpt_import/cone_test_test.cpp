// The common step from the rows of a cone test to the profile of a CPT data file: dropped rows,
// order, merged depths, thinning and units.
#include "cpt_import/cone_test.hpp"

#include <gtest/gtest.h>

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

TEST(FinishProfile, MoreThanAThousandPointsAreThinnedKeepingTheEnds) {
    std::vector<RawPoint> rows;
    for (int i = 0; i < 2500; ++i) rows.push_back({0.02 * i, 100.0 + i, false, i + 1});
    ConeProfile p;
    ASSERT_FALSE(finish_profile(test_of(rows), UnitChoice::Si, "a.gef", p));
    ASSERT_EQ(p.depth.size(), 1000u);
    EXPECT_EQ(p.thinned, 1500);
    EXPECT_EQ(p.qc.front(), 100.0);
    EXPECT_EQ(p.qc.back(), 2599.0);
    // Point 500 of 1000 (index 499) is row round(499 x 2499 / 999) = round(1248.25) = 1248.
    EXPECT_EQ(p.qc[499], 100.0 + 1248);
    for (std::size_t i = 1; i < p.depth.size(); ++i) ASSERT_LT(p.depth[i - 1], p.depth[i]);
}

TEST(FinishProfile, ThinnedIndicesRiseEvenlyWithBothEnds) {
    EXPECT_EQ(thinned_indices(5, 3), (std::vector<std::size_t>{0, 2, 4}));
    EXPECT_EQ(thinned_indices(1001, 1000).back(), 1000u);
    const auto kept = thinned_indices(1001, 1000);
    for (std::size_t i = 1; i < kept.size(); ++i) {
        ASSERT_GE(kept[i] - kept[i - 1], 1u);
        ASSERT_LE(kept[i] - kept[i - 1], 2u);
    }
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
}

}  // namespace
}  // namespace korva::cpt_import
