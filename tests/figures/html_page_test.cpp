// The HTML page of a run made from a Result: what it shows, that input text is escaped, that it
// links to nothing, and the SVG pictures made fit to sit side by side in it.
#include "figures/html_page.hpp"

#include <gtest/gtest.h>

#include <string>

#include "figures/result_fixture.hpp"

namespace korva::testing {
namespace {

using figures::html_page;

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

TEST(HtmlPage, ShowsInputTablesWarningsAndSettlement) {
    const std::string page = html_page(figure_fixture(), {}, {150.0, {}});
    for (const char* part :
         {"<title>Bridge pier P3</title>", "<h1>Bridge pier P3</h1>", "A. Designer", "JOB-7",
          "Run completed.", "Steel pipe pile", "<td>24.00 in</td>",
          "<td>8.00 ft</td>",  // water table
          "<h3>Soil profile</h3>", "<td class=\"n\">Clay</td>", "<li>FHWA</li>", "<li>USACE</li>",
          "<li>Load-transfer curves from: FHWA</li>",
          "<li>USACE: WARNING - h/R SHOULD BE GREATER THAN 8.</li>",
          // the design load: FHWA first carries 150 kip at 10 ft, USACE at 9 ft
          "<td class=\"n\">FHWA</td><td class=\"n\">10.00</td>",
          "<td class=\"n\">USACE</td><td class=\"n\">9.00</td>",
          // the deepest penetration of each table, the plug marker, the settlement curve
          "<td class=\"n\">20.00</td><td class=\"n\">200.0</td><td class=\"n\">200.0</td><td "
          "class=\"n\">400.0</td><td class=\"n\">16.00</td>",
          "<td class=\"n\">200.0*</td><td class=\"n\">600.0</td>",
          "<td class=\"n\">1500</td><td class=\"n\">1.2</td><td class=\"n\">300</td><td "
          "class=\"n\">1</td>"}) {
        EXPECT_NE(page.find(part), std::string::npos) << part;
    }
    // every penetration of both tables (21 each), with the plug marker on USACE's k = 15..20
    EXPECT_EQ(count(page, "<tr><td class=\"n\">"), 2u * 21u + 4u + 3u + 2u);
    EXPECT_EQ(count(page, "*</td>"), 6u);
    EXPECT_EQ(page.find("id=\"stop\""), std::string::npos);
}

TEST(HtmlPage, AStoppedRunShowsItsMessageAndNoTables) {
    Result r;
    r.stop_message = "pile.inp:12: expected 7 reals for the pile record, found 5";
    const std::string page = html_page(r, {}, {});
    EXPECT_NE(page.find("Run stopped."), std::string::npos);
    EXPECT_NE(page.find("<div class=\"stop\">pile.inp:12: expected 7 reals for the pile record, "
                        "found 5</div>"),
              std::string::npos);
    EXPECT_EQ(page.find("Capacity tables"), std::string::npos);
}

TEST(HtmlPage, InputTextIsEscapedAndNothingIsLinked) {
    Result r = figure_fixture("<script>alert('x')</script> & \"q\"");
    r.warnings.push_back({"<img src=x onerror=alert(1)>", 0});
    const std::string svg =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
        "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n<svg xmlns=\"http://www.w3.org/"
        "2000/svg\"><text>T</text></svg>\n";
    const std::string page = html_page(r, {{"Figure <1>", svg}}, {});
    EXPECT_NE(page.find("<h1>&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; "
                        "&quot;q&quot;</h1>"),
              std::string::npos);
    EXPECT_NE(page.find("<li>&lt;img src=x onerror=alert(1)&gt;</li>"), std::string::npos);
    EXPECT_NE(page.find("<figcaption>Figure &lt;1&gt;</figcaption>"), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_EQ(page.find("<link"), std::string::npos);
    EXPECT_EQ(page.find("DOCTYPE svg"), std::string::npos);
    EXPECT_EQ(page.find("svg11.dtd"), std::string::npos);
    EXPECT_EQ(count(page, "http"), 1u);  // only the SVG namespace name, which is never fetched
}

TEST(HtmlPage, PicturesGetTheirOwnIds) {
    const std::string svg =
        "<?xml version=\"1.0\"?>\n<svg id=\"gnuplot_canvas\">\n<defs><path id='gpPt1'/>"
        "<filter id='textbox'/></defs><use xlink:href='#gpPt1'/><g filter=\"url(#textbox)\"/>"
        "<text>grid='x' valid=\"y\"</text></svg>";
    EXPECT_EQ(figures::inline_svg(svg, "f2-"),
              "<svg id=\"f2-gnuplot_canvas\">\n<defs><path id='f2-gpPt1'/><filter "
              "id='f2-textbox'/></defs><use xlink:href='#f2-gpPt1'/><g "
              "filter=\"url(#f2-textbox)\"/><text>grid='x' valid=\"y\"</text></svg>");
    EXPECT_EQ(figures::inline_svg("no picture", "f1-"), "");
}

}  // namespace
}  // namespace korva::testing
