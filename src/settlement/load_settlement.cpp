// Load distribution and load-settlement solver. For every assumed tip movement w the tip load is
// read from the tip curve, then each segment from the tip up is balanced: the shaft transfers
// a_s t(u) to the soil at its mid-point movement u, and u is the bottom movement plus the
// shortening of the lower half of the segment under the average of its bottom and mid-point
// loads. The converged head load and head movement are one point of the load-settlement curve.
//
// Behaviours a reader might take for mistakes but that are intended:
// - the node curves are spaced over the embedded length while the segments span the whole pile,
//   stickup included; mid-points above the first node use the first curve, and the curve at the
//   tip node is never read (segments below the last but one node use that node's curve alone);
// - the first node curve of a pile with stickup carries no load transfer;
// - the zero friction length is measured from the pile head;
// - the built-in tip movements are taken in inches and converted to metres in SI runs, while a
//   tip movement list from the input is used as given.
#include "settlement/load_settlement.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>

#include "model/constants.hpp"
#include "model/numeric.hpp"

namespace korva {
namespace {

constexpr double kStickupTolerance = kTolerance6;
constexpr double kAreaTolerance = kTolerance5;
constexpr double kMovementTolerance = kTolerance4;   // convergence of a segment (in or m)
constexpr double kMinimumPairThickness = sp(0.11f);  // ft or m
constexpr double kCurveOffsetInches = 0.5;
constexpr double kCurveOffsetMetres = sp(0.01f);
constexpr int kMaxRounds = 1000;

// Built-in tip movements (in).
constexpr std::array<float, 13> kDefaultTipMovementsInches{
    0.0001f, 0.001f, 0.005f, 0.01f, 0.02f, 0.05f, 0.08f, 0.1f, 0.2f, 0.5f, 0.8f, 1.0f, 2.0f};

bool english(const AnalysisModel& m) {
    return m.unit_system == 1;
}
bool si(const AnalysisModel& m) {
    return m.unit_system == 2;
}

// Factor from the length unit (ft or m) to the solver's unit (in or m).
double length_scale(const AnalysisModel& m) {
    return english(m) ? 12.0 : 1.0;
}

// Factor from the solver's force unit to the printed one (lb to kips in English runs).
double printed_force(const AnalysisModel& m, double force) {
    return english(m) ? force / 1000.0 : force;
}

}  // namespace

SettlementGeometry settlement_geometry(const AnalysisModel& m) {
    SettlementGeometry g;
    const double scale = length_scale(m);
    g.cosine = std::cos(m.batter_angle);
    g.stickup = m.stickup_length * scale;
    g.embedded = m.embedded_length * scale;
    g.total_length = (m.stickup_length + m.embedded_length) * scale;
    g.segment_count = std::max(m.printed_row_count, 1);
    const double n = static_cast<double>(g.segment_count);
    g.segment_length = g.total_length / n;
    g.vertical_segment_length = g.cosine * g.total_length / n;
    g.shaft_area = kPiLoadTransfer * curve_diameter(m) * g.segment_length;
    g.zero_friction_length = m.zero_friction_length * scale;
    return g;
}

std::vector<StiffnessRow> axial_stiffness_table(const AnalysisModel& m,
                                                const SettlementGeometry& g) {
    std::vector<StiffnessRow> table;
    const int rows = std::min(m.section_row_count, kMaxTableRows);
    if (m.section_area_mode > 1 && rows >= 1) {
        for (int i = 1; i <= rows; ++i) {
            table.push_back({m.section_table[i].distance * length_scale(m),
                             m.section_table[i].area * m.elastic_modulus});
        }
        return table;
    }
    double area = 0.0;
    if (m.section_area_input > kAreaTolerance) {
        area = m.section_area_input;
    } else if (m.tip_area > kAreaTolerance) {
        area = english(m) ? m.tip_area * 144.0 : m.tip_area;
    } else {
        const double od = curve_diameter(m);
        const double id = si(m) ? m.inside_diameter / 1000.0 : m.inside_diameter;
        area = kQuarterPiSection * (od * od - id * id);
    }
    const double ae = area * m.elastic_modulus;
    table.push_back({0.0, ae});
    table.push_back({g.total_length, ae});
    return table;
}

double axial_stiffness_at(std::span<const StiffnessRow> table, double distance) {
    DepthCursor from_first;
    return axial_stiffness_at(table, distance, from_first);
}

double axial_stiffness_at(std::span<const StiffnessRow> table, double distance,
                          DepthCursor& cursor) {
    if (table.empty()) return 0.0;
    if (distance <= table.front().distance) return table.front().stiffness;
    if (distance >= table.back().distance) return table.back().stiffness;
    auto i = static_cast<std::size_t>(cursor.start(distance, 1));
    while (table[i].distance < distance) ++i;
    cursor.stop(static_cast<int>(i), distance);
    const StiffnessRow& a = table[i - 1];
    const StiffnessRow& b = table[i];
    if (b.distance == distance) return b.stiffness;
    if (b.distance == a.distance) return a.stiffness;
    return a.stiffness +
           (b.stiffness - a.stiffness) * (distance - a.distance) / (b.distance - a.distance);
}

std::vector<double> tip_movements(const AnalysisModel& m) {
    std::vector<double> list;
    const int count = std::min(m.tip_movement_count, kMaxTipMovements);
    if (m.tip_movement_option == 1 && count >= 1) {
        for (int i = 1; i <= count; ++i) list.push_back(m.tip_movement_list[i]);
        return list;
    }
    for (float w : kDefaultTipMovementsInches) {
        list.push_back(si(m) ? sp(w) / kInchesPerMetre : sp(w));
    }
    return list;
}

// Curves along a stickup carry no load transfer and are neither printed nor counted, so only the
// curves at the soil layers are built.
std::vector<TransferCurve> printed_curve_set(const AnalysisModel& m) {
    std::vector<TransferCurve> curves;
    const int n = std::clamp(m.layer_count, 0, kMaxSoilPoints);
    // Reserved whole: a vector grown by doubling touches twice the memory it ends with.
    curves.reserve(3 * static_cast<std::size_t>(std::max(n - 1, 0)));
    const double shift = std::cos(m.batter_angle) * m.stickup_length;
    const double offset = english(m) ? kCurveOffsetInches / 12.0 : kCurveOffsetMetres;
    DepthCursor tz_row;  // the curve depths come down the layers
    LayerCursor layer;
    for (int j = 1; j + 1 <= n; ++j) {
        const SoilLayer& upper = m.layers[j];
        const SoilLayer& lower = m.layers[j + 1];
        if (!(lower.depth - upper.depth >= kMinimumPairThickness)) continue;
        int curve_class = 3;
        if (upper.soil_type == 1.0 && lower.soil_type == 1.0) curve_class = 1;
        if (upper.soil_type == 2.0 && lower.soil_type == 2.0) curve_class = 2;
        const std::array<double, 3> depths{upper.depth + offset, (upper.depth + lower.depth) / 2.0,
                                           lower.depth - offset};
        for (double d : depths) {
            TransferCurve curve;
            curve.ground_depth = d;
            curve.depth = (shift + d) * length_scale(m);
            curve.curve_class = curve_class;
            curve.friction_angle =
                upper.friction_angle + (lower.friction_angle - upper.friction_angle) *
                                           (d - upper.depth) / (lower.depth - upper.depth);
            curve.peak_load_transfer = unit_friction_at(m, d);
            build_transfer_curve(m, curve, d, tz_row, layer);
            curves.push_back(curve);
        }
    }
    return curves;
}

std::vector<TransferCurve> analysis_curve_set(const AnalysisModel& m, const SettlementGeometry& g) {
    std::vector<TransferCurve> curves;
    const int n = g.segment_count;
    curves.reserve(static_cast<std::size_t>(std::max(n, 0)));
    const double shift = g.cosine * m.stickup_length;
    const bool stickup = m.stickup_length > kStickupTolerance;
    // The nodes come down the pile: each table scan goes on from where the last one stopped.
    DepthCursor soil_type;
    DepthCursor friction_angle;
    DepthCursor tz_row;
    LayerCursor layer;
    for (int k = 1; k <= n; ++k) {
        // A single node stands at the ground surface.
        const double d = n == 1 ? 0.0
                                : static_cast<double>(k - 1) * g.cosine * m.embedded_length /
                                      static_cast<double>(n - 1);
        TransferCurve curve;
        curve.ground_depth = d;
        curve.depth = (shift + d) * length_scale(m);
        curve.peak_load_transfer = k == 1 && stickup ? 0.0 : unit_friction_at(m, d);
        curve.curve_class = soil_type_at(m, d, soil_type);
        curve.friction_angle = friction_angle_at(m, d, friction_angle);
        build_transfer_curve(m, curve, d, tz_row, layer);
        curves.push_back(curve);
    }
    return curves;
}

bool nodes_in_depth_order(std::span<const TransferCurve> nodes) {
    return nodes.size() < 2 || std::is_sorted(nodes.begin(), nodes.end() - 1,
                                              [](const TransferCurve& a, const TransferCurve& b) {
                                                  return a.depth < b.depth;
                                              });
}

NodeBracket bracket_nodes(std::span<const TransferCurve> nodes, double depth, bool in_order) {
    const std::size_t n = nodes.size();
    if (n == 0) return {};
    if (n == 1) return {&nodes[0], nullptr, depth};
    // The first node (of all but the last) not above the depth; the nodes run down the pile, so
    // when they are in order it is found by bisection.
    std::size_t k = 0;
    const auto candidates = nodes.first(n - 1);
    if (in_order) {
        k = static_cast<std::size_t>(
            std::partition_point(candidates.begin(), candidates.end(),
                                 [depth](const TransferCurve& c) { return c.depth < depth; }) -
            candidates.begin());
    } else {
        while (k + 1 < n && nodes[k].depth < depth) ++k;
    }
    if (k + 1 >= n) return {&nodes[n - 2], nullptr, depth};
    const TransferCurve& node = nodes[k];
    if (node.depth == depth || k == 0) return {&node, nullptr, depth};
    const TransferCurve& above = nodes[k - 1];
    if (node.depth == above.depth) return {&above, nullptr, depth};
    return {&above, &node, depth};
}

namespace {

// The load transfer of a bracket, linear in depth between its two nodes' curves; inline in the
// solver's rounds.
inline double bracket_transfer(const NodeBracket& b, double movement) {
    if (b.above == nullptr) return 0.0;
    const double t_above = load_transfer_at(*b.above, movement);
    if (b.below == nullptr) return t_above;
    const double t_below = load_transfer_at(*b.below, movement);
    return t_above +
           (t_below - t_above) * (b.depth - b.above->depth) / (b.below->depth - b.above->depth);
}

}  // namespace

double bracket_load_transfer(const NodeBracket& b, double movement) {
    return bracket_transfer(b, movement);
}

double shaft_load_transfer(std::span<const TransferCurve> nodes, double depth, double movement) {
    return bracket_load_transfer(bracket_nodes(nodes, depth, nodes_in_depth_order(nodes)),
                                 movement);
}

namespace {

template <class TransferAt>
SegmentBalance balance(double bottom_load, double bottom_movement, double start_movement,
                       double segment_length, double shaft_area, double stiffness,
                       const TransferAt& transfer_at) {
    SegmentBalance b;
    double u = start_movement;
    for (int round = 1; round <= kMaxRounds; ++round) {
        const double t = transfer_at(u);
        const double dp = shaft_area * t;
        b.top_load = bottom_load + dp;
        b.average_load = bottom_load + dp / 2.0;
        b.top_movement = bottom_movement + segment_length * b.average_load / stiffness;
        b.mid_movement = bottom_movement + (segment_length / 4.0) *
                                               (bottom_load + (bottom_load + b.top_load) / 2.0) /
                                               stiffness;
        b.rounds = round;
        if (!(std::abs(b.mid_movement - u) > kMovementTolerance)) break;
        u = b.mid_movement;
    }
    return b;
}

}  // namespace

SegmentBalance balance_segment(double bottom_load, double bottom_movement, double start_movement,
                               double segment_length, double shaft_area, double stiffness,
                               const std::function<double(double)>& transfer_at) {
    return balance(bottom_load, bottom_movement, start_movement, segment_length, shaft_area,
                   stiffness, transfer_at);
}

std::vector<PileSegment> pile_segments(const SettlementGeometry& g,
                                       std::span<const TransferCurve> nodes,
                                       std::span<const StiffnessRow> stiffness) {
    std::vector<PileSegment> segments;
    segments.reserve(static_cast<std::size_t>(std::max(g.segment_count, 0)));
    const double delta = g.segment_length;
    const double delta_v = g.vertical_segment_length;
    const bool in_order = nodes_in_depth_order(nodes);
    for (int j = 1; j <= g.segment_count; ++j) {
        const double jm1 = static_cast<double>(j - 1);
        PileSegment s;
        s.x = g.total_length - jm1 * delta - delta / 2.0;
        s.y = g.cosine * g.total_length - jm1 * delta_v - delta_v / 2.0;
        s.frictionless = s.x < g.zero_friction_length;
        s.bracket = bracket_nodes(nodes, s.y, in_order);
        if (const TransferCurve* above = s.bracket.above) {
            s.above_points = used_point_count(*above);
            s.above_rises = polyline_rises(above->movement, s.above_points);
            if (const TransferCurve* below = s.bracket.below) {
                s.below_points = used_point_count(*below);
                s.below_rises = polyline_rises(below->movement, s.below_points);
                s.depth_below_above = s.bracket.depth - above->depth;
                s.node_spacing = below->depth - above->depth;
            }
        }
        segments.push_back(s);
    }
    // The segments run up the pile; their stiffnesses are read from the head down, so that each
    // scan of the table goes on from the last.
    DepthCursor row;
    for (auto s = segments.rbegin(); s != segments.rend(); ++s) {
        s->stiffness = axial_stiffness_at(stiffness, s->x, row);
    }
    return segments;
}

namespace {

// The points the last readings of the curves above and below found: the next segment's curves
// mostly share their shape, and its movement is near.
struct CurveHints {
    int above = 1;
    int below = 1;
};

inline double curve_reading(const TransferCurve& curve, int points, bool rises, double movement,
                            int& hint) {
    return rises ? rising_polyline_at(curve.movement, curve.load_transfer, points, movement, hint)
                 : polyline_at(curve.movement, curve.load_transfer, points, movement);
}

// bracket_transfer of the segment, with what pile_segments prepared: the same operations on the
// same values.
inline double segment_transfer(const PileSegment& s, double movement, CurveHints& hints) {
    const NodeBracket& b = s.bracket;
    if (s.frictionless || b.above == nullptr) return 0.0;
    const double t_above =
        curve_reading(*b.above, s.above_points, s.above_rises, movement, hints.above);
    if (b.below == nullptr) return t_above;
    const double t_below =
        curve_reading(*b.below, s.below_points, s.below_rises, movement, hints.below);
    return t_above + (t_below - t_above) * s.depth_below_above / s.node_spacing;
}

}  // namespace

LoadSettlementPoint solve_tip_movement(const AnalysisModel& m, const SettlementGeometry& g,
                                       std::span<const PileSegment> segments, const TipCurve& tip,
                                       double tip_movement, LoadDistribution* distribution) {
    LoadSettlementPoint point;
    point.tip_movement = tip_movement;
    point.tip_load = tip_load_at(tip, tip_movement);
    double bottom_load = point.tip_load;
    double bottom_movement = tip_movement;
    CurveHints hints;
    for (const PileSegment& s : segments) {
        const auto transfer_at = [&s, &hints](double u) { return segment_transfer(s, u, hints); };
        const SegmentBalance b = balance(bottom_load, bottom_movement, bottom_movement,
                                         g.segment_length, g.shaft_area, s.stiffness, transfer_at);
        if (distribution != nullptr) {
            distribution->segments.push_back(
                {s.x / length_scale(m), printed_force(m, b.average_load), b.mid_movement});
        }
        bottom_load = b.top_load;
        bottom_movement = b.top_movement;
    }
    point.head_load = bottom_load;
    point.head_movement = bottom_movement;
    return point;
}

LoadSettlementPoint solve_tip_movement(const AnalysisModel& m, const SettlementGeometry& g,
                                       std::span<const TransferCurve> nodes,
                                       std::span<const StiffnessRow> stiffness, const TipCurve& tip,
                                       double tip_movement, LoadDistribution* distribution) {
    const std::vector<PileSegment> segments = pile_segments(g, nodes, stiffness);
    return solve_tip_movement(m, g, segments, tip, tip_movement, distribution);
}

TzCurve curve_result(int number, const TransferCurve& curve) {
    TzCurve c;
    c.number = number;
    c.depth = curve.ground_depth;
    c.points.reserve(kCurvePointCount);
    for (int j = 1; j <= kCurvePointCount; ++j) {
        c.points.push_back({curve.load_transfer[j], curve.movement[j]});
    }
    return c;
}

LoadSettlementResult analyse_load_settlement(const AnalysisModel& m) {
    LoadSettlementResult r;
    r.ran = true;
    r.transfer_method = m.transfer_method;
    r.transfer_method_ran =
        m.transfer_method >= 1 && m.transfer_method <= kMethodCount && m.transfer.computed;

    // Curves at the soil layers.
    const std::vector<TransferCurve> printed = printed_curve_set(m);
    r.layer_curves.reserve(printed.size());
    for (std::size_t i = 0; i < printed.size(); ++i) {
        r.layer_curves.push_back(curve_result(static_cast<int>(i + 1), printed[i]));
    }

    // Curves at the analysis nodes and the tip curve (loads in kips in English runs).
    const SettlementGeometry g = settlement_geometry(m);
    const std::vector<TransferCurve> nodes = analysis_curve_set(m, g);
    r.node_curves.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        r.node_curves.push_back(curve_result(static_cast<int>(i + 1), nodes[i]));
    }
    const TipCurve tip = build_tip_curve(m);
    for (int j = 1; j <= kCurvePointCount; ++j) {
        r.tip_curve.push_back({printed_force(m, tip.load[j]), tip.movement[j]});
    }

    // Load distribution and one point of the curve for every tip movement.
    const std::vector<double> movements = tip_movements(m);
    const std::vector<StiffnessRow> stiffness = axial_stiffness_table(m, g);
    const std::vector<PileSegment> segments = pile_segments(g, nodes, stiffness);
    r.distributions.resize(movements.size());
    r.curve.reserve(movements.size());
    for (std::size_t i = 0; i < movements.size(); ++i) {
        LoadDistribution& d = r.distributions[i];
        d.tip_movement = movements[i];
        d.segments.reserve(segments.size());
        const LoadSettlementPoint p = solve_tip_movement(m, g, segments, tip, movements[i], &d);
        r.curve.push_back({printed_force(m, p.head_load), p.head_movement,
                           printed_force(m, p.tip_load), p.tip_movement});
    }
    return r;
}

}  // namespace korva
