// GEF (Geotechnical Exchange Format), CPT report: an ASCII file of header lines
// "#KEYWORD= value, value, ..." up to "#EOH=", then one data row per depth.
//
// What the reader takes from the header: #COLUMN (number of columns); #COLUMNINFO= column,
// unit, name, quantity number for each column it needs (1 penetration length in m, 2 cone
// resistance in MPa or kPa, 11 corrected depth in m); #COLUMNVOID= column, value (a value that
// marks a missing reading); #COLUMNSEPARATOR and #RECORDSEPARATOR (one character each; blanks
// separate columns by default, and a record separator may end each row); #ZID= datum code,
// surface level[, accuracy]; #TESTID. Other keywords are passed over. The first line must be
// #GEFID, every header line a keyword with '=', and every data row must hold #COLUMN numbers.
//
// As field files come: header lines in any order (column numbers are checked against the last
// #COLUMN= at #EOH=); a unit compared up to a bracket or a blank ("m (meter)"); a header line
// without '#' continues the line before (a wrapped value); free text after the declared columns
// of a row passed over (a number there is refused); a line enclosed in one pair of double quotes
// (a spreadsheet's) read without them.
#pragma once

#include <optional>
#include <string_view>

#include "cpt_import/cone_test.hpp"

namespace korva::cpt_import {

std::optional<InputError> read_gef(std::string_view text, std::string_view file_name,
                                   const ReadOptions& options, ConeTest& test);

}  // namespace korva::cpt_import
