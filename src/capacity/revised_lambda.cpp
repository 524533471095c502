// Revised Lambda method: Q = lambda (sigma'v,avg + 2 X_avg) P z over the embedded depth z, where
// X is the undrained strength in clay and silt and K sigma'v tan(phi) in sand, and lambda falls
// with the logarithm of the compressibility ratio Pi = pi D z^2 X_avg / (A E) (scaled to the units
// of the run). The unit side friction of a penetration is the growth of Q over the increment.
//
// Source: Kraft, Focht and Amerasinghe (1981), "Friction capacity of piles driven into clay",
// ASCE Journal of the Geotechnical Engineering Division 107(GT11), after Vijayvergiya and
// Focht's lambda method.
// Formulas and code names: Q(z) = lambda (sigma'v,avg + 2 X_avg) P z with X (strength) and the
// stress-thickness A (stress_thickness) per segment, P (perimeter), and lambda = a - b ln(Pi)
// with the coefficients kLambdaLow* or kLambdaHigh* by the strength-to-stress ratio; the unit
// side friction is the growth of Q over one length increment. Departures: docs/methods.md and the
// behaviours below.
//
// Units follow the run: English ft, in. (diameters), ksf, in2 (pile area), psi (modulus); SI m,
// mm, kPa, mm2, kPa. Behaviours that look like mistakes but are intended:
// - sand takes the friction angle itself, not a wall friction angle, in K sigma'v tan(phi);
// - segments above the zero friction length lose their strength but keep their stress in the
//   average stress;
// - where the averages would make Q smaller than the friction already accumulated, the previous
//   unit friction is carried on, so the cumulative skin friction never decreases;
// - under tension the running sum itself is multiplied by the tension factor at every
//   penetration, so with no limit acting it equals the tension factor times Q;
// - the friction limit and the LRFD factor of penetration k are those of segment k; the unit
//   side friction is never LRFD-factored.
#include "capacity/revised_lambda.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "capacity/accumulation.hpp"
#include "capacity/method_profile.hpp"
#include "model/constants.hpp"
#include "model/numeric.hpp"

namespace korva {

namespace {

constexpr double kSmallestUnitFriction = kTolerance7;

// Compressibility ratio constants: pi scaled to the modulus and area units, and the divisor.
constexpr double kRatioScaleEnglish = sp(3141.59f);
constexpr double kRatioDivisorEnglish = sp(0.1f);
constexpr double kRatioScaleSi = sp(3141590.0f);
constexpr double kRatioDivisorSi = sp(2.54f);

// lambda = a - b ln(Pi), by the strength-to-stress ratio, never below the floor.
constexpr double kStrengthRatioBound = sp(0.4f);
constexpr double kLambdaLowA = sp(0.178f);
constexpr double kLambdaLowB = sp(0.016f);
constexpr double kLambdaHighA = sp(0.232f);
constexpr double kLambdaHighB = sp(0.032f);
constexpr double kLambdaFloor = sp(0.14f);

// Limiting unit end bearing (ksf or kPa) against the bearing factor Nq.
double bearing_limit_of(double nq, bool english) {
    if (english) {
        if (nq <= 8.0) return 40.0;
        if (nq <= 12.0) return 40.0 + 5.0 * (nq - 8.0);
        if (nq <= 20.0) return 60.0 + 5.0 * (nq - 12.0);
        if (nq <= 40.0) return 100.0 + 5.0 * (nq - 20.0);
        if (nq <= 50.0) return 200.0 + 5.0 * (nq - 40.0);
        return 250.0;
    }
    if (nq <= 8.0) return 1900.0;
    if (nq <= 12.0) return 1900.0 + 250.0 * (nq - 8.0);
    if (nq <= 20.0) return 2900.0 + 237.5 * (nq - 12.0);
    if (nq <= 40.0) return 4800.0 + 240.0 * (nq - 20.0);
    if (nq <= 50.0) return 9600.0 + 240.0 * (nq - 40.0);
    return 12000.0;
}

}  // namespace

void lambda_unit_end_bearing(const AnalysisModel& model, int segment, double& q_top,
                             double& q_bottom) {
    const double nq = model.seg.bearing_factor[segment];
    const double max_bearing = model.seg.max_unit_bearing[segment];
    const double limit =
        max_bearing != kNoLimit ? max_bearing : bearing_limit_of(nq, model.unit_system == 1);
    q_top = std::min(limit, nq * model.effective_vertical_stress(1, segment));
    q_bottom = std::min(limit, nq * model.effective_vertical_stress(2, segment));
}

void lambda_sand_end_bearing(AnalysisModel& model, int segment, double& q_top, double& q_bottom) {
    lambda_unit_end_bearing(model, segment, q_top, q_bottom);
}

namespace {

// B. Strength X_i of every segment (its stress-thickness A_i is summed below), and C. no
// strength down to the zero friction length.
void segment_strengths(AnalysisModel& model) {
    const SegmentSoil& seg = model.seg;
    const BoundaryArray& stress = model.effective_vertical_stress;
    const int n = model.segment_count;
    auto& strength = model.scratch.lambda_strength;  // X_i, 1-based
    for (int i = 1; i <= n; ++i) {
        const auto s = static_cast<std::size_t>(i);
        if (seg.soil_type[i] - 1.0 > 0.0) {
            strength[s] = seg.undrained_shear_strength[i];
        } else {
            strength[s] = seg.earth_pressure_coef[i] * (stress(1, i) + stress(2, i)) / 2.0 *
                          std::tan(seg.friction_angle[i] / kDegreesPerRadian);
        }
    }
    double bottom = 0.0;
    for (int j = 1; j <= n; ++j) {
        bottom = bottom + model.segment_thickness[j];
        const double gap = model.zero_friction_length - bottom;
        if (gap < -kTolerance6) break;
        strength[static_cast<std::size_t>(j)] = 0.0;
        if (std::abs(gap) <= kTolerance6) break;
    }
    // The sums A_1 + ... + A_j and B_1 + ... + B_j, added in order.
    auto& stress_thickness_sum = model.scratch.lambda_stress_thickness_sum;
    auto& strength_thickness_sum = model.scratch.lambda_strength_thickness_sum;
    stress_thickness_sum[0] = 0.0;
    strength_thickness_sum[0] = 0.0;
    for (int i = 1; i <= n; ++i) {
        const auto si = static_cast<std::size_t>(i);
        const double t = model.segment_thickness[i];
        const double stress_thickness = t * (stress(1, i) + stress(2, i)) / 2.0;  // A_i
        const double strength_thickness = strength[si] * t;                       // B_i
        stress_thickness_sum[si] = stress_thickness_sum[si - 1] + stress_thickness;
        strength_thickness_sum[si] = strength_thickness_sum[si - 1] + strength_thickness;
    }
}

// Pile area of the compressibility ratio, in in2 or mm2.
double ratio_area(const AnalysisModel& model) {
    if (model.tip_area > kTolerance4) {
        return model.tip_area * (model.unit_system == 1 ? kSquareInchesPerSquareFoot : 1.0e6);
    }
    const double od = model.outside_diameter;
    const double id = model.end_section_inside_diameter;
    return kQuarterPiNet * (od * od - id * id);
}

// E 1. Averages of the stress and the strength over the embedded depth z.
void averages_to(const AnalysisModel& model, const SegmentWalk& walk, double z, double& mean_stress,
                 double& mean_strength) {
    const BoundaryArray& stress = model.effective_vertical_stress;
    const auto& strength = model.scratch.lambda_strength;
    int j = 1;
    double h = z;
    if (!(z - model.segment_thickness[1] <= kTolerance6)) {
        const SegmentPosition pos = walk.locate(z);
        j = pos.segment;
        h = z - pos.top;
    }
    const double stress_at_tip =
        stress(1, j) + (stress(2, j) - stress(1, j)) * h / model.segment_thickness[j];
    if (j == 1) {
        mean_stress = (stress(1, 1) + stress_at_tip) / 2.0;
        mean_strength = strength[1];
    } else {
        const auto sj = static_cast<std::size_t>(j);
        const double stress_sum = model.scratch.lambda_stress_thickness_sum[sj - 1];
        const double strength_sum = model.scratch.lambda_strength_thickness_sum[sj - 1];
        mean_stress = (stress_sum + h * (stress(1, j) + stress_at_tip) / 2.0) / z;
        mean_strength = (strength_sum + h * strength[sj]) / z;
    }
}

// E 4. lambda = a - b ln(Pi) by the strength-to-stress ratio, never below the floor; 0 for a
// ratio of 0.
double lambda_of(double ratio, double mean_stress, double mean_strength) {
    if (ratio == 0.0) return 0.0;
    double lambda;
    if (mean_strength / mean_stress < kStrengthRatioBound) {
        lambda = kLambdaLowA - kLambdaLowB * std::log(ratio);
    } else {
        lambda = kLambdaHighA - kLambdaHighB * std::log(ratio);
    }
    return std::max(lambda, kLambdaFloor);
}

// F. LRFD factors on the increments of the skin friction.
void factor_increments(const AnalysisModel& model, MethodProfile& p) {
    auto& cumulative = p.skin_friction;
    const auto& lrfd = model.seg.lrfd_friction_factor;
    double factored = lrfd[1] * cumulative[1];
    double unfactored_previous = cumulative[1];
    cumulative[1] = factored;
    for (int k = 2; k <= p.count; ++k) {
        const double unfactored = cumulative[k];
        factored = factored + (unfactored - unfactored_previous) * lrfd[segment_at(model, k)];
        unfactored_previous = unfactored;
        cumulative[k] = factored;
    }
}

}  // namespace

void lambda_side_friction(AnalysisModel& model, const HandedValues&, MethodProfile& p) {
    // A. Set-up.
    const bool english = model.unit_system == 1;
    const int m = p.count;
    const double perimeter = kPiCapacity * model.outside_diameter / (english ? 12.0 : 1000.0);
    const double dl = model.length_increment;
    const double area = ratio_area(model);
    const double ratio_scale = english ? kRatioScaleEnglish : kRatioScaleSi;
    const double ratio_divisor = english ? kRatioDivisorEnglish : kRatioDivisorSi;

    // B, C. Strengths and their running sums.
    segment_strengths(model);

    // D. Penetrations.
    write_vertical_depths(model, m);

    // E. Skin friction at every penetration.
    auto& unit = p.unit_side_friction;
    auto& cumulative = p.skin_friction;
    const bool tension = model.loading_type == 1;
    const double increment_area = perimeter * dl;
    const SegmentWalk walk(model);
    for (int k = 1; k <= m; ++k) {
        const double z = model.penetration_depth[k];
        double mean_stress;
        double mean_strength;
        averages_to(model, walk, z, mean_stress, mean_strength);

        // 3. Compressibility ratio and 4. lambda.
        const double ratio = ratio_scale * model.outside_diameter * (z * z) * mean_strength /
                             (area * model.elastic_modulus * ratio_divisor);
        const double lambda = lambda_of(ratio, mean_stress, mean_strength);

        // 5. Total friction down to the tip and 6. the unit friction of the increment.
        const double total = lambda * (mean_stress + 2.0 * mean_strength) * perimeter * z;
        const double previous = k == 1 ? 0.0 : cumulative[k - 1];
        double u;
        if (k == 1) {
            u = total / (perimeter * dl);
        } else {
            u = (total - previous) / (perimeter * dl);
            if (u < kSmallestUnitFriction) u = unit[k - 1];
        }
        u = std::min(u, model.seg.max_unit_friction[segment_at(model, k)]);

        if (!tension) {
            // 7. Compression.
            cumulative[k] = previous + dl * perimeter * u;
            unit[k] = u;
        } else {
            // 8. Tension: the running sum is factored at every penetration.
            cumulative[k] = (previous + dl * perimeter * u) * model.tension_factor;
            if (k == 1) {
                unit[k] = cumulative[k] / increment_area;
            } else {
                unit[k] = (cumulative[k] - previous) / increment_area;
                if (unit[k] < kSmallestUnitFriction) unit[k] = unit[k - 1];
            }
        }
    }

    // F. LRFD factors on the increments.
    factor_increments(model, p);
}

}  // namespace korva
