// BRO CPT documents (the Dutch national register of subsurface data), XML: a dispatch document
// holding one CPT_O element per cone test, read with libexpat.
//
// From a CPT_O the reader takes its broId (the test's name), the offset of the surface from the
// vertical datum, the parameter flags ("ja"/"nee" for each of the columns the survey can hold,
// in their fixed order, inside a "parameters" element) and the result: a TextEncoding element
// (decimal, token and block separators, one character each) and one "values" text holding the
// whole table, one block per depth. A block holds either a value for every listed parameter or
// only for those flagged "ja"; -999999 marks a missing value. Penetration length and depth are
// in m, cone resistance in MPa. Element names are matched without their namespace.
#pragma once

#include <optional>
#include <string_view>

#include "cpt_import/cone_test.hpp"

namespace korva::cpt_import {

std::optional<InputError> read_bro_xml(std::string_view text, std::string_view file_name,
                                       const ReadOptions& options, ConeTest& test);

}  // namespace korva::cpt_import
