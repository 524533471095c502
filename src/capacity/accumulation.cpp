// Capacity accumulation shared by every unit load-transfer method.
//
// Units follow the run: English ft, in. (diameters), ksf, kips, kcf; SI m, mm (diameters), kPa,
// kN, kN/m3. Behaviours that look like mistakes but are intended:
// - silt counts as sand for the unit end bearing and as clay for the inner (plug) friction;
// - the tip zone is always divided by 3 D, also where part of it lies above the ground, so the
//   averaged end bearing rises smoothly from a small value at the first penetrations;
// - for a tapered pile only the tip area changes; the zone length keeps the head diameter;
// - the plug bookkeeping under tension compares with the averaged full-base bearing, never with
//   the self weight that replaces it in the end-bearing column.
#include "capacity/accumulation.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

#include "model/constants.hpp"
#include "model/numeric.hpp"
#include "soil/soil_profile.hpp"

namespace korva {

namespace {

// Unit weights of the self weight: kcf (English) and kN/m3 (SI).
constexpr double kSteelKcf = sp(0.49f);
constexpr double kSteelKnPerM3 = sp(76.97263f);
constexpr double kTimberKcf = sp(0.05f);
constexpr double kTimberKnPerM3 = sp(7.8543506f);
constexpr double kConcreteKcf = sp(0.15f);
constexpr double kConcreteKnPerM3 = sp(23.563051f);
constexpr double kWaterKcf = sp(0.0624f);
constexpr double kWaterKnPerM3 = sp(9.8f);
// A water table above 1 ft (1 m) is held at 0.1 below the surface.
constexpr double kShallowWaterTable = 1.0;
constexpr double kHeldWaterTable = sp(0.1f);
// Inner friction of clay, the alpha rule on the remoulded strength (API RP-2A):
// alpha = 0.5 psi^-0.5 (psi <= 1) or 0.5 psi^-0.25, at most 1.
constexpr double kAlphaFactor = 0.5;
constexpr double kAlphaStiffExponent = -0.25;
// Tip zone: 1.5 D above and below the tip.
constexpr double kTipZoneDiameters = 1.5;

bool is_english(const AnalysisModel& model) {
    return model.unit_system == 1;
}

// A segment column read at segment j; the bottom boundary of the last segment reads segment
// n + 1, which is below the grid: the last segment's value stands for it.
double segment_value(const AnalysisModel& model, const Array1<double, kMaxSegments>& column,
                     int j) {
    return column[segment_at(model, j)];
}

// Step 2: unit end bearing (or cone resistance for an open pipe in the cone-based methods) times
// the bearing area of the pile wall, at every segment boundary.
void compute_end_bearing_force(AnalysisModel& model, const MethodInfo& method) {
    const bool english = is_english(model);
    // Inside diameter of the pile wall at the tip that the annulus bearing uses; a closed-ended
    // pile has none (the reader copies the inside diameter into the end section's).
    const double annulus_inside_diameter =
        model.end_condition == 1 ? 0.0 : model.end_section_inside_diameter;
    const double od = model.outside_diameter;
    const bool wall_cone =
        method.wall_bears_cone_resistance && annulus_inside_diameter > kTolerance4;
    const bool given_area = model.tip_area > kTolerance4;
    for (int b = 1; b <= 2 * model.segment_count; ++b) {
        double q = model.segment_unit_end_bearing.linear(b);
        if (wall_cone) {
            const int j = b / 2 + 1;  // the boundary at the top of segment j
            const double qc = segment_value(model, model.seg.cpt_qc, j);
            if (qc >= kTolerance5) {
                q = qc;
                if (english) q = q / 1000.0;
            } else if (model.cpt_table_count >= 1) {
                q = cone_resistance_at_segment_top(model, j);
                if (english) q = q / 1000.0;
            } else {
                const double pa = english ? kAtmosphericPressureKsf : kAtmosphericPressureKpa;
                q = kConeFactorOfBlowCount * pa * segment_value(model, model.seg.blow_count, j);
            }
        }
        double force;
        if (given_area) {
            force = q * model.tip_area;
        } else {
            const double area_divisor = english ? 144.0 : 1.0e6;
            force = q * kQuarterPiNet *
                    (od * od - annulus_inside_diameter * annulus_inside_diameter) / area_divisor;
        }
        model.boundary_end_bearing_force.linear(b) = force;
    }
}

// Step 3: unit friction on the inside wall and the inner friction accumulated from the surface.
void compute_inner_friction(AnalysisModel& model, const MethodInfo& method,
                            const PlugHandOver& plug) {
    const bool english = is_english(model);
    const double c = english ? 12.0 : 1000.0;
    const double id_e = model.end_section_inside_diameter;
    const bool own = method.own_plug_friction;
    // The method's plug friction at end `end` of segment i; none computed yet reads as 0.
    const auto own_friction = [&plug](int end, int i) {
        return plug.plug_friction != nullptr ? (*plug.plug_friction)(end, i) : 0.0;
    };
    const Array1<double, kMaxSegments>& max_unit_friction =
        plug.max_unit_friction != nullptr ? *plug.max_unit_friction : model.seg.max_unit_friction;
    const SegmentSoil& seg = model.seg;
    double running = 0.0;
    for (int i = 1; i <= model.segment_count; ++i) {
        const double length = model.segment_thickness[i];
        double dq;
        if (seg.soil_type[i] - 1.0 > kTolerance6) {
            double& stress_bottom = model.effective_vertical_stress(2, i);
            stress_bottom = std::max(stress_bottom, kTolerance10);
            double f;
            if (own) {
                f = own_friction(1, i);
            } else {
                // Alpha rule on the remoulded strength.
                const double psi =
                    std::max(seg.undrained_shear_strength[i] / stress_bottom, kTolerance10);
                double alpha = psi > 1.0 ? kAlphaFactor * std::pow(psi, kAlphaStiffExponent)
                                         : kAlphaFactor / std::sqrt(psi);
                alpha = std::min(alpha, 1.0);
                f = alpha * seg.remolded_shear_strength[i];
            }
            model.plug_unit_friction(1, i) = f;
            model.plug_unit_friction(2, i) = f;
            dq = id_e * kHalfPi * length * 2.0 * f / c;
        } else {
            const double phi = seg.friction_angle[i];
            const double tan_delta = segment_tan_delta(model, i, (phi - 5.0) / kDegreesPerRadian);
            double f_top =
                std::min(max_unit_friction[i], seg.earth_pressure_coef[i] * tan_delta *
                                                   model.effective_vertical_stress(1, i));
            double f_bottom =
                std::min(max_unit_friction[i], seg.earth_pressure_coef[i] * tan_delta *
                                                   model.effective_vertical_stress(2, i));
            if (own) {
                f_top = own_friction(1, i);
                f_bottom = own_friction(2, i);
            }
            if (method.api_limited_plug_friction) {
                double limit = api_friction_limit_table(phi - 5.0);
                if (!english) limit = limit * kKsfToKpaApi;
                f_top = std::min(f_top, limit);
                f_bottom = std::min(f_bottom, limit);
            }
            model.plug_unit_friction(1, i) = f_top;
            model.plug_unit_friction(2, i) = f_bottom;
            dq = id_e * kHalfPi * length * (f_top + f_bottom) / c;
        }
        model.cumulative_inner_friction(1, i) = running;
        running = running + dq;
        model.cumulative_inner_friction(2, i) = running;
    }
    if (model.plug_option == 2) model.cumulative_inner_friction.clear();
}

// Step 4: plug friction over the end-section length and annulus bearing at every penetration.
void resample_onto_penetrations(AnalysisModel& model) {
    const double le = model.end_section_length;
    const SegmentWalk walk(model);
    const SegmentWalk walk_above(walk);  // the depths above the end section rise on their own
    for (int k = 1; k <= model.increment_count; ++k) {
        const double z = static_cast<double>(k - 1) * model.segment_length;
        const SegmentPosition tip = walk.locate(z);  // for the inner friction and the annulus
        const double q_tip = walk.value_in(model.cumulative_inner_friction, tip, z);
        const double q_above = z - le <= kTolerance6
                                   ? 0.0
                                   : walk_above.value_at(model.cumulative_inner_friction, z - le);
        model.plug_friction[k] = q_tip - q_above;
        model.plug_friction_increment[k] =
            k == 1 ? model.plug_friction[1] : model.plug_friction[k] - model.plug_friction[k - 1];
        model.annulus_end_bearing[k] = walk.value_in(model.boundary_end_bearing_force, tip, z);
        model.plug_friction_sum[k] = 0.0;
        model.plug_length[k] = 0.0;
    }
}

// Step 5: the full-base end bearing and its limit integrated over depth, then averaged over the
// zone from 1.5 D above to 1.5 D below the tip.
void average_over_tip_zone(AnalysisModel& model, const MethodInfo& method) {
    const bool english = is_english(model);
    const int n = model.segment_count;
    const double d = model.outside_diameter / (english ? 12.0 : 1000.0);
    double tip_diameter = d;
    if (model.taper_angle > 0.0) {
        tip_diameter = d - 2.0 * (model.stickup_length + model.embedded_length) *
                               std::tan(kRadiansPerDegree * model.taper_angle);
    }
    const double area = model.tip_area > kTolerance4
                            ? model.tip_area
                            : kQuarterPiNet * (tip_diameter * tip_diameter);

    // The end-bearing force at the segment ends, qt(end, i), and the segment's force limit Lim_i.
    CapacityScratch& scratch = model.scratch;
    double* const force = scratch.tip_force.data();
    const auto qt = [force](int end, int i) -> double& {
        return force[static_cast<std::size_t>(2 * (i - 1) + (end - 1))];
    };
    auto& limit = scratch.tip_force_limit;
    // Running sums I_1 + ... + I_j and J_1 + ... + J_j of the integrals over the segments, added in
    // the same order as the walk.
    auto& integral_sum = scratch.tip_force_integral_sum;
    auto& limit_integral_sum = scratch.tip_limit_integral_sum;
    integral_sum[0] = 0.0;
    limit_integral_sum[0] = 0.0;
    for (int i = 1; i <= n; ++i) {
        const auto s = static_cast<std::size_t>(i);
        for (int end = 1; end <= 2; ++end) {
            qt(end, i) = model.segment_unit_end_bearing(end, i) * area;
            if (method.tip_zone_takes_wall_force) {
                qt(end, i) = std::max(qt(end, i), model.boundary_end_bearing_force(end, i));
            }
        }
        limit[s] = model.seg.max_unit_bearing[i] * area;
        const double integral = (qt(1, i) + qt(2, i)) / 2.0 * model.segment_thickness[i];  // I_i
        const double limit_integral = limit[s] * model.segment_thickness[i];               // J_i
        integral_sum[s] = integral_sum[s - 1] + integral;
        limit_integral_sum[s] = limit_integral_sum[s - 1] + limit_integral;
    }
    // One walk for the lower and one for the upper bounds of the zone: each rises with the tip.
    const SegmentWalk lower_walk(model);
    const SegmentWalk upper_walk(lower_walk);  // a copy: the tops are summed once

    // Integrals of the end-bearing force (CQ) and of its limit (CL) from the surface to y.
    const auto integrals_to = [&](const SegmentWalk& walk, double y, double& cq, double& cl) {
        const SegmentPosition pos = walk.locate(y);
        const int j = pos.segment;
        const double sum_q = integral_sum[static_cast<std::size_t>(j - 1)];
        const double sum_l = limit_integral_sum[static_cast<std::size_t>(j - 1)];
        const double depth_in = y - pos.top;
        const double qt_y =
            qt(1, j) + (qt(2, j) - qt(1, j)) * depth_in / model.segment_thickness[j];
        cq = sum_q + (qt(1, j) + qt_y) / 2.0 * depth_in;
        cl = sum_l + limit[static_cast<std::size_t>(j)] * depth_in;
    };

    double lower_q = 0.0;
    double lower_l = 0.0;
    for (int k = 1; k <= model.increment_count; ++k) {
        const double z = static_cast<double>(k - 1) * model.segment_length;
        if (k >= 2) {
            const double y_lower = z - kTipZoneDiameters * d;
            // Near the surface the lower integrals of the previous penetration are kept.
            if (!(y_lower < kTolerance4)) integrals_to(lower_walk, y_lower, lower_q, lower_l);
        }
        double upper_q = 0.0;
        double upper_l = 0.0;
        integrals_to(upper_walk, z + kTipZoneDiameters * d, upper_q, upper_l);
        const double average_q = (upper_q - lower_q) / (3.0 * d);
        const double average_l = (upper_l - lower_l) / (3.0 * d);
        model.averaged_end_bearing[k] =
            average_q - average_l <= kTolerance6 ? average_q : average_l;
    }
}

// Step 7 constants and areas of the pile self weight.
struct SelfWeight {
    double pile_unit_weight;
    double water_unit_weight;
    double water_table;
    double net_area;
    double full_area;
    bool full_section_buoyancy;
    double stickup;

    double at(double z) const {
        double weight;
        if (z <= water_table) {
            weight = pile_unit_weight * net_area * z;
        } else if (full_section_buoyancy) {
            weight =
                pile_unit_weight * net_area * z - water_unit_weight * full_area * (z - water_table);
        } else {
            weight = pile_unit_weight * net_area * water_table +
                     (pile_unit_weight - water_unit_weight) * net_area * (z - water_table);
        }
        return weight + pile_unit_weight * net_area * stickup;
    }
};

SelfWeight self_weight_of(AnalysisModel& model) {
    const bool english = is_english(model);
    SelfWeight w{};
    switch (model.pile_type) {
        case 2:
            w.pile_unit_weight = english ? kTimberKcf : kTimberKnPerM3;
            break;
        case 3:
            w.pile_unit_weight = english ? kConcreteKcf : kConcreteKnPerM3;
            break;
        default:
            w.pile_unit_weight = english ? kSteelKcf : kSteelKnPerM3;
            break;
    }
    w.water_unit_weight = english ? kWaterKcf : kWaterKnPerM3;
    // A water table at (or near) the surface is held just below it.
    if (model.water_table_depth < kShallowWaterTable) model.water_table_depth = kHeldWaterTable;
    w.water_table = model.water_table_depth;
    const double od = model.outside_diameter;
    const double id = model.inside_diameter;
    const double area_divisor = english ? 144.0 : 1.0e6;
    if (model.section_area_input > kTolerance6) {
        w.net_area = english ? model.section_area_input / 144.0 : model.section_area_input;
    } else {
        w.net_area = kQuarterPiNet * (od * od - id * id) / area_divisor;
    }
    w.full_area = kQuarterPiNet * (od * od) / area_divisor;
    const int type = model.pile_type;
    w.full_section_buoyancy =
        model.section_area_input > kTolerance5 &&
        (type == 4 || type == 5 || type == 7 || (type == 1 && model.end_condition == 1));
    w.stickup = model.stickup_length;
    return w;
}

}  // namespace

double segment_tan_delta(AnalysisModel& model, int i, double delta) {
    double& held = model.inner_delta[i];
    double& value = model.inner_tan_delta[i];
    if (!(delta == held)) {
        held = delta;
        value = std::tan(delta);
    }
    return value;
}

SegmentWalk::SegmentWalk(AnalysisModel& model)
    : model_(&model), top_(model.scratch.segment_top.data()) {
    assert(model.segment_count >= 1 && model.segment_count <= kMaxSegments);
    auto& top = model.scratch.segment_top;
    top[1] = 0.0;
    for (int j = 1; j <= model.segment_count; ++j) {
        top[static_cast<std::size_t>(j + 1)] =
            top[static_cast<std::size_t>(j)] + model.segment_thickness[j];
    }
}

SegmentPosition SegmentWalk::bisect(double y) const {
    int low = 1;
    int high = model_->segment_count;
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (y - top_[static_cast<std::size_t>(mid + 1)] <= kTolerance6) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    last_segment_ = low;
    last_depth_ = y;
    return {low, top_[static_cast<std::size_t>(low)]};
}

double profile_unit_friction_at(const AnalysisModel& model, const BoundaryArray& f,
                                const SegmentWalk& walk, double z) {
    if (z - model.zero_friction_length <= -kTolerance6) return 0.0;
    const double t1 = model.segment_thickness[1];
    if (z - t1 <= kTolerance6) return f(1, 1) + (f(2, 1) - f(1, 1)) * z / t1;
    const int k = walk.locate(z).segment;
    const double bottom = walk.bottom_of(k);  // T(k), the summed thicknesses of segments 1..k
    const double t = model.segment_thickness[k];
    return f(1, k) + (f(2, k) - f(1, k)) * (z - bottom + t) / t;
}

double boundary_value_at(AnalysisModel& model, const BoundaryArray& values, double y) {
    return SegmentWalk(model).value_at(values, y);
}

void compute_unit_end_bearing(AnalysisModel& model, const MethodInfo& method) {
    SegmentSoil& seg = model.seg;
    ++model.unit_end_bearing_pass;  // rules that carry values down the segments restart
    for (int i = 1; i <= model.segment_count; ++i) {
        const double soil = seg.soil_type[i];
        double q_top = 0.0;
        double q_bottom = 0.0;
        if (soil > 2.5 || soil - 1.0 <= kTolerance6) {
            if (seg.bearing_factor[i] == 0.0) {
                seg.bearing_factor[i] = api_bearing_factor(seg.friction_angle[i] - 5.0);
            }
            // A method without a sand rule (the general method) has no end bearing in sand.
            if (method.sand_end_bearing != nullptr) {
                const double held_bearing_factor = seg.bearing_factor[i];
                method.sand_end_bearing(model, i, q_top, q_bottom);
                seg.bearing_factor[i] = held_bearing_factor;
            }
        } else {
            q_top = 9.0 * seg.undrained_shear_strength[i];
            q_bottom = 9.0 * seg.undrained_shear_strength[i];
            if (method.clay_end_bearing != nullptr)
                method.clay_end_bearing(model, i, q_top, q_bottom);
            if (seg.max_unit_bearing[i] != kNoLimit) {
                q_top = std::min(q_top, seg.max_unit_bearing[i]);
                q_bottom = std::min(q_bottom, seg.max_unit_bearing[i]);
            }
        }
        model.segment_unit_end_bearing(1, i) = q_top;
        model.segment_unit_end_bearing(2, i) = q_bottom;
    }
}

void floor_clay_bottom_stress(AnalysisModel& model, int j) {
    double& stress_bottom = model.effective_vertical_stress(2, j);
    stress_bottom = std::max(kTolerance10, stress_bottom);
}

int penetration_count(const AnalysisModel& model) {
    return std::min(integer_part(model.embedded_length / model.length_increment + kTolerance6) + 1,
                    kMaxPenetrations);
}

void write_vertical_depths(AnalysisModel& model, int m) {
    model.penetration_depth[1] = 0.0;
    for (int k = 1; k <= m; ++k) {
        model.penetration_depth[k + 1] = static_cast<double>(k) * model.segment_length;
    }
}

void run_side_friction(AnalysisModel& model, const MethodInfo& method, const HandedValues& handed,
                       MethodProfile& profile) {
    profile.start(method.index, penetration_count(model));
    method.side_friction(model, handed, profile);
}

PlugHandOver hand_over(const MethodProfile& profile) {
    return {&profile.plug_friction,
            profile.has_friction_limits ? &profile.segment_max_unit_friction : nullptr};
}

void accumulate_capacity(AnalysisModel& model, const MethodInfo& method, const PlugHandOver& plug,
                         TipProfile& tip) {
    compute_unit_end_bearing(model, method);
    compute_end_bearing_force(model, method);
    compute_inner_friction(model, method, plug);
    resample_onto_penetrations(model);
    resolve_tip_resistance(model, method, tip);
}

void resolve_tip_resistance(AnalysisModel& model, const MethodInfo& method, TipProfile& tip) {
    average_over_tip_zone(model, method);

    const bool closed = model.inside_diameter < kTolerance10 || model.end_condition == 1;
    const bool tension = model.loading_type == 1;
    const double id_e = model.end_section_inside_diameter;
    const double le = model.end_section_length;
    const SelfWeight weight = tension ? self_weight_of(model) : SelfWeight{};
    auto& s = model.plug_friction_sum;
    auto& pl = model.plug_length;

    for (int k = 1; k <= model.increment_count; ++k) {
        const double ep = model.averaged_end_bearing[k];
        const double dp = model.plug_friction_increment[k];
        const double ea = model.annulus_end_bearing[k];
        double end_bearing;
        std::int32_t state;
        if (closed) {
            end_bearing = ep;
            state = 1;
        } else {
            const double s_previous = k > 1 ? s[k - 1] : 0.0;
            // Where the friction inside the end section falls (weaker soil entering it) the
            // increments turn negative; a plug friction or tip resistance below 0 has no meaning.
            const double u = std::max(0.0, s_previous + dp + ea);
            if (u - ep <= kTolerance6 || model.plug_option == 2) {
                // Unplugged: the soil enters the pile, the tip resistance is annulus plus plug.
                end_bearing = u;
                if (k > 1) {
                    s[k] = std::max(0.0, s[k - 1] + dp);
                    pl[k] = pl[k - 1] + model.segment_length;
                }
                switch (model.plug_option) {
                    case 1:
                        end_bearing = ep;
                        state = 1;
                        break;
                    case 2:
                        state = 2;
                        break;
                    default:
                        state = id_e < kTolerance4 && le > kTolerance4 ? 1 : 2;
                        break;
                }
            } else {
                // Plugged: the full base governs; the plug advances by a fraction of the
                // increment.
                end_bearing = ep;
                state = 1;
                if (k > 1) {
                    const double x = ep - s[k - 1] - ea;
                    if (x > kTolerance6) {
                        s[k] = s[k - 1] + x;
                        pl[k] = pl[k - 1] + model.segment_length * x / dp;
                    } else {
                        s[k] = s[k - 1];
                        pl[k] = pl[k - 1];
                    }
                }
            }
        }
        if (tension) end_bearing = weight.at(static_cast<double>(k - 1) * model.segment_length);

        tip.end_bearing[k] = end_bearing;
        tip.plug_length[k] = pl[k];
        tip.plug_state[k] = state;
    }
    tip.count = model.increment_count;
}

}  // namespace korva
