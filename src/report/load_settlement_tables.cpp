/*
 * Writes the load-settlement section of the report and the matching plot blocks from a Result,
 * each curve point and table row through a fixed layout. Headings, notes and banners go to the
 * report only. Each count the plot needs goes out through write_free_integers before the rows it
 * counts. write_both sends one row to both writers, so the report and the plot carry the same text
 * for it. write_load_settlement writes the notes, banner, layer curves, tip curve, distributions
 * and settlement table in that order.
 */
#include "report/load_settlement_tables.hpp"

#include <cstdint>
#include <string_view>

namespace korva {
namespace {

// Printed as the point count of a verification curve whose points are not written.
constexpr int kCurvePoints = 10;  // every t-z and tip curve has ten points

// The rows written for every point of a curve: the head and the points of a t-z curve, the tip
// curve, the load distributions of the plot data file and the load-settlement curve.
constexpr const Layout& kCurveHead = "8X,I5,I11,E16.4"_layout;
constexpr const Layout& kCurvePoint = "40X,E17.4,E16.4"_layout;
constexpr const Layout& kTipCurvePoint = "E18.4,E19.4"_layout;
constexpr const Layout& kDistributionPoint = "3X,E10.3,3X,E10.3,3X,E10.3"_layout;
// Four values per row, in the order head load, head movement, tip load, tip movement.
constexpr const Layout& kSettlementPoint = "E17.4,3E16.4"_layout;

// The buoyancy note is written only for tension input.
void write_notes(ReportWriter& report, bool tension) {
    report.write(
        "/,/,12X,'NOTES:',/,12X,'- AN ASTERISK IS PLACED IN THE END-BEARING COLUMN',/,12X,'  IF "
        "THE TIP RESISTANCE IS CONTROLLED BY THE FRICTION',/,12X,'  OF SOIL PLUG INSIDE AN "
        "OPEN-ENDED PIPE PILE.',/"_layout);
    if (tension) {
        report.write(
            "/,12X,'- A NEGATIVE SELF-WEIGHT VALUE IS DUE TO THE',/,12X,'  BOUYANCY EFFECT.',/"_layout);
    }
}

// One layout and one value list for both writers, so the report row and the plot row come out as
// the same characters.
void write_both(ReportWriter& report, ReportWriter& plot, const Layout& layout,
                std::initializer_list<FormatValue> v) {
    report.write(layout, v);
    plot.write(layout, v);
}

}  // namespace

void write_curve_heading(ReportWriter& report, const ResultUnits& u) {
    report.write(
        "8X,'T-Z CURVE   NO. OF   DEPTH TO CURVE   LOAD ','TRANSFER   PILE MOVEMENT'"_layout);
    const Layout& kUnits = "11X,'NO.',6X,'POINTS',8X,A3,14X,A3,13X,A3,/"_layout;
    // Each A3 field keeps at most three characters of its label; system 1 heads the load-transfer
    // column with PSI and the movement column with the small length unit.
    if (u.system == 1) {
        report.write(kUnits, {u.length, "PSI", u.small_length});
    } else {
        report.write(kUnits, {u.length, u.stress, u.length});
    }
}

// The point count on the number line comes from curve.points.size(), so it always equals the rows
// written after it.
void write_curve(ReportWriter& w, const TzCurve& curve) {
    w.write(kCurveHead,
            {curve.number, static_cast<std::int64_t>(curve.points.size()), curve.depth});
    for (const CurvePoint& p : curve.points) w.write(kCurvePoint, {p.load, p.movement});
}

void write_load_settlement(ReportWriter& report, ReportWriter& plot, const Result& result) {
    const LoadSettlementResult& ls = result.load_settlement;
    const ResultUnits& u = result.units;
    const bool english = u.system == 1;
    const bool si = u.system == 2;
    write_notes(report, result.input.tension);
    report.write(
        "/,/,16X,49('*'),/,16X,'* COMPUTE LOAD-DISTRIBUTION AND LOAD-SETTLEMENT *',/,16X,'* "
        "CURVES FOR AXIAL LOADING                      *',/,16X,49('*'),/,/"_layout);

    // Curves at the soil layers (block 4).
    write_curve_heading(report, u);
    // The plot gets the number of layer curves before the curves themselves.
    plot.write_free_integers({static_cast<std::int64_t>(ls.layer_curves.size())});
    for (const TzCurve& c : ls.layer_curves) {
        write_curve(report, c);
        write_curve(plot, c);
    }

    // The tip curve (block 5).
    report.write("/,/,/,8X,'TIP   LOAD',8X,'TIP MOVEMENT'"_layout);
    // A unit line is written only for systems 1 and 2; with any other system the points follow the
    // heading directly.
    if (english) {
        report.write("12X,A3,15X,A3,/"_layout, {u.force, u.small_length});
    } else if (si) {
        report.write("12X,A3,15X,A3,/"_layout, {u.force, u.length});
    }
    for (const CurvePoint& p : ls.tip_curve) {
        write_both(report, plot, kTipCurvePoint, {p.load, p.movement});
    }

    // Load distribution for every tip movement (blocks 6 and 7).
    plot.write_free_integers({static_cast<std::int64_t>(ls.distributions.size())});
    for (const LoadDistribution& d : ls.distributions) {
        for (const DistributionPoint& p : d.segments) {
            plot.write(kDistributionPoint, {p.position, p.load, p.movement});
        }
    }

    // Load-settlement table (block 8).
    report.write("/,/,/,22X,'LOAD VERSUS SETTLEMENT CURVE',/,22X,28('*')"_layout);
    report.write("/,/,/,8X,'TOP  LOAD     TOP MOVEMENT       TIP  LOAD ',5X,'TIP MOVEMENT'"_layout);
    const Layout& kTableUnits = "11X,A3,13X,A3,14X,A3,12X,A3"_layout;
    if (english) {
        report.write(kTableUnits, {u.force, u.small_length, u.force, u.small_length});
    } else if (si) {
        report.write(kTableUnits, {u.force, u.length, u.force, u.length});
    }
    for (const SettlementPoint& p : ls.curve) {
        write_both(report, plot, kSettlementPoint,
                   {p.head_load, p.head_movement, p.tip_load, p.tip_movement});
    }
}

void write_verification_curves(ReportWriter& report, ReportWriter& plot, const Result& result) {
    if (result.verification.empty()) return;
    report.write(
        "/,/,16X,49('*'),/,16X,'* COMPUTE INTERNALLY-GENERATED LOAD-TRANSFER    *',/,16X,'* "
        "(t-z) CURVES FOR VERIFICATION                 *',/,16X,49('*'),/,/"_layout);
    // Counted first because the plot's count must come before the curves, and only curves inside
    // the soil range reach the plot.
    std::int64_t in_range = 0;
    for (const TzCurve& c : result.verification) in_range += c.in_range ? 1 : 0;
    write_curve_heading(report, result.units);
    plot.write_free_integers({in_range});
    for (const TzCurve& c : result.verification) {
        if (c.in_range) {
            write_curve(report, c);
            write_curve(plot, c);
        } else {
            // An out-of-range curve still gets its number line and a notice in the report, but
            // nothing in the plot.
            report.write(kCurveHead, {c.number, kCurvePoints, c.depth});
            report.write("15X,'CURVE NOT PRINTED SINCE DEPTH OUTSIDE SOIL RANGE'"_layout);
        }
    }
}

}  // namespace korva
