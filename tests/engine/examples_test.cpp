// End-to-end runs of the bundled examples (examples/<name>), with their key numbers checked by
// hand.
//
// Each example is copied into a scratch directory and analysed with the clock at 5 March 2024,
// 09:07:03; the report, the plot data file, the console lines and the status must equal the files
// in tests/golden/examples/<name>/ byte for byte. Those files were written by the engine only after
// the numbers asserted below had been worked out by hand from the input (python3 used as a desk
// calculator, with the program's single-precision constants such as 3.14159, 57.2958 and 0.7853975
// widened to double through struct) and found to agree with the printed digits. The hand values
// are asserted separately from the golden files, so a regenerated golden file cannot hide a change
// in them:
//   (a) effective vertical stresses (and derived soil values) on the model after discretisation;
//   (b) one unit side friction value per example, as the plot data file prints it (F9.3);
//   (c) one table row per example: end bearing from its rule, ultimate = skin + end bearing.
// The derivation of every number is written next to its assertion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "capacity/accumulation.hpp"
#include "capacity/api_rp2a.hpp"
#include "capacity/method_profile.hpp"
#include "input/checks.hpp"
#include "input/cpt_file.hpp"
#include "input/input_file.hpp"
#include "model/analysis_model.hpp"
#include "report/capacity_tables.hpp"
#include "soil/soil_profile.hpp"
#include "support/work_dir.hpp"

namespace korva::testing {
namespace {

const std::filesystem::path kExamplesRoot =
    std::filesystem::path(KORVA_TEST_DATA_DIR).parent_path() / "examples";
const std::filesystem::path kGoldenRoot =
    std::filesystem::path(KORVA_TEST_DATA_DIR) / "golden" / "examples";

// A hand value written as the report writes it under Fw.d (values here are positive and not ties).
std::string fixed(double value, int width, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%*.*f", width, decimals, value);
    return text;
}

struct ExampleRun {
    RunResult result;
    std::string report;
    std::string plot;
};

// Every example names its report pile.out and its plot data file pile.plt.
ExampleRun run_example(const std::string& name) {
    WorkDir work(name);
    work.copy_files_from(kExamplesRoot / name);
    ExampleRun run;
    run.result = run_in(work.path());
    run.report = read_file(work.path() / "pile.out");
    run.plot = read_file(work.path() / "pile.plt");
    return run;
}

// One row of a capacity table, cut at the columns of its layout (11X,F7.2,6X,F8.1,6X,F8.1,A1,
// 3X,F9.1[,3X,F9.2]); the marker column is blank in tables without the plug column.
struct TableRow {
    std::string length, skin, end_bearing, marker, ultimate, plug;
};

// The rows of the table whose title line contains `title`: the lines after its unit line, up to
// the first empty line.
std::vector<TableRow> table_rows(const std::string& report, std::string_view title) {
    const auto lines = lines_of(report);
    std::size_t i = 0;
    while (i < lines.size() && lines[i].find(title) == std::string::npos) ++i;
    while (i < lines.size() && lines[i].find("PENETRATION") == std::string::npos) ++i;
    std::vector<TableRow> rows;
    for (i += 2; i < lines.size() && !lines[i].empty(); ++i) {
        const std::string& l = lines[i];
        rows.push_back({l.substr(11, 7), l.substr(24, 8), l.substr(38, 8), l.substr(46, 1),
                        l.substr(50, 9), l.size() > 62 ? l.substr(62, 9) : ""});
    }
    return rows;
}

// One capacity row of the plot data file (2X,F7.2,2X,F8.1,2X,F8.1,2X,F9.1,2X,F9.3).
struct PlotRow {
    std::string length, skin, end_bearing, ultimate, unit_friction;
};

// Row `row` (1-based) of table `table` (1-based, in printing order) of the plot data file; the
// rows follow the header record, `rows_per_table` per table.
PlotRow plot_row(const std::string& plot, int table, int row, int rows_per_table) {
    const auto lines = lines_of(plot);
    const std::string& l =
        lines.at(static_cast<std::size_t>(1 + (table - 1) * rows_per_table + (row - 1)));
    return {l.substr(2, 7), l.substr(11, 8), l.substr(21, 8), l.substr(31, 9), l.substr(42, 9)};
}

// The model of an example as the computation passes see it: input and CPT data read, the model
// completed, close points adjusted and the soil profile cut into segments.
std::unique_ptr<AnalysisModel> discretised_model(const std::string& name) {
    auto m = std::make_unique<AnalysisModel>();
    std::ifstream input(kExamplesRoot / name / "pile.inp", std::ios::binary);
    std::ifstream cpt(kExamplesRoot / name / "pile.cpt", std::ios::binary);
    EXPECT_FALSE(read_input_file(input, "pile.inp", *m).has_value());
    choose_unit_labels(*m);
    EXPECT_FALSE(read_cpt_file(cpt, "pile.cpt", *m).has_value());
    complete_model(*m);
    adjust_close_points(*m);
    discretise_soil_profile(*m);
    return m;
}

// --- golden files ------------------------------------------------------------------------------

class ExampleGolden : public ::testing::TestWithParam<std::string> {};

TEST_P(ExampleGolden, ReproducesReportPlotConsoleAndStatus) {
    const ExampleRun run = run_example(GetParam());
    const std::filesystem::path golden = kGoldenRoot / GetParam();
    EXPECT_EQ(std::to_string(run.result.status) + "\n", read_file(golden / "status"));
    expect_same_file("console", read_file(golden / "console.txt"), run.result.console);
    expect_same_file("pile.out", read_file(golden / "pile.out"), run.report);
    expect_same_file("pile.plt", read_file(golden / "pile.plt"), run.plot);
}

std::string case_name(const ::testing::TestParamInfo<std::string>& param) {
    std::string name = param.param;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Bundled, ExampleGolden,
                         ::testing::Values("open-pipe-sand-clay", "closed-pipe-si",
                                           "blow-count-cpt-english"),
                         case_name);

// --- open-pipe-sand-clay -----------------------------------------------------------------------
// English open pipe, OD 24 in, ID 23 in, embedded 55 ft, dz 1 ft (56 penetrations, interval 5:
// rows 0, 5, ..., 55 ft). Sand 0-30 ft: 110 -> 115 pcf, phi 32 -> 34, K 0 (taken as 0.8). Clay
// 30-100 ft: 60 -> 62.5 pcf, su 1.5 -> 2.5 ksf. Soil values are read at segment mid-depths.

TEST(OpenPipeSandClayExample, EffectiveStressFromMidDepthUnitWeights) {
    const auto m = discretised_model("open-pipe-sand-clay");
    // Sand: sum over i = 1..30 of (110 + 5 (i - 0.5) / 30) / 1000 = (3300 + 75) / 1000.
    EXPECT_NEAR(m->effective_vertical_stress(2, 30), 3.375, 1e-12);
    EXPECT_NEAR(m->effective_vertical_stress(1, 31), 3.375, 1e-12);
    // Clay to 55 ft: 3.375 + (25 x 60 + 2.5 / 70 x sum of (j - 0.5), j = 1..25) / 1000
    //              = 3.375 + (1500 + 11.160714) / 1000.
    EXPECT_NEAR(m->effective_vertical_stress(2, 55), 4.886160714285714, 1e-12);
}

TEST(OpenPipeSandClayExample, ApiUnitSideFrictionInSandAndInClay) {
    // At 30 ft (penetration 31) the value is the bottom of sand segment 30 (mid 29.5 ft):
    // phi = 33.9667, delta = phi - 5 = 28.9667, f = 0.8 tan(delta) x 3.375 = 1.494581 ksf, below
    // the API limit 1.7 + 0.3 (delta - 25) / 5 = 1.938 ksf.
    // At 55 ft (penetration 56) the bottom of clay segment 55 (mid 54.5 ft): su = 1.85 ksf,
    // psi = 1.85 / 4.886161 = 0.378620 <= 1, alpha = 0.5 / sqrt(psi) = 0.812586,
    // f = alpha su = 1.503280 ksf.
    auto m = discretised_model("open-pipe-sand-clay");
    MethodProfile profile;
    run_side_friction(*m, method_by_id(kApi), HandedValues{}, profile);
    EXPECT_NEAR(profile.unit_side_friction[31], 1.4945810716, 1e-9);
    EXPECT_NEAR(profile.unit_side_friction[56], 1.5032795250, 1e-9);

    const ExampleRun run = run_example("open-pipe-sand-clay");
    // API RP-2A is the fourth table; 12 rows each; row 7 is 30 ft, row 12 is 55 ft.
    EXPECT_EQ(plot_row(run.plot, 4, 7, 12).unit_friction, fixed(1.4945810716, 9, 3));
    EXPECT_EQ(plot_row(run.plot, 4, 12, 12).unit_friction, fixed(1.5032795250, 9, 3));
}

TEST(OpenPipeSandClayExample, ApiRowsFromFullBaseAndFromPlugFriction) {
    const ExampleRun run = run_example("open-pipe-sand-clay");
    const auto rows = table_rows(run.report, "API RP-2A (2010)");
    ASSERT_EQ(rows.size(), 12u);

    // 55 ft, no marker: the full base governs. The tip zone 52-58 ft is clay, q = 9 su with su
    // taken per segment at mid-depth, linear in depth, so the zone average is 9 su(55 ft)
    // = 9 (1.5 + 25 / 70) = 16.714286 ksf on A = 0.7853975 x 2^2 = 3.14159 ft2: 52.509435 kip.
    // Skin friction: trapezoids (f_i + f_i+1) / 2 x 1 ft x 3.14159 x 2 ft of the API unit
    // friction at the 56 penetrations, 343.472474 kip. Ultimate 395.981909 kip.
    const TableRow& r55 = rows[11];
    EXPECT_EQ(r55.length, "  55.00");
    EXPECT_EQ(r55.skin, fixed(343.4724744623, 8, 1));
    EXPECT_EQ(r55.end_bearing, fixed(52.5094348363, 8, 1));
    EXPECT_EQ(r55.marker, " ");
    EXPECT_EQ(r55.ultimate, fixed(343.4724744623 + 52.5094348363, 9, 1));

    // 30 ft, marked '*': the soil plug's friction governs. The plug has grown by a full 1 ft at
    // every penetration so far (plug length 30.00), so the end bearing is U = Q(30) + Ea:
    // - inner friction of the sand (end section = whole pile) over 30 segments,
    //   23 in x 1.570795 x 1 ft x (f_top + f_bot) / 12 with f = min(0.8 tan(phi - 5) sigma',
    //   API limit): Q(30) = 130.541182 kip;
    // - annulus bearing at 30 ft, bottom of segment 30: Nq = 35.8667 (API table at
    //   delta 28.9667), q = Nq x 3.375 = 121.050 ksf (limit 179.3 ksf) on
    //   0.7853975 (24^2 - 23^2) / 144 = 0.256345 ft2: Ea = 31.030566 kip;
    // - U = 161.571748 kip, below the full-base average 200.64 kip over 27-33 ft.
    // Skin friction at 30 ft: the same trapezoids as above up to penetration 31, 136.033630 kip.
    const TableRow& r30 = rows[6];
    EXPECT_EQ(r30.length, "  30.00");
    EXPECT_EQ(r30.skin, fixed(136.0336303124, 8, 1));
    EXPECT_EQ(r30.end_bearing, fixed(161.5717476732, 8, 1));
    EXPECT_EQ(r30.marker, "*");
    EXPECT_EQ(r30.ultimate, fixed(136.0336303124 + 161.5717476732, 9, 1));
    EXPECT_EQ(r30.plug, "    30.00");
}

// --- closed-pipe-si ----------------------------------------------------------------------------
// SI closed pipe, OD 406.4 mm, embedded 11 m, dz 1 m: 12 penetrations. Sand 0-3 m (18 kN/m3,
// phi 30, K 1), clay 3-7 m (8 kN/m3, su 40 -> 60 kPa), sand 7-20 m (10 kN/m3, phi 34 -> 36, K 1).
// FHWA, USACE and API RP-2A are selected, so USACE takes K = 1.25 in sand.

TEST(ClosedPipeSiExample, EffectiveAndLimitedStress) {
    const auto m = discretised_model("closed-pipe-si");
    EXPECT_EQ(m->increment_count, 12);
    // 3 x 18 = 54; + 4 x 8 = 86; + 4 x 10 = 126 kPa.
    EXPECT_NEAR(m->effective_vertical_stress(2, 3), 54.0, 1e-12);
    EXPECT_NEAR(m->effective_vertical_stress(2, 7), 86.0, 1e-12);
    EXPECT_NEAR(m->effective_vertical_stress(2, 11), 126.0, 1e-12);
    // Sand segment 11 (phi 34.54, between 33 and 36) has its critical depth at 15 D = 6.096 m.
    // The first segment reaching it is 7; the stress is extrapolated from the top of segment 6:
    // sigma'(bottom of 5) + (6.096 - 5) x 8 = 70 + 8.768 = 78.768 kPa.
    EXPECT_NEAR(m->limited_effective_vertical_stress(2, 11), 78.768, 1e-9);
}

TEST(ClosedPipeSiExample, UsaceAndApiUnitSideFrictionAtTheTip) {
    // Penetration 12 (11 m) takes the bottom of sand segment 11, mid 10.5 m:
    // phi = 34 + 2 x 3.5 / 13 = 34.538462.
    // USACE: K = 1.25 (API RP-2A selected), delta = 0.75 phi = 25.903846,
    //   f = 1.25 x 78.768 x tan(delta) = 47.817756 kPa.
    // API: delta = phi - 5 = 29.538462, f = 1.0 x tan(delta) x 126 = 71.399039 kPa, below the
    //   limit (1.7 + 0.3 x 4.538462 / 5) x 47.8 = 94.28 kPa.
    const ExampleRun run = run_example("closed-pipe-si");
    EXPECT_EQ(plot_row(run.plot, 2, 4, 4).unit_friction, fixed(47.8177563412, 9, 3));
    EXPECT_EQ(plot_row(run.plot, 3, 4, 4).unit_friction, fixed(71.3990386502, 9, 3));
}

TEST(ClosedPipeSiExample, TipRowsFromTheFullBase) {
    const ExampleRun run = run_example("closed-pipe-si");
    const auto rows = table_rows(run.report, "API RP-2A (2010)");
    ASSERT_EQ(rows.size(), 4u);
    // A closed pile takes the full-base average over the tip zone 11 -/+ 1.5 D = 10.3904 ..
    // 11.6096 m on A = 0.7853975 x 0.4064^2 = 0.129717 m2. Sand q = Nq sigma', with Nq from the
    // API table at phi - 5: 38.153846 in segment 11 (mid 10.5 m) and 38.769231 in segment 12
    // (mid 11.5 m), far below the limits (9156 and 9305 kPa); sigma' = 116 + 10 (y - 10) kPa.
    // q x A is linear inside each segment, so the integrals are trapezoids:
    //   segment 11: 38.153846 x (119.904 + 126) / 2 x 0.6096 x A = 370.950371 kN m,
    //   segment 12: 38.769231 x (126 + 132.096) / 2 x 0.6096 x A = 395.621923 kN m,
    //   average (766.572294) / (3 x 0.4064) = 628.750241 kN.
    // Skin friction: trapezoids of the API unit friction over the 12 penetrations (sand
    // K tan(phi - 5) sigma', clay alpha su with alpha = 0.5 / sqrt(su / sigma')) times
    // 3.14159 x 0.4064 m: 492.483706 kN.
    const TableRow& r11 = rows[3];
    EXPECT_EQ(r11.length, "  11.00");
    EXPECT_EQ(r11.skin, fixed(492.4837055272, 8, 1));
    EXPECT_EQ(r11.end_bearing, fixed(628.7502413800, 8, 1));
    EXPECT_EQ(r11.marker, " ");
    EXPECT_EQ(r11.ultimate, fixed(492.4837055272 + 628.7502413800, 9, 1));

    // The same zone with the FHWA rule: alpha_t N'q min(sigma', 150 kPa), limited to
    // 2 q_L x 47.88. The chart column is the embedded length over the diameter in consistent
    // units, r = 11 / 0.4064 = 27.07, between the columns 20 and 30:
    // segment 11, phi 34.5385: alpha_t = 0.662124, N'q = 60.1231, so q = 5015.9 kPa at
    // 126 kPa, above the limit 2 x 45.9354 x 47.88 = 4398.77 kPa; segment 12, phi 34.6923:
    // limit 2 x 48.5569 x 47.88 = 4649.81 kPa. The limits govern over the whole zone:
    // (4398.77 x 0.6096 + 4649.81 x 0.6096) x A / 1.2192 = 586.877597 kN.
    const auto fhwa = table_rows(run.report, "FED. HWY. METHOD");
    ASSERT_EQ(fhwa.size(), 4u);
    EXPECT_EQ(fhwa[3].end_bearing, fixed(586.8775970926, 8, 1));
    // USACE: below z2 = 15 D + 1 = 7.096 m a sand with 33 < phi <= 36 is capped at the limited
    // stress of the first segment whose top lies deeper (segment 9): 78.768 kPa, below
    // sigma'. Nq from the chart: 46.5 (phi 34.5385) and 47.5 (phi 34.6923), constant per
    // segment: (46.5 x 0.6096 + 47.5 x 0.6096) x 78.768 x A / 1.2192 = 480.224824 kN.
    const auto usace = table_rows(run.report, "ARMY CORPS METHOD");
    ASSERT_EQ(usace.size(), 4u);
    EXPECT_EQ(usace[3].end_bearing, fixed(480.2248237445, 8, 1));
}

TEST(ClosedPipeSiExample, TwelvePenetrationsAtIntervalFivePrintRowsOneSixElevenTwelve) {
    EXPECT_EQ(printed_row_count(12, 5), 4);
    const ExampleRun run = run_example("closed-pipe-si");
    // Plot header: 3 tables, 4 rows, SI, USACE transfer.
    EXPECT_EQ(lines_of(run.plot).at(0), "           3           4           2           2");
    for (const char* title : {"FED. HWY. METHOD", "ARMY CORPS METHOD", "API RP-2A (2010)"}) {
        SCOPED_TRACE(title);
        const auto rows = table_rows(run.report, title);
        ASSERT_EQ(rows.size(), 4u);
        // Penetrations 1, 6, 11 and 12 stand at (k - 1) x 1 m.
        EXPECT_EQ(rows[0].length, "   0.00");
        EXPECT_EQ(rows[1].length, "   5.00");
        EXPECT_EQ(rows[2].length, "  10.00");
        EXPECT_EQ(rows[3].length, "  11.00");
    }
}

TEST(ClosedPipeSiExample, UserTipMovementsAndVerificationDepthOutsideTheSoil) {
    const ExampleRun run = run_example("closed-pipe-si");
    const auto lines = lines_of(run.report);
    // The three tip movements of the input, in metres, end the load-settlement rows.
    std::vector<std::string> tips;
    for (const auto& l : lines) {
        if (l.size() == 65 && l.rfind("       0.", 0) == 0) tips.push_back(l.substr(49));
    }
    EXPECT_EQ(tips, (std::vector<std::string>{"      0.2000E-02", "      0.1000E-01",
                                              "      0.5000E-01"}));
    // 25 m lies below the deepest soil point (20 m): curve 2 is reported but not printed, and
    // the plot data file counts the two curves printed.
    const auto at = std::find(lines.begin(), lines.end(),
                              "               CURVE NOT PRINTED SINCE DEPTH OUTSIDE SOIL RANGE");
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(*(at - 1), "            2         10      0.2500E+02");
    const auto plot = lines_of(run.plot);
    EXPECT_EQ(std::count(plot.begin(), plot.end(), "           2"), 1);
}

// --- blow-count-cpt-english --------------------------------------------------------------------
// English open pipe, OD 30 in, ID 28.5 in, embedded 50 ft, dz 1 ft. Sand known by blow counts:
// 0-10 ft 115 pcf, N 8 -> 12; 10-80 ft 57.6 -> 62.6 pcf, N 18 -> 40; no cone data anywhere.

TEST(BlowCountCptEnglishExample, EffectiveStressAndFrictionAngleFromBlowCount) {
    const auto m = discretised_model("blow-count-cpt-english");
    // 10 x 115 / 1000 = 1.15 ksf; at 50 ft 1.15 + (40 x 57.6 + 5 / 70 x 800) / 1000
    // = 1.15 + 2.361143 ksf.
    EXPECT_NEAR(m->effective_vertical_stress(2, 10), 1.15, 1e-12);
    EXPECT_NEAR(m->effective_vertical_stress(2, 50), 3.511142857142857, 1e-12);
    // Segment 1: N = 8.2 at 0.5 ft, p = 0.115 x 1000 / 144 = 0.798611 psi. Chart:
    // P0(8.2) = 37.1, P20(8.2) = 31.1, 37.1 - (p / 20) x 6 = 36.860417. Cap: K0 = 34.1,
    // K40 = 29.1, 34.1 - 5 p / 40 = 34.000174; the cap governs.
    EXPECT_NEAR(m->seg.friction_angle[1], 34.000173611111, 1e-9);
}

TEST(BlowCountCptEnglishExample, FugroUnitSideFrictionNextToTheTip) {
    // Penetration 51 (50 ft) takes the bottom of segment 50 (top 49 ft, N = 30.414 at 49.5 ft):
    // qc = 2.8 x N x 2.0885546 = 177.861308 ksf; h = (50 - 49) x 12 = 12 in;
    // R* = 15 sqrt(1 - 0.95^2) = 4.683748 in; r = 2.562050 <= 4, so
    // f = 0.08 qc (3.511143 / 2.0885546)^0.05 4^-0.9 h / (4 R*) = 2.686119 ksf.
    const ExampleRun run = run_example("blow-count-cpt-english");
    // Tables: API RP-2A, NGI, ICP/MTD, Fugro, UWA; 11 rows each; row 11 is 50 ft.
    EXPECT_EQ(plot_row(run.plot, 4, 11, 11).length, "  50.00");
    EXPECT_EQ(plot_row(run.plot, 4, 11, 11).unit_friction, fixed(2.686119, 9, 3));
}

TEST(BlowCountCptEnglishExample, IcpRowAtTheTipFromTheFullBase) {
    const ExampleRun run = run_example("blow-count-cpt-english");
    const auto rows = table_rows(run.report, "IMPERIAL COLLEGE (MTD) METHOD");
    ASSERT_EQ(rows.size(), 11u);
    // 50 ft, no marker (plug length 23.14 < 50): the full base governs. Open pile of
    // 762 mm: q = (0.5 - 0.25 log10(762 / 36)) qc = 0.168587 qc, with qc = 2.8 N x 2.1168 per
    // segment (N at mid-depth). q x A (A = 0.7853975 x 2.5^2 = 4.908734 ft2) exceeds the annulus
    // force qc x 0.478634 ft2, so it is not raised. The tip zone 46.25 .. 53.75 ft is symmetric
    // about 50 ft and N is linear there, so the average is that of N(50) = 30.571429:
    // 0.168587 x 5.927040 x 30.571429 x 4.908734 = 149.950157 kip.
    // Skin friction: trapezoids x 3.14159 x 2.5 ft of the ICP sand friction at the 51
    // penetrations, with phi of every segment from its blow count (34.0002 in segment 1,
    // 35.9910 in segment 11, 36.9936 in segment 50), qc = 2.8 N x 2.0885546,
    // sigma'rc = 0.029 qc (sigma' / pa)^0.13 max(8, h / R*)^-0.38 and the dilation term
    // 2 G x 0.0007874016 / 15 (G from eta = qc / sqrt(pa sigma'bottom)): 253.213777 kip
    // (1.684348 ksf at 50 ft).
    const TableRow& r50 = rows[10];
    EXPECT_EQ(r50.length, "  50.00");
    EXPECT_EQ(r50.end_bearing, fixed(149.9501574480, 8, 1));
    EXPECT_EQ(r50.marker, " ");
    EXPECT_EQ(r50.skin, fixed(253.2137772616, 8, 1));
    EXPECT_EQ(r50.ultimate, fixed(253.2137772616 + 149.9501574480, 9, 1));
    EXPECT_EQ(r50.plug, "    23.14");
}

}  // namespace
}  // namespace korva::testing
