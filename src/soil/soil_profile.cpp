#include "soil/soil_profile.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <utility>

#include "model/constants.hpp"
#include "model/numeric.hpp"

namespace korva {
namespace {

// Tolerances (length unit for depths, degrees and stress units for the zero tests).
constexpr double kDepthTolerance = kTolerance6;
constexpr double kZeroValue = kTolerance10;
constexpr double kCriticalDepthUnset = kTolerance5;

// Program value of a lateral earth pressure coefficient given as 0.
constexpr double kDefaultEarthPressureCoef = sp(0.8f);

// Effective stress at which the USACE critical depth is reached (option 1).
constexpr double kUsaceThresholdKsf = sp(3.5f);
constexpr double kUsaceThresholdKpa = sp(167.58f);

// Stress conversions to psi for the blow-count chart.
constexpr double kKpaPerPsi = sp(6.8948f);

// Friction angle (degrees) against blow count N at an overburden of 0 psi.
constexpr std::array<ChartPoint, 7> kBlowCountP0{
    {{0, 0}, {2, 32}, {4, 34}, {6, 36}, {10, 38}, {15, 42}, {20, 45}}};
// Friction angle (degrees) against blow count N at an overburden of 20 psi.
constexpr std::array<ChartPoint, 11> kBlowCountP20{{{6, 30},
                                                    {10, 32},
                                                    {15, 34},
                                                    {20, 36},
                                                    {25, 37},
                                                    {30, 39},
                                                    {35, 40},
                                                    {40, 41},
                                                    {45, 42},
                                                    {50, 44},
                                                    {55, 45}}};
// Friction angle (degrees) against blow count N at an overburden of 40 psi.
constexpr std::array<ChartPoint, 17> kBlowCountP40{{{10, 31},
                                                    {15, 32},
                                                    {20, 34},
                                                    {25, 35},
                                                    {30, 36},
                                                    {35, 36},
                                                    {40, 37},
                                                    {45, 38},
                                                    {50, 39},
                                                    {55, 39},
                                                    {60, 40},
                                                    {65, 41},
                                                    {70, 42},
                                                    {75, 42},
                                                    {80, 43},
                                                    {85, 44},
                                                    {90, 44}}};
// Upper limit of the friction angle (degrees) against blow count N at 0 psi.
constexpr std::array<ChartPoint, 5> kAngleCapP0{{{3, 30}, {4, 32}, {10, 35}, {30, 40}, {60, 43}}};
// Upper limit of the friction angle (degrees) against blow count N at 40 psi.
constexpr std::array<ChartPoint, 5> kAngleCapP40{{{3, 25}, {4, 27}, {10, 30}, {30, 35}, {60, 38}}};

static_assert(rises(kBlowCountP0) && rises(kBlowCountP20) && rises(kBlowCountP40));
static_assert(rises(kAngleCapP0) && rises(kAngleCapP40));

// API RP-2A bearing capacity factor Nq against soil-pile friction angle delta (degrees).
constexpr std::array<ChartPoint, 5> kApiBearingFactor{
    {{15, 8}, {20, 12}, {25, 20}, {30, 40}, {35, 50}}};
// API RP-2A limiting unit skin friction (ksf) against soil-pile friction angle delta (degrees).
constexpr std::array<ChartPoint, 5> kApiFrictionLimitKsf{
    {{15, 1.0}, {20, sp(1.4f)}, {25, sp(1.7f)}, {30, 2.0}, {35, sp(2.4f)}}};

static_assert(rises(kApiBearingFactor) && rises(kApiFrictionLimitKsf));

// The API tables read from the upper breakpoint of the interval: the first x_j not below delta,
// value y_j - (x_j - delta)(y_j - y_(j-1)) / (x_j - x_(j-1)); end values outside.
double api_table(std::span<const ChartPoint> table, double delta) {
    if (delta <= table.front().x) return table.front().y;
    if (delta > table.back().x) return table.back().y;
    std::size_t j = 1;
    while (table[j].x < delta) ++j;
    return table[j].y -
           (table[j].x - delta) * (table[j].y - table[j - 1].y) / (table[j].x - table[j - 1].x);
}

// Chart value between the 20 psi and 40 psi curves (and for N >= 55 at lower pressures).
double chart_angle_above_20_psi(double n, double p) {
    if (n <= 6.0) return 30.0;
    if (n < 10.0) return 30.0 + 0.5 * (n - 6.0);
    if (n <= 55.0) {
        const double p20 = interpolate(kBlowCountP20, n);
        const double p40 = interpolate(kBlowCountP40, n);
        return p20 - ((p - 20.0) / 20.0) * (p20 - p40);
    }
    // N = 90 itself, where the chart has no value, reads 50 like the blow counts above it.
    if (n < 90.0) {
        const double p40 = interpolate(kBlowCountP40, n);
        return p40 + ((40.0 - p) / 20.0) * (45.0 - p40);
    }
    return 50.0;
}

bool is_english(const AnalysisModel& m) {
    return m.unit_system == 1;
}

// An interpolated column (2..18; the soil type is handled apart): its number, its field in a
// data point and its segment array. Each column is filled by an instance of its own
// (fill_column), so a segment's columns cost loads through member pointers, not a dispatch on the
// column number.
struct ColumnField {
    int number;
    double SoilLayer::*point;
    Array1<double, kMaxSegments> SegmentSoil::*segment;
};

constexpr std::array<ColumnField, 17> kInterpolatedColumns{{
    {2, &SoilLayer::earth_pressure_coef, &SegmentSoil::earth_pressure_coef},
    {3, &SoilLayer::effective_unit_weight, &SegmentSoil::effective_unit_weight},
    {4, &SoilLayer::friction_angle, &SegmentSoil::friction_angle},
    {5, &SoilLayer::bearing_factor, &SegmentSoil::bearing_factor},
    {6, &SoilLayer::max_unit_friction, &SegmentSoil::max_unit_friction},
    {7, &SoilLayer::max_unit_bearing, &SegmentSoil::max_unit_bearing},
    {8, &SoilLayer::undrained_shear_strength, &SegmentSoil::undrained_shear_strength},
    {9, &SoilLayer::remolded_shear_strength, &SegmentSoil::remolded_shear_strength},
    {10, &SoilLayer::blow_count, &SegmentSoil::blow_count},
    {11, &SoilLayer::plasticity_index, &SegmentSoil::plasticity_index},
    {12, &SoilLayer::cpt_qc, &SegmentSoil::cpt_qc},
    {13, &SoilLayer::unit_skin_friction, &SegmentSoil::unit_skin_friction},
    {14, &SoilLayer::unit_end_bearing, &SegmentSoil::unit_end_bearing},
    {15, &SoilLayer::lrfd_friction_factor, &SegmentSoil::lrfd_friction_factor},
    {16, &SoilLayer::lrfd_bearing_factor, &SegmentSoil::lrfd_bearing_factor},
    {17, &SoilLayer::method_parameter, &SegmentSoil::method_parameter},
    {18, &SoilLayer::z_peak, &SegmentSoil::z_peak},
}};

// A maximum unit friction or bearing of 9999999 means "no limit" and takes no part in the
// interpolation: the segment takes the value of the other point of the pair.
bool limit_unset(const SoilLayer& point, const ColumnField& c) {
    const bool flag = c.number == 6 ? point.friction_limit_unset : point.bearing_limit_unset;
    return flag || point.*c.point == kNoLimit;
}

// The point pair (upper, lower) a segment's mid-depth is read from, with mid - z_upper and
// z_lower - z_upper shared by the columns; `hold` when the upper point's values hold.
struct SegmentPair {
    const SoilLayer& upper;
    const SoilLayer& lower;
    bool hold;
    double below_upper;
    double span;
};

// Column I of the segment from its point pair.
template <std::size_t I>
double interpolated_column(const SegmentPair& pair) {
    constexpr const ColumnField& c = kInterpolatedColumns[I];
    const SoilLayer& upper = pair.upper;
    const SoilLayer& lower = pair.lower;
    if constexpr (c.number == 6 || c.number == 7) {
        const bool upper_unset = limit_unset(upper, c);
        const bool lower_unset = limit_unset(lower, c);
        if (upper_unset && lower_unset) return kNoLimit;
        if (upper_unset) return lower.*c.point;
        if (lower_unset) return upper.*c.point;
    }
    const double v = upper.*c.point;
    // Two points at one depth (a profile whose first pair collapsed below the surface) have no
    // interval to interpolate in: the upper point's value holds.
    if (lower.depth == upper.depth) return v;
    return v + (lower.*c.point - v) * pair.below_upper / pair.span;
}

// Column I of kInterpolatedColumns at segment i; one instance per column, so that the rules of
// the column are settled when it is compiled.
template <std::size_t I>
void fill_column(AnalysisModel& m, int i, const SegmentPair& pair, bool english, bool tension) {
    constexpr const ColumnField& c = kInterpolatedColumns[I];
    double value = pair.hold ? pair.upper.*c.point : interpolated_column<I>(pair);
    // The half-segment extrapolation along a pair may overshoot below zero (a negative yield
    // stress ratio or limit has no meaning); such a value is taken as 0.
    if (!pair.hold && value < 0.0) value = 0.0;
    if constexpr (c.number == 2) {
        if (value == 0.0) value = kDefaultEarthPressureCoef;
    }
    if constexpr (c.number == 13 || c.number == 14) {
        // User unit values: psf to ksf in English runs; reduced for tension loading.
        if (english) value = value / 1000.0;
        if (tension) value = value * m.tension_factor;
    }
    (m.seg.*c.segment)[i] = value;
}

// Step 4: every column at the mid-depth of every segment.
void interpolate_columns(AnalysisModel& m, int n) {
    assert(m.layer_count >= 1);
    const SoilLayer& deepest = m.layers[m.layer_count];
    const bool english = is_english(m);
    const bool tension = m.loading_type == 1;
    int k = 1;
    for (int i = 1; i <= n; ++i) {
        const double top = m.segment_top_depth[i];
        const double mid = top + m.segment_length / 2.0;
        while (k + 1 <= m.layer_count && m.layers[k + 1].depth - top <= kDepthTolerance) ++k;
        // Below the deepest point (or with no point below the segment top) the deepest point's
        // values hold; there is nothing to extrapolate from.
        const bool hold = k == m.layer_count || mid > deepest.depth;
        const SoilLayer& upper = hold ? deepest : m.layers[k];
        const SoilLayer& lower = hold ? deepest : m.layers[k + 1];
        const SegmentPair pair{upper, lower, hold, mid - upper.depth, lower.depth - upper.depth};
        m.seg.soil_type[i] = upper.soil_type;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (fill_column<I>(m, i, pair, english, tension), ...);
        }
        (std::make_index_sequence<kInterpolatedColumns.size()>{});
        m.seg.settlement_method_parameter[i] = m.seg.method_parameter[i];
    }
}

// The CPT table at the top of every segment, read once for all the methods of a pass.
void read_cone_table_at_segments(AnalysisModel& m, int n) {
    m.segment_cone_count = 0;
    if (m.cpt_table_count < 1) return;
    ConeTableWalk table(m);
    for (int i = 1; i <= n; ++i) {
        m.segment_cone_resistance[i] = table.at(static_cast<double>(i - 1) * m.segment_length);
    }
    m.segment_cone_count = n;
    m.segment_cone_length = m.segment_length;
}

// Step 6: effective stresses top down, missing friction angles and strengths, and the depth at
// which the effective stress first exceeds the USACE threshold.
void compute_effective_stresses(AnalysisModel& m, int n) {
    const bool english = is_english(m);
    const double unit_weight_divisor = english ? 1000.0 : 1.0;
    const double threshold = english ? kUsaceThresholdKsf : kUsaceThresholdKpa;
    BoundaryArray& sv = m.effective_vertical_stress;
    sv(1, 1) = 0.0;
    for (int i = 1; i <= n; ++i) {
        sv(2, i) = sv(1, i) +
                   m.seg.effective_unit_weight[i] * m.segment_thickness[i] / unit_weight_divisor;
        if (i + 1 <= kMaxSegments) sv(1, i + 1) = sv(2, i);

        const double p_psi =
            english ? sv(2, i) * kPsfPerKsf / kSquareInchesPerSquareFoot : sv(2, i) / kKpaPerPsi;
        if (m.seg.friction_angle[i] < kZeroValue) {
            if (m.seg.blow_count[i] > 0.0) {
                m.seg.friction_angle[i] =
                    friction_angle_from_blow_count(m.seg.blow_count[i], p_psi);
                m.last_blow_count_angle = m.seg.friction_angle[i];
            } else {
                m.seg.friction_angle[i] = m.last_blow_count_angle;
            }
        }
        if (m.seg.undrained_shear_strength[i] < kZeroValue) {
            const double qc = english ? m.seg.cpt_qc[i] / 1000.0 : m.seg.cpt_qc[i];
            m.seg.undrained_shear_strength[i] = qc / 15.0;
        }
        if (i >= 2 && m.usace_critical_depth_option == 1 && sv(2, i) > threshold &&
            m.usace_critical_depth < kCriticalDepthUnset) {
            m.usace_critical_depth = m.segment_bottom_depth[i];
        }
    }
}

bool is_sand_or_silt(double soil_type) {
    return soil_type < 1.5 || soil_type > 2.5;
}

// Critical depth of a sand or silt segment: 10, 15 or 20 pile diameters by friction angle.
double critical_depth_by_density(double friction_angle, double diameter) {
    if (friction_angle < 33.0) return 10.0 * diameter;
    if (friction_angle < 36.0) return 15.0 * diameter;
    return 20.0 * diameter;
}

// Step 7: the effective stress held constant below the critical depth.
void compute_limited_stress(AnalysisModel& m, int n) {
    const bool english = is_english(m);
    const double diameter = m.outside_diameter / (english ? 12.0 : 1000.0);
    const double unit_weight_divisor = english ? 1000.0 : 1.0;
    const BoundaryArray& sv = m.effective_vertical_stress;
    BoundaryArray& lim = m.limited_effective_vertical_stress;
    const bool by_density = m.usace_critical_depth_option <= 0;

    // Clay segments above the first sand or silt segment take the critical depth of the deepest
    // sand or silt segment (0 when there is none).
    double critical_depth = 0.0;
    if (by_density) {
        for (int i = n; i >= 2; --i) {
            if (is_sand_or_silt(m.seg.soil_type[i])) {
                critical_depth = critical_depth_by_density(m.seg.friction_angle[i], diameter);
                break;
            }
        }
    } else {
        critical_depth = m.usace_critical_depth;
    }

    // Option 1 when the stress never reaches the threshold: there is no critical depth, and the
    // stress is not limited anywhere.
    const bool no_critical_depth =
        m.usace_critical_depth_option == 1 && m.usace_critical_depth < kCriticalDepthUnset;

    lim(1, 1) = 0.0;
    int c = 2;
    double sought_depth = std::numeric_limits<double>::quiet_NaN();  // none sought yet
    for (int i = 1; i <= n; ++i) {
        if (i >= 2 && by_density && is_sand_or_silt(m.seg.soil_type[i])) {
            critical_depth = critical_depth_by_density(m.seg.friction_angle[i], diameter);
        }
        if (i == 1 || no_critical_depth || m.segment_bottom_depth[i] < critical_depth) {
            lim(2, i) = sv(2, i);
        } else {
            // The first segment reaching the critical depth, sought again only when it changes.
            if (!(critical_depth == sought_depth)) {
                sought_depth = critical_depth;
                c = 2;
                while (m.segment_bottom_depth[c] < critical_depth) ++c;
            }
            const double stress_above = c >= 3 ? sv(2, c - 2) : 0.0;
            lim(2, i) = stress_above + (critical_depth - m.segment_top_depth[c - 1]) *
                                           m.seg.effective_unit_weight[c - 1] / unit_weight_divisor;
        }
        if (i + 1 <= kMaxSegments) lim(1, i + 1) = lim(2, i);
    }
}

}  // namespace

void adjust_close_points(AnalysisModel& m) {
    const double increment = m.length_increment;
    // Pulls `lower` to `upper` when closer than half an increment, pushes it to one increment
    // below `upper` when closer than a whole increment.
    auto snap = [increment](double upper, double& lower) {
        const double thickness = lower - upper;
        if (thickness < increment / 2.0) {
            lower = upper;
        } else if (thickness < increment) {
            lower = upper + increment;
        }
    };
    for (int top = 1; top + 1 <= m.layer_count; top += 2) {
        snap(m.layers[top].depth, m.layers[top + 1].depth);
        if (top + 2 <= m.layer_count) snap(m.layers[top + 1].depth, m.layers[top + 2].depth);
    }
}

int count_segments(const AnalysisModel& m) {
    // Saturates: a profile of absurd depth, or a tiny increment, counts as too many segments.
    return integer_part(m.soil_profile_depth / m.length_increment + kDepthTolerance);
}

void discretise_soil_profile(AnalysisModel& m) {
    const int n = count_segments(m);
    assert(n <= kMaxSegments);

    // Step 3: the grid.
    m.segment_length = m.length_increment * std::cos(m.batter_angle);
    for (int i = 1; i <= n; ++i) {
        m.segment_top_depth[i] = static_cast<double>(i - 1) * m.segment_length;
        m.segment_bottom_depth[i] = static_cast<double>(i) * m.segment_length;
        m.segment_thickness[i] = m.segment_bottom_depth[i] - m.segment_top_depth[i];
    }

    interpolate_columns(m, n);
    read_cone_table_at_segments(m, n);

    // Step 5: counts.
    m.segment_count = n;
    m.increment_count =
        static_cast<int>(m.embedded_length / m.length_increment + kDepthTolerance) + 1;
    if (m.usace_critical_depth_option == 1) m.usace_critical_depth = 0.0;

    compute_effective_stresses(m, n);
    compute_limited_stress(m, n);
}

double blow_count_chart_angle(double n, double p_psi) {
    const double p = p_psi;
    if (p <= 20.0) {
        if (n < 6.0) {
            const double p0 = interpolate(kBlowCountP0, n);
            return p0 - (p / 20.0) * (p0 - 30.0);
        }
        if (n <= 20.0) {
            const double p0 = interpolate(kBlowCountP0, n);
            const double p20 = interpolate(kBlowCountP20, n);
            return p0 - (p / 20.0) * (p0 - p20);
        }
        if (n < 55.0) {
            const double p20 = interpolate(kBlowCountP20, n);
            return p20 + ((20.0 - p) / 20.0) * (45.0 - p20);
        }
        return chart_angle_above_20_psi(n, p);
    }
    if (p < 40.0) return chart_angle_above_20_psi(n, p);
    // At 40 psi and above the 40 psi curve, held at its end values (31 and 44) outside 10 < N < 90.
    return interpolate(kBlowCountP40, n);
}

double blow_count_angle_cap(double n, double p_psi) {
    const double k0 = interpolate(kAngleCapP0, n);
    const double k40 = interpolate(kAngleCapP40, n);
    if (p_psi <= 0.0) return k0;
    if (p_psi >= 40.0) return k40;
    return k0 + p_psi * (k40 - k0) / 40.0;
}

double friction_angle_from_blow_count(double n, double p_psi) {
    return std::min(blow_count_chart_angle(n, p_psi), blow_count_angle_cap(n, p_psi));
}

double api_bearing_factor(double delta_deg) {
    return api_table(kApiBearingFactor, delta_deg);
}

double api_friction_limit_table(double delta_deg) {
    return api_table(kApiFrictionLimitKsf, delta_deg);
}

namespace {

// Linear between table points j - 1 and j.
double cone_between(const AnalysisModel& m, int j, double depth) {
    const double z0 = m.cpt_table_depth[j - 1];
    const double q0 = m.cpt_table_qc[j - 1];
    return q0 + (m.cpt_table_qc[j] - q0) * (depth - z0) / (m.cpt_table_depth[j] - z0);
}

}  // namespace

double cone_resistance_at(const AnalysisModel& m, double depth) {
    const int count = m.cpt_table_count;
    if (count < 1) return 0.0;
    if (depth <= m.cpt_table_depth[1]) return m.cpt_table_qc[1];
    if (depth > m.cpt_table_depth[count]) return m.cpt_table_qc[count];
    // The upper point is the first from the second on whose depth is not below d.
    int j = 2;
    if (m.cpt_table_ascending) {
        const double* first = &m.cpt_table_depth[2];
        j = 2 + static_cast<int>(std::lower_bound(first, first + (count - 1), depth) - first);
    } else {
        while (m.cpt_table_depth[j] < depth) ++j;
    }
    return cone_between(m, j, depth);
}

double cone_resistance_at_segment_top(const AnalysisModel& m, int j) {
    if (j >= 1 && j <= m.segment_cone_count && m.segment_cone_length == m.segment_length) {
        return m.segment_cone_resistance[j];
    }
    return cone_resistance_at(m, static_cast<double>(j - 1) * m.segment_length);
}

double ConeTableWalk::at(double depth) {
    const AnalysisModel& m = *m_;
    const int count = m.cpt_table_count;
    if (count < 1) return 0.0;
    if (depth <= m.cpt_table_depth[1]) return m.cpt_table_qc[1];
    if (depth > m.cpt_table_depth[count]) return m.cpt_table_qc[count];
    if (!m.cpt_table_ascending) return cone_resistance_at(m, depth);
    // Every point above the last upper one lies above the last depth, so above this one too;
    // the scan stops at the last point at the latest (depth <= its depth).
    if (depth < last_depth_) upper_ = 2;
    last_depth_ = depth;
    while (m.cpt_table_depth[upper_] < depth) ++upper_;
    return cone_between(m, upper_, depth);
}

}  // namespace korva
