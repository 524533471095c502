// AGS4 data: a comma-separated text of quoted fields, made of groups separated by blank lines.
// A group is a "GROUP" row naming it, a "HEADING" row of field names, a "UNIT" row, a "TYPE"
// row, then "DATA" rows; every row of a group has as many fields as its HEADING row, and "" in a
// field is one quote character. An empty field is a missing value.
//
// The reader needs LOCA (one row per location, key LOCA_ID; LOCA_GL is the ground level) and
// SCPT (one row per depth: LOCA_ID, SCPG_TESN, SCPT_DPTH in m, SCPT_RES in MN/m2, MPa, kN/m2 or
// kPa as its UNIT row says); SCPG (one row per test), when present, lists the tests. A test is
// told apart by LOCA_ID and, when one location has several, by SCPG_TESN: its name is "LOCA_ID"
// or "LOCA_ID/SCPG_TESN". The name of a location with several tests (downhole pushes, each
// continuing the hole deeper) takes them all as one profile: their rows together, ordered by
// depth in the common step, and the pushes listed by top depth in ConeTest::pushes. Other groups
// are checked for their shape only.
#pragma once

#include <optional>
#include <string_view>

#include "cpt_import/cone_test.hpp"

namespace korva::cpt_import {

std::optional<InputError> read_ags4(std::string_view text, std::string_view file_name,
                                    const ReadOptions& options, ConeTest& test);

}  // namespace korva::cpt_import
