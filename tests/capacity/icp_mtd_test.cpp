#include "capacity/icp_mtd.hpp"

#include <gtest/gtest.h>

#include "capacity/accumulation.hpp"
#include "cpt_fixture.hpp"
#include "model/numeric.hpp"

namespace korva {
namespace {

using testing::CapturedReport;
using testing::make_grid;
using testing::set_icp_clay;
using testing::set_pipe;
using testing::set_sand;
using testing::set_stresses;

// SI pile OD 1000 mm with an end section of 960 mm inside diameter (R* = 140 mm), embedded 20 m,
// 41 segments of 0.5 m (the last below the tip); sand with qc 15000 kPa, phi 33 deg and
// sigma'v 95 / 100 kPa everywhere.
class IcpSand : public ::testing::Test {
  protected:
    std::unique_ptr<AnalysisModel> owner = make_grid(41, 0.5, 20.0);
    AnalysisModel& m = *owner;

    void SetUp() override {
        m.unit_system = 2;
        set_pipe(m, 1000.0, 960.0);
        for (int j = 1; j <= 41; ++j) {
            set_sand(m, j, 33.0, 1.0);
            m.seg.cpt_qc[j] = 15000.0;
            set_stresses(m, j, 95.0, 100.0);
        }
    }
};

TEST_F(IcpSand, HandCalculatedSideFriction) {
    // Segment 21, top at 10 m: h/R* = 71.43. Hand calculations of (sigma'rc + 2 G 0.02 mm / R)
    // tan(28 deg), with eta and G from the bottom stress at both ends; in tension 0.8 sigma'rc, and
    // 0.9 times the result for the open pile.
    struct Row {
        int end_condition;
        int loading_type;
        int end;  // 1 top, 2 bottom
        double expected;
        const char* why;
    } rows[] = {
        {0, 0, 1, 48.90894517447822, "open, compression, top"},
        {0, 0, 2, 49.21250819327418, "open, compression, bottom"},
        {0, 1, 2, 36.069500611710936, "open, tension: 0.9 (0.8 sigma'rc + dsigma'rd) tan"},
        {1, 1, 1, 62.4158539621292, "closed (end-section ID ignored), tension: no 0.9"},
    };
    for (const Row& r : rows) {
        m.end_condition = r.end_condition;
        m.loading_type = r.loading_type;
        const SegmentUnitFriction f = icp_sand_side_friction(m, 21);
        EXPECT_NEAR(r.end == 1 ? f.top : f.bottom, r.expected, 1e-11) << r.why;
        EXPECT_EQ(f.plug_bottom, f.bottom) << r.why;
    }
}

TEST_F(IcpSand, DistanceToTheTipIsAtLeastEightRadiiWithoutWarning) {
    // Segments 39 (h/R* = 7.1) and 40 (3.6) and segment 41 below the tip all use 8.
    const double at_eight = icp_sand_side_friction(m, 39).bottom;
    EXPECT_EQ(icp_sand_side_friction(m, 40).bottom, at_eight);
    EXPECT_EQ(icp_sand_side_friction(m, 41).bottom, at_eight);
    EXPECT_LT(icp_sand_side_friction(m, 38).bottom, at_eight);  // h/R* = 10.7

    const auto p = testing::run_routine(m, kIcp);
    EXPECT_TRUE(p->warnings.empty());
    EXPECT_EQ(p->index, accumulation_index_of(kIcp));
    EXPECT_EQ(p->plug_friction(2, 40), at_eight);
}

TEST(IcpSandEndBearing, FractionOfTheConeResistanceByPileDiameter) {
    // qc 10000 kPa (SI) or 10000 ksf (English, given as 1.0E7 psf).
    struct Row {
        int unit_system;
        int end_condition;
        double od;
        double di;
        int plug_option;
        double expected;
        double tolerance;
        const char* why;
    } rows[] = {
        {2, 1, 36.0, 0.0, 0, 10000.0, 1e-9, "closed, the cone's diameter: qc"},
        {2, 1, 360.0, 0.0, 0, 5000.0, 1e-9, "closed, ten cone diameters: 0.5 qc"},
        {2, 1, 1000.0, 900.0, 0, 3000.0, 1e-3,
         "closed (end-section ID ignored), 1000 mm: max(0.3 qc, 0.278 qc)"},
        {2, 0, 1000.0, 900.0, 0, 1500.0, 1e-3, "open, 1000 mm: max(0.15 qc, 0.139 qc)"},
        {2, 0, 1000.0, 900.0, 1, 1500.0, 1e-3, "open and plugged: as the program decides"},
        {2, 0, 1000.0, 900.0, 2, 10000.0, 0.0, "open and unplugged: qc"},
        {2, 0, 500.0, 450.0, 0, 2143.3312410781714, 1e-9,
         "open, 500 mm: 0.5 - 0.25 log10(13.89), no floor below 900 mm (hand calculation)"},
        {1, 0, 39.37, 35.0, 0, 1500.0, 1e-3, "English 39.37 in. is 1000 mm"},
    };
    for (const Row& r : rows) {
        auto m = make_grid(3, 1.0, 3.0);
        m->unit_system = r.unit_system;
        set_pipe(*m, r.od, r.di);
        m->end_condition = r.end_condition;
        m->plug_option = r.plug_option;
        set_sand(*m, 2, 35.0, 1.0);
        m->seg.cpt_qc[2] = r.unit_system == 1 ? 1.0e7 : 10000.0;
        double top = 0.0;
        double bottom = 0.0;
        icp_sand_end_bearing(*m, 2, top, bottom);
        EXPECT_NEAR(top, r.expected, r.tolerance) << r.why;
        EXPECT_EQ(bottom, top) << r.why;
    }
}

TEST(IcpSideFriction, ClayTakesTheIcpTypeRuleWithItsWarnings) {
    auto m = make_grid(2, 2.0, 4.0);
    set_pipe(*m, 24.0, 0.0);
    set_sand(*m, 1, 35.0, 1.0);
    m->seg.cpt_qc[1] = 150000.0;
    set_stresses(*m, 1, 0.0, 0.2);
    set_icp_clay(*m, 2, 1.0, 0.0, 1.0, 20.0);  // no remolded strength, 2 ft above the tip
    set_stresses(*m, 2, 0.2, 0.4);
    const auto p = testing::run_routine(*m, kIcp);
    ASSERT_EQ(p->warnings.size(), 2u);
    EXPECT_EQ(p->warnings[0].text, "WARNING - h/R SHOULD BE GREATER THAN 8.");
    EXPECT_EQ(p->warnings[1].text,
              "WARNING - SENSITIVITY TAKEN AS 1 (NO REMOLDED SHEAR STRENGTH).");
    EXPECT_EQ(p->warnings[1].depth, 2.0) << "the top of segment 2";
    CapturedReport report;
    EXPECT_EQ(p->segment_friction(2, 2), icp_clay_side_friction(*m, report.writer, 2).bottom);
}

TEST(IcpUnitEndBearing, AccumulationDispatchesSandAndClayRules) {
    auto m = make_grid(2, 1.0, 2.0);
    m->unit_system = 2;
    set_pipe(*m, 360.0, 0.0);
    set_sand(*m, 1, 35.0, 1.0);
    m->seg.cpt_qc[1] = 10000.0;
    set_icp_clay(*m, 2, 50.0, 25.0, 1.0, 20.0);
    m->seg.cpt_qc[2] = 2000.0;
    m->icp_clay_drained = 1;
    compute_unit_end_bearing(*m, method_by_id(kIcp));
    EXPECT_NEAR(m->segment_unit_end_bearing(2, 1), 5000.0, 1e-9);  // 0.5 qc
    EXPECT_NEAR(m->segment_unit_end_bearing(1, 2), 2600.0, 1e-3);  // closed, drained: 1.3 qc
}

}  // namespace
}  // namespace korva
