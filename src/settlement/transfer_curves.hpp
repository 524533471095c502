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

// Peak unit load transfer: the transfer method's unit side friction profile, tabulated against
// the pile lengths (k - 1) x length_increment, read linearly and clamped at both ends; converted
// from ksf to psi in English runs.
double unit_friction_at(const AnalysisModel& m, double depth);

// Soil type of the layer (data points 2i - 1, 2i) that holds the depth: 1 sand, 2 clay, 3 silt,
// 0 when no layer matches.
int soil_type_at(const AnalysisModel& m, double depth);

// z_peak and t_residual of the data points by the same layer walk, interpolated inside a layer.
double z_peak_at(const AnalysisModel& m, double depth);
double t_residual_at(const AnalysisModel& m, double depth);

// Friction angle linear between the two consecutive data points around the depth; the first
// point's value above the profile and the last point's below it.
double friction_angle_at(const AnalysisModel& m, double depth);

// --- curve builders ----------------------------------------------------------------------------

// Hyperbolic modulus E (psf per inch) of the USACE sand t-z curve against the friction angle.
double usace_sand_modulus(double friction_angle);

// Fills the ten points of a curve from its peak, class and friction angle, with z_peak and
// t_residual taken at the depth below ground, by the family of the transfer method; then applies
// the t-z multipliers at that depth.
void build_transfer_curve(const AnalysisModel& m, TransferCurve& curve, double depth);

// Scales load transfers and movements by the t-z multiplier table read at the depth below
// ground; does nothing when no table was given.
void apply_tz_multipliers(const AnalysisModel& m, TransferCurve& curve, double depth);

// The tip curve from the transfer method's unfactored end bearing at the last penetration, with
// the tip-curve multipliers when they were given.
TipCurve build_tip_curve(const AnalysisModel& m);

// --- reading the curves ------------------------------------------------------------------------

// Load transfer at a movement: 0 at a movement of 0 or less, linear between the points around
// the movement, the last point's value at or beyond the last point.
double load_transfer_at(const TransferCurve& curve, double movement);

// Tip load at a tip movement, by the same rule.
double tip_load_at(const TipCurve& tip, double movement);

}  // namespace korva
