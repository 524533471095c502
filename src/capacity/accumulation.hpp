// Capacity accumulation shared by every unit load-transfer method: the unit end bearing of the
// segments, the end-bearing force on the pile wall, the friction of the soil plug inside an open
// pipe, the end bearing averaged over the zone 1.5 D above and below the tip, the choice between
// full-base bearing and plug friction, the growth of the plug, and the self weight that replaces
// the end bearing under tension loading.
#pragma once

#include <array>

#include "capacity/method_profile.hpp"
#include "model/analysis_model.hpp"
#include "model/constants.hpp"
#include "model/methods.hpp"

namespace korva {

// What a method hands its accumulation: the unit friction of its plug (read when its table row
// sets own_plug_friction; null: none computed yet, read as 0) and, for API RP-2A, the segments'
// maximum unit friction with its requests for the API limit replaced (null: the soil's column).
struct PlugHandOver {
    const BoundaryArray* plug_friction = nullptr;
    const Array1<double, kMaxSegments>* max_unit_friction = nullptr;
};

// The hand-over of a method's profile to its accumulation.
PlugHandOver hand_over(const MethodProfile& profile);

// Runs compute_unit_end_bearing, the end-bearing force, the inner friction and the resampling onto
// the penetrations, then resolve_tip_resistance, for `method`; its end bearing and plug at every
// penetration go to `tip`.
void accumulate_capacity(AnalysisModel& model, const MethodInfo& method, const PlugHandOver& plug,
                         TipProfile& tip);

// Unit end bearing at the top and bottom of every segment for `method` (segment_unit_end_bearing).
void compute_unit_end_bearing(AnalysisModel& model, const MethodInfo& method);

// Tip-zone average, plug resolution and self weight in tension, into `tip`.
void resolve_tip_resistance(AnalysisModel& model, const MethodInfo& method, TipProfile& tip);

// tan(delta) of segment i for delta = phi - 5 degrees given in radians, kept with its angle in the
// model for the next accumulation or rule that takes it (the same tangent of the same angle).
double segment_tan_delta(AnalysisModel& model, int i, double delta);

// The pile's outside diameter in the length unit (ft or m; read in in. or mm).
inline double pile_diameter(const AnalysisModel& model) {
    return model.outside_diameter / (model.unit_system == 1 ? 12.0 : 1000.0);
}

// The bottom effective stress of clay segment j raised to 1.0E-10 (a stress that is not a number
// too), for the rest of the pass: the clay rules divide by it.
void floor_clay_bottom_stress(AnalysisModel& model, int j);

// Where the segment walk finds a depth: the segment and the depth of its top, summed from the
// segment lengths (L_1 + ... + L_(j-1)).
struct SegmentPosition {
    int segment;
    double top;
};

// The segment walk prepared once for many lookups: the segment tops are summed in the walk's own
// order, so every lookup gives exactly the walk's result. The tops are kept in the model's
// scratch columns (the same sums for every walk of the same grid, so walks alive together agree);
// a copy of a walk shares them and keeps a position of its own.
class SegmentWalk {
  public:
    explicit SegmentWalk(AnalysisModel& model);
    SegmentPosition locate(double y) const;
    double value_at(const BoundaryArray& values, double y) const;
    // The value of a boundary array at y in the segment the walk found for y.
    double value_in(const BoundaryArray& values, const SegmentPosition& pos, double y) const;
    // The depth of the bottom of segment j, L_1 + ... + L_j summed in order.
    double bottom_of(int j) const { return top_[static_cast<std::size_t>(j + 1)]; }

  private:
    const AnalysisModel* model_;
    const double* top_;  // model.scratch.segment_top
    // Lookups mostly come down the pile: the walk goes on from the last answer when the depth
    // has not risen, and bisects otherwise.
    mutable int last_segment_ = 0;
    mutable double last_depth_ = 0.0;

    // The first lookup, and one above the last: by bisection.
    SegmentPosition bisect(double y) const;
};

// Defined here so that the lookups of a walk, one or two per penetration, inline.
inline SegmentPosition SegmentWalk::locate(double y) const {
    // The first segment whose bottom lies at or below y (within the tolerance), the last one
    // when none does. The bottoms rise, so the answer never moves up as y grows.
    if (last_segment_ < 1 || y < last_depth_) return bisect(y);
    const int n = model_->segment_count;
    int j = last_segment_;
    while (j < n && !(y - top_[static_cast<std::size_t>(j + 1)] <= kTolerance6)) ++j;
    last_segment_ = j;
    last_depth_ = y;
    return {j, top_[static_cast<std::size_t>(j)]};
}

inline double SegmentWalk::value_in(const BoundaryArray& values, const SegmentPosition& pos,
                                    double y) const {
    const int j = pos.segment;
    return values(1, j) +
           (values(2, j) - values(1, j)) * (y - pos.top) / model_->segment_thickness[j];
}

inline double SegmentWalk::value_at(const BoundaryArray& values, double y) const {
    return value_in(values, locate(y), y);
}

// Unit side friction at vertical depth z from a method's segment profile `friction` (API RP-2A
// and the CPT-based methods): zero above the zero friction length, else linear in the
// first segment whose bottom is at or below z (within 1.0E-6), extrapolated along the last
// segment below the grid.
double profile_unit_friction_at(const AnalysisModel& model, const BoundaryArray& friction,
                                const SegmentWalk& walk, double z);

// A boundary array read at the vertical depth y by walking the segments from the top: the first
// segment whose bottom is at or below y (within 1.0E-6), linear between its two ends. A depth
// below the last segment extrapolates along the last segment.
double boundary_value_at(AnalysisModel& model, const BoundaryArray& values, double y);

}  // namespace korva
