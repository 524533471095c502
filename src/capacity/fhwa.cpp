// FHWA static method: Nordlund's side friction for sands, the adhesion (alpha) method for clays and
// silts, and the bearing factors alpha_t N'q with the limiting tip resistance for the end bearing
// of sands.
//
// Source: FHWA manual "Design and Construction of Driven Pile Foundations" (Hannigan et al.,
// FHWA-HI-97-013, 1998 edition): Nordlund's method for sands, the alpha method in Tomlinson's
// three-case form for clays.
// Formulas and code names:
//   sand  f_s = K_delta C_F sigma'v sin(delta + omega) / cos(omega)
//         K_delta: fhwa_k_delta (charts by phi, taper omega and displaced volume V,
//         displaced_volume), C_F: fhwa_correction_factor, delta / phi: fhwa_delta_over_phi;
//   clay  f_s = alpha su, alpha: fhwa_adhesion_factor (case 1-3 from method_parameter);
//   toe   q_t = alpha_t N'q sigma'v <= q_L (fhwa_alpha_t, fhwa_bearing_factor_nq,
//         fhwa_limiting_tip_resistance), in fhwa_sand_end_bearing.
// Departures (docs/methods.md): K_delta linear in V between the chart curves; alpha_t read at the
// final embedded length; sigma'v capped at the toe at 3.133 ksf (150 kPa); the clay case chosen
// from the layer above; one perimeter pi OD for the whole pile.
//
// Units follow the run (English ft, in., ksf, kips; SI m, mm, kPa, kN); the design charts are read
// in English units: su in ksf, displaced volume in ft3/ft, angles in degrees. Behaviours that look
// like mistakes but are intended:
// - the skin friction increment is integrated over the pile-length increment, not over the
//   vertical spacing of the penetrations;
// - under tension every unit side friction except the surface value is multiplied by the tension
//   factor before it is limited;
// - the clay case, the clay accumulator, the stratum top, the interval bottom and alpha are carried
//   from segment to segment; a clay segment whose case is still undecided keeps the alpha of the
//   last chart evaluation; the accumulator counts the thickness of every clay interval whose
//   bottom a segment reaches, once per interval;
// - the length ratio of the bearing coefficient alpha_t is the final embedded length over the
//   outside diameter, both in ft (m), for every penetration, not each penetration's own depth.
#include "capacity/fhwa.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>

#include "capacity/accumulation.hpp"
#include "capacity/skin_friction.hpp"
#include "model/constants.hpp"
#include "model/numeric.hpp"

namespace korva {

namespace {

constexpr double kSquareMetresPerSquareFoot = sp(0.0929f);
constexpr double kStressCapKsf = sp(3.1328320103f);
constexpr double kStressCapKpa = 150.0;
// A clay segment whose bottom lies this close above a stratum bottom has passed the stratum
// (0.95 ft, 0.28956 m).
constexpr double kStratumReachFeet = sp(0.95f);
constexpr double kStratumReachMetres = sp(0.28956f);
// Undrained strength from which the clay above makes case 3 (stiff clay), else case 2: 0.8 ksf,
// 38.3 kPa.
constexpr double kStiffClayKsf = sp(0.8f);
constexpr double kStiffClayKpa = sp(38.3f);

// --- chart helpers ---------------------------------------------------------------------------

// A curve from a shared x list and one y list, both as tabulated.
template <std::size_t N>
constexpr std::array<ChartPoint, N> curve(const std::array<float, N>& x,
                                          const std::array<float, N>& y) {
    std::array<ChartPoint, N> points{};
    for (std::size_t r = 0; r < N; ++r) points[r] = {sp(x[r]), sp(y[r])};
    return points;
}

// The curves of a table tabulated by rows {x, y_1, ..., y_(C-1)}: one curve per y column.
template <std::size_t R, std::size_t C>
constexpr std::array<std::array<ChartPoint, R>, C - 1> column_curves(
    const std::array<std::array<float, C>, R>& rows) {
    std::array<std::array<ChartPoint, R>, C - 1> curves{};
    for (std::size_t c = 1; c < C; ++c) {
        for (std::size_t r = 0; r < R; ++r) curves[c - 1][r] = {sp(rows[r][0]), sp(rows[r][c])};
    }
    return curves;
}

template <std::size_t R, std::size_t C>
constexpr bool all_rise(const std::array<std::array<ChartPoint, R>, C>& curves) {
    for (const auto& c : curves) {
        if (!rises(c)) return false;
    }
    return true;
}

// Values of several curves at one abscissa, read across the curves at another abscissa.
template <std::size_t N>
double across(const std::array<float, N>& curve_x, const std::array<double, N>& values, double x) {
    std::array<ChartPoint, N> points{};
    for (std::size_t c = 0; c < N; ++c) points[c] = {sp(curve_x[c]), values[c]};
    return interpolate(points, x);
}

// --- chart A: adhesion factor alpha against su (ksf), by clay case and penetration ratio b ------

constexpr std::array<float, 10> kSuPoints{0.0f, 0.5f, 1.0f, 1.5f, 2.0f,
                                          2.5f, 3.0f, 3.5f, 4.0f, 4.5f};
constexpr auto kAlphaCase1B10 =
    curve(kSuPoints, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
constexpr auto kAlphaCase1B20 =
    curve(kSuPoints, {1.0f, 1.0f, 1.0f, 1.0f, 0.95f, 0.875f, 0.75f, 0.75f, 0.75f, 0.75f});
constexpr auto kAlphaCase1B40 =
    curve(kSuPoints, {1.0f, 1.0f, 0.9f, 0.815f, 0.68f, 0.5f, 0.44f, 0.4f, 0.4f, 0.4f});
constexpr auto kAlphaCase2B10 = curve(
    kSuPoints, {0.7f, 0.519f, 0.398f, 0.334f, 0.298f, 0.272f, 0.246f, 0.226f, 0.206f, 0.186f});
constexpr auto kAlphaCase2B20 =
    curve(kSuPoints, {0.97f, 0.84f, 0.746f, 0.694f, 0.675f, 0.656f, 0.626f, 0.599f, 0.568f, 0.54f});
constexpr auto kAlphaCase3B10 = curve(
    kSuPoints, {1.0f, 0.984f, 0.923f, 0.829f, 0.688f, 0.443f, 0.303f, 0.245f, 0.238f, 0.238f});
constexpr auto kAlphaCase3B40 =
    curve(kSuPoints, {1.0f, 1.0f, 1.0f, 1.0f, 0.9f, 0.701f, 0.502f, 0.388f, 0.315f, 0.299f});
static_assert(rises(kAlphaCase1B10));

// --- chart B: delta/phi against displaced volume V (ft3/ft); columns pile types 1..7 ----------

constexpr std::array<std::array<float, 8>, 13> kDeltaOverPhiRows{{
    {0.08f, 0.342f, 0.404f, 0.466f, 0.571f, 0.801f, 0.727f, 0.643f},
    {0.1f, 0.342f, 0.404f, 0.466f, 0.571f, 0.801f, 0.747f, 0.643f},
    {0.2f, 0.342f, 0.404f, 0.466f, 0.571f, 0.801f, 0.827f, 0.643f},
    {0.3f, 0.342f, 0.404f, 0.466f, 0.571f, 0.801f, 0.8875f, 0.643f},
    {0.4f, 0.41f, 0.466f, 0.525f, 0.637f, 0.845f, 0.933f, 0.696f},
    {0.52f, 0.476f, 0.527f, 0.59f, 0.699f, 0.895f, 0.972f, 0.757f},
    {0.6f, 0.516f, 0.562f, 0.63f, 0.736f, 0.925f, 0.98f, 0.792f},
    {0.8f, 0.593f, 0.637f, 0.708f, 0.814f, 0.994f, 0.98f, 0.86f},
    {1.0f, 0.652f, 0.693f, 0.767f, 0.873f, 1.053f, 0.98f, 0.916f},
    {1.2f, 0.697f, 0.734f, 0.813f, 0.917f, 1.11f, 0.98f, 0.958f},
    {1.4f, 0.733f, 0.766f, 0.848f, 0.953f, 1.159f, 0.98f, 0.994f},
    {1.6f, 0.763f, 0.793f, 0.877f, 0.985f, 1.207f, 0.98f, 1.024f},
    {1.9f, 0.798f, 0.825f, 0.914f, 1.024f, 1.27f, 0.98f, 1.062f},
}};
constexpr auto kDeltaOverPhi = column_curves(kDeltaOverPhiRows);
static_assert(all_rise(kDeltaOverPhi));

// --- chart C: K_delta against taper angle omega (degrees); columns V = 0.1, 1.0, 10.0 ft3/ft --
// A value given for all volumes is repeated in the three columns.

constexpr std::array<float, 3> kVolumeColumns{0.1f, 1.0f, 10.0f};

constexpr std::array<std::array<float, 4>, 10> kKDelta25Rows{{
    {0.0f, 0.7f, 0.85f, 1.0f},
    {0.1f, 0.739f, 0.902f, 1.05f},
    {0.2f, 0.817f, 0.992f, 1.136f},
    {0.3f, 0.922f, 1.085f, 1.237f},
    {0.4f, 1.042f, 1.206f, 1.349f},
    {0.5f, 1.194f, 1.353f, 1.478f},
    {0.6f, 1.4f, 1.536f, 1.646f},
    {0.8f, 1.808f, 1.886f, 1.944f},
    {1.0f, 2.322f, 2.337f, 2.316f},
    {1.2f, 2.917f, 2.917f, 2.917f},
}};
constexpr std::array<std::array<float, 4>, 14> kKDelta30Rows{{
    {0.0f, 0.85f, 1.15f, 1.45f},
    {0.1f, 1.043f, 1.408f, 1.745f},
    {0.2f, 1.26f, 1.629f, 1.978f},
    {0.3f, 1.551f, 1.958f, 2.339f},
    {0.4f, 2.017f, 2.435f, 2.746f},
    {0.5f, 2.56f, 2.928f, 3.18f},
    {0.6f, 3.18f, 3.444f, 3.638f},
    {0.8f, 4.332f, 4.421f, 4.499f},
    {1.0f, 5.36f, 5.36f, 5.36f},
    {1.2f, 5.934f, 5.934f, 5.934f},
    {1.4f, 6.244f, 6.244f, 6.244f},
    {1.6f, 6.399f, 6.399f, 6.399f},
    {1.8f, 6.487f, 6.487f, 6.487f},
    {1.9f, 6.494f, 6.494f, 6.494f},
}};
constexpr std::array<std::array<float, 4>, 13> kKDelta35Rows{{
    {0.0f, 1.15f, 1.75f, 2.35f},
    {0.1f, 1.47f, 2.01f, 2.76f},
    {0.2f, 2.0f, 2.59f, 3.37f},
    {0.25f, 2.32f, 2.98f, 3.72f},
    {0.3f, 2.9f, 3.56f, 4.26f},
    {0.4f, 4.18f, 4.66f, 5.19f},
    {0.5f, 5.42f, 5.65f, 6.08f},
    {0.6f, 6.81f, 6.85f, 7.12f},
    {0.75f, 8.55f, 8.55f, 8.55f},
    {0.88f, 9.75f, 9.75f, 9.75f},
    {1.0f, 10.18f, 10.18f, 10.18f},
    {1.11f, 10.34f, 10.34f, 10.34f},
    {2.0f, 10.34f, 10.34f, 10.34f},
}};
constexpr std::array<std::array<float, 4>, 10> kKDelta40Rows{{
    {0.0f, 1.7f, 3.0f, 4.3f},
    {0.1f, 5.12f, 6.352f, 7.04f},
    {0.15f, 7.36f, 8.0f, 8.48f},
    {0.22f, 10.56f, 10.56f, 10.56f},
    {0.3f, 13.6f, 13.6f, 13.6f},
    {0.4f, 15.84f, 15.84f, 15.84f},
    {0.43f, 16.64f, 16.64f, 16.64f},
    {0.5f, 17.28f, 17.28f, 17.28f},
    {0.56f, 17.54f, 17.54f, 17.54f},
    {2.0f, 17.54f, 17.54f, 17.54f},
}};
constexpr auto kKDelta25 = column_curves(kKDelta25Rows);
constexpr auto kKDelta30 = column_curves(kKDelta30Rows);
constexpr auto kKDelta35 = column_curves(kKDelta35Rows);
constexpr auto kKDelta40 = column_curves(kKDelta40Rows);
static_assert(all_rise(kKDelta25) && all_rise(kKDelta30) && all_rise(kKDelta35) &&
              all_rise(kKDelta40));

template <std::size_t R>
double k_delta_of(const std::array<std::array<ChartPoint, R>, 3>& chart, double omega,
                  double volume) {
    const std::array<double, 3> at_omega{interpolate(chart[0], omega), interpolate(chart[1], omega),
                                         interpolate(chart[2], omega)};
    return across(kVolumeColumns, at_omega, volume);
}

// --- chart D: correction factor C_F against phi; columns delta/phi = 0.2 ... 1.4 -------------

constexpr std::array<float, 7> kDeltaOverPhiColumns{0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.2f, 1.4f};
constexpr std::array<std::array<float, 8>, 9> kCorrectionRows{{
    {14.0f, 0.83f, 0.9f, 0.95f, 0.99f, 1.0f, 1.01f, 1.02f},
    {18.0f, 0.77f, 0.85f, 0.92f, 0.98f, 1.0f, 1.02f, 1.03f},
    {22.0f, 0.71f, 0.8f, 0.89f, 0.97f, 1.0f, 1.02f, 1.03f},
    {26.0f, 0.64f, 0.74f, 0.85f, 0.95f, 1.0f, 1.02f, 1.04f},
    {30.0f, 0.58f, 0.69f, 0.82f, 0.94f, 1.0f, 1.03f, 1.06f},
    {34.0f, 0.5f, 0.63f, 0.77f, 0.92f, 1.0f, 1.05f, 1.08f},
    {38.0f, 0.42f, 0.56f, 0.72f, 0.9f, 1.0f, 1.07f, 1.1f},
    {42.0f, 0.32f, 0.49f, 0.66f, 0.87f, 1.0f, 1.09f, 1.13f},
    {45.0f, 0.24f, 0.43f, 0.62f, 0.84f, 1.0f, 1.12f, 1.16f},
}};
constexpr auto kCorrection = column_curves(kCorrectionRows);
static_assert(all_rise(kCorrection));

// --- chart E: bearing capacity coefficient alpha_t against phi; columns r = 20, 30, 45 --------

constexpr std::array<float, 3> kLengthRatioColumns{20.0f, 30.0f, 45.0f};
constexpr std::array<std::array<float, 4>, 13> kAlphaTRows{{
    {20.0f, 0.365f, 0.256f, 0.177f},
    {20.5f, 0.375f, 0.267f, 0.19f},
    {22.5f, 0.416f, 0.319f, 0.242f},
    {25.0f, 0.47f, 0.389f, 0.318f},
    {27.5f, 0.525f, 0.4f, 0.4f},
    {30.0f, 0.58f, 0.52f, 0.49f},
    {32.5f, 0.637f, 0.605f, 0.578f},
    {35.0f, 0.68f, 0.67f, 0.66f},
    {36.5f, 0.7f, 0.7f, 0.7f},
    {37.5f, 0.715f, 0.715f, 0.715f},
    {40.0f, 0.75f, 0.75f, 0.75f},
    {42.5f, 0.78f, 0.78f, 0.78f},
    {45.0f, 0.8f, 0.8f, 0.8f},
}};
constexpr auto kAlphaT = column_curves(kAlphaTRows);
static_assert(all_rise(kAlphaT));

// --- chart F: bearing capacity factor N'q against phi (degrees) --------------------------------

constexpr auto kBearingFactorNq = curve<13>(
    {15.0f, 17.5f, 20.0f, 22.5f, 25.0f, 27.5f, 30.0f, 32.5f, 35.0f, 37.5f, 40.0f, 42.5f, 45.0f},
    {4.8f, 6.2f, 8.2f, 12.0f, 15.0f, 21.0f, 30.0f, 43.0f, 64.0f, 98.0f, 160.0f, 265.0f, 475.0f});
static_assert(rises(kBearingFactorNq));

// --- chart G: limiting unit tip resistance q_L against phi (degrees), half the ksf value ------

constexpr auto kLimitingTipResistance = curve<12>(
    {30.0f, 31.25f, 32.5f, 33.75f, 35.0f, 36.25f, 37.5f, 38.75f, 40.0f, 41.25f, 42.5f, 43.75f},
    {6.66f, 11.25f, 20.0f, 32.5f, 53.8f, 81.3f, 117.5f, 159.5f, 208.8f, 262.5f, 318.8f, 368.8f});
static_assert(rises(kLimitingTipResistance));

// Displaced volume per unit length (ft3/ft) of sand segment i for Nordlund's procedure.
double displaced_volume(const AnalysisModel& model, const TipProfile* preliminary, int i,
                        double diameter) {
    const bool english = model.unit_system == 1;
    const double od = model.outside_diameter;
    const double id = model.inside_diameter;
    const double area_divisor = english ? 144.0 : 1.0e6;
    const double net = kQuarterPiNet * (od * od - id * id) / area_divisor;
    const double full = (english ? kQuarterPiNet : kQuarterPiSection) * (od * od) / area_divisor;
    const double omega = model.taper_angle;

    double area = net;
    if (model.tip_area > kTolerance6) area = model.tip_area;
    const std::int32_t state = preliminary != nullptr ? preliminary->state_at(i) : 0;
    if (state == 1) {
        area = full;
    } else if (english && state == 2) {
        area = net;
    }
    if (model.end_section_length > sp(0.001f) && model.end_section_inside_diameter < kTolerance5) {
        // Closed end section.
        if (omega > 0.0) {
            const double dz = diameter - 2.0 * std::tan(kRadiansPerDegree * omega) *
                                             (model.stickup_length + model.segment_bottom_depth[i]);
            area = kQuarterPiNet * (dz * dz);
        } else {
            area = full;
        }
    }
    if (model.pile_type == 6 && model.tip_area > kTolerance6) area = model.tip_area;
    return english ? area : area / kSquareMetresPerSquareFoot;
}

}  // namespace

double fhwa_adhesion_factor(int clay_case, double su_ksf, double penetration_ratio) {
    switch (clay_case) {
        case 1: {
            constexpr std::array<float, 3> ratios{10.0f, 20.0f, 40.0f};
            return across(ratios,
                          {interpolate(kAlphaCase1B10, su_ksf), interpolate(kAlphaCase1B20, su_ksf),
                           interpolate(kAlphaCase1B40, su_ksf)},
                          penetration_ratio);
        }
        case 2: {
            constexpr std::array<float, 2> ratios{10.0f, 20.0f};
            return across(
                ratios, {interpolate(kAlphaCase2B10, su_ksf), interpolate(kAlphaCase2B20, su_ksf)},
                penetration_ratio);
        }
        default: {
            assert(clay_case == 3);
            constexpr std::array<float, 2> ratios{10.0f, 40.0f};
            return across(
                ratios, {interpolate(kAlphaCase3B10, su_ksf), interpolate(kAlphaCase3B40, su_ksf)},
                penetration_ratio);
        }
    }
}

double fhwa_delta_over_phi(double displaced_volume, int pile_type) {
    // A pile type outside 1 to 7 reads the nearest curve of the chart.
    const int column = std::clamp(pile_type, 1, 7);
    return interpolate(kDeltaOverPhi[static_cast<std::size_t>(column - 1)], displaced_volume);
}

double fhwa_k_delta_chart(int chart_phi, double taper_angle_deg, double displaced_volume) {
    switch (chart_phi) {
        case 25:
            return k_delta_of(kKDelta25, taper_angle_deg, displaced_volume);
        case 30:
            return k_delta_of(kKDelta30, taper_angle_deg, displaced_volume);
        case 35:
            return k_delta_of(kKDelta35, taper_angle_deg, displaced_volume);
        default:
            assert(chart_phi == 40);
            return k_delta_of(kKDelta40, taper_angle_deg, displaced_volume);
    }
}

double fhwa_k_delta(double phi, double taper_angle_deg, double displaced_volume, bool english) {
    const double last_band_end = english ? 40.0 : sp(39.99999f);
    int low;
    if (phi < 25.0) {
        return fhwa_k_delta_chart(25, taper_angle_deg, displaced_volume);
    } else if (phi < 30.0) {
        low = 25;
    } else if (phi < 35.0) {
        low = 30;
    } else if (phi < last_band_end) {
        low = 35;
    } else {
        return fhwa_k_delta_chart(40, taper_angle_deg, displaced_volume);
    }
    const double k_low = fhwa_k_delta_chart(low, taper_angle_deg, displaced_volume);
    const double k_high = fhwa_k_delta_chart(low + 5, taper_angle_deg, displaced_volume);
    return k_low + (k_high - k_low) * (phi - static_cast<double>(low)) / 5.0;
}

double fhwa_correction_factor(double delta_over_phi, double phi) {
    std::array<double, 7> at_phi{};
    for (std::size_t c = 0; c < at_phi.size(); ++c) at_phi[c] = interpolate(kCorrection[c], phi);
    return across(kDeltaOverPhiColumns, at_phi, delta_over_phi);
}

double fhwa_alpha_t(double phi, double length_ratio) {
    const std::array<double, 3> at_phi{interpolate(kAlphaT[0], phi), interpolate(kAlphaT[1], phi),
                                       interpolate(kAlphaT[2], phi)};
    return across(kLengthRatioColumns, at_phi, length_ratio);
}

double fhwa_bearing_factor_nq(double phi) {
    return interpolate(kBearingFactorNq, phi);
}

double fhwa_limiting_tip_resistance(double phi) {
    return interpolate(kLimitingTipResistance, phi);
}

void fhwa_sand_end_bearing(AnalysisModel& model, int segment, double& q_top, double& q_bottom) {
    const bool english = model.unit_system == 1;
    const double phi = model.seg.friction_angle[segment];
    // Embedment ratio L / D, both in ft (m).
    const double diameter = model.outside_diameter / (english ? 12.0 : 1000.0);
    const double length_ratio = model.embedded_length / diameter;
    HeldPair& charts = model.fhwa_tip_charts[segment];
    charts.at(phi, length_ratio, [](double x, double ratio, double& factor, double& limiting) {
        factor = fhwa_alpha_t(x, ratio) * fhwa_bearing_factor_nq(x);
        limiting = fhwa_limiting_tip_resistance(x);
    });
    model.seg.bearing_factor[segment] = charts.first_value;
    double limit = 2.0 * charts.second_value;
    if (!english) limit = limit * kKsfToKpa;
    limit = std::min(limit, model.seg.max_unit_bearing[segment]);
    const double cap = english ? kStressCapKsf : kStressCapKpa;
    const double factor = model.seg.bearing_factor[segment];
    q_top = factor * std::min(model.effective_vertical_stress(1, segment), cap);
    q_bottom = factor * std::min(model.effective_vertical_stress(2, segment), cap);
    q_top = std::min(q_top, limit);
    q_bottom = std::min(q_bottom, limit);
}

namespace {

// The clay values carried from segment to segment (case 0: undecided).
struct ClayCarry {
    int clay_case = 0;
    double accumulated = 0.0;  // a: thickness of the clay intervals passed
    double stratum_top = 0.0;
    double interval_bottom = 0.0;
    double alpha = 0.0;
};

// Clay or silt segment i: adhesion on the undrained strength, alpha from the case and the
// penetration ratio of the clay interval the segment's bottom lies in.
void clay_segment_friction(const AnalysisModel& model, int i, ClayCarry& c, MethodProfile& p) {
    const bool english = model.unit_system == 1;
    const SegmentSoil& seg = model.seg;
    const double d = model.outside_diameter / (english ? 12.0 : 1000.0);
    const double tan_taper = std::tan(kRadiansPerDegree * model.taper_angle);
    const double zb = model.segment_bottom_depth[i];
    for (int q = 1; q < model.layer_count; ++q) {
        const double top = model.layers[q].depth;
        const double bottom = model.layers[q + 1].depth;
        if (top < zb && zb <= bottom + kTolerance6) {
            const double h = bottom - top;
            const double reach = english ? kStratumReachFeet : kStratumReachMetres;
            if (std::abs(bottom - zb) < reach) {
                // A stratum is passed once: in SI the reach (0.28956 m) can exceed an
                // increment, and a second segment near the same bottom adds nothing.
                if (c.stratum_top != bottom) c.accumulated = c.accumulated + h;
                c.stratum_top = bottom;
            } else {
                c.stratum_top = top;
            }
            c.interval_bottom = bottom;
            break;
        }
    }
    const double penetration_ratio =
        (c.accumulated + std::min(model.embedded_length, c.interval_bottom) - c.stratum_top) /
        (d - tan_taper * (c.stratum_top + c.interval_bottom + 2.0 * model.stickup_length));

    if (c.clay_case == 0 && model.segment_count > 2 && i != 1) {
        if (seg.soil_type[i - 1] - 1.0 < kTolerance10) {
            c.clay_case = 1;
        } else {
            const double stiff = english ? kStiffClayKsf : kStiffClayKpa;
            c.clay_case = seg.undrained_shear_strength[i - 1] >= stiff ? 3 : 2;
        }
    }
    if (seg.method_parameter[i] > kTolerance6) c.clay_case = integer_part(seg.method_parameter[i]);
    if (c.clay_case >= 1 && c.clay_case <= 3) {
        const double su = seg.undrained_shear_strength[i];
        const double su_ksf = english ? su : su / kKsfToKpa;
        c.alpha = fhwa_adhesion_factor(c.clay_case, su_ksf, penetration_ratio);
    }
    p.segment_friction(1, i) = c.alpha * seg.undrained_shear_strength[i];
    p.segment_friction(2, i) = c.alpha * seg.undrained_shear_strength[i];
    p.plug_friction(1, i) = c.alpha * seg.remolded_shear_strength[i];
    p.plug_friction(2, i) = c.alpha * seg.remolded_shear_strength[i];
}

// Sand segment i: Nordlund, K_delta C_F sigma'v sin(delta + omega) / cos(omega).
void sand_segment_friction(const AnalysisModel& model, const TipProfile* preliminary, int i,
                           MethodProfile& p) {
    const bool english = model.unit_system == 1;
    const double d = model.outside_diameter / (english ? 12.0 : 1000.0);
    const double omega = model.taper_angle;
    const double phi = model.seg.friction_angle[i];
    const double volume = displaced_volume(model, preliminary, i, d);
    const double delta_over_phi = fhwa_delta_over_phi(volume, model.pile_type);
    const double delta = phi * delta_over_phi;
    const double k_delta = fhwa_k_delta(phi, omega, volume, english);
    const double cf = fhwa_correction_factor(delta_over_phi, phi);
    const double omega_rad = omega / kDegreesPerRadian;
    const double delta_rad = delta / kDegreesPerRadian;
    for (int end = 1; end <= 2; ++end) {
        const double f = model.effective_vertical_stress(end, i) * cf *
                         std::sin(delta_rad + omega_rad) * k_delta / std::cos(omega_rad);
        p.segment_friction(end, i) = f;
        p.plug_friction(end, i) = f;
    }
}

}  // namespace

void fhwa_side_friction(AnalysisModel& model, const HandedValues& handed, MethodProfile& p) {
    const bool english = model.unit_system == 1;

    // A. Unit side friction of every segment, the clay values carried down the segments.
    ClayCarry carry;
    for (int i = 1; i <= model.segment_count; ++i) {
        if (model.seg.soil_type[i] - 1.0 > 0.0) {
            clay_segment_friction(model, i, carry, p);
        } else {
            carry.clay_case = 0;
            sand_segment_friction(model, handed.fhwa_preliminary, i, p);
        }
    }

    // B. Unit side friction at penetration k, read down the pile one after the other, and the
    // skin friction over the pile-length increments.
    const double d = model.outside_diameter / (english ? 12.0 : 1000.0);
    const double tan_taper = std::tan(kRadiansPerDegree * model.taper_angle);
    const SegmentWalk walk(model);
    const auto friction_at = [&](int k) {
        const double z = static_cast<double>(k - 1) * model.segment_length;
        return walked_friction_at(model, walk, p.segment_friction, z);
    };
    const auto perimeter_at = [&](int k) {
        if (!(model.taper_angle > 0.0)) return kPiCapacity * d;
        const double z = static_cast<double>(k - 1) * model.segment_length;
        return kPiCapacity * (d - 2.0 * (z + model.stickup_length) * tan_taper);
    };
    integrate_limited_friction(model, friction_at, perimeter_at, p);
    p.unit_side_friction[1] = 0.0;
}

}  // namespace korva
