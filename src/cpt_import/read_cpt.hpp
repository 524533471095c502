// Cone data from a field file: the format is told by the file's first characters, the chosen
// test is read by that format's reader and turned into the profile of a CPT data file.
// read_cpt takes the text, so front ends and tests pass what they read; import_cpt_file reads the
// file first, within the limits of every input.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "cpt_import/cone_test.hpp"

namespace korva::cpt_import {

enum class CptFormat { Gef, Ags4, BroXml };

// "GEF", "AGS4", "BRO XML".
std::string_view format_name(CptFormat format);

// GEF starts with #GEFID (or "#GEFID, its lines quoted by a spreadsheet), AGS4 with a quoted field
// ("GROUP"), XML with '<' (after a byte-order mark and blanks).
std::optional<CptFormat> detect_format(std::string_view text);

struct CptImport {
    CptFormat format = CptFormat::Gef;
    ConeTest test;  // the test as read, rows in file order
    ConeProfile profile;
};

std::optional<InputError> read_cpt(std::string_view text, std::string_view file_name,
                                   const ReadOptions& options, UnitChoice units, CptImport& result);

// Reads the file at `path` whole (at most 256 MiB, no line over 1 MiB; input/read_text_file.hpp)
// and imports it. Errors name `file_name`: "site.gef: expected a file, found a directory",
// "site.gef:12: cannot read the file: Input/output error", or the reader's own.
std::optional<InputError> import_cpt_file(const std::filesystem::path& path,
                                          std::string_view file_name, const ReadOptions& options,
                                          UnitChoice units, CptImport& result);

}  // namespace korva::cpt_import
