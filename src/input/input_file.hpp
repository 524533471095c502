// The input data file: titles, unit system, pile, methods, soil profile and the options of the
// load-settlement analysis, read record by record into the model and normalised as it is read
// (tip area to ft2, diameters of a noncircular pile, the default end section, the sand blow
// count, the water table, psf to ksf or mm to m, the unlimited maxima).
//
// An input that cannot be read stops the run with one message, "<file>:<line>: <text>":
//   expected <the project title | the designer | the job number>, found the end of the file
//   expected <N integers | N reals | N values | an integer | a real> for <record>, found <K>
//       (the file ended after K of the record's values; <line> is the last line of the file)
//   expected <...> for <record>, found the end of the file
//       (the record is missing; <line> is the one after the last line of the file)
//   expected <an integer | a real> for <value>, found '<text>'
//   expected <an integer | a real> for <value>, found an empty value
//   the number of <soil points | ...> is <count>, at most <maximum> are allowed
//   the number of <soil points | ...> is <count>, it must not be negative
//   the number of soil points is 0, at least 1 is needed
//   the unit system is <code>, expected 1 (English) or 2 (SI)
//   expected ..., found a read error
// Records are named "the units and counts record", "the pile record", "soil point 3 (first
// record)", "verification depth 2", "the t-z multiplier option", ...; values are named "the tip
// area", "the soil type of soil point 3", "the area of section row 2", ... (see input_file.cpp).
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "input/free_format.hpp"
#include "model/analysis_model.hpp"

namespace korva {

// Reads the whole input data file into `model` and normalises it. `file_name` names the file in
// messages. On an error the run must stop: the model then holds what was read before it, and no
// list holds more than its maximum.
// When given, `unread` receives a note naming the first non-blank line after the last record.
std::optional<InputError> read_input_file(std::istream& in, std::string_view file_name,
                                          AnalysisModel& model,
                                          std::optional<std::string>* unread = nullptr);
// The same from the file's text read whole into memory.
std::optional<InputError> read_input_file(InputText text, std::string_view file_name,
                                          AnalysisModel& model,
                                          std::optional<std::string>* unread = nullptr);

}  // namespace korva
