// Load distribution and load-settlement curve of a pile under axial compression. The pile is cut
// into n equal segments (n = the number of printed table rows); for each assumed tip movement the
// tip load is read from the tip curve and the solver marches up the pile segment by segment,
// balancing the load shed to the soil through the t-z curves against the elastic shortening of
// the segment, until it reaches the head. Each tip movement gives one point of the curve.
//
// Units inside the solver: English runs inches, pounds and psi; SI runs metres, kN and kPa.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "korva/result.hpp"
#include "model/analysis_model.hpp"
#include "settlement/transfer_curves.hpp"

namespace korva {

// The pile as the solver sees it, in inches (English) or metres (SI).
struct SettlementGeometry {
    double cosine = 1.0;                   // c = cos(batter angle): vertical over axial length
    double stickup = 0.0;                  // S, head above ground along the pile
    double embedded = 0.0;                 // L, tip below ground along the pile
    double total_length = 0.0;             // L_tot = S + L
    int segment_count = 0;                 // n
    double segment_length = 0.0;           // axial length of a segment, L_tot / n
    double vertical_segment_length = 0.0;  // c x L_tot / n
    double shaft_area = 0.0;               // perimeter x segment length
    double zero_friction_length = 0.0;     // measured from the head
};

SettlementGeometry settlement_geometry(const AnalysisModel& m);

// One row of the axial stiffness table: axial distance from the head, AE (lb or kN).
struct StiffnessRow {
    double distance = 0.0;
    double stiffness = 0.0;
};

// AE along the pile: the section table when the area varies along the pile, otherwise one
// constant value from the head to the tip.
std::vector<StiffnessRow> axial_stiffness_table(const AnalysisModel& m,
                                                const SettlementGeometry& g);

// AE at an axial distance: linear between the rows around it, the first row's value before the
// first row and the last row's value beyond the last.
double axial_stiffness_at(std::span<const StiffnessRow> table, double distance);
// The same for distances read down the table, each scan going on from the last (see DepthCursor).
double axial_stiffness_at(std::span<const StiffnessRow> table, double distance,
                          DepthCursor& cursor);

// The assumed tip movements in list order: the input list when one is given, otherwise the 13
// built-in movements (converted to metres in SI runs).
std::vector<double> tip_movements(const AnalysisModel& m);

// The curves printed at the soil layers: three per pair of consecutive data points at least
// 0.11 ft (m) apart, just below the upper point, at the mid-point and just above the lower point.
std::vector<TransferCurve> printed_curve_set(const AnalysisModel& m);

// The curves at the n analysis nodes, evenly spaced from the ground surface to the tip.
std::vector<TransferCurve> analysis_curve_set(const AnalysisModel& m, const SettlementGeometry& g);

// Unit load transfer at a vertical depth from the head and a movement, from the node curves: the
// two nodes around the depth interpolated in depth; the tip node is not part of the walk.
double shaft_load_transfer(std::span<const TransferCurve> nodes, double depth, double movement);

// The one or two analysis nodes whose curves give the load transfer at a depth (found once per
// pile segment, read at every round of its convergence loop).
struct NodeBracket {
    const TransferCurve* above = nullptr;  // null: no nodes, no load transfer
    const TransferCurve* below = nullptr;  // null: the above node's curve alone
    double depth = 0.0;
};
// True when the nodes (all but the last) run down in depth, so that a bracket is found by
// bisection; bracket_nodes gives the same nodes either way.
bool nodes_in_depth_order(std::span<const TransferCurve> nodes);
NodeBracket bracket_nodes(std::span<const TransferCurve> nodes, double depth, bool in_order);
double bracket_load_transfer(const NodeBracket& bracket, double movement);

// The converged state of one segment.
struct SegmentBalance {
    double top_load = 0.0;      // P_t, load at the head side
    double average_load = 0.0;  // P_avg
    double top_movement = 0.0;  // s_t, movement at the head side
    double mid_movement = 0.0;  // u', movement at the mid-point
    int rounds = 0;
};

// Iterates the mid-point movement of a segment until two rounds differ by at most 1.0E-4 (in or
// m), at most 1000 rounds (the last round is kept).
SegmentBalance balance_segment(double bottom_load, double bottom_movement, double start_movement,
                               double segment_length, double shaft_area, double stiffness,
                               const std::function<double(double)>& transfer_at);

// One point of the load-settlement curve.
struct LoadSettlementPoint {
    double tip_movement = 0.0;
    double tip_load = 0.0;
    double head_load = 0.0;
    double head_movement = 0.0;
};

// One pile segment of the march, from the tip up: the distance of its mid-point from the head
// along the pile, its depth, whether it lies within the zero friction length, the nodes its load
// transfer is read from and its axial stiffness. The same for every tip movement.
struct PileSegment {
    double x = 0.0;
    double y = 0.0;
    bool frictionless = false;
    NodeBracket bracket;
    double stiffness = 0.0;
    // What every round reads of the bracket, set by pile_segments: each curve's point count and
    // whether its movements never fall (then searched from the point last found), and the two
    // depth differences of the weight between the curves, (depth - above) / (below - above).
    int above_points = 0;
    int below_points = 0;
    bool above_rises = false;
    bool below_rises = false;
    double depth_below_above = 0.0;  // depth - above->depth
    double node_spacing = 0.0;       // below->depth - above->depth
};
std::vector<PileSegment> pile_segments(const SettlementGeometry& g,
                                       std::span<const TransferCurve> nodes,
                                       std::span<const StiffnessRow> stiffness);
// The march up the pile for one tip movement; when a distribution is given, adds its rows
// (segment mid-point distance in ft or m, average load in kips or kN, mid-point movement), tip
// first.
LoadSettlementPoint solve_tip_movement(const AnalysisModel& m, const SettlementGeometry& g,
                                       std::span<const PileSegment> segments, const TipCurve& tip,
                                       double tip_movement, LoadDistribution* distribution);
LoadSettlementPoint solve_tip_movement(const AnalysisModel& m, const SettlementGeometry& g,
                                       std::span<const TransferCurve> nodes,
                                       std::span<const StiffnessRow> stiffness, const TipCurve& tip,
                                       double tip_movement, LoadDistribution* distribution);

// A curve as the result holds it, with its number.
TzCurve curve_result(int number, const TransferCurve& curve);

// The whole analysis: the curves at the soil layers and at the nodes, the tip curve, the load
// distribution and the point of the load-settlement curve of every tip movement; forces in kips
// in English runs.
LoadSettlementResult analyse_load_settlement(const AnalysisModel& m);

}  // namespace korva
