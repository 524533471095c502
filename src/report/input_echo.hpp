// The INPUT INFORMATION section of the report: the input shown back with the values the program
// assumes for missing data.
#pragma once

#include "korva/result.hpp"

namespace korva {

class ReportWriter;

// Writes the section from the input captured in the result.
void write_input_echo(const Result& r, ReportWriter& report);

}  // namespace korva
