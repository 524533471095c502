// The input checks that decide whether a run can proceed, and the completion of the model
// (embedded length, batter angle in radians, cross-section area) that every computation uses.
// The checks return what they found; the run writes the notices and the stops.
#pragma once

#include <string>

#include "model/analysis_model.hpp"

namespace korva {

// Depth the soil data must reach: the embedded pile, measured vertically, plus two diameters.
double required_soil_depth(const AnalysisModel& m);

// The first value of the input that no computation can use, as "<file>:<line>: <what>", or "".
// In order: the pile type, the perimeter or outside diameter, the batter angle, each soil point
// (type, depth order, unit weight, friction angle), the modulus, the cross-section area and the
// section table, the taper, the tension factor.
std::string input_fault(const AnalysisModel& m);

struct SoilDepthCheck {
    double required = 0.0;          // required_soil_depth
    bool below_last_point = false;  // deeper than the deepest data point: a console notice
    bool below_profile = false;     // deeper than soil_profile_depth: the run stops
};
SoilDepthCheck check_soil_depth(const AnalysisModel& m);

// Sets section_area_input (mode 0), embedded_length and batter_angle (radians, the degrees kept).
void complete_model(AnalysisModel& m);

// At most 500 computation segments; a profile shallower than one increment has none.
enum class SegmentCount { usable, none, too_many };
SegmentCount check_segment_count(int segment_count);

}  // namespace korva
