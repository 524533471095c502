#include "capacity/cpt_common.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "capacity/accumulation.hpp"
#include "cpt_fixture.hpp"
#include "model/numeric.hpp"
#include "report/report_writer.hpp"

namespace korva {
namespace {

using testing::CapturedReport;
using testing::make_grid;
using testing::set_icp_clay;
using testing::set_pipe;
using testing::set_sand;
using testing::set_stresses;

constexpr const char* kTipWarning = " WARNING - h/R SHOULD BE GREATER THAN 8.\n";
constexpr const char* kSensitivityWarning =
    " WARNING - SENSITIVITY TAKEN AS 1 (NO REMOLDED SHEAR STRENGTH).\n";
constexpr const char* kPlasticityError = " ERROR - NO DATA FOUND FOR PLASTIC INDEX.\n";

// --- cone resistance of a segment ------------------------------------------------------------

TEST(CptSegmentConeResistance, OwnValueThenCptTableThenBlowCount) {
    enum class Source { Own, Table, BlowCount };
    struct Row {
        int unit_system;
        Source source;
        double value;  // cpt_qc of the segment, or its blow count
        bool end_bearing_pressure;
        int segment;
        double expected;
        double tolerance;
        const char* why;
    } rows[] = {
        {1, Source::Own, 100000.0, false, 2, 100.0, 1e-12, "100000 psf is 100 ksf"},
        {2, Source::Own, 2500.0, false, 2, 2500.0, 1e-12, "SI values are kept"},
        {1, Source::BlowCount, 10.0, false, 2, 58.47952838, 1e-8,
         "2.8 N pa with the side-friction pa 2.0885546 ksf"},
        {1, Source::BlowCount, 10.0, true, 2, 59.2704, 1e-5,
         "2.8 N pa with the end-bearing pa 2.1168 ksf"},
        {2, Source::BlowCount, 10.0, false, 2, 2800.0, 1e-4, "2.8 N 100 kPa"},
        // CPT data file (2 ft, 40000 psf), (6 ft, 80000 psf), read at the segment's top.
        {1, Source::Table, 0.0, false, 1, 40.0, 1e-12, "above the first depth: first value"},
        {1, Source::Table, 0.0, false, 3, 60.0, 1e-12,
         "top of segment 3 at 4 ft: halfway (its mid-depth would give 70)"},
        {1, Source::Table, 0.0, false, 5, 80.0, 1e-12, "below the last depth: last value"},
    };
    for (const Row& r : rows) {
        auto m = make_grid(5, 2.0, 10.0);
        m->unit_system = r.unit_system;
        m->seg.blow_count[r.segment] = 25.0;  // ignored unless neither qc nor a table is given
        switch (r.source) {
            case Source::Own:
                m->seg.cpt_qc[r.segment] = r.value;
                break;
            case Source::Table:
                m->cpt_table_count = 2;
                m->cpt_table_depth[1] = 2.0;
                m->cpt_table_qc[1] = 40000.0;
                m->cpt_table_depth[2] = 6.0;
                m->cpt_table_qc[2] = 80000.0;
                break;
            case Source::BlowCount:
                m->seg.cpt_qc[r.segment] = 9.0e-6;  // below 1.0E-5 counts as missing
                m->seg.blow_count[r.segment] = r.value;
                break;
        }
        const double pa =
            r.end_bearing_pressure ? cpt_end_bearing_pressure(*m) : cpt_side_friction_pressure(*m);
        EXPECT_NEAR(segment_cone_resistance(*m, r.segment, pa), r.expected, r.tolerance) << r.why;
    }
}

// --- ICP-type clay rule for side friction ----------------------------------------------------

TEST(CptInterfaceFrictionAngle, FollowsThePlasticityIndexTable) {
    struct Row {
        double pi;
        double expected;
        const char* why;
    } rows[] = {
        {-3.0, 34.0, "negative: the first value"},
        {0.0, 34.0, "tabulated point"},
        {12.5, 28.0, "halfway between 29 and 27"},
        {22.5, sp(23.5f), "between 24.5 and 22.5"},
        {80.0, sp(8.5f), "last point"},
        {100.0, sp(8.5f), "beyond 80: the last value"},
    };
    for (const Row& r : rows) {
        EXPECT_NEAR(icp_interface_friction_angle(r.pi), r.expected, 1e-6) << r.why;
    }
}

// English pile OD 24 in. with an end section of 23 in. inside diameter (R* = 3.4278 in.),
// embedded 40 ft, segments of 2 ft. The standard clay: su 1.2, su,r 0.4 ksf, YSR 2.5, PI 12.5
// (delta_f 28 deg), sigma'v 1.0 / 1.1 ksf.
class IcpClaySideFriction : public ::testing::Test {
  protected:
    std::unique_ptr<AnalysisModel> owner = make_grid(25, 2.0, 40.0);
    AnalysisModel& m = *owner;
    CapturedReport report;

    void SetUp() override { set_pipe(m, 24.0, 23.0); }

    SegmentUnitFriction clay_at(int j, double su, double remolded, double ysr, double pi) {
        set_icp_clay(m, j, su, remolded, ysr, pi);
        set_stresses(m, j, 1.0, 1.1);
        return icp_clay_side_friction(m, report.writer, j);
    }
};

TEST_F(IcpClaySideFriction, HandCalculatedSegmentAwayFromTheTip) {
    // Segment 11, top at 20 ft: h/R* = 240 / 3.4278 = 70.015, dIvy = log10(3). Hand calculation of
    // 0.8 sigma'v tan(28 deg) (2 - 0.625 dIvy) 2.5^0.42 70.015^-0.2.
    const SegmentUnitFriction f = clay_at(11, 1.2, 0.4, 2.5, 12.5);
    EXPECT_NEAR(f.top, 0.4547459412537424, 1e-13);
    EXPECT_NEAR(f.bottom, 0.5002205353791166, 1e-13);
    EXPECT_EQ(f.plug_top, f.top);
    EXPECT_EQ(f.plug_bottom, f.bottom);
    EXPECT_EQ(report.lines(), "");
}

TEST_F(IcpClaySideFriction, ClosedEndedPileHasNoInsideDiameter) {
    // end_condition 1 with an end-section inside diameter: R* = OD / 2 = 12 in., h/R* = 20.
    m.end_condition = 1;
    const SegmentUnitFriction f = clay_at(11, 1.2, 0.4, 2.5, 12.5);
    EXPECT_NEAR(f.bottom, 0.6426788100115564, 1e-13);  // hand calculation with h/R* = 20
}

TEST_F(IcpClaySideFriction, EqualStrengthsGiveKcOfTwo) {
    // su = su,r: Kc = 2 YSR^0.42 (h/R*)^-0.2 without a warning (hand calculation).
    const SegmentUnitFriction f = clay_at(11, 0.8, 0.8, 2.5, 12.5);
    EXPECT_NEAR(f.bottom, 0.587872565382404, 1e-13);
    EXPECT_EQ(report.lines(), "");
}

TEST_F(IcpClaySideFriction, NearOrBelowTheTipWarnsAndUsesEight) {
    // Segment 20 (top 38 ft): h/R* = 24 / 3.4278 = 7.0; segment 22 (top 42 ft) is below the tip.
    const SegmentUnitFriction near_tip = clay_at(20, 0.8, 0.8, 2.5, 12.5);
    const SegmentUnitFriction below_tip = clay_at(22, 0.8, 0.8, 2.5, 12.5);
    EXPECT_NEAR(near_tip.bottom, 0.9072012924297757, 1e-13);  // hand calculation, h/R* = 8
    EXPECT_EQ(below_tip.bottom, near_tip.bottom);
    EXPECT_EQ(report.lines(), std::string(kTipWarning) + kTipWarning);
}

TEST_F(IcpClaySideFriction, MissingStrengthTakesSensitivityOne) {
    // No remolded strength: dIvy is taken as 0, and a line says so, after the h/R warning.
    const SegmentUnitFriction no_remolded = clay_at(20, 1.2, 0.0, 2.5, 12.5);
    EXPECT_NEAR(no_remolded.bottom, 0.9072012924297757, 1e-13);  // as with su = su,r
    EXPECT_EQ(report.lines(), std::string(kTipWarning) + kSensitivityWarning);

    CapturedReport other;
    set_icp_clay(m, 11, 0.0, 0.4, 2.5, 12.5);  // no undrained strength either
    set_stresses(m, 11, 1.0, 1.1);
    const SegmentUnitFriction no_undrained = icp_clay_side_friction(m, other.writer, 11);
    EXPECT_NEAR(no_undrained.bottom, 0.587872565382404, 1e-13);
    EXPECT_TRUE(std::isfinite(no_undrained.top));
    EXPECT_EQ(other.lines(), kSensitivityWarning);
}

TEST_F(IcpClaySideFriction, NegativePlasticityIndexIsReportedAndTakesThirtyFourDegrees) {
    const SegmentUnitFriction f = clay_at(11, 1.2, 0.4, 2.5, -1.0);
    EXPECT_NEAR(f.bottom, 0.6345627509476035, 1e-13);  // hand calculation with delta_f 34 deg
    EXPECT_EQ(report.lines(), kPlasticityError);
}

TEST_F(IcpClaySideFriction, ZeroYieldStressRatioGivesNoFriction) {
    const SegmentUnitFriction f = clay_at(11, 1.2, 0.4, 0.0, 12.5);
    EXPECT_EQ(f.top, 0.0);
    EXPECT_EQ(f.bottom, 0.0);
}

TEST_F(IcpClaySideFriction, HeldPowersAndTangentFollowAChangedSegment) {
    // The segment's YSR^0.42, (h/R*)^-0.2 and tan(delta_f) are kept for the next method's call;
    // a changed input is taken afresh, to the bit the value of a model that never held one.
    struct Row {
        const char* change;
        void (*apply)(AnalysisModel&);
    } rows[] = {
        {"same segment again", [](AnalysisModel&) {}},
        {"yield stress ratio", [](AnalysisModel& x) { x.seg.blow_count[11] = 3.5; }},
        {"plasticity index", [](AnalysisModel& x) { x.seg.plasticity_index[11] = 40.0; }},
        {"embedded length", [](AnalysisModel& x) { x.embedded_length = 36.0; }},
        {"inside diameter", [](AnalysisModel& x) { x.end_section_inside_diameter = 20.0; }},
    };
    clay_at(11, 1.2, 0.4, 2.5, 12.5);
    for (const Row& r : rows) {
        r.apply(m);
        const SegmentUnitFriction held = icp_clay_side_friction(m, report.writer, 11);
        auto fresh = std::make_unique<AnalysisModel>();
        *fresh = m;
        for (int j = 1; j <= kMaxSegments; ++j) {
            fresh->clay_yield_ratio_power[j] = HeldValue{};
            fresh->clay_distance_ratio_power[j] = HeldValue{};
            fresh->clay_tan_delta[j] = HeldValue{};
        }
        const SegmentUnitFriction expected = icp_clay_side_friction(*fresh, report.writer, 11);
        EXPECT_EQ(held.top, expected.top) << r.change;
        EXPECT_EQ(held.bottom, expected.bottom) << r.change;
    }
}

// --- ICP-type clay rule for unit end bearing -------------------------------------------------

TEST(CptIcpClayEndBearing, FactorOfTheConeResistanceByEndAndDrainage) {
    // qc 100 ksf from the segment's own value, su 1 ksf (9 su = 9 ksf).
    struct Row {
        int end_condition;
        double inside_diameter;
        int plug_option;
        int drained;
        double expected;
        const char* why;
    } rows[] = {
        {1, 23.0, 0, 1, 130.0, "closed (end-section ID ignored), drained: 1.3 qc"},
        {1, 23.0, 0, 0, 80.0, "closed, undrained: 0.8 qc"},
        {1, 23.0, 1, 1, 65.0, "closed and plugged, drained: 0.65 qc"},
        {1, 23.0, 1, 0, 40.0, "closed and plugged, undrained: 0.4 qc"},
        {0, 23.0, 1, 1, 65.0, "open but plugged, drained: 0.65 qc"},
        {0, 23.0, 1, 0, 40.0, "open but plugged, undrained: 0.4 qc"},
        {0, 23.0, 2, 1, 160.0, "open and unplugged, drained: 1.6 qc"},
        {0, 23.0, 2, 0, 100.0, "open and unplugged, undrained: qc"},
        {0, 23.0, 0, 1, 9.0, "open, plug decided by the program: 9 su stays"},
        {0, 23.0, 0, 0, 9.0, "open, plug decided by the program: 9 su stays"},
        {1, 0.0, 0, 2, 9.0, "neither drained nor undrained: 9 su"},
        {0, 5.0e-7, 0, 0, 80.0, "an inside diameter below 1.0E-6 counts as closed"},
    };
    for (const Row& r : rows) {
        auto m = make_grid(3, 2.0, 6.0);
        set_pipe(*m, 24.0, r.inside_diameter);
        m->end_condition = r.end_condition;
        m->plug_option = r.plug_option;
        m->icp_clay_drained = r.drained;
        set_icp_clay(*m, 2, 1.0, 0.5, 1.0, 20.0);
        m->seg.cpt_qc[2] = 100000.0;
        double top = -1.0;
        double bottom = -1.0;
        icp_clay_end_bearing(*m, 2, top, bottom);
        EXPECT_NEAR(top, r.expected, 1e-5) << r.why;
        EXPECT_EQ(bottom, top) << r.why;
    }
}

TEST(CptIcpClayEndBearing, LimitedByTheMaximumUnitBearing) {
    auto m = make_grid(3, 2.0, 6.0);
    set_pipe(*m, 24.0, 0.0);
    m->icp_clay_drained = 1;
    set_icp_clay(*m, 2, 1.0, 0.5, 1.0, 20.0);
    m->seg.cpt_qc[2] = 100000.0;
    m->seg.max_unit_bearing[2] = 50.0;
    double top = 0.0;
    double bottom = 0.0;
    icp_clay_end_bearing(*m, 2, top, bottom);
    EXPECT_EQ(top, 50.0);
    EXPECT_EQ(bottom, 50.0);
}

// --- the side-friction pass --------------------------------------------------------------------

// Stand-in rules that show which segment and which rule produced a value: sand 10 j / 10 j + 1
// (plug 100 j / 100 j + 1), clay 20 j / 20 j + 1 (plug 200 j / 200 j + 1).
SegmentUnitFriction fake_sand(AnalysisModel&, int j) {
    const double x = static_cast<double>(j);
    return {10.0 * x, 10.0 * x + 1.0, 100.0 * x, 100.0 * x + 1.0};
}
SegmentUnitFriction fake_clay(AnalysisModel& m, Warnings& warnings, int j) {
    const FormatValue values[] = {j, m.effective_vertical_stress(2, j)};
    warnings.push_back(format_lines("'CLAY ',I2,F8.3", values));
    warnings.back().pop_back();  // the line end
    const double x = static_cast<double>(j);
    return {20.0 * x, 20.0 * x + 1.0, 200.0 * x, 200.0 * x + 1.0};
}

// Battered pile: length increment 2 ft, vertical segments of 1.9 ft; embedded 6 ft, so four
// penetrations at 0, 1.9, 3.8 and 5.7 ft. Segments: sand, clay, silt, sand. OD 12 in. (D' 1 ft).
class CptSideFrictionPass : public ::testing::Test {
  protected:
    std::unique_ptr<AnalysisModel> owner = make_grid(4, 2.0, 6.0);
    AnalysisModel& m = *owner;
    std::unique_ptr<MethodProfile> profile = std::make_unique<MethodProfile>();
    MethodProfile& p = *profile;
    const double pi = sp(3.14159f);

    void SetUp() override {
        m.segment_length = 1.9;
        for (int i = 1; i <= 4; ++i) {
            m.segment_thickness[i] = 1.9;
            m.segment_top_depth[i] = 1.9 * static_cast<double>(i - 1);
            m.segment_bottom_depth[i] = 1.9 * static_cast<double>(i);
        }
        set_pipe(m, 12.0, 0.0);
        set_sand(m, 1, 30.0, 1.0);
        set_icp_clay(m, 2, 1.0, 0.5, 1.0, 20.0);
        m.seg.soil_type[3] = 3.0;  // silt takes the clay rule here
        set_sand(m, 4, 30.0, 1.0);
        set_stresses(m, 2, 0.2, -5.0);
        set_stresses(m, 3, 0.3, 0.0);
        set_stresses(m, 4, 0.4, -1.0);
        m.zero_friction_length = 1.0;
        m.seg.lrfd_friction_factor[2] = 0.5;
        m.seg.lrfd_friction_factor[3] = 0.8;
        m.seg.lrfd_friction_factor[4] = 0.9;
    }
};

TEST_F(CptSideFrictionPass, SegmentProfileAndPlugSlotFromTheRules) {
    p.start(accumulation_index_of(kFugro), m.increment_count);
    cpt_side_friction_pass(m, p, fake_sand, fake_clay);
    EXPECT_EQ(p.index, accumulation_index_of(kFugro));
    const double expected[4][4] = {
        {10, 11, 100, 101}, {40, 41, 400, 401}, {60, 61, 600, 601}, {40, 41, 400, 401}};
    for (int j = 1; j <= 4; ++j) {
        const auto& e = expected[j - 1];
        EXPECT_EQ(p.segment_friction(1, j), e[0]) << j;
        EXPECT_EQ(p.segment_friction(2, j), e[1]) << j;
        EXPECT_EQ(p.plug_friction(1, j), e[2]) << j;
        EXPECT_EQ(p.plug_friction(2, j), e[3]) << j;
    }
    // Clay and silt see their bottom stress raised to 1.0E-10 before their rule runs; sand not.
    // The rules' warnings are filed with the depth of their segment's top.
    ASSERT_EQ(p.warnings.size(), 2u);
    EXPECT_EQ(p.warnings[0].text, "CLAY  2   0.000");
    EXPECT_EQ(p.warnings[1].text, "CLAY  3   0.000");
    EXPECT_NEAR(p.warnings[0].depth, 1.9, 1e-12);
    EXPECT_NEAR(p.warnings[1].depth, 3.8, 1e-12);
    EXPECT_EQ(m.effective_vertical_stress(2, 2), sp(1.0e-10f));
    EXPECT_EQ(m.effective_vertical_stress(2, 3), sp(1.0e-10f));
    EXPECT_EQ(m.effective_vertical_stress(2, 4), -1.0);
}

TEST_F(CptSideFrictionPass, PenetrationValuesIntegratedOverTheLengthIncrement) {
    m.loading_type = 1;  // no tension factor in these passes
    m.tension_factor = 0.5;
    p.start(accumulation_index_of(kFugro), m.increment_count);
    cpt_side_friction_pass(m, p, fake_sand, fake_clay);
    // f: zero above ZFL at 0 ft, then the bottom values of segments 1, 2 and 3.
    const double f[] = {0.0, 11.0, 41.0, 61.0};
    const double depth[] = {0.0, 1.9, 3.8, 5.7, 7.6};
    for (int i = 1; i <= 4; ++i) {
        EXPECT_NEAR(p.unit_side_friction[i], f[i - 1], 1e-12) << i;
    }
    for (int i = 1; i <= 5; ++i) EXPECT_NEAR(m.penetration_depth[i], depth[i - 1], 1e-12) << i;
    // Increments (f_i + f_i+1) 2 ft 0.5 pi 1 ft; cumulative with the LRFD factors of segments 2..4.
    EXPECT_EQ(p.side_friction_increment[1], 0.0);
    EXPECT_NEAR(p.side_friction_increment[2], 11.0 * pi, 1e-10);
    EXPECT_NEAR(p.side_friction_increment[3], 52.0 * pi, 1e-10);
    EXPECT_NEAR(p.side_friction_increment[4], 102.0 * pi, 1e-10);
    EXPECT_EQ(p.skin_friction[1], 0.0);
    EXPECT_NEAR(p.skin_friction[2], 5.5 * pi, 1e-10);
    EXPECT_NEAR(p.skin_friction[3], 47.1 * pi, 1e-10);
    EXPECT_NEAR(p.skin_friction[4], 138.9 * pi, 1e-10);
}

TEST(CptSideFrictionPassGrid, NoReadPastTheLastSegment) {
    // Three segments of 2 ft and a pile as long as the profile: penetration 4 is at the bottom of
    // segment 3 and takes segment 3's LRFD factor, not the (unused) entry of segment 4.
    auto m = make_grid(3, 2.0, 6.0);
    set_pipe(*m, 12.0, 0.0);
    for (int i = 1; i <= 3; ++i) set_sand(*m, i, 30.0, 1.0);
    m->seg.lrfd_friction_factor[3] = 0.5;
    m->seg.lrfd_friction_factor[4] = 7.0;
    auto p = std::make_unique<MethodProfile>();
    p->start(accumulation_index_of(kNgi), m->increment_count);
    cpt_side_friction_pass(*m, *p, fake_sand, fake_clay);
    ASSERT_EQ(p->count, 4);
    EXPECT_EQ(p->unit_side_friction[4], 31.0);  // bottom of segment 3
    const double pi = sp(3.14159f);
    // (10 + 11) + (11 + 21) + (21 + 31) with the factors of segments 2, 3 and 3 again.
    EXPECT_NEAR(p->skin_friction[4], (21.0 + 0.5 * 32.0 + 0.5 * 52.0) * pi, 1e-10);
}

TEST(CptSideFrictionPassGrid, SoilTypeJustAboveOneIsSandOnlyInSi) {
    for (int unit_system : {1, 2}) {
        auto m = make_grid(2, 1.0, 2.0);
        m->unit_system = unit_system;
        set_pipe(*m, 300.0, 0.0);
        m->seg.soil_type[1] = 1.0 + 5.0e-7;
        m->seg.soil_type[2] = 1.0;
        auto p = std::make_unique<MethodProfile>();
        p->start(accumulation_index_of(kIcp), m->increment_count);
        cpt_side_friction_pass(*m, *p, fake_sand, fake_clay);
        const double expected = unit_system == 1 ? 20.0 : 10.0;  // clay rule in English units
        EXPECT_EQ(p->segment_friction(1, 1), expected) << unit_system;
    }
}

}  // namespace
}  // namespace korva
