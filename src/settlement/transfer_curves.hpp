// Load-transfer curves of the load-settlement analysis: t-z curves (unit shaft load transfer
// against pile movement) at chosen depths and the q-w curve of the pile tip (tip load against tip
// movement). Every curve is a ten-point polyline: a fixed normalised shape scaled by a peak value
// taken from the capacity results of the transfer method and by a few soil parameters.
//
// Two families: the USACE family (transfer method 2) with fixed movements and a hyperbolic sand
// shape, and the standard family for every other method, whose clay points are those of the API
// RP-2A t-z curve for clay and whose tip points are those of the API RP-2A tip curve.
//
// Units: English runs use psi for load transfer, inches for movements and pounds for tip loads;
// SI runs use kPa, metres and kN. The depth lookups take depths below ground in the length unit
// of the run (ft or m).
#pragma once

#include "model/analysis_model.hpp"

namespace korva {

inline constexpr int kCurvePointCount = 10;

// One t-z curve.
struct TransferCurve {
    int point_count = kCurvePointCount;
    Array1<double, kCurvePointCount> movement;       // z_1..z_10 (in or m), z_1 = 0
    Array1<double, kCurvePointCount> load_transfer;  // t_1..t_10 (psi or kPa), t_1 = 0
    double depth = 0.0;         // vertical depth from the pile head, stickup included (in or m)
    double ground_depth = 0.0;  // depth below ground as printed (ft or m)
    double peak_load_transfer = 0.0;  // tau_max (psi or kPa)
    int curve_class = 0;              // 2 selects the clay shape, any other value the sand shape
    double friction_angle = 0.0;      // degrees; read by the USACE sand shape only
};

// The q-w curve of the pile tip.
struct TipCurve {
    Array1<double, kCurvePointCount> movement;  // w_1..w_10 (in or m), w_1 = 0
    Array1<double, kCurvePointCount> load;      // Q_1..Q_10 (lb or kN), Q_1 = 0
};

// The outside diameter in the unit of the curves: inches in English runs, metres in SI runs
// (the stored millimetres divided by 1000), as stored otherwise.
double curve_diameter(const AnalysisModel& m);

// --- depth lookups (depth below ground in ft or m) ---------------------------------------------

// Where the last of a series of table scans stopped: the row it stopped at and the depth sought.
// Every row the scan passed lies above that depth, so a later scan for a depth not above it may
// start at that row and stops where a scan from the first row would.
struct DepthCursor {
    int row = 0;  // 0: no scan yet
    double depth = 0.0;

    int start(double at, int first) const { return row >= first && at >= depth ? row : first; }
    void stop(int at_row, double at) {
        row = at_row;
        depth = at;
    }
};

// Peak unit load transfer: the transfer method's unit side friction profile, tabulated against
// the pile lengths (k - 1) x length_increment, read linearly and clamped at both ends; converted
// from ksf to psi in English runs.
double unit_friction_at(const AnalysisModel& m, double depth);

// Soil type of the layer (data points 2i - 1, 2i) that holds the depth: 1 sand, 2 clay, 3 silt,
// 0 when no layer matches.
int soil_type_at(const AnalysisModel& m, double depth);
int soil_type_at(const AnalysisModel& m, double depth, DepthCursor& cursor);

// z_peak and t_residual of the data points by the same layer walk, interpolated inside a layer.
double z_peak_at(const AnalysisModel& m, double depth);
double t_residual_at(const AnalysisModel& m, double depth);

// Friction angle linear between the two consecutive data points around the depth; the first
// point's value above the profile and the last point's below it.
double friction_angle_at(const AnalysisModel& m, double depth);
double friction_angle_at(const AnalysisModel& m, double depth, DepthCursor& cursor);

// --- curve builders ----------------------------------------------------------------------------

// Hyperbolic modulus E (psf per inch) of the USACE sand t-z curve against the friction angle.
double usace_sand_modulus(double friction_angle);

// Fills the ten points of a curve from its peak, class and friction angle, with z_peak and
// t_residual taken at the depth below ground, by the family of the transfer method; then applies
// the t-z multipliers at that depth.
// Where the last layer walk (z_peak, t_residual) stopped: the pair of data points, the depth
// sought and the deepest of the points 2i + 1 it passed. A depth equal to one of those is found on
// that point, so a later walk starts at the pair only for a depth not above the last and below
// every point passed; it then stops where a walk from the first pair would.
struct LayerCursor {
    int pair = 0;  // 0: no walk yet
    double depth = 0.0;
    double passed_point = 0.0;
};

void build_transfer_curve(const AnalysisModel& m, TransferCurve& curve, double depth);
void build_transfer_curve(const AnalysisModel& m, TransferCurve& curve, double depth,
                          DepthCursor& tz_row);
void build_transfer_curve(const AnalysisModel& m, TransferCurve& curve, double depth,
                          DepthCursor& tz_row, LayerCursor& layer);

// Scales load transfers and movements by the t-z multiplier table read at the depth below
// ground; does nothing when no table was given.
void apply_tz_multipliers(const AnalysisModel& m, TransferCurve& curve, double depth);
void apply_tz_multipliers(const AnalysisModel& m, TransferCurve& curve, double depth,
                          DepthCursor& row);

// The tip curve from the transfer method's unfactored end bearing at the last penetration, with
// the tip-curve multipliers when they were given.
TipCurve build_tip_curve(const AnalysisModel& m);

// --- reading the curves ------------------------------------------------------------------------

// Reading of a ten-point polyline at x: 0 at x <= 0, the last value at or beyond the last point,
// else linear between the points around x. Inline: the solver reads two curves for every round of
// every segment.
inline double polyline_at(const Array1<double, kCurvePointCount>& xs,
                          const Array1<double, kCurvePointCount>& ys, int n, double x) {
    if (x <= 0.0 || n < 1) return 0.0;
    if (x >= xs[n]) return ys[n];
    int j = 1;
    while (xs[j] < x) ++j;
    if (j == 1) return ys[1];
    return ys[j - 1] + (ys[j] - ys[j - 1]) * (x - xs[j - 1]) / (xs[j] - xs[j - 1]);
}

// True when the first n points of a polyline's x never fall (x_(j-1) <= x_j; a NaN breaks it).
inline bool polyline_rises(const Array1<double, kCurvePointCount>& xs, int n) {
    for (int j = 2; j <= n; ++j) {
        if (!(xs[j - 1] <= xs[j])) return false;
    }
    return true;
}

// polyline_at for a polyline whose x never falls, searched from the point `hint` (kept between
// readings: the solver reads curves of one shape at nearby movements). In x that never falls the
// first point with x_j >= x is the same from wherever the search starts, so the reading is
// polyline_at's to the bit; a NaN x finds point 1, as there.
inline double rising_polyline_at(const Array1<double, kCurvePointCount>& xs,
                                 const Array1<double, kCurvePointCount>& ys, int n, double x,
                                 int& hint) {
    if (x <= 0.0 || n < 1) return 0.0;
    if (x >= xs[n]) return ys[n];
    int j = hint < 1 ? 1 : hint > n ? n : hint;
    if (xs[j] < x) {
        do ++j;
        while (xs[j] < x);
    } else {
        while (j > 1 && !(xs[j - 1] < x)) --j;
    }
    hint = j;
    if (j == 1) return ys[1];
    return ys[j - 1] + (ys[j] - ys[j - 1]) * (x - xs[j - 1]) / (xs[j] - xs[j - 1]);
}

// The number of points a curve's readings use: point_count within 0..10.
inline int used_point_count(const TransferCurve& curve) {
    return curve.point_count < 0                  ? 0
           : curve.point_count > kCurvePointCount ? kCurvePointCount
                                                  : curve.point_count;
}

// Load transfer at a movement: 0 at a movement of 0 or less, linear between the points around
// the movement, the last point's value at or beyond the last point.
inline double load_transfer_at(const TransferCurve& curve, double movement) {
    return polyline_at(curve.movement, curve.load_transfer, used_point_count(curve), movement);
}

// Tip load at a tip movement, by the same rule.
double tip_load_at(const TipCurve& tip, double movement);

}  // namespace korva
