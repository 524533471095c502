/*
 * Chooses the reader for a cone data text by its first characters and lets it fill result.test.
 * Only when that succeeds is result.profile built with finish_profile; import_cpt_file reads the
 * file into a string and passes it on.
 */
#include "cpt_import/read_cpt.hpp"

#include <string>

#include "cpt_import/ags_reader.hpp"
#include "cpt_import/bro_xml_reader.hpp"
#include "cpt_import/gef_reader.hpp"
#include "cpt_import/text_scan.hpp"
#include "input/read_text_file.hpp"

namespace korva::cpt_import {

std::string_view format_name(CptFormat format) {
    switch (format) {
        case CptFormat::Gef:
            return "GEF";
        case CptFormat::Ags4:
            return "AGS4";
        case CptFormat::BroXml:
            return "BRO XML";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

std::optional<CptFormat> detect_format(std::string_view text) {
    // A UTF-8 byte-order mark, then blanks and line ends, are skipped before the first characters
    // are tested.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    text = trim(text);
    // Tested before the quote rule, because a GEF file quoted by a spreadsheet also starts with a
    // double quote.
    if (text.starts_with("#GEFID") || text.starts_with("\"#GEFID")) return CptFormat::Gef;
    if (text.starts_with('"')) return CptFormat::Ags4;
    if (text.starts_with('<')) return CptFormat::BroXml;
    return std::nullopt;
}

std::optional<InputError> read_cpt(std::string_view text, std::string_view file_name,
                                   const ReadOptions& options, UnitChoice units,
                                   CptImport& result) {
    const auto format = detect_format(text);
    if (!format) {
        // An empty text gives no lines, and the message then quotes an empty first line.
        const std::string_view first = split_lines(text).empty() ? "" : split_lines(text)[0];
        return InputError{std::string(file_name) +
                          ":1: expected a GEF (#GEFID=), AGS4 (\"GROUP\") or BRO XML file, "
                          "found " +
                          quoted(trim(first))};
    }
    // Set before reading, so result.format names the format even when its reader fails.
    result.format = *format;
    std::optional<InputError> error;
    switch (*format) {
        case CptFormat::Gef:
            error = read_gef(text, file_name, options, result.test);
            break;
        case CptFormat::Ags4:
            error = read_ags4(text, file_name, options, result.test);
            break;
        case CptFormat::BroXml:
            error = read_bro_xml(text, file_name, options, result.test);
            break;
    }
    if (error) return error;
    // The profile is built only from a test its reader finished without error.
    return finish_profile(result.test, units, file_name, result.profile);
}

std::optional<InputError> import_cpt_file(const std::filesystem::path& path,
                                          std::string_view file_name, const ReadOptions& options,
                                          UnitChoice units, CptImport& result) {
    std::string text;
    if (auto e = read_text_file(path, file_name, text)) return e;
    return read_cpt(text, file_name, options, units, result);
}

}  // namespace korva::cpt_import
