// The INPUT INFORMATION section of the report: the input shown back with the values the program
// assumes for missing data.
#pragma once

#include "model/analysis_model.hpp"

namespace korva {

class ReportWriter;

// Writes the section; chooses unit_modulus and changes nothing the computation uses.
void write_input_echo(AnalysisModel& m, ReportWriter& report);

}  // namespace korva
