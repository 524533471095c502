// Verification curves: the t-z curves the analysis would generate at the listed depths. A depth
// outside the soil data gets no curve (the report says so and the plot data file leaves it out,
// so the curve numbers keep the position in the list and may skip).
#include "settlement/verification.hpp"

#include <algorithm>

#include "settlement/load_settlement.hpp"

namespace korva {

bool verification_depth_in_range(const AnalysisModel& m, double depth) {
    const int n = std::clamp(m.layer_count, 0, kMaxSoilPoints);
    if (n < 1) return false;
    return depth >= 0.0 && depth <= m.layers[n].depth;
}

namespace {

// The table scans of a list of depths; a listed depth below the one before starts them afresh.
struct VerificationScans {
    DepthCursor soil_type;
    DepthCursor friction_angle;
    DepthCursor tz_row;
};

TransferCurve curve_at(const AnalysisModel& m, double depth, VerificationScans& scans) {
    TransferCurve curve;
    curve.ground_depth = depth;
    curve.depth = m.unit_system == 1 ? depth * 12.0 : depth;
    curve.peak_load_transfer = unit_friction_at(m, depth);
    curve.curve_class = soil_type_at(m, depth, scans.soil_type);
    curve.friction_angle = friction_angle_at(m, depth, scans.friction_angle);
    build_transfer_curve(m, curve, depth, scans.tz_row);
    return curve;
}

}  // namespace

TransferCurve verification_curve(const AnalysisModel& m, double depth) {
    VerificationScans from_top;
    return curve_at(m, depth, from_top);
}

std::vector<TzCurve> verification_curves(const AnalysisModel& m) {
    std::vector<TzCurve> curves;
    const int count = std::min(m.verification_count, kMaxTableRows);
    if (m.verification_option != 1 || count < 1) return curves;
    curves.reserve(static_cast<std::size_t>(count));
    VerificationScans scans;
    for (int i = 1; i <= count; ++i) {
        const double depth = m.verification_depths[i];
        if (verification_depth_in_range(m, depth)) {
            curves.push_back(curve_result(i, curve_at(m, depth, scans)));
        } else {
            TzCurve c;
            c.number = i;
            c.depth = depth;
            c.in_range = false;
            curves.push_back(c);
        }
    }
    return curves;
}

}  // namespace korva
