// Capacity accumulation shared by every unit load-transfer method: the unit end bearing of the
// segments, the end-bearing force on the pile wall, the friction of the soil plug inside an open
// pipe, the end bearing averaged over the zone 1.5 D above and below the tip, the choice between
// full-base bearing and plug friction, the growth of the plug, and the self weight that replaces
// the end bearing under tension loading.
#pragma once

#include <array>

#include "model/analysis_model.hpp"
#include "model/constants.hpp"

namespace korva {

// Runs compute_unit_end_bearing, the end-bearing force, the inner friction and the resampling onto
// the penetrations, then resolve_tip_resistance, for the method named by method_index.
void accumulate_capacity(AnalysisModel& model);

// Unit end bearing at the top and bottom of every segment for method_index.
void compute_unit_end_bearing(AnalysisModel& model);

// Tip-zone average, plug resolution, self weight in tension, and the per-method copies.
void resolve_tip_resistance(AnalysisModel& model);

// tan(delta) of segment i for delta = phi - 5 degrees given in radians, kept with its angle in the
// model for the next accumulation or rule that takes it (the same tangent of the same angle).
double segment_tan_delta(AnalysisModel& model, int i, double delta);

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

// Unit side friction at vertical depth z from the shared segment profile segment_unit_friction
// (API RP-2A and the CPT-based methods): zero above the zero friction length, else linear in the
// first segment whose bottom is at or below z (within 1.0E-6), extrapolated along the last
// segment below the grid.
double profile_unit_friction_at(const AnalysisModel& model, const SegmentWalk& walk, double z);

// A boundary array read at the vertical depth y by walking the segments from the top: the first
// segment whose bottom is at or below y (within 1.0E-6), linear between its two ends. A depth
// below the last segment extrapolates along the last segment.
double boundary_value_at(AnalysisModel& model, const BoundaryArray& values, double y);

}  // namespace korva
