// A picture gnuplot wrote, looked at before it is put in place: a full disk or a killed process
// leaves a file cut short while gnuplot may still exit with status 0, so every figure is read
// back. An SVG must parse as XML with an <svg> root; a PNG must hold its signature and end with
// its IEND chunk; a PDF must start with %PDF- and end with %%EOF.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "figures/figures.hpp"

namespace korva::figures {

// Why `content` is not a whole picture of `format` ("no element found at line 96"), or nothing.
std::optional<std::string> figure_fault(std::string_view content, Format format);

// An SVG document whose character data never holds "]]>": gnuplot writes a label's text as it
// is, but "]]>" may not stand in XML text (it would close a CDATA section), so its ">" becomes
// "&gt;". Markup, comments and CDATA sections are left as they are.
std::string svg_without_cdata_close(std::string_view svg);

}  // namespace korva::figures
