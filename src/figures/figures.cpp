/*
 * Builds one gnuplot script per figure from a finished run's result; each script carries its data
 * inline as datablocks and names its own output file, so it can be run again on its own.
 * figure_scripts decides which figures exist: one per printed method table with rows, the
 * all-methods and unit-friction figures when any such table exists, the load-settlement,
 * distribution and transfer figures when that analysis ran, and the cone figure when cone data
 * were read. Every figure builder drives a Script in the same order: begin sets terminal, output
 * and title, then caption and axes, datablocks before the plot command that reads them, and take
 * closes the output.
 */
#include "figures/figures.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "figures/gnuplot_text.hpp"
#include "korva/methods.hpp"

namespace korva::figures {
namespace {

struct MethodStyle {
    std::string_view slug;
    std::string_view name;
    std::string_view colour;
};

// The method's slug, name and colour from the method table (korva/methods.hpp); the colours are
// those of the Python package's plots, so a method looks the same wherever it is drawn.
MethodStyle style_of(int id) {
    // An id the method table does not know gets a generic slug and name, drawn in black.
    if (const MethodRow* row = method_row(id)) return {row->slug, row->name, row->colour};
    return {"method", "Method", "#000000"};
}

// A number for gnuplot: shortest round-trip digits; non-finite values as NaN (a gap).
void put_number(std::string& out, double value) {
    // gnuplot reads NaN as a missing point, so a line breaks there instead of joining across the
    // value.
    if (!std::isfinite(value)) {
        out += "NaN";
        return;
    }
    char digits[32];
    // 32 characters hold any shortest double text, whose longest form is 24.
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

std::string number(double value) {
    std::string out;
    put_number(out, value);
    return out;
}

// One script under construction, for one output format.
class Script {
  public:
    // Keeps a reference to `result`, which must outlive the Script.
    Script(Format format, const Result& result) : format_(format), result_(result) {}

    Script& raw(std::string_view text) {
        text_ += text;
        return *this;
    }
    // A literal for a label; `text` may come from the input.
    std::string label(std::string_view text) const { return gnuplot_label(text); }
    void line(std::string_view text) {
        text_ += text;
        text_ += '\n';
    }

    void begin(const Figure& figure, int width, int height);
    void caption();
    void key_below(std::size_t entries, std::size_t columns);
    void depth_axes(const std::string& y_label, const std::string& x_label, double y_max);
    void soil_lines(double y_max, double scale);
    // Starts an inline datablock closed by end_block; plot commands read it back as $name.
    void datablock(std::string_view name) { text_ += "$" + std::string(name) + " << EOD\n"; }
    // One line per row, values separated by single spaces, non-finite values as NaN.
    void row(std::initializer_list<double> values) {
        bool first = true;
        for (const double v : values) {
            if (!first) text_ += ' ';
            put_number(text_, v);
            first = false;
        }
        text_ += '\n';
    }
    void end_block() { text_ += "EOD\n"; }
    std::string take() {
        // unset output makes gnuplot finish and close the file; the move empties the Script, so
        // take is called once.
        text_ += "unset output\n";
        return std::move(text_);
    }

  private:
    Format format_;
    const Result& result_;
    std::string text_;
};

void Script::begin(const Figure& figure, int width, int height) {
    // The figure's name plus the format's extension, e.g. "capacity-all.svg", is also the name the
    // output line sets.
    const std::string file = figure.name + "." + extension(format_);
    text_ += "# " + printable_text(figure.heading) + "\n";
    text_ += "# Drawn by korva from the result of its run: `gnuplot " + figure.name +
             ".gp` in this folder draws " + file + " again.\n";
    text_ += "reset session\nset encoding utf8\n";
    char terminal[160];
    if (format_ == Format::svg) {
        std::snprintf(terminal, sizeof terminal,
                      "set terminal svg size %d,%d enhanced font 'Arial,12' background '#ffffff'",
                      width, height);
    } else if (format_ == Format::png) {
        std::snprintf(terminal, sizeof terminal,
                      "set terminal pngcairo size %d,%d enhanced font 'Arial,11' "
                      "background '#ffffff'",
                      width, height);
    } else {
        // pdfcairo sizes are in inches: the pixel sizes over 100, so 760 by 900 gives 7.6in by
        // 9in.
        std::snprintf(terminal, sizeof terminal,
                      "set terminal pdfcairo size %gin,%gin enhanced font 'Arial,10'",
                      width / 100.0, height / 100.0);
    }
    line(terminal);
    line("set output " + gnuplot_path(file));
    line("set title " + label(figure.heading) + " font ',14'");
}

// The run's title lines under the picture: the project title, then designer and job number.
void Script::caption() {
    const auto& titles = result_.input.titles;
    const std::string first = printable_text(titles[0]);
    std::string second = printable_text(titles[1]);
    const std::string third = printable_text(titles[2]);
    // The separator goes in only when both parts exist; either one alone stands by itself.
    if (!second.empty() && !third.empty()) second += "  \xC2\xB7  ";
    second += third;
    // Five lines of bottom margin hold the caption; key_below raises it when a key is shown.
    line("set bmargin 5");
    line("set key off");
    // The project title sits above the second line, both centred on the picture.
    if (!first.empty()) line("set label " + label(first) + " at screen 0.5, screen 0.045 center");
    if (!second.empty()) line("set label " + label(second) + " at screen 0.5, screen 0.018 center");
}

// Depth (or movement) down the left axis from 0 to y_max, the force axis along the top.
void Script::depth_axes(const std::string& y_label, const std::string& x_label, double y_max) {
    // The top axis follows the bottom one's range; the bottom tics are hidden, so forces read
    // along the top.
    line("set link x2");
    line("unset xtics");
    line("set x2tics nomirror");
    line("set ytics nomirror");
    line("set mytics 2");
    line("set x2label " + label(x_label));
    line("set ylabel " + label(y_label));
    // The range runs from y_max down to 0, putting 0 at the top and depth growing downwards; a
    // y_max of zero or less would leave no range, so 1 is used.
    line("set yrange [" + number(y_max > 0.0 ? y_max : 1.0) + ":0]");
    // Autoscaled, but the lower end is at most 0 and the upper at least 0, so the axis always
    // includes zero force.
    line("set xrange [*<0:0<*]");
    line("set grid x2tics ytics lc rgb '#d8d8d8' lw 0.6");
}

// The key in rows under the plot, above the caption (which keeps the bottom five lines).
void Script::key_below(std::size_t entries, std::size_t columns) {
    // Rounded up: 5 entries in 4 columns need 2 rows, and the bottom margin becomes 7 lines.
    const std::size_t rows = (entries + columns - 1) / columns;
    line("set key on at graph 0.5, graph -0.01 center top horizontal maxrows " +
         std::to_string(rows) + " samplen 3 width 1");
    line("set bmargin " + std::to_string(5 + rows));
}

// The depth span of one soil layer and its soil type code.
struct Layer {
    double top = 0.0;
    double bottom = 0.0;
    int type = 0;
};

// Layers of one soil type from the soil data points: the interval below a point has that
// point's type (a segment copies the type of the point above it); neighbours of one type merge.
std::vector<Layer> soil_layers(const InputSummary& input) {
    std::vector<Layer> layers;
    const auto& soil = input.soil;
    // Each pair of neighbouring points gives one interval; a pair whose lower point is not deeper
    // is skipped.
    for (std::size_t j = 0; j + 1 < soil.size(); ++j) {
        if (!(soil[j + 1].depth > soil[j].depth)) continue;
        // Merges only touching intervals of one type: points sand at 0, sand at 5, clay at 10 and
        // a point at 20 give sand 0 to 10 and clay 10 to 20.
        if (!layers.empty() && layers.back().type == soil[j].type &&
            layers.back().bottom >= soil[j].depth) {
            layers.back().bottom = soil[j + 1].depth;
        } else {
            layers.push_back({soil[j].depth, soil[j + 1].depth, soil[j].type});
        }
    }
    if (!layers.empty())
        layers.back().bottom = std::max(layers.back().bottom, input.soil_profile_depth);
    return layers;
}

// Layer boundaries and the water table as lines across the plot, the soil type of each layer at
// the right-hand side; depths times `scale` give the plot's axis (penetration along a battered
// pile is the depth over the cosine of the batter).
void Script::soil_lines(double y_max, double scale) {
    // Without the input there is no soil to draw, and the right margin stays as it is.
    if (!result_.input_read) return;
    // Room at the right for the soil names placed just outside the graph.
    line("set rmargin 11");
    const std::vector<Layer> layers = soil_layers(result_.input);
    for (std::size_t i = 0; i < layers.size(); ++i) {
        // Clipped to the plot, so a layer below it shrinks to nothing and one crossing its bottom
        // is labelled within the part shown.
        const double top = std::min(layers[i].top * scale, y_max);
        const double bottom = std::min(layers[i].bottom * scale, y_max);
        // A dashed boundary at the top of every layer after the first, only where it falls
        // strictly inside the plot.
        if (i > 0 && top > 0.0 && top < y_max) {
            line("set arrow from graph 0, first " + number(top) + " to graph 1, first " +
                 number(top) + " nohead dt 2 lw 1 lc rgb '#707070' back");
        }
        if (bottom > top) {
            line("set label '" + std::string(soil_name(layers[i].type, "Soil")) +
                 "' at graph 1.015, first " + number((top + bottom) / 2) +
                 " left tc rgb '#505050'");
        }
    }
    const double water = result_.input.water_table_depth * scale;
    // A water table depth of 99999 or more, or one outside the plot, draws nothing.
    if (result_.input.water_table_depth < 99999.0 && water >= 0.0 && water <= y_max) {
        line("set arrow from graph 0, first " + number(water) + " to graph 1, first " +
             number(water) + " nohead dt 4 lw 1.2 lc rgb '#1565c0' back");
        line("set label 'Water table' at graph 1.015, first " + number(water) +
             " left offset 0,0.55 tc rgb '#1565c0' font ',10'");
    }
}

double cosine_of_batter(const Result& result) {
    // At 30 degrees the cosine is 0.866, so a layer top 10 deep is drawn at a penetration of about
    // 11.55; below 1e-6 the cosine is replaced by 1 so the division by it stays finite.
    const double c = std::cos(result.input.batter_angle * 3.141592653589793 / 180.0);
    return c > 1.0e-6 ? c : 1.0;
}

double deepest_penetration(const std::vector<const MethodCapacity*>& methods, bool vertical) {
    double deepest = 0.0;
    for (const MethodCapacity* m : methods) {
        for (const CapacityRow& r : m->rows) {
            // Tip depth for the depth axes, length below ground for penetration; with no rows the
            // result is 0 and depth_axes then uses 1.
            deepest = std::max(deepest, vertical ? r.tip_depth : r.length_below_ground);
        }
    }
    return deepest;
}

std::string colour(int id) {
    // A gnuplot line colour clause; callers that need a text colour drop its leading "lc ".
    return "lc rgb '" + std::string(style_of(id).colour) + "'";
}

// 1. One method table against penetration.
Figure method_figure(const Result& result, const MethodCapacity& m, const Options& options) {
    const UnitNames units = unit_names(result);
    Figure figure{"capacity-" + std::string(style_of(m.id).slug),
                  std::string(style_of(m.id).name) + ": capacity against penetration",
                  {}};
    Script s(options.format, result);
    s.begin(figure, 760, 900);
    s.caption();
    // This method's rows alone set the depth of its figure.
    const double y_max = deepest_penetration({&m}, false);
    s.depth_axes(std::string("Penetration below ground (") + units.length + ")",
                 std::string("Force (") + units.force + ")", y_max);
    // Soil depths divided by the cosine become penetrations along a battered pile.
    s.soil_lines(y_max, 1.0 / cosine_of_batter(result));
    s.datablock("rows");
    s.line("# penetration, skin friction, end bearing, ultimate capacity, plug governs (1)");
    bool any_plug = false;
    for (const CapacityRow& r : m.rows) {
        s.row({r.length_below_ground, r.skin_friction, r.end_bearing, r.ultimate,
               r.plugged ? 1.0 : 0.0});
        any_plug = any_plug || r.plugged;
    }
    s.end_block();
    const std::string c = colour(m.id);
    // The fourth key entry exists only when the table has a plug column and some row is plugged.
    s.key_below(m.plug_column && any_plug ? 4 : 3, 2);
    s.line("plot $rows using 2:1 with lines lw 1.6 dt 2 " + c + " title 'Skin friction', \\");
    s.line(std::string("     $rows using 3:1 with lines lw 1.6 dt 3 ") + c + " title '" +
           (m.self_weight ? "Self weight (tension)" : "End bearing") + "', \\");
    // Written without a line end so the plug series can continue the same plot command; line("")
    // ends it.
    s.raw("     $rows using 4:1 with lines lw 2.6 " + c + " title 'Ultimate capacity'");
    if (m.plug_column && any_plug) {
        // Points at the end bearing value only where column 5 is set; other rows give NaN and are
        // skipped.
        s.raw(", \\\n     $rows using ($5 > 0 ? $3 : NaN):1 with points pt 6 ps 0.7 " + c +
              " title 'Plug governs (*)'");
    }
    s.line("");
    figure.script = s.take();
    return figure;
}

// 2. Ultimate capacity of every method table, with the design load when given.
Figure all_methods_figure(const Result& result, const std::vector<const MethodCapacity*>& methods,
                          const Options& options) {
    const UnitNames units = unit_names(result);
    Figure figure{"capacity-all", "Ultimate capacity of every method", {}};
    Script s(options.format, result);
    s.begin(figure, 760, 900);
    s.caption();
    const double y_max = deepest_penetration(methods, false);
    s.depth_axes(std::string("Penetration below ground (") + units.length + ")",
                 std::string("Ultimate capacity (") + units.force + ")", y_max);
    s.soil_lines(y_max, 1.0 / cosine_of_batter(result));
    for (std::size_t i = 0; i < methods.size(); ++i) {
        // Blocks m1, m2 and so on follow the order of `methods`, the same numbers the plot command
        // uses.
        s.datablock("m" + std::to_string(i + 1));
        for (const CapacityRow& r : methods[i]->rows) s.row({r.length_below_ground, r.ultimate});
        s.end_block();
    }
    std::vector<LoadReach> reach;
    if (options.load) {
        const double q = *options.load;
        // load_reach walks table_methods in the same order, so reach[i] belongs to methods[i] as
        // figure_scripts passes them.
        reach = load_reach(result, q);
        // Labels go to the left of the load line when it stands in the right part of the plot.
        double largest = 0.0;
        for (const MethodCapacity* m : methods) {
            for (const CapacityRow& r : m->rows) largest = std::max(largest, r.ultimate);
        }
        // With a largest ultimate capacity of 1000 and Q at 700, the load label stands to the left
        // of the line.
        const std::string side = q > 0.6 * largest ? " right offset -0.6,0" : " left offset 0.6,0";
        s.line("set arrow from first " + number(q) + ", graph 0 to first " + number(q) +
               ", graph 1 nohead lw 1.5 dt 1 lc rgb '#000000' front");
        s.line("set label 'Q = " + short_number(q) + " " + units.force + "' at first " + number(q) +
               ", graph 0.985" + side + " font ',10'");
        s.datablock("reach");
        s.line("# load, penetration, method number in this figure");
        for (std::size_t i = 0; i < reach.size(); ++i) {
            if (reach[i].penetration) {
                // Only methods whose capacity reaches Q get a row; column 3 carries the method's
                // number.
                s.row({q, *reach[i].penetration, static_cast<double>(i + 1)});
            }
        }
        s.end_block();
        // A label that would overlap the one before it goes to the other side of the line, or
        // is left out when both sides are taken (its point stays; the console lists it).
        const std::string other = q > 0.6 * largest ? " left offset 0.6,0" : " right offset -0.6,0";
        std::vector<std::pair<double, std::size_t>> order;
        for (std::size_t i = 0; i < reach.size(); ++i) {
            if (reach[i].penetration) order.push_back({*reach[i].penetration, i});
        }
        // Sorted by depth, so each label is checked against the nearest shallower label on each
        // side.
        std::sort(order.begin(), order.end());
        // Three percent of the depth axis: with y_max 100, labels at 10, 11 and 12 go to the first
        // side, the other side, and the third is left out.
        const double close = 0.03 * y_max;
        double last_side = -1.0e300, last_other = -1.0e300;
        for (const auto& [depth, i] : order) {
            std::string where;
            if (depth - last_side >= close) {
                where = side;
                last_side = depth;
            } else if (depth - last_other >= close) {
                where = other;
                last_other = depth;
            } else {
                continue;
            }
            s.line("set label '" + short_number(depth) + " " + units.length + "' at first " +
                   number(q) + ", first " + number(depth) + where + " font ',9' tc " +
                   colour(methods[i]->id).substr(3));
        }
    }
    s.key_below(methods.size(), 4);
    s.raw("plot ");
    for (std::size_t i = 0; i < methods.size(); ++i) {
        if (i > 0) s.raw(", \\\n     ");
        s.raw("$m" + std::to_string(i + 1) + " using 2:1 with lines lw 2 " +
              colour(methods[i]->id) + " title '" + std::string(style_of(methods[i]->id).name) +
              "'");
    }
    if (options.load) {
        for (std::size_t i = 0; i < methods.size(); ++i) {
            // A dot only for methods that reach Q, picked out of the reach block by the number in
            // column 3.
            if (!reach[i].penetration) continue;
            s.raw(", \\\n     $reach using ($3 == " + std::to_string(i + 1) +
                  " ? $1 : NaN):2 with points pt 7 ps 1 " + colour(methods[i]->id) + " notitle");
        }
    }
    s.line("");
    figure.script = s.take();
    return figure;
}

// 3. Unit side friction of every method table against depth.
Figure unit_friction_figure(const Result& result, const std::vector<const MethodCapacity*>& methods,
                            const Options& options) {
    const UnitNames units = unit_names(result);
    Figure figure{"unit-friction", "Unit side friction against depth", {}};
    Script s(options.format, result);
    s.begin(figure, 760, 900);
    s.caption();
    // Unit friction is plotted against tip depth, so the axis uses tip depths and the soil needs
    // no scaling.
    const double y_max = deepest_penetration(methods, true);
    s.depth_axes(std::string("Depth below ground (") + units.length + ")",
                 std::string("Unit side friction (") + units.stress + ")", y_max);
    s.soil_lines(y_max, 1.0);
    for (std::size_t i = 0; i < methods.size(); ++i) {
        s.datablock("m" + std::to_string(i + 1));
        for (const CapacityRow& r : methods[i]->rows) s.row({r.tip_depth, r.unit_side_friction});
        s.end_block();
    }
    s.key_below(methods.size(), 4);
    s.raw("plot ");
    for (std::size_t i = 0; i < methods.size(); ++i) {
        if (i > 0) s.raw(", \\\n     ");
        s.raw("$m" + std::to_string(i + 1) + " using 2:1 with lines lw 1.8 " +
              colour(methods[i]->id) + " title '" + std::string(style_of(methods[i]->id).name) +
              "'");
    }
    s.line("");
    figure.script = s.take();
    return figure;
}

std::string transfer_name(const Result& result) {
    return std::string(style_of(result.load_settlement.transfer_method).name);
}

// 4. Load against movement at the head and at the tip.
Figure settlement_figure(const Result& result, const Options& options) {
    const UnitNames units = unit_names(result);
    const LoadSettlementResult& ls = result.load_settlement;
    Figure figure{"load-settlement",
                  "Load\xE2\x80\x93settlement (t-z curves of " + transfer_name(result) + ")",
                  {}};
    Script s(options.format, result);
    s.begin(figure, 760, 760);
    s.caption();
    double y_max = 0.0;
    for (const SettlementPoint& p : ls.curve) {
        // Both movements, already in the plotted unit, set the depth of the movement axis.
        y_max = std::max({y_max, p.head_movement * units.movement_factor,
                          p.tip_movement * units.movement_factor});
    }
    s.depth_axes(std::string("Movement (") + units.movement + ")",
                 std::string("Load (") + units.force + ")", y_max);
    s.datablock("curve");
    s.line("# head load, head movement, tip load, tip movement");
    for (const SettlementPoint& p : ls.curve) {
        s.row({p.head_load, p.head_movement * units.movement_factor, p.tip_load,
               p.tip_movement * units.movement_factor});
    }
    s.end_block();
    const std::string c = colour(ls.transfer_method);
    s.key_below(2, 2);
    s.line("plot $curve using 1:2 with linespoints lw 2.2 pt 7 ps 0.6 " + c +
           " title 'Pile head', \\");
    s.line("     $curve using 3:4 with linespoints lw 1.6 dt 2 pt 6 ps 0.6 " + c +
           " title 'Pile tip'");
    figure.script = s.take();
    return figure;
}

// 5. Axial load along the pile for every tip movement.
Figure distribution_figure(const Result& result, const Options& options) {
    const UnitNames units = unit_names(result);
    const LoadSettlementResult& ls = result.load_settlement;
    const double c = cosine_of_batter(result);
    Figure figure{
        "load-distribution", "Load distribution along the pile for each tip movement", {}};
    Script s(options.format, result);
    s.begin(figure, 900, 900);
    s.caption();
    // Stickup plus embedded length along the pile, times the cosine, gives the vertical distance
    // from head to tip.
    const double head_to_tip = (result.input.stickup_length + result.input.embedded_length) * c;
    s.depth_axes(std::string("Depth below the pile head (") + units.length + ")",
                 std::string("Axial load (") + units.force + ")", head_to_tip);
    s.line("set key outside right top vertical box title 'Tip movement'");
    s.line(
        "set palette defined (0 '#440154', 1 '#3b528b', 2 '#21918c', 3 '#5ec962', "
        "4 '#a8c020')");
    s.line("unset colorbox");
    const double ground = result.input.stickup_length * c;
    // The ground line appears only when the pile stands above ground.
    if (ground > 1.0e-6) {
        s.line("set arrow from graph 0, first " + number(ground) + " to graph 1, first " +
               number(ground) + " nohead lw 1.4 lc rgb '#6d4c41' back");
        s.line("set label 'Ground' at graph 0.99, first " + number(ground) +
               " right offset 0,0.55 tc rgb '#6d4c41' font ',10'");
    }
    s.datablock("load");
    s.line("# depth below the head, average axial load; one block per tip movement");
    for (std::size_t i = 0; i < ls.distributions.size(); ++i) {
        // Two blank lines start a new dataset, so "index i" in the plot command picks the i-th tip
        // movement.
        if (i > 0) s.raw("\n\n");
        for (const DistributionPoint& p : ls.distributions[i].segments) {
            s.row({p.position * c, p.load});
        }
    }
    s.end_block();
    s.raw("plot ");
    const std::size_t n = ls.distributions.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) s.raw(", \\\n     ");
        // Spreads the palette from 0 to 1: five movements take 0, 0.25, 0.5, 0.75 and 1; a single
        // one takes 0.
        const double frac = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
        s.raw("$load index " + std::to_string(i) + " using 2:1 with lines lw 1.4 lc palette frac " +
              number(frac) + " title '" +
              short_number(ls.distributions[i].tip_movement * units.movement_factor) + " " +
              units.movement + "'");
    }
    s.line("");
    figure.script = s.take();
    return figure;
}

// One panel of t-z curves coloured by their depth.
void tz_panel(Script& s, const std::vector<TzCurve>& curves, const std::string& block,
              const std::string& title, const UnitNames& units) {
    s.datablock(block);
    s.line("# load transfer, movement, depth below ground; one block per curve");
    bool first = true;
    double deepest = 0.0;
    double largest_movement = 0.0;
    for (const TzCurve& curve : curves) {
        // A curve without points writes nothing, not even a separating line.
        if (curve.points.empty()) continue;
        // One blank line between curves keeps gnuplot from joining the end of one curve to the
        // start of the next.
        if (!first) s.raw("\n");
        first = false;
        deepest = std::max(deepest, curve.depth);
        for (const CurvePoint& p : curve.points) {
            s.row({p.load, p.movement * units.movement_factor, curve.depth});
        }
        // The last point of a curve only carries its residual value far out (a hundred times
        // the peak movement): the axis ends a little past the point before it.
        const std::size_t shown =
            curve.points.size() >= 3 ? curve.points.size() - 2 : curve.points.size() - 1;
        largest_movement =
            std::max(largest_movement, 1.25 * curve.points[shown].movement * units.movement_factor);
    }
    s.end_block();
    // Every panel sets its own title, labels and ranges, since settings carry over to the next
    // panel of the multiplot.
    s.line("set title " + s.label(title) + " font ',13'");
    s.line("set x2label " + s.label(std::string("Load transfer (") + units.tz_stress + ")"));
    s.line("set ylabel " + s.label(std::string("Movement (") + units.movement + ")"));
    s.line("set yrange [" + number(largest_movement > 0.0 ? largest_movement : 1.0) + ":0]");
    s.line("set cbrange [0:" + number(deepest > 0.0 ? deepest : 1.0) + "]");
    s.line("set colorbox vertical user origin graph 1.04, graph 0 size graph 0.04, graph 1");
    s.line("set cblabel " + s.label(std::string("Depth below ground (") + units.length + ")"));
    s.line("plot $" + block + " using 1:2:3 with lines lw 1.2 lc palette notitle");
}

bool has_points(const std::vector<TzCurve>& curves) {
    return std::any_of(curves.begin(), curves.end(),
                       [](const TzCurve& c) { return !c.points.empty(); });
}

// 6. t-z curves of the analysis nodes, of the verification depths, and the tip curve.
Figure transfer_figure(const Result& result, const Options& options) {
    const UnitNames units = unit_names(result);
    const LoadSettlementResult& ls = result.load_settlement;
    const bool nodes = has_points(ls.node_curves);
    const bool verification = has_points(result.verification);
    // One to three panels, each 600 pixels wide; the tip curve is always drawn.
    const int panels = 1 + (nodes ? 1 : 0) + (verification ? 1 : 0);
    Figure figure{"transfer-curves",
                  "Load-transfer curves (" + transfer_name(result) + ") and tip curve",
                  {}};
    Script s(options.format, result);
    s.begin(figure, 600 * panels, 760);
    // The heading becomes a screen label over all panels, as each panel uses the title for itself.
    s.line("unset title");
    s.caption();
    s.line("set label " + s.label(figure.heading) +
           " at screen 0.5, screen 0.97 center font ',14'");
    s.line("set link x2");
    s.line("unset xtics");
    s.line("set x2tics nomirror");
    s.line("set ytics nomirror");
    s.line("set xrange [*<0:0<*]");
    s.line("set grid x2tics ytics lc rgb '#d8d8d8' lw 0.6");
    s.line(
        "set palette defined (0 '#440154', 1 '#3b528b', 2 '#21918c', 3 '#5ec962', "
        "4 '#a8c020')");
    // Spacing shrinks with the panel count so wider pictures keep panels of similar width.
    s.line("set multiplot layout 1," + std::to_string(panels) +
           " margins 0.06,0.97,0.13,0.82 spacing " + number(0.38 / panels) + ",0");
    if (nodes) {
        tz_panel(s, ls.node_curves, "tz", "t-z curves of the analysis", units);
        // The caption and heading labels were drawn with this panel; clearing them keeps later
        // panels from drawing them again.
        s.line("unset label");
    }
    if (verification) {
        tz_panel(s, result.verification, "verification", "t-z curves at the verification depths",
                 units);
        s.line("unset label");
    }
    s.datablock("tip");
    s.line("# tip load, tip movement");
    double y_max = 0.0;
    for (const CurvePoint& p : ls.tip_curve) {
        s.row({p.load, p.movement * units.movement_factor});
        y_max = std::max(y_max, p.movement * units.movement_factor);
    }
    s.end_block();
    // Only the t-z panels carry a depth colour bar.
    s.line("unset colorbox");
    s.line("set title 'Tip curve (q-w)' font ',13'");
    s.line("set x2label " + s.label(std::string("Tip load (") + units.force + ")"));
    s.line("set ylabel " + s.label(std::string("Tip movement (") + units.movement + ")"));
    s.line("set yrange [" + number(y_max > 0.0 ? y_max : 1.0) + ":0]");
    s.line("plot $tip using 1:2 with linespoints lw 2 pt 7 ps 0.6 " + colour(ls.transfer_method) +
           " notitle");
    s.line("unset multiplot");
    figure.script = s.take();
    return figure;
}

bool has_cone_data(const Result& result) {
    // Cone data come from a CPT data file or from soil points with a cone resistance of at least
    // 1e-5.
    if (!result.input.cpt.empty()) return true;
    return std::any_of(result.input.soil.begin(), result.input.soil.end(),
                       [](const SoilPoint& p) { return p.cpt_qc >= 1.0e-5; });
}

// 7. Cone resistance against depth: the CPT data file and column 12 of the soil data.
Figure cone_figure(const Result& result, const Options& options) {
    const UnitNames units = unit_names(result);
    Figure figure{"cone", "Cone resistance against depth", {}};
    Script s(options.format, result);
    s.begin(figure, 760, 900);
    s.caption();
    // The profile depth is the least depth shown; a deeper CPT point extends the axis.
    double y_max = result.input.soil_profile_depth;
    for (const CptPoint& p : result.input.cpt) y_max = std::max(y_max, p.depth);
    s.depth_axes(std::string("Depth below ground (") + units.length + ")",
                 std::string("Cone resistance qc (") + units.stress + ")", y_max);
    s.soil_lines(y_max, 1.0);
    s.datablock("cpt");
    // Cone resistance is multiplied by the unit factor before it is plotted.
    for (const CptPoint& p : result.input.cpt) s.row({p.depth, p.qc * units.cone_factor});
    s.end_block();
    s.datablock("soil");
    for (const SoilPoint& p : result.input.soil) {
        // Points below 1e-5 carry no cone value and are left out, the same test as has_cone_data.
        if (p.cpt_qc >= 1.0e-5) s.row({p.depth, p.cpt_qc * units.cone_factor});
    }
    s.end_block();
    const bool soil_cone = std::any_of(result.input.soil.begin(), result.input.soil.end(),
                                       [](const SoilPoint& p) { return p.cpt_qc >= 1.0e-5; });
    // One key entry for each series that is drawn.
    s.key_below((result.input.cpt.empty() ? 0 : 1) + (soil_cone ? 1 : 0), 2);
    s.raw("plot ");
    bool any = false;
    if (!result.input.cpt.empty()) {
        s.raw("$cpt using 2:1 with lines lw 1.4 lc rgb '#37474f' title 'CPT data file'");
        any = true;
    }
    if (soil_cone) {
        if (any) s.raw(", \\\n     ");
        s.raw(
            "$soil using 2:1 with linespoints lw 1.2 pt 5 ps 0.7 lc rgb '#ef6c00' "
            "title 'Soil data points'");
    }
    s.line("");
    figure.script = s.take();
    return figure;
}

}  // namespace

std::optional<Format> parse_format(std::string_view name) {
    // Names match exactly; any other spelling gives no format.
    if (name == "svg") return Format::svg;
    if (name == "png") return Format::png;
    if (name == "pdf") return Format::pdf;
    return std::nullopt;
}

const char* extension(Format format) {
    switch (format) {
        case Format::png:
            return "png";
        case Format::pdf:
            return "pdf";
        // Every other value takes the SVG extension.
        default:
            return "svg";
    }
}

const char* soil_name(int type, const char* unknown) {
    // Codes 1 to 3 have names; any other code gives `unknown`.
    switch (type) {
        case 1:
            return "Sand";
        case 2:
            return "Clay";
        case 3:
            return "Silt";
        default:
            return unknown;
    }
}

std::string short_number(double value) {
    char text[32];
    // Four significant digits: 1234.56 gives "1235", 123456 gives "1.235e+05".
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

std::string_view method_colour(int method_id) {
    return style_of(method_id).colour;
}

UnitNames unit_names(const Result& result) {
    // Only unit system 1 takes the English labels and factors; every other code takes the SI set,
    // whose factors scale movements and cone resistance before plotting.
    if (result.units.system == 1) return {"ft", "kip", "ksf", "psi", "in", 1.0, 0.001};
    return {"m", "kN", "kPa", "kPa", "mm", 1000.0, 1.0};
}

std::vector<const MethodCapacity*> table_methods(const Result& result) {
    std::vector<const MethodCapacity*> methods;
    for (const MethodCapacity& m : result.methods) {
        // Only printed tables with at least one row are drawn or searched.
        if (m.printed && !m.rows.empty()) methods.push_back(&m);
    }
    return methods;
}

std::vector<LoadReach> load_reach(const Result& result, double load) {
    std::vector<LoadReach> reach;
    for (const MethodCapacity* m : table_methods(result)) {
        LoadReach r{m->id, std::string(style_of(m->id).name), std::nullopt};
        for (const CapacityRow& row : m->rows) {
            // The first row, in table order, whose ultimate capacity reaches the load gives the
            // penetration; a method that never reaches it keeps no value.
            if (row.ultimate >= load) {
                r.penetration = row.length_below_ground;
                break;
            }
        }
        reach.push_back(r);
    }
    return reach;
}

std::vector<Figure> figure_scripts(const Result& result, const Options& options) {
    std::vector<Figure> figures;
    // An incomplete run gives no figures at all.
    if (!result.completed()) return figures;
    const std::vector<const MethodCapacity*> methods = table_methods(result);
    for (const MethodCapacity* m : methods) figures.push_back(method_figure(result, *m, options));
    if (!methods.empty()) {
        figures.push_back(all_methods_figure(result, methods, options));
        figures.push_back(unit_friction_figure(result, methods, options));
    }
    // The settlement figures need a load-settlement curve; the transfer figure needs a tip curve
    // as well.
    if (result.load_settlement.ran && !result.load_settlement.curve.empty()) {
        figures.push_back(settlement_figure(result, options));
        figures.push_back(distribution_figure(result, options));
        if (!result.load_settlement.tip_curve.empty()) {
            figures.push_back(transfer_figure(result, options));
        }
    }
    // The cone figure needs the input read and some cone data in it.
    if (result.input_read && has_cone_data(result)) figures.push_back(cone_figure(result, options));
    return figures;
}

}  // namespace korva::figures
