// korva cpt import FILE [--test ID] [--units si|english] [--depth penetration|corrected] [-o OUT]
//
// Reads the cone data of one test from a GEF, AGS4 or BRO XML file and writes it as a CPT data
// file (default: FILE with the extension .cpt). The console says what was read, dropped, thinned
// and written. Exit status: 0 written; 1 the cone data file could not be read or is malformed
// (the message names the file, the line and what was expected; nothing is written); 3 a usage
// error or a CPT data file that could not be written (none is left behind).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cpt_import/cone_test.hpp"

namespace korva::cli {

struct CptImportArguments {
    std::string input;
    std::string output;  // empty: the input's name with the extension .cpt
    cpt_import::ReadOptions options;
    cpt_import::UnitChoice units = cpt_import::UnitChoice::Si;
    std::string error;  // a usage error; empty when the line was understood
};

// The words after `korva cpt import`.
CptImportArguments parse_cpt_import_arguments(const std::vector<std::string>& args);

// The words after `korva cpt`; returns the exit status.
int cpt_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace korva::cli
