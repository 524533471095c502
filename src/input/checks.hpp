// The input checks that decide whether a run can proceed, and the completion of the model
// (embedded length, batter angle in radians, cross-section area) that every computation uses.
#pragma once

#include <string>

#include "engine/analysis_model.hpp"

namespace korva {

class ReportWriter;

// Depth the soil data must reach: the embedded pile, measured vertically, plus two diameters.
double required_soil_depth(const AnalysisModel& m);

// The first value of the input that no computation can use, as "<file>:<line>: <what>", or "".
// In order: the pile type, the perimeter or outside diameter, the batter angle, each soil point
// (type, depth order, unit weight, friction angle), the modulus, the cross-section area and the
// section table, the taper, the tension factor.
std::string input_fault(const AnalysisModel& m);

// Writes the console warning when the pile reaches below the deepest data point, and the report
// message when it reaches below soil_profile_depth; then stops on the first fault of input_fault
// (to the report, then the console). Returns false when the run must stop there; true after
// writing the proceeding notice to the console.
bool check_input(const AnalysisModel& m, ReportWriter& report, ReportWriter& console);

// Sets section_area_input (mode 0), embedded_length and batter_angle (radians, the degrees kept).
void complete_model(AnalysisModel& m);

// More than 500 computation segments stop the run: message to the console, then the report.
// So does a profile shallower than one increment (no segment): the stop message of an input
// that cannot be used, to the report, then the console.
bool check_segment_count(const AnalysisModel& m, int segment_count, ReportWriter& report,
                         ReportWriter& console);

}  // namespace korva
