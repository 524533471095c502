// The figure scripts made from a Result (no gnuplot needed here): which figures a run gets, the
// data they carry, units, colours, soil lines, plug markers, the design load, and the escaping of
// every text that comes from the input.
#include "figures/figures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "figures/gnuplot_text.hpp"
#include "figures/result_fixture.hpp"
#include "support/work_dir.hpp"

namespace korva::testing {
namespace {

using figures::Figure;
using figures::Format;

std::map<std::string, std::string> scripts_of(const Result& result, figures::Options options = {}) {
    std::map<std::string, std::string> scripts;
    for (const Figure& f : figures::figure_scripts(result, options)) scripts[f.name] = f.script;
    return scripts;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// The lines of datablock `name` (comments left out).
std::vector<std::string> block(const std::string& script, const std::string& name) {
    std::vector<std::string> rows;
    bool inside = false;
    for (const std::string& line : lines_of(script)) {
        if (line == "$" + name + " << EOD") {
            inside = true;
        } else if (inside && line == "EOD") {
            break;
        } else if (inside && !line.empty() && line[0] != '#') {
            rows.push_back(line);
        }
    }
    return rows;
}

TEST(FigureScripts, ACompletedRunGetsEveryFigureInOrder) {
    std::vector<std::string> names;
    for (const Figure& f : figures::figure_scripts(figure_fixture(), {})) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"capacity-fhwa", "capacity-usace", "capacity-all",
                                               "unit-friction", "load-settlement",
                                               "load-distribution", "transfer-curves", "cone"}));

    Result stopped = figure_fixture();
    stopped.status = kStatusStopped;
    EXPECT_TRUE(figures::figure_scripts(stopped, {}).empty());

    // A method that ran but whose table is not printed has no figure and no curve; no cone data,
    // no cone figure.
    Result quiet = figure_fixture();
    quiet.methods[1].printed = false;
    quiet.input.cpt.clear();
    const auto scripts = scripts_of(quiet);
    EXPECT_EQ(scripts.count("capacity-usace"), 0u);
    EXPECT_EQ(scripts.count("cone"), 0u);
    EXPECT_EQ(count(scripts.at("capacity-all"), "with lines"), 1u);
}

TEST(FigureScripts, EachScriptWritesItsOwnPictureInTheAskedFormat) {
    const struct {
        Format format;
        std::string terminal;
        std::string ext;
    } rows[] = {{Format::svg, "set terminal svg ", "svg"},
                {Format::png, "set terminal pngcairo ", "png"},
                {Format::pdf, "set terminal pdfcairo ", "pdf"}};
    for (const auto& row : rows) {
        for (const Figure& f : figures::figure_scripts(figure_fixture(), {row.format, {}})) {
            EXPECT_EQ(count(f.script, row.terminal), 1u) << f.name;
            EXPECT_EQ(count(f.script, "set output '" + f.name + "." + row.ext + "'\n"), 1u)
                << f.name;
            EXPECT_TRUE(f.script.ends_with("unset output\n")) << f.name;
            EXPECT_EQ(count(f.script, "reset session\n"), 1u) << f.name;
        }
    }
    EXPECT_EQ(figures::parse_format("gif"), std::nullopt);
}

TEST(FigureScripts, CurvesCarryEveryPenetrationNotOnlyThePrintedRows) {
    Result r = figure_fixture();
    r.printed_rows = {0, 10, 20};  // the report prints three of the 21 rows
    const auto scripts = scripts_of(r);
    const auto rows = block(scripts.at("capacity-usace"), "rows");
    ASSERT_EQ(rows.size(), 21u);
    // penetration, skin friction, end bearing, ultimate, plug flag of k = 15 (USACE: k^2, 10 k)
    EXPECT_EQ(rows[15], "15 225 150 375 1");
    EXPECT_EQ(rows[14], "14 196 140 336 0");
    EXPECT_EQ(block(scripts.at("capacity-all"), "m1").size(), 21u);
    EXPECT_EQ(block(scripts.at("unit-friction"), "m2")[20], "20 2");
}

TEST(FigureScripts, AxisLabelsNameTheUnitsOfTheRun) {
    const auto english = scripts_of(figure_fixture());
    EXPECT_NE(english.at("capacity-fhwa").find("set ylabel 'Penetration below ground (ft)'"),
              std::string::npos);
    EXPECT_NE(english.at("capacity-fhwa").find("set x2label 'Force (kip)'"), std::string::npos);
    EXPECT_NE(english.at("unit-friction").find("set x2label 'Unit side friction (ksf)'"),
              std::string::npos);
    EXPECT_NE(english.at("load-settlement").find("set ylabel 'Movement (in)'"), std::string::npos);
    EXPECT_NE(english.at("transfer-curves").find("'Load transfer (psi)'"), std::string::npos);
    EXPECT_NE(english.at("cone").find("'Cone resistance qc (ksf)'"), std::string::npos);
    // psf of the CPT data file shown in ksf
    EXPECT_EQ(block(english.at("cone"), "cpt")[1], "10 80");

    Result si = figure_fixture();
    si.units = {2, "M. ", "MM.", "KN.", "KPA", "KN/M^3 ", "M2 ", "KPA"};
    const auto metric = scripts_of(si);
    EXPECT_NE(metric.at("capacity-fhwa").find("'Penetration below ground (m)'"), std::string::npos);
    EXPECT_NE(metric.at("capacity-fhwa").find("'Force (kN)'"), std::string::npos);
    EXPECT_NE(metric.at("transfer-curves").find("'Load transfer (kPa)'"), std::string::npos);
    // movements of the analysis are in metres: drawn in millimetres
    EXPECT_NE(metric.at("load-settlement").find("set ylabel 'Movement (mm)'"), std::string::npos);
    EXPECT_EQ(block(metric.at("load-settlement"), "curve")[2], "1500 1200 300 1000");
    EXPECT_EQ(block(metric.at("cone"), "cpt")[1], "10 80000");
}

TEST(FigureScripts, DepthPointsDownAndForceRunsAlongTheTop) {
    for (const auto& [name, script] : scripts_of(figure_fixture())) {
        EXPECT_NE(script.find("set link x2\nunset xtics\nset x2tics"), std::string::npos) << name;
    }
    const auto scripts = scripts_of(figure_fixture());
    EXPECT_NE(scripts.at("capacity-fhwa").find("set yrange [20:0]"), std::string::npos);
    EXPECT_NE(scripts.at("cone").find("set yrange [30:0]"), std::string::npos);
}

TEST(FigureScripts, EveryMethodKeepsItsColourInEveryFigure) {
    const auto scripts = scripts_of(figure_fixture());
    const std::string fhwa = "rgb '" + std::string(figures::method_colour(1)) + "'";
    const std::string usace = "rgb '" + std::string(figures::method_colour(2)) + "'";
    EXPECT_NE(fhwa, usace);
    for (const char* name : {"capacity-all", "unit-friction"}) {
        EXPECT_EQ(count(scripts.at(name), "lc " + fhwa + " title 'FHWA'"), 1u) << name;
        EXPECT_EQ(count(scripts.at(name), "lc " + usace + " title 'USACE'"), 1u) << name;
    }
    EXPECT_EQ(count(scripts.at("capacity-fhwa"), fhwa), 3u);
    EXPECT_EQ(count(scripts.at("capacity-usace"), usace), 4u);  // with the plug markers
    // the load-settlement curves take the colour of the transfer method (FHWA)
    EXPECT_EQ(count(scripts.at("load-settlement"), fhwa), 2u);
}

TEST(FigureScripts, SoilLayersWaterTableAndPlugMarkers) {
    const auto scripts = scripts_of(figure_fixture());
    const std::string& usace = scripts.at("capacity-usace");
    // one boundary (sand over clay at 12 ft) and the water table at 8 ft
    EXPECT_EQ(count(usace, "set arrow from graph 0, first 12 to graph 1, first 12 nohead"), 1u);
    EXPECT_EQ(count(usace, "set arrow from graph 0, first 8 to graph 1, first 8 nohead"), 1u);
    EXPECT_NE(usace.find("set label 'Sand' at graph 1.015, first 6 left"), std::string::npos);
    EXPECT_NE(usace.find("set label 'Clay' at graph 1.015, first 16 left"), std::string::npos);
    EXPECT_NE(usace.find("$rows using ($5 > 0 ? $3 : NaN):1 with points"), std::string::npos);
    EXPECT_NE(usace.find("title 'Plug governs (*)'"), std::string::npos);
    // FHWA's rows are never plug-governed: no marker series
    EXPECT_EQ(scripts.at("capacity-fhwa").find("Plug governs"), std::string::npos);

    // A battered pile: the penetration axis is along the pile, so a boundary at 12 ft depth
    // stands at 12 / cos(60 deg) = 24 ft of penetration, below the deepest 20: not drawn.
    Result battered = figure_fixture();
    battered.input.batter_angle = 60.0;
    const std::string b = scripts_of(battered).at("capacity-fhwa");
    EXPECT_EQ(b.find("first 24 to graph 1"), std::string::npos);
    EXPECT_NE(b.find("set label 'Sand' at graph 1.015, first 10 left"), std::string::npos);
    EXPECT_EQ(b.find("'Clay'"), std::string::npos);
}

TEST(FigureScripts, NumbersThatAreNotFiniteBecomeGapsAndOneRowStillHasAnAxis) {
    Result r = figure_fixture();
    r.methods[0].rows[3].ultimate = std::numeric_limits<double>::infinity();
    r.methods[0].rows[4].skin_friction = std::numeric_limits<double>::quiet_NaN();
    const auto rows = block(scripts_of(r).at("capacity-fhwa"), "rows");
    EXPECT_EQ(rows[3], "3 4.5 30 NaN 0");
    EXPECT_EQ(rows[4], "4 NaN 40 48 0");

    r.methods.resize(1);
    r.methods[0].rows.resize(1);  // a single penetration at the ground surface
    EXPECT_NE(scripts_of(r).at("capacity-fhwa").find("set yrange [1:0]"), std::string::npos);
}

TEST(FigureScripts, TensionDrawsTheSelfWeight) {
    Result r = figure_fixture();
    for (auto& m : r.methods) m.self_weight = true;
    EXPECT_NE(scripts_of(r).at("capacity-fhwa").find("title 'Self weight (tension)'"),
              std::string::npos);
}

TEST(FigureScripts, DesignLoadLineAndTheShallowestPenetrationOfEachMethod) {
    // FHWA ultimate 0.5 k^2 + 10 k reaches 150 at k = 10 exactly; USACE k^2 + 10 k passes it
    // between 8 (144) and 9 (171): the first penetration that carries it is 9.
    const auto reach = figures::load_reach(figure_fixture(), 150.0);
    ASSERT_EQ(reach.size(), 2u);
    EXPECT_EQ(reach[0].method, "FHWA");
    EXPECT_EQ(reach[0].penetration, 10.0);
    EXPECT_EQ(reach[1].penetration, 9.0);
    EXPECT_EQ(figures::load_reach(figure_fixture(), 1.0e6)[0].penetration, std::nullopt);

    const std::string all = scripts_of(figure_fixture(), {Format::svg, 150.0}).at("capacity-all");
    EXPECT_NE(all.find("set arrow from first 150, graph 0 to first 150, graph 1 nohead"),
              std::string::npos);
    EXPECT_EQ(block(all, "reach"), (std::vector<std::string>{"150 10 1", "150 9 2"}));
    EXPECT_NE(all.find("set label '10 ft' at first 150, first 10"), std::string::npos);
    EXPECT_EQ(scripts_of(figure_fixture()).at("capacity-all").find("$reach"), std::string::npos);
}

TEST(FigureScripts, DistributionTransferAndTipCurves) {
    const auto scripts = scripts_of(figure_fixture());
    const std::string& d = scripts.at("load-distribution");
    EXPECT_EQ(count(d, "$load index "), 3u);  // one curve per tip movement
    EXPECT_NE(d.find("title '0.1 in'"), std::string::npos);
    // stickup 2 ft: the ground line
    EXPECT_NE(d.find("set arrow from graph 0, first 2 to graph 1, first 2 nohead"),
              std::string::npos);
    const std::string& t = scripts.at("transfer-curves");
    EXPECT_EQ(block(t, "tz").size(), 20u);            // two analysis curves of ten points
    EXPECT_EQ(block(t, "verification").size(), 10u);  // the depth out of range has no points
    EXPECT_EQ(block(t, "tip").size(), 10u);
    EXPECT_NE(t.find("set multiplot layout 1,3"), std::string::npos);
}

TEST(GnuplotText, InputTextStaysInsideItsStringAndDrawsLiterally) {
    struct Row {
        std::string text;
        std::string literal;
    };
    const Row rows[] = {
        {"Pier 3", "'Pier 3'"},
        // each apostrophe is a string of its own: the literals cannot end early
        {"x' ; system('touch PWNED') ; '",
         "'x'.\"'\".' ; system('.\"'\".'touch PWNED'.\"'\".') ; '.\"'\""},
        // apostrophes at either end (a literal opening with a doubled quote breaks gnuplot)
        {"'Pier 4' east abutment", "\"'\".'Pier 4'.\"'\".' east abutment'"},
        {"''", "\"'\".\"'\""},
        {"", "''"},
        // double quotes and backquotes are plain characters in a single-quoted string
        {"x\" ; `touch PWNED` ; \"", "'x\" ; `touch PWNED` ; \"'"},
        // enhanced-text markup behind a backslash
        {"a^2_b @c ~d {e} \\f & g", "'a\\^2\\_b \\@c \\~d \\{e\\} \\\\f \\& g'"},
        // a line end would end the command; invalid UTF-8 becomes '?'; trailing blanks go
        {"a\nb\tc\x7f  ", "'a b c'"},
        {"caf\xc3\xa9 \xff\xfe \xe2\x82",
         "'caf\xc3\xa9 ?"
         "? ?"
         "?'"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(figures::gnuplot_label(row.text), row.literal) << row.text;
    }
    EXPECT_EQ(figures::gnuplot_path("/tmp/it's here"), "'/tmp/it'.\"'\".'s here'");
    EXPECT_EQ(figures::gnuplot_path("'q"), "\"'\".'q'");
    EXPECT_EQ(figures::gnuplot_path("/tmp/a\nsystem('x')"), "");
}

TEST(FigureScripts, TitlesFromTheInputAreEscapedInEveryScript) {
    const std::string hostile = "x\" ; system(\"touch PWNED\") ; \"`touch PWNED2`'";
    for (const Figure& f : figures::figure_scripts(figure_fixture(hostile), {})) {
        EXPECT_NE(f.script.find("set label " + figures::gnuplot_label(hostile) +
                                " at screen 0.5, screen 0.045 center"),
                  std::string::npos)
            << f.name;
    }
}

}  // namespace
}  // namespace korva::testing
