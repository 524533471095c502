// One self-contained HTML page of a run: the titles and the input in brief, every figure inline
// as SVG, each method table with all its penetrations, the load-settlement table, the warnings
// and the stop message. No external resource (no script, font, style sheet or image link), so it
// reads offline and prints as it shows. Every text that comes from the input is escaped.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korva/result.hpp"

namespace korva::figures {

struct PageFigure {
    std::string heading;
    std::string svg;  // the picture as gnuplot's svg terminal wrote it
};

struct PageOptions {
    std::optional<double> load;  // design load: the page lists where each method reaches it
    std::string figures_note;    // shown instead of the figures when there are none to show
};

std::string html_page(const Result& result, const std::vector<PageFigure>& figures,
                      const PageOptions& options);

// `text` escaped for HTML text and attribute values (after printable_text).
std::string html_text(std::string_view text);

// An SVG document made fit to sit inside a page beside others: the XML prolog and the document
// type go, and every id (and every reference to one) gets `prefix`, so that the pictures' own
// definitions do not collide.
std::string inline_svg(std::string_view svg, std::string_view prefix);

}  // namespace korva::figures
