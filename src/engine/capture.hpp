// Filling the structured result of a run from the analysis model, each part at the moment it is
// final: the files and units once read, the input once completed, a method's rows when its table
// is made (later methods rewrite the shared working arrays).
#pragma once

#include <filesystem>

#include "capacity/method_profile.hpp"
#include "korva/result.hpp"
#include "model/analysis_model.hpp"

namespace korva {

void capture_files(const ControlFile& control, const std::filesystem::path& directory,
                   ResultFiles& files);
// The banner's and the header's lines and file names, once the control file is read.
void capture_heading(const ControlFile& control, ReportHeading& heading);
void capture_units(const AnalysisModel& m, ResultUnits& units);
// The input summary, as soon as the input is read (before the checks and the completion, so
// that a run stopped by the checks still shows its input; the batter is still in degrees).
void capture_input(const AnalysisModel& m, Result& result);
// The rest of the input echo, once the model is completed, with the bearing capacity factors
// the program would use at each soil point.
void capture_input_echo(const AnalysisModel& m, InputEcho& echo);
// The rows of the method with accumulation index `index`, every penetration, as its table
// prints them.
MethodCapacity capture_method(const AnalysisModel& m, const MethodResult& r, int index);

}  // namespace korva
