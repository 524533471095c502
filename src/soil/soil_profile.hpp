// Soil profile discretisation and the soil queries shared by the methods.
//
// The input describes the soil as at most 80 data points (a depth and nineteen property columns,
// usually in pairs: top and bottom of a layer). The methods work on a grid of computation segments
// of equal vertical length starting at the ground surface. This unit builds that grid, reads every
// soil column at the mid-depth of each segment, computes the vertical effective stress at segment
// boundaries, fills in missing friction angles (from the blow count) and undrained strengths (from
// the cone resistance), and derives the effective stress held constant below a critical depth.
//
// Units follow unit_system: English ft, in., pcf, ksf (cone resistance and user unit values kept in
// psf on the points); SI m, mm, kN/m3, kPa.
//
// Intended behaviours that look like mistakes:
// - The segment count is taken with the length increment, the segment length with its vertical
//   projection, so for a battered pile the grid ends above the deepest soil profile.
// - Interpolation may extrapolate along the interval of a point pair when a segment's mid-depth
//   lies below the lower point of the pair (the pair is chosen from the segment top).
// - The stress held below the critical depth is extrapolated from the top of the segment above the
//   one containing the critical depth, with that segment's unit weight.
// - An angle derived from a blow count is remembered for the whole run (both passes): a later
//   segment without angle and blow count takes the angle most recently derived.
#pragma once

#include "model/analysis_model.hpp"

namespace korva {

// Moves the lower point of a pair (and the top of the next pair) so that no layer or gap between
// layers is thinner than one length increment: below half an increment the point joins the one
// above, between half and a whole increment it is set one increment below it. Once per run.
void adjust_close_points(AnalysisModel& m);

// Number of computation segments: int(soil_profile_depth / length_increment + 1.0E-6).
int count_segments(const AnalysisModel& m);

// Builds the segment grid, the per-segment soil columns, the effective vertical stresses, the
// limited effective stress and the counts. At the start of every analysis pass; the caller has
// checked that count_segments(m) <= 500.
void discretise_soil_profile(AnalysisModel& m);

// Friction angle (degrees) of a sand from its blow count N and the vertical effective stress
// p (psi): the chart value capped by the density limit, min(chart, cap).
double friction_angle_from_blow_count(double n, double p_psi);

// The uncapped chart value of friction_angle_from_blow_count (degrees).
double blow_count_chart_angle(double n, double p_psi);

// The cap of friction_angle_from_blow_count (degrees), linear in p between 0 and 40 psi.
double blow_count_angle_cap(double n, double p_psi);

// API RP-2A bearing capacity factor Nq for a soil-pile friction angle delta (degrees).
double api_bearing_factor(double delta_deg);

// API RP-2A limiting unit skin friction (ksf) for a soil-pile friction angle delta (degrees).
double api_friction_limit_table(double delta_deg);

// Cone resistance at a depth from the table of the CPT data file (its own stress unit); 0 when the
// table is empty, the end values outside the table.
double cone_resistance_at(const AnalysisModel& m, double depth);

// cone_resistance_at at the top of segment j, (j - 1) x segment_length: as read when the grid was
// made for the segments of the grid, read from the table otherwise.
double cone_resistance_at_segment_top(const AnalysisModel& m, int j);

// cone_resistance_at for depths read down the table: the upper point is sought on from the last
// one while the depths do not rise (the same point a bisection finds), from the top otherwise.
class ConeTableWalk {
  public:
    explicit ConeTableWalk(const AnalysisModel& m) : m_(&m) {}
    double at(double depth);

  private:
    const AnalysisModel* m_;
    int upper_ = 2;
    double last_depth_ = 0.0;
};

}  // namespace korva
