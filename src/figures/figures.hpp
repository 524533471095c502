// The standard figures of a run, as gnuplot scripts made from its Result alone (never from the
// report or the plot data file):
//   capacity-<method>  skin friction, end bearing (or self weight) and ultimate capacity of one
//                      method table against penetration, with the soil layers and water table
//   capacity-all       ultimate capacity of every method table; with a design load, the load and
//                      the shallowest penetration of each method that carries it
//   unit-friction      unit side friction of every method table against depth
//   load-settlement    head and tip load against head and tip movement
//   load-distribution  axial load along the pile for every tip movement
//   transfer-curves    t-z curves of the analysis (and of the verification depths) and the q-w
//                      curve of the tip
//   cone               cone resistance against depth, when the run has cone data
// Depths and movements point down, forces run along the top axis, every axis names its unit, and
// each method keeps one colour in every figure. Each script carries its data inline and writes
// <name>.<format> into the folder gnuplot runs in, so it can be restyled and drawn again alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korva/result.hpp"

namespace korva::figures {

enum class Format { svg, png, pdf };

// "svg", "png" or "pdf"; nullopt for anything else.
std::optional<Format> parse_format(std::string_view name);
const char* extension(Format format);

struct Options {
    Format format = Format::svg;
    std::optional<double> load;  // design load (force unit of the run)
};

struct Figure {
    std::string name;     // file stem: "capacity-fhwa"
    std::string heading;  // what it shows: "FHWA: capacity against penetration"
    std::string script;   // the gnuplot script that draws <name>.<format>
};

// The figures of a run, in the order above; none when the run stopped before its results.
std::vector<Figure> figure_scripts(const Result& result, const Options& options);

// The colour of a method (id 1..9) in every figure and on the page, "#rrggbb".
std::string_view method_colour(int method_id);

// The name of a soil type (1 sand, 2 clay, 3 silt); `unknown` for any other code.
const char* soil_name(int type, const char* unknown);

// A value as a person reads it in a label or a table cell: up to four significant digits.
std::string short_number(double value);

// Axis units of a run: English ft, kip, ksf, psi, in; SI m, kN, kPa, kPa, mm.
struct UnitNames {
    const char* length;
    const char* force;
    const char* stress;      // unit side friction, cone resistance
    const char* tz_stress;   // load transfer of the t-z curves
    const char* movement;    // pile and tip movements
    double movement_factor;  // from the Result's movement unit (in or m) to `movement`
    double cone_factor;      // from the CPT data's unit (psf or kPa) to `stress`
};
UnitNames unit_names(const Result& result);

// The shallowest penetration at which a method's ultimate capacity reaches a load.
struct LoadReach {
    int method_id = 0;
    std::string method;
    std::optional<double> penetration;  // nullopt: no penetration of the run carries the load
};
// One entry per method table, in table order.
std::vector<LoadReach> load_reach(const Result& result, double load);

// The methods whose tables the report prints, in report order.
std::vector<const MethodCapacity*> table_methods(const Result& result);

}  // namespace korva::figures
