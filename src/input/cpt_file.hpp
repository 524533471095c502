// The CPT data file: a cone resistance profile of at most 1000 (depth, cone resistance) points,
// in the unit of the soil column it complements (psf or kPa), after a count record whose first
// integer the run does not use. A run without cone data gives a count of 0.
//
// Messages follow the input data file (input_file.hpp): "the CPT count record", "CPT point 5",
// "the depth of CPT point 5", "the number of CPT points is 1001, at most 1000 are allowed".
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "input/free_format.hpp"
#include "model/analysis_model.hpp"

namespace korva {

// Reads the CPT data file into cpt_table_count, cpt_table_depth and cpt_table_qc. When given,
// `unread` receives a note naming the first non-blank line after the last point.
std::optional<InputError> read_cpt_file(std::istream& in, std::string_view file_name,
                                        AnalysisModel& model,
                                        std::optional<std::string>* unread = nullptr);
// The same from the file's text read whole into memory.
std::optional<InputError> read_cpt_file(InputText text, std::string_view file_name,
                                        AnalysisModel& model,
                                        std::optional<std::string>* unread = nullptr);

}  // namespace korva
