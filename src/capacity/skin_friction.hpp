// The integration of a method's unit side friction into skin friction over the penetrations,
// shared by the methods: trapezoids over the pile-length increment (not over the vertical spacing
// of the penetrations) with the LRFD friction factor of penetration k (that of segment k) on each
// increment.
#pragma once

#include <algorithm>

#include "capacity/accumulation.hpp"
#include "capacity/method_profile.hpp"
#include "model/analysis_model.hpp"
#include "model/constants.hpp"

namespace korva {

// The unit friction of the segment profile `friction` at depth z as the walk reads it (FHWA,
// USACE): 0 above the zero friction length.
inline double walked_friction_at(const AnalysisModel& model, const SegmentWalk& walk,
                                 const BoundaryArray& friction, double z) {
    return z - model.zero_friction_length <= -kTolerance6 ? 0.0 : walk.value_at(friction, z);
}

// API RP-2A and the cone-based methods: the unit friction of the profile's segment_friction at
// the vertical depths of the penetrations (profile_unit_friction_at) into unit_side_friction;
// leaves the vertical depths in penetration_depth.
inline void read_profile_at_penetrations(AnalysisModel& model, MethodProfile& p) {
    write_vertical_depths(model, p.count);
    const SegmentWalk walk(model);
    for (int k = 1; k <= p.count; ++k) {
        p.unit_side_friction[k] =
            profile_unit_friction_at(model, p.segment_friction, walk, model.penetration_depth[k]);
    }
}

// FHWA and USACE: the unit friction f(k) of every penetration, under tension times the tension
// factor from k = 2 on, limited point by point by the segment's maximum unit friction; each
// increment (f(k - 1) + f(k)) dl / 2 P(k) no larger than the same trapezoid of the limits.
// `friction_at(k)` gives the unlimited f(k), `perimeter_at(k)` the perimeter P(k) of the
// increment that ends at k. Fills unit_side_friction from k = 2, side_friction_increment and
// skin_friction (k = 1: 0).
template <class FrictionAt, class PerimeterAt>
void integrate_limited_friction(const AnalysisModel& model, const FrictionAt& friction_at,
                                const PerimeterAt& perimeter_at, MethodProfile& p) {
    const int m = p.count;
    const auto limit_at = [&](int k) { return model.seg.max_unit_friction[segment_at(model, k)]; };
    p.side_friction_increment[1] = 0.0;
    p.skin_friction[1] = 0.0;
    const double half_increment = model.length_increment / 2.0;
    double factored = 0.0;
    double f = m >= 1 ? friction_at(1) : 0.0;   // at k, limited from k = 2 on
    double limit = m >= 1 ? limit_at(1) : 0.0;  // at k
    for (int k = 1; k <= m - 1; ++k) {
        double f_next = friction_at(k + 1);
        const double limit_next = limit_at(k + 1);
        if (model.loading_type == 1) f_next = f_next * model.tension_factor;
        const double perimeter = perimeter_at(k + 1);
        double dq = (f + f_next) * half_increment * perimeter;
        const double dq_limit = (limit + limit_next) * half_increment * perimeter;
        f = std::min(f_next, limit_next);
        limit = limit_next;
        p.unit_side_friction[k + 1] = f;
        if (dq - dq_limit > kTolerance6) dq = dq_limit;
        p.side_friction_increment[k + 1] = dq;
        factored = factored + dq * model.seg.lrfd_friction_factor[segment_at(model, k + 1)];
        p.skin_friction[k + 1] = factored;
    }
}

// API RP-2A and the cone-based methods: the unit friction of every penetration (already in
// unit_side_friction) times `tension_factor` (1 without one), limited by friction_limit(k) into
// unit_side_friction; each increment the trapezoid (f(k - 1) + f(k)) dl / 2 pi D of the factored
// but unlimited friction, or the trapezoid of the limits where that is smaller by more than
// 1.0E-6, with the pile diameter D (length unit). `limit_at(k)` gives the limit (an infinite one
// limits nothing).
template <class LimitAt>
void integrate_profile_friction(const AnalysisModel& model, double diameter, double tension_factor,
                                const LimitAt& limit_at, MethodProfile& p) {
    const int n = p.count;
    const double dl = model.length_increment;
    auto& f = p.unit_side_friction;
    p.side_friction_increment[1] = 0.0;
    p.skin_friction[1] = 0.0;
    // The factored, unlimited friction of penetrations k - 1 and k.
    double f_previous = f[1] * tension_factor;
    double limit_previous = limit_at(1);
    f[1] = std::min(f_previous, limit_previous);
    double factored = 0.0;
    for (int k = 2; k <= n; ++k) {
        const double f_k = f[k] * tension_factor;
        const double limit_k = limit_at(k);
        f[k] = std::min(f_k, limit_k);
        const double a = (limit_previous + limit_k) * dl * 0.5 * kPiCapacity * diameter;
        const double b = (f_previous + f_k) * dl * 0.5 * kPiCapacity * diameter;
        const double increment = b - a > kTolerance6 ? a : b;
        p.side_friction_increment[k] = increment;
        factored = factored + increment * model.seg.lrfd_friction_factor[segment_at(model, k)];
        p.skin_friction[k] = factored;
        f_previous = f_k;
        limit_previous = limit_k;
    }
}

}  // namespace korva
