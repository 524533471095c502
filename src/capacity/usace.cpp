// USACE static method: K sigma'v,lim tan(delta) in sand, alpha su in clay, both added in silt; an
// Nq chart on the effective stress, capped below the critical depth, for the end bearing of sand.
//
// Source: US Army Corps of Engineers EM 1110-2-2906 "Design of Pile Foundations" (1991).
// Formulas and code names:
//   sand  f_s = K sigma'v,lim tan(delta), delta: wall_friction_angle (by pile type), sigma'v,lim:
//         the limited stress of the soil profile (critical depth option);
//   clay  f_s = alpha su, alpha: adhesion_factor (su, or su / sigma'v with the long-pile option,
//         times length_factor);
//   toe   q = Nq sigma'v <= the stress caps below the critical depth (usace_bearing_factor,
//         advance_caps), in usace_sand_end_bearing.
// Departures (docs/methods.md): with API RP-2A also selected K is the default, not the column.
//
// Units follow the run: English ft, in. (diameters), ksf, kips; SI m, mm, kPa, kN. Behaviours
// that look like mistakes but are intended:
// - the skin friction increment is integrated over the pile-length increment, not over the
//   vertical spacing of the penetrations;
// - under tension every unit side friction except the surface value is multiplied by the tension
//   factor before it is limited;
// - with the API RP-2A method also selected the earth pressure coefficient column is ignored in
//   favour of the default 1.25 (0.6 in tension);
// - the friction limit and the LRFD factor of penetration k are those of segment k;
// - the side friction reads the limited stress the soil profile built, while the end bearing uses
//   the critical depth found again here (stress threshold 3.5 ksf or 168 kPa, sand and silt only);
// - the end-bearing rule compares the critical depths with penetration_depth(i), which the run
//   sequence holds at the pile lengths (k - 1) x length_increment when the accumulation runs;
// - the plug friction of a silt segment is the clay part alone, alpha times the remolded strength.
#include "capacity/usace.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "capacity/accumulation.hpp"
#include "capacity/skin_friction.hpp"
#include "model/constants.hpp"
#include "model/numeric.hpp"

namespace korva {

namespace {

constexpr double kMinimumBearingLimit = sp(0.001f);  // a smaller maximum unit bearing is no limit

// Default earth pressure coefficient when the API RP-2A method is selected too.
constexpr double kDefaultKCompression = 1.25;
constexpr double kDefaultKTension = sp(0.6f);

// Effective stress (ksf or kPa) at which the critical depth is reached with option 1.
constexpr double kCriticalStressKsf = 3.5;
constexpr double kCriticalStressKpa = 168.0;

// Length ratios (embedded length over diameter) bounding the long-pile length factor.
constexpr double kShortPileRatio = 50.0;
constexpr double kLongPileRatio = 120.0;
constexpr double kLongPileFactor = sp(0.7f);

// Wall friction angle over the soil friction angle, by pile type (EM 1110-2-2906).
constexpr double kTimberWallFriction = sp(0.9f);
constexpr double kConcreteWallFriction = sp(0.95f);
constexpr double kSteelWallFriction = 0.75;

// Adhesion of clay against su (EM 1110-2-2906): 1 up to 0.5 ksf (24 kPa), 0.5 above
// 1.5 ksf (72 kPa), linear between; the long-pile rule on psi = su / sigma'v: 1 up to 0.35,
// falling by 0.4 to 0.6 at psi 0.8.
constexpr double kFullAdhesionKsf = sp(0.5f);
constexpr double kFullAdhesionKpa = 24.0;
constexpr double kHalfAdhesionKsf = sp(1.5f);
constexpr double kHalfAdhesionKpa = 72.0;
constexpr double kLowestAdhesion = 0.5;
constexpr double kAdhesionBandKpa = 48.0;  // 72 - 24 kPa
constexpr double kFullAdhesionPsi = sp(0.35f);
constexpr double kLowestAdhesionPsi = sp(0.8f);
constexpr double kAdhesionDropPsi = sp(0.4f);   // alpha_p falls by 0.4 ...
constexpr double kAdhesionBandPsi = sp(0.45f);  // ... over 0.35 < psi <= 0.8
constexpr double kLowestAdhesionLongPile = sp(0.6f);

// Critical depths of loose, medium-dense and dense sand: 10, 15 and 20 D plus 1 (length unit),
// with their friction angle bands (degrees).
constexpr double kLooseCriticalDiameters = 10.0;
constexpr double kMediumCriticalDiameters = 15.0;
constexpr double kDenseCriticalDiameters = 20.0;
constexpr double kCriticalDepthOffset = 1.0;
constexpr double kLooseSandAngle = 33.0;   // at most: loose
constexpr double kMediumSandAngle = 36.0;  // at most: medium dense; above: dense

// Bearing capacity factor Nq against the friction angle (degrees).
constexpr std::array<ChartPoint, 13> kBearingFactorChart{{
    {0.0, 1.0},
    {5.0, sp(1.6f)},
    {10.0, sp(2.7f)},
    {15.0, sp(4.4f)},
    {20.0, sp(7.4f)},
    {30.0, 23.0},
    {32.0, 30.0},
    {36.0, 56.0},
    {38.0, 68.0},
    {39.0, 79.0},
    {40.0, 88.0},
    {45.0, 200.0},
    {50.0, sp(415.1f)},
}};
static_assert(rises(kBearingFactorChart));

// The chart is read from the upper point of the interval, the first point not below x:
// y_j - (x_j - x)(y_j - y_(j-1)) / (x_j - x_(j-1)); clamped to the end values outside it.
double read_from_upper_point(std::span<const ChartPoint> chart, double x) {
    if (x <= chart.front().x) return chart.front().y;
    if (x > chart.back().x) return chart.back().y;
    std::size_t j = 1;
    while (chart[j].x < x) ++j;
    const ChartPoint& lo = chart[j - 1];
    const ChartPoint& hi = chart[j];
    return hi.y - (hi.x - x) * (hi.y - lo.y) / (hi.x - lo.x);
}

// Pile diameter in the length unit (ft or m).
double diameter_of(const AnalysisModel& model) {
    return model.outside_diameter / (model.unit_system == 1 ? 12.0 : 1000.0);
}

// Wall friction angle delta (degrees) of the pile type against the soil friction angle phi.
double wall_friction_angle(int pile_type, double phi) {
    if (pile_type < 1) return phi - 5.0;
    switch (pile_type) {
        case 2:  // timber
            return kTimberWallFriction * phi;
        case 3:  // precast concrete
            return kConcreteWallFriction * phi;
        case 6:  // H-pile: the mean of phi and 0.75 phi
            return (phi + kSteelWallFriction * phi) / 2.0;
        default:  // steel pipe, step-taper, uniform taper, tapered monotube
            return kSteelWallFriction * phi;
    }
}

// Length factor of the long-pile adhesion rule against the embedded length over the diameter.
double length_factor(double length_ratio) {
    if (length_ratio <= kShortPileRatio) return 1.0;
    if (length_ratio >= kLongPileRatio) return kLongPileFactor;
    return 1.0 - (1.0 - kLongPileFactor) * (length_ratio - kShortPileRatio) /
                     (kLongPileRatio - kShortPileRatio);
}

// Adhesion factor of a clay or silt segment with undrained strength su (ksf or kPa).
double adhesion_factor(bool english, double su, bool long_pile, double limited_stress,
                       double length_ratio) {
    const double low = english ? kFullAdhesionKsf : kFullAdhesionKpa;
    const double high = english ? kHalfAdhesionKsf : kHalfAdhesionKpa;
    if (su <= low) return 1.0;
    if (su > high) return kLowestAdhesion;
    if (long_pile) {
        // Strength ratio su / sigma'v,lim.
        const double psi = su / limited_stress;
        double alpha_p;
        if (psi <= kFullAdhesionPsi) {
            alpha_p = 1.0;
        } else if (psi <= kLowestAdhesionPsi) {
            alpha_p = 1.0 - kAdhesionDropPsi * (psi - kFullAdhesionPsi) / kAdhesionBandPsi;
        } else {
            alpha_p = kLowestAdhesionLongPile;
        }
        return alpha_p * length_factor(length_ratio);
    }
    if (english) return 1.0 - kLowestAdhesion * (su - kFullAdhesionKsf);
    return 1.0 - kLowestAdhesion * (su - kFullAdhesionKpa) / kAdhesionBandKpa;
}

// Unit end bearing treats sand and silt alike, as the accumulation does.
bool bears_as_sand(double soil_type) {
    return soil_type > 2.5 || soil_type - 1.0 <= kTolerance6;
}

// Stress caps of the end bearing; a cap below 1.0E-5 is not set. c is the cap in force, c2 and c3
// those of the medium-dense and dense sands.
struct StressCaps {
    double c = 0.0;
    double c2 = 0.0;
    double c3 = 0.0;
};

// Critical depths of the loose, medium-dense and dense sands (length unit).
struct CriticalDepths {
    double z1 = 0.0;
    double z2 = 0.0;
    double z3 = 0.0;
};

bool is_set(double cap) {
    return !(cap < kTolerance5);
}

// The caps after sand or silt segment i, given those in force before it.
void advance_caps(const AnalysisModel& model, int i, const CriticalDepths& z, StressCaps& caps) {
    const double phi = model.seg.friction_angle[i];
    const double depth = model.penetration_depth[i];
    const double limited = model.limited_effective_vertical_stress(2, i);
    if (phi <= kLooseSandAngle && depth > z.z1) {
        if (!is_set(caps.c)) caps.c = limited;
    }
    if (phi > kLooseSandAngle && depth > z.z2) {
        if (phi <= kMediumSandAngle && !is_set(caps.c2)) caps.c2 = limited;
        caps.c = caps.c2;
    }
    if (phi > kMediumSandAngle && depth > z.z3) {
        if (!is_set(caps.c3)) caps.c3 = limited;
        caps.c = caps.c3;
    }
}

}  // namespace

double usace_bearing_factor(double phi_deg) {
    return read_from_upper_point(kBearingFactorChart, phi_deg);
}

void usace_sand_end_bearing(AnalysisModel& model, int segment, double& q_top, double& q_bottom) {
    const double phi = model.seg.friction_angle[segment];
    const double nq = usace_bearing_factor(phi);
    model.seg.bearing_factor[segment] = nq;

    // The caps start unset on every pass over the segments and carry from one sand or silt
    // segment to the next, top down; they are rebuilt here from the segments above. With the
    // critical depth taken from the stress threshold and never reached there is no critical
    // depth, and the caps stay unset.
    StressCaps caps;
    const bool threshold_never_reached =
        model.usace_critical_depth_option == 1 && model.usace_critical_depth < kTolerance5;
    if (!threshold_never_reached) {
        const double d = diameter_of(model);
        CriticalDepths z{kLooseCriticalDiameters * d + kCriticalDepthOffset,
                         kMediumCriticalDiameters * d + kCriticalDepthOffset,
                         kDenseCriticalDiameters * d + kCriticalDepthOffset};
        if (model.usace_critical_depth_option > 0) {
            z = {model.usace_critical_depth, model.usace_critical_depth,
                 model.usace_critical_depth};
        }
        // Carried on from the segments already done in this computation, else rebuilt.
        auto& carried = model.usace_caps;
        int first = 1;
        if (model.unit_end_bearing_pass > 0 && carried.pass == model.unit_end_bearing_pass &&
            carried.through_segment < segment) {
            caps = {carried.c, carried.c2, carried.c3};
            first = carried.through_segment + 1;
        }
        for (int i = first; i <= segment; ++i) {
            if (bears_as_sand(model.seg.soil_type[i])) advance_caps(model, i, z, caps);
        }
        carried.pass = model.unit_end_bearing_pass;
        carried.through_segment = segment;
        carried.c = caps.c;
        carried.c2 = caps.c2;
        carried.c3 = caps.c3;
    }

    const double stress_bottom = model.effective_vertical_stress(2, segment);
    q_top = nq * model.effective_vertical_stress(1, segment);
    q_bottom = nq * stress_bottom;
    if (caps.c < stress_bottom && caps.c > kTolerance5) {
        q_top = nq * caps.c;
        q_bottom = nq * caps.c;
    }
    const double limit = model.seg.max_unit_bearing[segment];
    if (limit != kNoLimit && limit > kMinimumBearingLimit) {
        q_top = std::min(q_top, limit);
        q_bottom = std::min(q_bottom, limit);
    }
}

namespace {

// B. Unit side friction of segment i; with option 1 the critical depth is found on the way.
void segment_friction(AnalysisModel& model, const HandedValues& handed, int i, MethodProfile& p) {
    const bool english = model.unit_system == 1;
    const SegmentSoil& seg = model.seg;
    const double d = diameter_of(model);
    // Embedded length over diameter, both in the length unit.
    const double length_ratio = model.embedded_length / d;
    const double soil = seg.soil_type[i];
    const bool silt = soil == 3.0;
    const bool sand = silt || soil - 1.0 <= 0.0;
    double f_top = 0.0;
    double f_bottom = 0.0;
    if (sand) {
        const double delta = wall_friction_angle(model.pile_type, seg.friction_angle[i]);
        double k = seg.earth_pressure_coef[i];
        if (handed.api_selected) {
            k = model.loading_type == 1 ? kDefaultKTension : kDefaultKCompression;
        }
        const double t = std::tan(delta / kDegreesPerRadian);
        const double s_top = model.limited_effective_vertical_stress(1, i) * t;
        const double s_bottom = model.limited_effective_vertical_stress(2, i) * t;
        f_top = k * s_top;
        f_bottom = k * s_bottom;
        if (model.batter_angle > 0.0) {
            const double sin_batter = std::sin(model.batter_angle);
            const double cos_batter = std::cos(model.batter_angle);
            f_top = f_top * cos_batter + s_top * sin_batter;
            f_bottom = f_bottom * cos_batter + s_bottom * sin_batter;
        }
        p.segment_friction(1, i) = f_top;
        p.segment_friction(2, i) = f_bottom;
        p.plug_friction(1, i) = f_top;
        p.plug_friction(2, i) = f_bottom;
        const double critical_stress = english ? kCriticalStressKsf : kCriticalStressKpa;
        if (model.usace_critical_depth_option == 1 &&
            model.effective_vertical_stress(2, i) > critical_stress &&
            model.usace_critical_depth < kTolerance5) {
            model.usace_critical_depth = model.segment_bottom_depth[i];
        }
    }
    if (!sand || silt) {
        const double su = seg.undrained_shear_strength[i];
        const double alpha =
            adhesion_factor(english, su, model.usace_long_pile == 1,
                            model.limited_effective_vertical_stress(2, i), length_ratio);
        p.segment_friction(1, i) = alpha * su + f_top;
        p.segment_friction(2, i) = alpha * su + f_bottom;
        p.plug_friction(1, i) = alpha * seg.remolded_shear_strength[i];
        p.plug_friction(2, i) = alpha * seg.remolded_shear_strength[i];
    }
}

}  // namespace

void usace_side_friction(AnalysisModel& model, const HandedValues& handed, MethodProfile& p) {
    // A. Set-up.
    if (model.usace_critical_depth_option == 1) model.usace_critical_depth = 0.0;
    const int m = p.count;

    // B. Unit side friction of every segment.
    for (int i = 1; i <= model.segment_count; ++i) segment_friction(model, handed, i, p);

    // C. Unit side friction at penetration k, read down the pile one after the other (the
    // vertical depths are left in penetration_depth for the end-bearing rule).
    write_vertical_depths(model, m);
    const SegmentWalk walk(model);
    const auto friction_at = [&](int k) {
        return walked_friction_at(model, walk, p.segment_friction, model.penetration_depth[k]);
    };

    // D. Skin friction over the pile-length increments.
    const double perimeter = kPiCapacity * diameter_of(model);
    integrate_limited_friction(
        model, friction_at, [perimeter](int) { return perimeter; }, p);
    p.unit_side_friction[1] = m >= 1 ? friction_at(1) : 0.0;
}

}  // namespace korva
