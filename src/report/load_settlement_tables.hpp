// The load-settlement section of the report and plot blocks 3 to 9, written from the result: the
// notes, the banner, the curves at the soil layers, the tip curve, the load distribution (plot
// only), the load-settlement table and the verification curves.
#pragma once

#include "korva/result.hpp"
#include "report/report_writer.hpp"

namespace korva {

// The two heading lines of a t-z curve printout (report only).
void write_curve_heading(ReportWriter& report, const ResultUnits& units);

// One curve of a printout: its number line and its ten points.
void write_curve(ReportWriter& w, const TzCurve& curve);

void write_load_settlement(ReportWriter& report, ReportWriter& plot, const Result& result);

// Nothing when no verification depth was listed.
void write_verification_curves(ReportWriter& report, ReportWriter& plot, const Result& result);

}  // namespace korva
