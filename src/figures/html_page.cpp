/*
 * Builds the whole report page as one string: html_page appends sections to a Page in a fixed
 * order and returns the text. Page holds the growing HTML. Its add writes markup as given, while
 * text, element, header_row, number_row and fact pass their content through html_text, so each
 * value from the input is escaped once. Each section helper writes nothing when its data are
 * absent. Figures arrive as standalone SVG documents, and inline_svg trims them and prefixes their
 * ids so that several can share the page.
 */
#include "figures/html_page.hpp"

#include <array>
#include <cmath>
#include <cstdio>

#include "figures/figures.hpp"
#include "figures/gnuplot_text.hpp"
#include "korva/methods.hpp"

namespace korva::figures {
namespace {

// Printable, print-friendly and dependency-free: system fonts only, no link of any kind.
constexpr const char* kStyle = R"(
body { font-family: "DejaVu Sans", Arial, Helvetica, sans-serif; color: #202020; margin: 24px auto;
       max-width: 1100px; padding: 0 16px; line-height: 1.35; }
h1 { font-size: 1.6em; margin-bottom: 0.1em; }
h2 { font-size: 1.25em; border-bottom: 2px solid #c0c0c0; margin-top: 1.6em; }
h3 { font-size: 1.05em; margin-top: 1.2em; }
.sub { color: #505050; margin-top: 0; }
.status { font-weight: bold; }
.stop { border: 2px solid #b71c1c; background: #fdecea; padding: 8px 12px; }
.warnings li { margin: 2px 0; }
table { border-collapse: collapse; margin: 6px 0 12px 0; }
th, td { border: 1px solid #c8c8c8; padding: 2px 8px; }
th { background: #f0f0f0; font-weight: normal; }
td.n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
table.facts th { text-align: left; }
.swatch { display: inline-block; width: 1.6em; height: 0.6em; margin-right: 0.4em;
          vertical-align: middle; }
figure { margin: 12px 0 24px 0; break-inside: avoid; page-break-inside: avoid; }
figure svg { max-width: 100%; height: auto; display: block; }
figcaption { color: #404040; font-size: 0.9em; }
.method { break-inside: avoid-page; }
@media print {
  body { margin: 0; max-width: none; font-size: 10pt; }
  h2 { break-after: avoid; page-break-after: avoid; }
  table { font-size: 8.5pt; }
}
)";

// Uses printf's %.*f, so the value is rounded rather than cut: fixed(12.345, 2) gives "12.35" and
// fixed(-0.004, 2) gives "-0.00".
std::string fixed(double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

class Page {
  public:
    // Appends raw markup with no conversion, so it is used only for literal tags, kStyle and text
    // that is already escaped.
    void add(std::string_view text) { html_ += text; }
    // Escaped content with no surrounding tag.
    void text(std::string_view text) { html_ += html_text(text); }
    void element(const char* tag, std::string_view text, const char* cls = nullptr) {
        html_ += "<";
        html_ += tag;
        // cls goes into the class attribute unescaped; every caller here passes a string literal.
        if (cls != nullptr) html_ += std::string(" class=\"") + cls + "\"";
        html_ += ">";
        html_ += html_text(text);
        html_ += "</";
        html_ += tag;
        html_ += ">\n";
    }
    // Each cell is escaped separately and wrapped in th.
    void header_row(std::initializer_list<std::string> cells) {
        html_ += "<tr>";
        for (const std::string& c : cells) html_ += "<th>" + html_text(c) + "</th>";
        html_ += "</tr>\n";
    }
    // Each cell is right-aligned by the td.n rule in kStyle.
    void number_row(std::initializer_list<std::string> cells) {
        html_ += "<tr>";
        for (const std::string& c : cells) html_ += "<td class=\"n\">" + html_text(c) + "</td>";
        html_ += "</tr>\n";
    }
    // A row of the facts table: the name as the row heading and the value as an escaped cell.
    void fact(const std::string& name, const std::string& value) {
        html_ += "<tr><th>" + html_text(name) + "</th><td>" + html_text(value) + "</td></tr>\n";
    }
    // Moves the text out, so it is called once, at the end, as html_page does.
    std::string take() { return std::move(html_); }

  private:
    std::string html_;
};

const char* pile_type_name(int type) {
    static constexpr std::array<const char*, 7> kNames{
        "Steel pipe pile (or non-tapered portion of a monotube pile)",
        "Timber pile",
        "Precast concrete pile",
        "Step-taper pile",
        "Uniform taper pile",
        "H-pile / steel pile",
        "Tapered portion of a monotube pile"};
    // Types are numbered from 1, so type 3 reads kNames[2], "Precast concrete pile"; 0, negatives
    // and anything above 7 give "Unknown type".
    return type >= 1 && type <= 7 ? kNames[static_cast<std::size_t>(type - 1)] : "Unknown type";
}

// A method's short name from the method table; "none" for an id no method has.
std::string method_name(int id) {
    const MethodRow* row = method_row(id);
    return row != nullptr ? std::string(row->name) : "none";
}

void header(Page& page, const Result& result) {
    const auto& t = result.input.titles;
    // Falls back to "korva run" when the first title is empty after printable_text, for example
    // when it is all blanks. The same title fills both the <title> element and the h1.
    const std::string title = printable_text(t[0]).empty() ? "korva run" : printable_text(t[0]);
    page.add("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>");
    page.text(title);
    page.add("</title>\n<style>");
    page.add(kStyle);
    page.add("</style>\n</head>\n<body>\n<header>\n");
    page.element("h1", title);
    std::string sub = printable_text(t[1]);
    const std::string job = printable_text(t[2]);
    // The separator goes in only when both parts are non-empty, so a lone subtitle or job line
    // appears without it.
    if (!sub.empty() && !job.empty()) sub += "  \xC2\xB7  ";
    sub += job;
    if (!sub.empty()) page.element("p", sub, "sub");
    if (!result.files.input.empty()) page.element("p", "Input data file: " + result.files.input);
    page.element("p", result.completed() ? "Run completed." : "Run stopped.", "status");
    page.add("</header>\n");
    // The stop message gets its own boxed section, styled by .stop, only when the run left one.
    if (!result.stop_message.empty()) {
        page.add("<section id=\"stop\">\n<h2>Stop message</h2>\n");
        page.element("div", result.stop_message, "stop");
        page.add("</section>\n");
    }
}

void input_brief(Page& page, const Result& result) {
    // The whole section is drawn from the input summary and is written only when the input was
    // read.
    if (!result.input_read) return;
    const InputSummary& in = result.input;
    const UnitNames u = unit_names(result);
    // Diameters use the small unit of the system: unit system 1 gives inches, and any other value
    // gives millimetres.
    const std::string small = result.units.system == 1 ? "in" : "mm";
    page.add(
        "<section id=\"input\">\n<h2>Input in brief</h2>\n<h3>Pile</h3>\n<table "
        "class=\"facts\">\n");
    page.fact("Unit system", result.units.system == 1 ? "English" : "SI");
    page.fact("Pile type", pile_type_name(in.pile_type));
    page.fact("End", in.end_condition == 1 ? "Closed" : "Open");
    page.fact("Loading", in.tension ? "Tension" : "Compression");
    page.fact("Total length", fixed(in.pile_length, 2) + " " + u.length);
    page.fact("Stickup", fixed(in.stickup_length, 2) + " " + u.length);
    page.fact("Length below ground", fixed(in.embedded_length, 2) + " " + u.length);
    page.fact("Outside diameter", fixed(in.outside_diameter, 2) + " " + small);
    page.fact("Inside diameter", fixed(in.inside_diameter, 2) + " " + small);
    page.fact("Batter angle", fixed(in.batter_angle, 2) + " deg");
    page.fact("Zero friction length", fixed(in.zero_friction_length, 2) + " " + u.length);
    page.fact("Length increment", fixed(in.length_increment, 2) + " " + u.length);
    // A depth of 99999 or more is printed as lying below the soil profile, not as a number.
    page.fact("Water table", in.water_table_depth < 99999.0
                                 ? fixed(in.water_table_depth, 2) + " " + u.length
                                 : "below the soil profile");
    page.add("</table>\n<h3>Soil profile</h3>\n<table>\n");
    const std::string weight = result.units.system == 1 ? "lb/ft3" : "kN/m3";
    page.header_row({std::string("Depth (") + u.length + ")", "Soil",
                     "Unit weight (" + weight + ")", "Friction angle (deg)",
                     std::string("Undrained shear strength (") + u.stress + ")",
                     std::string("Cone resistance (") + u.stress + ")"});
    for (const SoilPoint& p : in.soil) {
        // soil_name gets '?' as its fallback text, and cone resistance is scaled by the cone
        // factor of the unit names before printing.
        page.number_row({fixed(p.depth, 2), soil_name(p.type, "?"),
                         fixed(p.effective_unit_weight, 1), fixed(p.friction_angle, 1),
                         short_number(p.undrained_shear_strength),
                         short_number(p.cpt_qc * u.cone_factor)});
    }
    page.add("</table>\n<h3>Methods</h3>\n<ul>\n");
    // Flag index i stands for method id i + 1, so method_flags[0] == 1 selects method 1, and only
    // a flag of exactly 1 counts. A selected method with no result is listed with a note instead
    // of being dropped.
    for (std::size_t i = 0; i < in.method_flags.size(); ++i) {
        if (in.method_flags[i] != 1) continue;
        const int id = static_cast<int>(i) + 1;
        const bool ran = result.method(id) != nullptr;
        page.element("li", method_name(id) + (ran ? "" : " (selected, not computed)"));
    }
    // The transfer method is listed whether or not it is among the selected ones; an id with no
    // method reads "none".
    page.element("li",
                 std::string("Load-transfer curves from: ") + method_name(in.transfer_method));
    page.add("</ul>\n</section>\n");
}

void warnings(Page& page, const Result& result) {
    if (result.warnings.empty()) return;
    page.add("<section id=\"warnings\">\n<h2>Warnings</h2>\n<ul class=\"warnings\">\n");
    for (const ResultWarning& w : result.warnings) {
        // A warning tied to a method (id above 0) is prefixed by that method's name, as in "name:
        // text"; an id of 0 or below gives the bare text.
        const std::string who = w.method_id > 0 ? method_name(w.method_id) + ": " : "";
        page.element("li", who + w.text);
    }
    page.add("</ul>\n</section>\n");
}

// Called only for a completed run with a load option; see html_page.
void load_section(Page& page, const Result& result, double load) {
    const UnitNames u = unit_names(result);
    page.add("<section id=\"load\">\n<h2>Design load</h2>\n");
    page.element("p", "Shallowest penetration whose ultimate capacity reaches Q = " +
                          short_number(load) + " " + u.force + ":");
    page.add("<table>\n");
    page.header_row({"Method", std::string("Penetration (") + u.length + ")"});
    for (const LoadReach& r : load_reach(result, load)) {
        // A method whose capacity never reaches the load has no penetration and reads "not
        // reached".
        page.number_row({r.method, r.penetration ? fixed(*r.penetration, 2) : "not reached"});
    }
    page.add("</table>\n</section>\n");
}

void figure_section(Page& page, const std::vector<PageFigure>& figures,
                    const PageOptions& options) {
    // The section appears when there is a figure or a note; a note with no figures gives a section
    // holding only the note.
    if (figures.empty() && options.figures_note.empty()) return;
    page.add("<section id=\"figures\">\n<h2>Figures</h2>\n");
    if (!options.figures_note.empty()) page.element("p", options.figures_note);
    for (std::size_t i = 0; i < figures.size(); ++i) {
        page.add("<figure>\n");
        // The prefix is "f" plus the index counted from 1, for example "f2-" for the second
        // figure, which keeps ids from different SVGs distinct within one document.
        page.add(inline_svg(figures[i].svg, "f" + std::to_string(i + 1) + "-"));
        page.add("\n");
        page.element("figcaption", figures[i].heading);
        page.add("</figure>\n");
    }
    page.add("</section>\n");
}

void method_table(Page& page, const Result& result, const MethodCapacity& m) {
    const UnitNames u = unit_names(result);
    // The depth column is added only when the batter angle is nonzero; header and rows both test
    // the same flag, so the columns stay aligned.
    const bool depth = std::abs(result.input.batter_angle) > 0.0;
    page.add("<div class=\"method\">\n<h3><span class=\"swatch\" style=\"background:");
    page.add(method_colour(m.id));
    page.add("\"></span>");
    // The title is appended after a dash separator only when the method has one.
    page.text(m.name + (m.title.empty() ? "" : " \xE2\x80\x94 " + m.title));
    page.add("</h3>\n<table>\n<tr>");
    const auto th = [&](const std::string& text) { page.add("<th>" + html_text(text) + "</th>"); };
    th(std::string("Penetration (") + u.length + ")");
    if (depth) th(std::string("Depth (") + u.length + ")");
    th(std::string("Skin friction (") + u.force + ")");
    // Under self_weight only the heading changes; the column's values still come from end_bearing.
    th(std::string(m.self_weight ? "Self weight (" : "End bearing (") + u.force + ")");
    th(std::string("Ultimate capacity (") + u.force + ")");
    if (m.plug_column) th(std::string("Plug length (") + u.length + ")");
    page.add("</tr>\n");
    for (const CapacityRow& r : m.rows) {
        std::string row = "<tr><td class=\"n\">" + fixed(r.length_below_ground, 2) + "</td>";
        if (depth) row += "<td class=\"n\">" + fixed(r.tip_depth, 2) + "</td>";
        row += "<td class=\"n\">" + fixed(r.skin_friction, 1) + "</td><td class=\"n\">" +
               fixed(r.end_bearing, 1) + (m.plug_column && r.plugged ? "*" : "") + "</td>";
        row += "<td class=\"n\">" + fixed(r.ultimate, 1) + "</td>";
        if (m.plug_column) row += "<td class=\"n\">" + fixed(r.plug_length, 2) + "</td>";
        page.add(row + "</tr>\n");
    }
    page.add("</table>\n");
    if (m.plug_column) {
        page.element("p",
                     "* the tip resistance is set by the friction of the soil plug inside "
                     "the open-ended pile.");
    }
    page.add("</div>\n");
}

void settlement_table(Page& page, const Result& result) {
    const LoadSettlementResult& ls = result.load_settlement;
    // Nothing is written when the load-settlement step did not run or produced no points.
    if (!ls.ran || ls.curve.empty()) return;
    const UnitNames u = unit_names(result);
    page.add("<section id=\"settlement\">\n<h2>Load\xE2\x80\x93settlement</h2>\n");
    page.element("p",
                 std::string("t-z and q-w curves from the ") + method_name(ls.transfer_method) +
                     " method" +
                     (ls.transfer_method_ran ? "." : ", which did not run: no load transfer."));
    page.add("<table>\n");
    page.header_row({std::string("Head load (") + u.force + ")",
                     std::string("Head movement (") + u.movement + ")",
                     std::string("Tip load (") + u.force + ")",
                     std::string("Tip movement (") + u.movement + ")"});
    for (const SettlementPoint& p : ls.curve) {
        // Movements are multiplied by movement_factor to match the movement unit in the headings;
        // loads are printed as stored.
        page.number_row(
            {short_number(p.head_load), short_number(p.head_movement * u.movement_factor),
             short_number(p.tip_load), short_number(p.tip_movement * u.movement_factor)});
    }
    page.add("</table>\n</section>\n");
}

}  // namespace

// printable_text runs first, so invalid UTF-8 becomes '?', control characters become blanks and
// trailing blanks go. The five HTML-special characters then become entities in one pass, so an
// "&amp;" in the input comes out as "&amp;amp;" and shows literally. Quotes are escaped too, which
// lets the result sit in attribute values.
std::string html_text(std::string_view text) {
    const std::string clean = printable_text(text);
    std::string out;
    out.reserve(clean.size());
    for (const char c : clean) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

std::string inline_svg(std::string_view svg, std::string_view prefix) {
    // Everything before the first "<svg" is dropped, which removes the XML prolog and document
    // type; input with no "<svg" gives an empty string.
    const std::size_t start = svg.find("<svg");
    if (start == std::string_view::npos) return {};
    svg.remove_prefix(start);
    // With the prefix "f2-", id="grid" becomes id="f2-grid", xlink:href="#grid" becomes
    // xlink:href="#f2-grid", and fill="url(#grid)" becomes fill="url(#f2-grid)".
    static constexpr std::array<std::string_view, 5> kMarks{"id=\"", "id='", "href=\"#", "href='#",
                                                            "url(#"};
    std::string out;
    // Leaves room for the inserted prefixes on top of the source size.
    out.reserve(svg.size() + 1024);
    std::size_t i = 0;
    while (i < svg.size()) {
        bool marked = false;
        for (const std::string_view mark : kMarks) {
            if (svg.compare(i, mark.size(), mark) == 0) {
                // An attribute name must start after a blank; "url(#" may stand anywhere.
                if (mark[0] != 'u' && i > 0 && svg[i - 1] != ' ' && svg[i - 1] != ':' &&
                    svg[i - 1] != '\t' && svg[i - 1] != '\n') {
                    // A match inside a longer name, such as data-id=", is not a mark: the loop
                    // tries the next mark and then falls back to copying the byte. The ':' case
                    // lets xlink:href through.
                    continue;
                }
                out.append(mark);
                out.append(prefix);
                // Steps past the mark so its text is not scanned again.
                i += mark.size();
                marked = true;
                break;
            }
        }
        if (!marked) out.push_back(svg[i++]);
    }
    return out;
}

// The design-load section needs both a load option and a completed run, and the tables section is
// written only when table_methods returns a method.
std::string html_page(const Result& result, const std::vector<PageFigure>& figures,
                      const PageOptions& options) {
    Page page;
    header(page, result);
    input_brief(page, result);
    warnings(page, result);
    if (options.load && result.completed()) load_section(page, result, *options.load);
    figure_section(page, figures, options);
    const std::vector<const MethodCapacity*> methods = table_methods(result);
    if (!methods.empty()) {
        page.add("<section id=\"tables\">\n<h2>Capacity tables</h2>\n");
        page.element("p",
                     "Every penetration of the run; the report prints those of its output "
                     "interval.");
        for (const MethodCapacity* m : methods) method_table(page, result, *m);
        page.add("</section>\n");
    }
    settlement_table(page, result);
    page.add("<footer><p class=\"sub\">Written by korva.</p></footer>\n</body>\n</html>\n");
    return page.take();
}

}  // namespace korva::figures
