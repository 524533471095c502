#include "input/checks.hpp"

#include <cmath>

#include "engine/numeric.hpp"
#include "model/constants.hpp"

namespace korva {
namespace {}  // namespace

double required_soil_depth(const AnalysisModel& m) {
    const double beta = m.batter_angle * kPiBatter / 180.0;
    const double embedded = std::cos(beta) * (m.pile_length - m.stickup_length);
    if (m.unit_system == 1) return embedded + 2.0 * m.outside_diameter / 12.0;
    if (m.unit_system == 2) return embedded + 2.0 * m.outside_diameter / 1000.0;
    return 0.0;
}

SoilDepthCheck check_soil_depth(const AnalysisModel& m) {
    SoilDepthCheck check;
    check.required = required_soil_depth(m);
    const double deepest_point = m.layer_count >= 1 ? m.layers[m.layer_count].depth : 0.0;
    check.below_last_point = check.required > deepest_point;
    check.below_profile = check.required > m.soil_profile_depth;
    return check;
}

void complete_model(AnalysisModel& m) {
    if (m.section_area_mode == 0) {
        const double od = m.outside_diameter_as_read;
        const double id = m.inside_diameter;
        const bool noncircular = m.pile_type == 6 || (m.pile_type == 3 && m.pile_perimeter > 0.0);
        const bool hollow = m.pile_type == 1 || (m.pile_type == 3 && m.pile_perimeter == 0.0);
        if (noncircular) {
            m.section_area_input = m.tip_area_as_read;
        } else {
            double area =
                hollow ? kQuarterPiSection * (od * od - id * id) : kQuarterPiSection * od * od;
            if (m.unit_system != 1) area = area / 1000.0 / 1000.0;
            m.section_area_input = area;
        }
    }
    m.embedded_length = m.pile_length - m.stickup_length;
    m.batter_angle_degrees = m.batter_angle;
    m.batter_angle = m.batter_angle * kPiBatter / 180.0;
}

SegmentCount check_segment_count(int segment_count) {
    if (segment_count < 1) return SegmentCount::none;
    return segment_count <= kMaxSegments ? SegmentCount::usable : SegmentCount::too_many;
}

}  // namespace korva
