// Load-transfer curve models: the ten-point t-z curves along the shaft and the q-w curve of the
// tip, in the standard family (API RP-2A shapes) and the USACE family (fixed movements, hyperbolic
// sand shape after Kraft, tip curves by soil type).
//
// Behaviours a reader might take for mistakes but that are intended:
// - the unit side friction profile is tabulated against the pile length along the pile,
//   (k - 1) x length_increment, and read with a vertical depth, also on a battered pile;
// - soil type, z_peak and t_residual are read layer by layer from the data points taken two by
//   two (top and bottom of a layer); inside a layer z_peak and t_residual are interpolated, even
//   when the depth lies in a gap above the layer's top point (the line is then extended);
// - the USACE sand tip curve is not capped: tip movements beyond w_b give loads above Q_p;
// - the USACE sand curve is evaluated in psf and inches (the peak converted to psf and the
//   result back), and the USACE movements are converted to metres only at the end in SI runs.
#include "settlement/transfer_curves.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

#include "model/constants.hpp"
#include "model/numeric.hpp"

namespace korva {
namespace {

constexpr std::array<double, kCurvePointCount> widen(
    const std::array<float, kCurvePointCount>& values) {
    std::array<double, kCurvePointCount> out{};
    for (std::size_t j = 0; j < out.size(); ++j) out[j] = sp(values[j]);
    return out;
}

constexpr double at(const std::array<double, kCurvePointCount>& values, int j) {
    return values[static_cast<std::size_t>(j - 1)];
}

// Standard family t-z shape: z_j / z_peak, and t_j / tau up to the peak (point 6).
constexpr auto kStandardMovementRatio =
    widen({0.0f, 0.16f, 0.31f, 0.57f, 0.80f, 1.0f, 2.0f, 3.0f, 5.0f, 20.0f});
constexpr auto kStandardLoadRatio =
    widen({0.0f, 0.30f, 0.50f, 0.75f, 0.90f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
constexpr int kPeakPoint = 6;

// USACE family t-z curves: fixed movements (in) and the clay shape t_j / tau.
constexpr auto kUsaceMovementInches =
    widen({0.0f, 0.01f, 0.02f, 0.04f, 0.06f, 0.08f, 0.12f, 0.16f, 0.50f, 10.0f});
constexpr auto kUsaceClayLoadRatio =
    widen({0.0f, 0.18f, 0.38f, 0.79f, 0.97f, 1.0f, 0.97f, 0.93f, 0.93f, 0.93f});

// Standard family tip curve: w_j / D and Q_j / Q_p (points 4 to 8 from API RP-2A).
constexpr auto kTipMovementRatio =
    widen({0.0f, 0.0005f, 0.001f, 0.002f, 0.013f, 0.042f, 0.073f, 0.1f, 0.15f, 0.2f});
constexpr auto kTipLoadRatio =
    widen({0.0f, 0.0625f, 0.125f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f, 1.0f, 1.0f});

// USACE family tip curve: fixed tip movements (in).
constexpr auto kUsaceTipMovementInches =
    widen({0.0f, 0.0001f, 0.005f, 0.01f, 0.05f, 0.1f, 0.2f, 0.5f, 1.0f, 2.0f});

constexpr double kDefaultZPeakRatio = sp(0.01f);  // z_peak = 0.01 D when not given
constexpr double kPsfPerKpa = sp(20.89f);
constexpr double kZeroPeakPsf = sp(1.0E-9f);
constexpr double kUsaceModulusSlope = sp(1333.3f);   // psf per inch per degree
constexpr double kUsaceTipDefaultRatio = sp(0.05f);  // w_b = 0.05 D when not given
constexpr double kUsaceTipExponentMedium = sp(0.333f);
constexpr double kUsaceClayTipRatio = sp(0.005f);

bool english(const AnalysisModel& m) {
    return m.unit_system == 1;
}
bool si(const AnalysisModel& m) {
    return m.unit_system == 2;
}

// Accumulation index of the transfer method, 0 when the method number is not one of the nine.
int transfer_acc(const AnalysisModel& m) {
    if (m.transfer_method < 1 || m.transfer_method > kMethodCount) return 0;
    return accumulation_index_of(m.transfer_method);
}

int point_count(const AnalysisModel& m) {
    return std::clamp(m.layer_count, 0, kMaxSoilPoints);
}

// Linear interpolation between two data points; points at the same depth give the upper one.
double between(double z1, double v1, double z2, double v2, double z) {
    if (z2 == z1) return v1;
    return v1 + (v2 - v1) * (z - z1) / (z2 - z1);
}

// Where the layer walk finds a depth: on a data point (bottom null) or between the top and bottom
// points of a layer.
struct LayerPlace {
    const SoilLayer* top = nullptr;  // null: no data points
    const SoilLayer* bottom = nullptr;
};

// The layer walk over the data points taken two by two (z_peak, t_residual). A pair passed for
// one depth is passed for every deeper one (its bottom lies above), unless the depth equals the
// point after it: the cursor goes on from its pair only below all such points.
LayerPlace layer_walk(const AnalysisModel& m, double depth, LayerCursor& cursor) {
    const int n = point_count(m);
    if (n < 1) return {};
    const auto& p = m.layers;
    if (depth <= 0.0 || depth == p[1].depth) return {&p[1]};
    if (depth >= p[n].depth) return {&p[n]};
    int i = 1;
    double passed = -std::numeric_limits<double>::infinity();
    if (cursor.pair > 1 && depth >= cursor.depth && depth > cursor.passed_point) {
        i = cursor.pair;
        passed = cursor.passed_point;
    }
    for (; 2 * i <= n; ++i) {
        const SoilLayer& top = p[2 * i - 1];
        const SoilLayer& bottom = p[2 * i];
        if (depth < bottom.depth) {
            cursor = {i, depth, passed};
            return {&top, &bottom};
        }
        if (2 * i + 1 <= n) {
            if (depth == p[2 * i + 1].depth) {
                cursor = {i, depth, passed};
                return {&p[2 * i + 1]};
            }
            if (p[2 * i + 1].depth > passed) passed = p[2 * i + 1].depth;
        }
    }
    return {};
}

LayerPlace layer_walk(const AnalysisModel& m, double depth) {
    LayerCursor from_top;
    return layer_walk(m, depth, from_top);
}

// One column read at the place the walk found.
template <class Column>
double column_at(const LayerPlace& place, double depth, Column column) {
    if (place.top == nullptr) return 0.0;
    if (place.bottom == nullptr) return column(*place.top);
    return between(place.top->depth, column(*place.top), place.bottom->depth, column(*place.bottom),
                   depth);
}

double z_peak_of(const SoilLayer& p) {
    return p.z_peak;
}
double t_residual_of(const SoilLayer& p) {
    return p.t_residual;
}

void fill_standard_shape(const AnalysisModel& m, TransferCurve& curve, double z_peak,
                         double t_residual) {
    const double zp = z_peak > 0.0 ? z_peak : kDefaultZPeakRatio * curve_diameter(m);
    const double r = t_residual > 0.0 ? t_residual : kDefaultTResidual;
    const double tau = curve.peak_load_transfer;
    const bool clay = curve.curve_class == 2;
    for (int j = 1; j <= kCurvePointCount; ++j) {
        curve.movement[j] = at(kStandardMovementRatio, j) * zp;
        const double ratio = clay && j > kPeakPoint ? r : at(kStandardLoadRatio, j);
        curve.load_transfer[j] = ratio * tau;
    }
}

void fill_usace_shape(const AnalysisModel& m, TransferCurve& curve) {
    const double tau = curve.peak_load_transfer;
    for (int j = 1; j <= kCurvePointCount; ++j) curve.movement[j] = at(kUsaceMovementInches, j);
    if (curve.curve_class == 2) {
        for (int j = 1; j <= kCurvePointCount; ++j) {
            curve.load_transfer[j] = at(kUsaceClayLoadRatio, j) * tau;
        }
    } else {
        // Hyperbola t = z / (z / tau_f + 1 / E) in psf and inches.
        const double to_psf = english(m) ? kPsfPerPsi : si(m) ? kPsfPerKpa : 1.0;
        const double tau_f = tau * to_psf;
        curve.load_transfer[1] = 0.0;
        if (tau_f <= kZeroPeakPsf) {
            for (int j = 2; j <= kCurvePointCount; ++j) curve.load_transfer[j] = 0.0;
        } else {
            const double e = usace_sand_modulus(curve.friction_angle);
            for (int j = 2; j <= kCurvePointCount; ++j) {
                const double z = curve.movement[j];
                curve.load_transfer[j] = z / (z / tau_f + 1.0 / e) / to_psf;
            }
        }
    }
    if (si(m)) {
        for (int j = 1; j <= kCurvePointCount; ++j) {
            curve.movement[j] = curve.movement[j] / kInchesPerMetre;
        }
    }
}

// The first increment k >= 2 whose depth (k - 1) x dz reaches `depth`, for a depth strictly
// between the first and the n-th increment's: k - 1 = ceil(depth / dz) but for rounding, so the
// steps after the quotient settle on the same k as a scan from the top (the depths grow with
// k), in a step or none instead of up to n.
int first_increment_reaching(double dz, int n, double depth) {
    const auto length = [dz](int k) { return static_cast<double>(k - 1) * dz; };
    int k = 2;
    const double guess = dz > 0.0 ? std::ceil(depth / dz) + 1.0 : 0.0;
    if (guess > 2.0) k = static_cast<int>(std::min(guess, static_cast<double>(n)));  // not NaN
    while (k > 2 && length(k - 1) >= depth) --k;
    while (length(k) < depth) ++k;
    return k;
}

}  // namespace

double curve_diameter(const AnalysisModel& m) {
    return si(m) ? m.outside_diameter / 1000.0 : m.outside_diameter;
}

double unit_friction_at(const AnalysisModel& m, double depth) {
    const int acc = transfer_acc(m);
    const int n = std::min(m.increment_count, kMaxPenetrations);
    if (acc == 0 || n < 1 || !m.transfer.computed) return 0.0;
    const auto& f = m.transfer.unit_side_friction;
    const auto length = [&m](int k) { return static_cast<double>(k - 1) * m.length_increment; };
    double value = 0.0;
    if (depth <= length(1)) {
        value = f[1];
    } else if (depth >= length(n)) {
        value = f[n];
    } else {
        const int k = first_increment_reaching(m.length_increment, n, depth);
        value =
            length(k) == depth ? f[k] : between(length(k - 1), f[k - 1], length(k), f[k], depth);
    }
    if (english(m)) value = value * 1000.0 / 144.0;
    return value;
}

int soil_type_at(const AnalysisModel& m, double depth) {
    DepthCursor from_top;
    return soil_type_at(m, depth, from_top);
}

int soil_type_at(const AnalysisModel& m, double depth, DepthCursor& cursor) {
    const int n = point_count(m);
    if (n < 1) return 0;
    const auto& p = m.layers;
    if (depth <= 0.0) return integer_part(p[1].soil_type);
    if (depth >= p[n].depth) return integer_part(p[n].soil_type);
    // The layers passed for the last depth lie above this one as well.
    for (int i = cursor.start(depth, 1); 2 * i <= n; ++i) {
        if (depth <= p[2 * i].depth) {
            cursor.stop(i, depth);
            return integer_part(p[2 * i].soil_type);
        }
    }
    return 0;
}

double z_peak_at(const AnalysisModel& m, double depth) {
    return column_at(layer_walk(m, depth), depth, z_peak_of);
}

double t_residual_at(const AnalysisModel& m, double depth) {
    return column_at(layer_walk(m, depth), depth, t_residual_of);
}

double friction_angle_at(const AnalysisModel& m, double depth) {
    DepthCursor from_top;
    return friction_angle_at(m, depth, from_top);
}

double friction_angle_at(const AnalysisModel& m, double depth, DepthCursor& cursor) {
    const int n = point_count(m);
    if (n < 1) return 0.0;
    const auto& p = m.layers;
    if (depth <= p[1].depth) return p[1].friction_angle;
    if (depth >= p[n].depth) return p[n].friction_angle;
    int i = cursor.start(depth, 2);
    while (p[i].depth < depth) ++i;
    cursor.stop(i, depth);
    return between(p[i - 1].depth, p[i - 1].friction_angle, p[i].depth, p[i].friction_angle, depth);
}

double usace_sand_modulus(double phi) {
    if (phi <= 28.0) return 6000.0;
    if (phi <= 31.0) return 6000.0 + kUsaceModulusSlope * (phi - 28.0);
    if (phi <= 32.0) return 10000.0;
    if (phi <= 34.0) return 10000.0 + kUsaceModulusSlope * (phi - 32.0);
    if (phi <= 35.0) return 14000.0;
    if (phi <= 38.0) return 14000.0 + kUsaceModulusSlope * (phi - 35.0);
    return 18000.0;
}

void build_transfer_curve(const AnalysisModel& m, TransferCurve& curve, double depth) {
    DepthCursor from_top;
    build_transfer_curve(m, curve, depth, from_top);
}

void build_transfer_curve(const AnalysisModel& m, TransferCurve& curve, double depth,
                          DepthCursor& tz_row) {
    LayerCursor from_top;
    build_transfer_curve(m, curve, depth, tz_row, from_top);
}

void build_transfer_curve(const AnalysisModel& m, TransferCurve& curve, double depth,
                          DepthCursor& tz_row, LayerCursor& layer) {
    curve.point_count = kCurvePointCount;
    if (m.transfer_method == kUsace) {
        fill_usace_shape(m, curve);
    } else {
        // z_peak and t_residual from one walk.
        const LayerPlace place = layer_walk(m, depth, layer);
        fill_standard_shape(m, curve, column_at(place, depth, z_peak_of),
                            column_at(place, depth, t_residual_of));
    }
    apply_tz_multipliers(m, curve, depth, tz_row);
}

void apply_tz_multipliers(const AnalysisModel& m, TransferCurve& curve, double depth) {
    DepthCursor from_top;
    apply_tz_multipliers(m, curve, depth, from_top);
}

void apply_tz_multipliers(const AnalysisModel& m, TransferCurve& curve, double depth,
                          DepthCursor& row) {
    const int n = std::min(m.tz_multiplier_count, kMaxTableRows);
    if (m.tz_multiplier_option != 1 || n < 1) return;
    const auto& rows = m.tz_multiplier_table;
    double t_multiplier = 0.0;
    double z_multiplier = 0.0;
    if (depth <= rows[1].depth) {
        t_multiplier = rows[1].t_multiplier;
        z_multiplier = rows[1].z_multiplier;
    } else if (depth >= rows[n].depth) {
        t_multiplier = rows[n].t_multiplier;
        z_multiplier = rows[n].z_multiplier;
    } else {
        int i = row.start(depth, 2);
        while (rows[i].depth < depth) ++i;
        row.stop(i, depth);
        const TzMultiplierRow& a = rows[i - 1];
        const TzMultiplierRow& b = rows[i];
        if (b.depth == depth) {
            t_multiplier = b.t_multiplier;
            z_multiplier = b.z_multiplier;
        } else {
            t_multiplier = between(a.depth, a.t_multiplier, b.depth, b.t_multiplier, depth);
            z_multiplier = between(a.depth, a.z_multiplier, b.depth, b.z_multiplier, depth);
        }
    }
    for (int j = 1; j <= kCurvePointCount; ++j) {
        curve.load_transfer[j] = curve.load_transfer[j] * t_multiplier;
        curve.movement[j] = curve.movement[j] * z_multiplier;
    }
}

TipCurve build_tip_curve(const AnalysisModel& m) {
    TipCurve tip;
    const int acc = transfer_acc(m);
    const int last = std::min(m.increment_count, kMaxPenetrations);
    double qp = acc != 0 && last >= 1 && m.transfer.computed ? m.transfer.tip_end_bearing : 0.0;
    if (english(m)) qp = qp * 1000.0;
    const double d = curve_diameter(m);

    if (m.transfer_method == kUsace) {
        for (int j = 1; j <= kCurvePointCount; ++j) {
            tip.movement[j] = at(kUsaceTipMovementInches, j);
            if (si(m)) tip.movement[j] = tip.movement[j] / kInchesPerMetre;
        }
        // The tip soil: the first data point at or below the pile tip (the last one if none).
        const double tip_depth = std::cos(m.batter_angle) * m.embedded_length;
        const int n = point_count(m);
        int tip_point = n;
        for (int i = 1; i <= n; ++i) {
            if (!(m.layers[i].depth < tip_depth)) {
                tip_point = i;
                break;
            }
        }
        const int tip_type = tip_point >= 1 ? integer_part(m.layers[tip_point].soil_type) : 0;
        if (tip_type == 1 || tip_type == 3) {
            // The segment just below the tip carries the movement that mobilises the full tip
            // resistance; 0.05 D when it is not given.
            const int segment = std::min({m.increment_count, m.segment_count, kMaxSegments});
            const double given = segment >= 1 ? m.seg.settlement_method_parameter[segment] : 0.0;
            const double wb = given > 0.0 ? given : kUsaceTipDefaultRatio * d;
            const double phi = friction_angle_at(m, tip_depth);
            const double e = phi <= 31.0 ? 0.5 : phi <= 38.0 ? kUsaceTipExponentMedium : 0.25;
            for (int j = 1; j <= kCurvePointCount; ++j) {
                tip.load[j] = qp * std::pow(tip.movement[j] / wb, e);
            }
        } else {
            for (int j = 1; j <= kCurvePointCount; ++j) {
                tip.load[j] = std::min(
                    qp, 0.5 * qp * std::sqrt(tip.movement[j] / (2.0 * kUsaceClayTipRatio * d)));
            }
        }
    } else {
        for (int j = 1; j <= kCurvePointCount; ++j) {
            tip.movement[j] = at(kTipMovementRatio, j) * d;
            tip.load[j] = at(kTipLoadRatio, j) * qp;
        }
    }

    if (m.tip_curve_option == 1) {
        for (int j = 1; j <= kCurvePointCount; ++j) {
            tip.load[j] = tip.load[j] * m.tip_load_multiplier;
            tip.movement[j] = tip.movement[j] * m.tip_movement_multiplier;
        }
    }
    return tip;
}

double tip_load_at(const TipCurve& tip, double movement) {
    return polyline_at(tip.movement, tip.load, kCurvePointCount, movement);
}

}  // namespace korva
