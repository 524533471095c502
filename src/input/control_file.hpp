// The control file names.dat, written by the front end into the working directory: a version
// label, two header lines, an integer the run does not use, and the paths of the input data file,
// the report, the plot data file and the CPT data file.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "model/analysis_model.hpp"

namespace korva {

// The three names asked for on the console when names.dat ends early.
enum class PathPrompt { input, report, plot };
// Shows the prompt for one name (the run writes it to the console).
using ShowPrompt = std::function<void(PathPrompt)>;

// Reads names.dat into `control`. When one of the four paths meets the end of the file, the
// input, output and plot file names are asked for instead: `show_prompt` shows each prompt and
// the answer is read from `console_in`. Returns an error text
// ("names.dat:4: ...") when lines 1 to 4 are missing or unreadable, when line 5, 6 or 7 is
// blank ("names.dat:6: expected the path of the output report, found a blank line"), or when a
// console answer is missing or blank ("console: expected a name for the input file, found the end
// of the input").
std::optional<std::string> read_control_file(std::istream& names, ControlFile& control,
                                             const ShowPrompt& show_prompt,
                                             std::istream& console_in);

}  // namespace korva
