#include "capacity/fugro.hpp"

#include <gtest/gtest.h>

#include "capacity/accumulation.hpp"
#include "cpt_fixture.hpp"
#include "model/numeric.hpp"

namespace korva {
namespace {

using testing::CapturedReport;
using testing::make_grid;
using testing::set_pipe;
using testing::set_sand;
using testing::set_stresses;

// English pile OD 24 in. with an end section of 22 in. inside diameter (R* = 4.796 in.), embedded
// 40 ft, segments of 2 ft; sand with qc 150 ksf and sigma'v 1.0 / 1.1 ksf everywhere.
class FugroSand : public ::testing::Test {
  protected:
    std::unique_ptr<AnalysisModel> owner = make_grid(25, 2.0, 40.0);
    AnalysisModel& m = *owner;

    void SetUp() override {
        set_pipe(m, 24.0, 22.0);
        for (int j = 1; j <= 25; ++j) {
            set_sand(m, j, 0.0, 1.0);  // the friction angle plays no part
            m.seg.cpt_qc[j] = 150000.0;
            set_stresses(m, j, 1.0, 1.1);
        }
    }
};

TEST_F(FugroSand, HandCalculatedSideFriction) {
    // Segment 11: h = 240 in., r = 50.04. Hand calculations of 0.08 qc (sigma'v/pa)^0.05 r^-0.9
    // (compression) and 0.045 qc (sigma'v/pa)^0.15 r^-0.85 (tension).
    const SegmentUnitFriction compression = fugro_sand_side_friction(m, 11);
    EXPECT_NEAR(compression.top, 0.34180341178041773, 1e-14);
    EXPECT_NEAR(compression.bottom, 0.3434361663998855, 1e-14);
    EXPECT_EQ(compression.plug_top, compression.top);
    m.loading_type = 1;
    EXPECT_NEAR(fugro_sand_side_friction(m, 11).bottom, 0.22033858185714747, 1e-14);
}

TEST_F(FugroSand, BothCompressionFormsMeetAtFourRadii) {
    // Closed-ended (R* = 12 in.) embedded 24 ft: segment 11 is 48 in. = 4 R* above the tip.
    m.end_condition = 1;
    m.embedded_length = 24.0;
    // Hand calculation of the first form 0.08 qc (1.1 / pa)^0.05 4^-0.9.
    EXPECT_NEAR(fugro_sand_side_friction(m, 11).bottom, 3.3373718670932377, 1e-13);
}

TEST_F(FugroSand, WithinFourRadiiTheFrictionFallsLinearlyToTheTip) {
    // Closed-ended (R* = 12 in.) embedded 24 ft: segment 11 is 48 in. = 4 R* above the tip,
    // segment 12 is 24 in. = 2 R*: half the value at 4 R* (the value at 4 R* times h / (4 R*)),
    // not the larger r^-0.9 h / (4 R*) of r = 2.
    m.end_condition = 1;
    m.embedded_length = 24.0;
    const double at_four_radii = fugro_sand_side_friction(m, 11).bottom;
    EXPECT_DOUBLE_EQ(fugro_sand_side_friction(m, 12).bottom, 0.5 * at_four_radii);
}

TEST_F(FugroSand, AtAndBelowTheTip) {
    // Segment 22 lies below the tip: h = 1.0E-5 in. In compression 0.08 qc s 4^-0.9 h / (4 R*),
    // hand calculated 1.7397253314735e-06 (the single-precision constants differ in the eighth
    // digit); in tension r is raised to 4, the same as for segment 21 at the tip.
    EXPECT_NEAR(fugro_sand_side_friction(m, 22).bottom, 1.7397253314735e-06, 1e-13);
    m.loading_type = 1;
    const double tension_at_tip = fugro_sand_side_friction(m, 21).bottom;
    EXPECT_NEAR(tension_at_tip, 1.887056087612295, 1e-13);
    EXPECT_EQ(fugro_sand_side_friction(m, 22).bottom, tension_at_tip);
}

TEST(FugroSandEndBearing, SquareRootOfTheConeResistance) {
    struct Row {
        int unit_system;
        int end_condition;
        double od;
        double di;
        double qc;  // as in the soil data (psf in English units)
        double max_bearing;
        double expected;
        double tolerance;
        const char* why;
    } rows[] = {
        {1, 1, 24.0, 22.0, 211680.0, kNoLimit, 85.0 * 2.1168, 1e-5,
         "closed, qc = 100 pa: 85 pa (pa 2.1168 ksf)"},
        {2, 1, 1000.0, 960.0, 10000.0, kNoLimit, 8500.0, 1e-3, "closed, qc = 100 pa: 85 pa"},
        {2, 0, 1000.0, 960.0, 10000.0, kNoLimit, 4497.777228809804, 1e-9,
         "open: Ar^0.25 = 0.0784^0.25 (hand calculation)"},
        {2, 1, 1000.0, 0.0, 10000.0, 5000.0, 5000.0, 0.0, "limited by the maximum unit bearing"},
        {2, 1, 1000.0, 0.0, 10000.0, 0.0005, 8500.0, 1e-3,
         "a maximum of 0.001 or less is no limit"},
    };
    for (const Row& r : rows) {
        auto m = make_grid(3, 1.0, 3.0);
        m->unit_system = r.unit_system;
        set_pipe(*m, r.od, r.di);
        m->end_condition = r.end_condition;
        set_sand(*m, 2, 35.0, 1.0);
        m->seg.cpt_qc[2] = r.qc;
        m->seg.max_unit_bearing[2] = r.max_bearing;
        double top = 0.0;
        double bottom = 0.0;
        fugro_sand_end_bearing(*m, 2, top, bottom);
        EXPECT_NEAR(top, r.expected, r.tolerance) << r.why;
        EXPECT_EQ(bottom, top) << r.why;
    }
}

TEST(FugroSideFriction, PassFillsTheFugroProfile) {
    auto m = make_grid(3, 2.0, 6.0);
    set_pipe(*m, 24.0, 22.0);
    for (int j = 1; j <= 3; ++j) {
        set_sand(*m, j, 35.0, 1.0);
        m->seg.cpt_qc[j] = 150000.0;
        set_stresses(*m, j, 0.1 * static_cast<double>(j - 1), 0.1 * static_cast<double>(j));
    }
    const auto p = testing::run_routine(*m, kFugro);
    EXPECT_EQ(p->index, accumulation_index_of(kFugro));
    EXPECT_TRUE(p->warnings.empty());
    EXPECT_EQ(p->plug_friction(2, 3), fugro_sand_side_friction(*m, 3).bottom);
    EXPECT_DOUBLE_EQ(p->unit_side_friction[4], p->segment_friction(2, 3));
}

}  // namespace
}  // namespace korva
