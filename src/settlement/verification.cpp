// Verification printout of generated t-z curves. Every listed depth gets its number line in the
// report; a depth outside the soil data gets a message instead of its points and is left out of
// the plot data file, whose curve numbers therefore keep the position in the list and may skip.
#include "settlement/verification.hpp"

#include <algorithm>

#include "settlement/load_settlement.hpp"

namespace korva {

bool verification_depth_in_range(const AnalysisModel& m, double depth) {
    const int n = std::clamp(m.layer_count, 0, kMaxSoilPoints);
    if (n < 1) return false;
    return depth >= 0.0 && depth <= m.layers[n].depth;
}

TransferCurve verification_curve(const AnalysisModel& m, double depth) {
    TransferCurve curve;
    curve.ground_depth = depth;
    curve.depth = m.unit_system == 1 ? depth * 12.0 : depth;
    curve.peak_load_transfer = unit_friction_at(m, depth);
    curve.curve_class = soil_type_at(m, depth);
    curve.friction_angle = friction_angle_at(m, depth);
    build_transfer_curve(m, curve, depth);
    return curve;
}

void write_verification_curves(AnalysisModel& m, RunOutput& out) {
    const int count = std::min(m.verification_count, kMaxTableRows);
    if (m.verification_option != 1 || count < 1) return;
    out.report.write(
        "/,/,16X,49('*'),/,16X,'* COMPUTE INTERNALLY-GENERATED LOAD-TRANSFER    *',/,16X,'* "
        "(t-z) CURVES FOR VERIFICATION                 *',/,16X,49('*'),/,/");
    int in_range = 0;
    for (int i = 1; i <= count; ++i) {
        if (verification_depth_in_range(m, m.verification_depths[i])) ++in_range;
    }
    write_curve_heading(m, out.report);
    out.plot.write_free_integers({in_range});
    for (int i = 1; i <= count; ++i) {
        const double depth = m.verification_depths[i];
        const TransferCurve curve = verification_curve(m, depth);
        if (verification_depth_in_range(m, depth)) {
            write_curve(out.report, i, curve);
            write_curve(out.plot, i, curve);
        } else {
            out.report.write("8X,I5,I11,E16.4", {i, curve.point_count, depth});
            out.report.write("15X,'CURVE NOT PRINTED SINCE DEPTH OUTSIDE SOIL RANGE'");
        }
    }
}

}  // namespace korva
