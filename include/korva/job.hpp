// A job described by name: the pile, the soil as layers with a water table, the methods and the
// options, in the units stated once for the whole job. Read from and written to a job file (TOML
// for people, JSON for programs; docs/job-format.md) and converted both ways to the input data
// file and the CPT data file the engine reads (docs/input-format.md).
//
//     std::string error;
//     std::optional<korva::JobSpec> spec = korva::read_job_file("job.toml", &error);
//     if (!spec) { std::cerr << error; return; }       // "job.toml:14: layers[2].bottom: ..."
//     korva::Result result = korva::run(*spec);        // report and plot data kept in memory
//
// Every value keeps the unit the input data file gives it (docs/input-format.md, "Units as
// typed"): English ft, in, psf, pcf, psi; SI m, mm, kPa, kN/m3, kPa. A field the input data file
// fills with 0 for "the program's value" or "no limit" is left out here (or written as a word
// inside a top/bottom pair).
//
// Self-contained: standard library only; C++17 or later (C++20 for ==).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "korva/api.hpp"
#include "korva/korva.hpp"

// Two jobs (and their parts) compare equal field by field, in C++20 and later.
#if __cplusplus >= 202002L || (defined(_MSVC_LANG) && _MSVC_LANG >= 202002L)
#define KORVA_JOB_EQUALITY(Type) friend bool operator==(const Type&, const Type&) = default;
#else
#define KORVA_JOB_EQUALITY(Type)
#endif

namespace korva {

enum class JobUnits { english, si };

// The seven pile types; a steel pipe is open- or closed-ended by its type, the others by
// PileSpec::closed_end.
enum class PileType {
    open_pipe,       // steel pipe pile (or the non-tapered portion of a monotube), open-ended
    closed_pipe,     // the same, closed-ended
    timber,          //
    concrete,        // precast concrete
    step_taper,      // Raymond step-taper
    uniform_taper,   // Raymond uniform taper
    h_pile,          // steel H-pile
    monotube_taper,  // tapered portion of a monotube pile
};

// The nine methods, in the order of the input data file.
enum class Method { fhwa, usace, revised_lambda, api_rp2a, general, ngi, icp_mtd, fugro, uwa };

enum class SoilKind { sand, clay, silt };

// The value at one end of a layer: a number, or a word that the input data file writes as a code
// (0 for the program's value or for no limit; the API table's limit of sand for friction).
struct LayerEnd {
    enum class Word { number, program, no_limit, api_table };
    Word word = Word::number;
    double number = 0.0;  // when word is number

    static LayerEnd of(double value) { return {Word::number, value}; }
    static LayerEnd program() { return {Word::program, 0.0}; }
    static LayerEnd no_limit() { return {Word::no_limit, 0.0}; }
    static LayerEnd api_table() { return {Word::api_table, 0.0}; }
    KORVA_JOB_EQUALITY(LayerEnd)
};

// A layer's value at its top and at its bottom, linear in between (one value in the file when
// both ends are equal).
struct LayerValue {
    LayerEnd top;
    LayerEnd bottom;

    static LayerValue constant(LayerEnd end) { return {end, end}; }
    static LayerValue linear(double top_value, double bottom_value) {
        return {LayerEnd::of(top_value), LayerEnd::of(bottom_value)};
    }
    KORVA_JOB_EQUALITY(LayerValue)
};

// One soil layer from `top` to `bottom` (length, depths below the ground). Every value is given
// at the top and the bottom. Field names in the job file are those of the members; defaults are
// the values a field left out takes.
struct LayerSpec {
    std::string name;  // optional; the input data file keeps it in the comment of its points
    double top = 0.0;
    double bottom = 0.0;
    SoilKind soil = SoilKind::sand;
    LayerValue unit_weight;  // total unit weight (pcf, kN/m3); the deck gets effective weights
    LayerValue earth_pressure_coefficient = LayerValue::constant(LayerEnd::program());  // K
    LayerValue friction_angle = LayerValue::linear(0, 0);  // degrees; 0 at sand: from blow count
    LayerValue bearing_factor = LayerValue::constant(LayerEnd::program());      // Nq or Nc
    LayerValue max_unit_friction = LayerValue::constant(LayerEnd::no_limit());  // stress
    LayerValue max_unit_bearing = LayerValue::constant(LayerEnd::no_limit());   // stress
    LayerValue undrained_strength = LayerValue::linear(0, 0);                   // stress
    LayerValue remolded_strength = LayerValue::linear(0, 0);  // stress; clay and silt
    LayerValue blow_count = LayerValue::linear(0, 0);         // sand
    LayerValue yield_stress_ratio = LayerValue::linear(0, 0);
    LayerValue plasticity_index = LayerValue::linear(0, 0);    // %
    LayerValue cone_resistance = LayerValue::linear(0, 0);     // stress; 0: the cone data table
    LayerValue unit_skin_friction = LayerValue::linear(0, 0);  // stress, the general method
    LayerValue unit_end_bearing = LayerValue::linear(0, 0);    // stress, the general method
    LayerValue lrfd_friction_factor = LayerValue::linear(1, 1);
    LayerValue lrfd_bearing_factor = LayerValue::linear(1, 1);
    LayerValue method_parameter = LayerValue::constant(LayerEnd::program());  // FHWA / USACE
    LayerValue z_peak = LayerValue::constant(LayerEnd::program());            // small length
    LayerValue t_residual = LayerValue::constant(LayerEnd::program());        // ratio
    KORVA_JOB_EQUALITY(LayerSpec)
};

struct WaterTableSpec {
    double depth = 0.0;        // length below the ground
    double unit_weight = 0.0;  // pcf or kN/m3; the job file's default is 62.4 or 9.8
    KORVA_JOB_EQUALITY(WaterTableSpec)
};

enum class SectionArea { geometry, given, table };

struct SectionRowSpec {
    double distance = 0.0;  // along the pile (length)
    double area = 0.0;      // in2 or m2
    KORVA_JOB_EQUALITY(SectionRowSpec)
};

struct PileSpec {
    PileType type = PileType::open_pipe;
    bool closed_end = false;                   // for the types other than pipes
    std::optional<double> perimeter;           // small length; absent: a round pile
    std::optional<double> tip_area;            // area
    std::optional<double> outside_diameter;    // small length; may be absent with a perimeter
    double inside_diameter = 0.0;              // small length
    double elastic_modulus = 0.0;              // psi or kPa
    double length = 0.0;                       // length
    double stickup = 0.0;                      // length above the ground
    std::optional<double> end_section_length;  // length; absent: no enhanced end
    std::optional<double> end_section_inside_diameter;  // small length
    double batter = 0.0;                                // degrees
    double taper_angle = 0.0;                           // degrees
    double zero_friction_length = 0.0;                  // length
    SectionArea section_area = SectionArea::geometry;
    std::optional<double> cross_section_area;  // area, used with section_area given
    std::vector<SectionRowSpec> sections;      // used with section_area table
    KORVA_JOB_EQUALITY(PileSpec)
};

enum class CptMethods { off, on, echo_only };
enum class UsaceCriticalDepth { density, stress, given };
enum class Plug { computed, plugged, unplugged };

struct AnalysisSpec {
    double increment = 0.0;  // length
    int print_interval = 1;
    std::optional<double> profile_depth;  // length; absent: the bottom of the last layer
    std::vector<Method> tables;           // the methods whose capacity table is printed
    CptMethods cpt_methods = CptMethods::off;
    bool tension = false;
    double tension_factor = 1.0;
    bool icp_clay_drained = false;
    Plug plug = Plug::computed;
    bool usace_long_pile = false;
    UsaceCriticalDepth usace_critical_depth_rule = UsaceCriticalDepth::density;
    std::optional<double> usace_critical_depth;  // length
    KORVA_JOB_EQUALITY(AnalysisSpec)
};

struct TzMultiplierSpec {
    double depth = 0.0;
    double load = 1.0;
    double movement = 1.0;
    KORVA_JOB_EQUALITY(TzMultiplierSpec)
};

struct SettlementSpec {
    Method transfer_method = Method::api_rp2a;
    bool factored_unit_values = false;
    std::vector<double> verification_depths;  // length
    std::vector<TzMultiplierSpec> tz_multipliers;
    std::vector<double> tip_movements;  // in or m, as the input data file takes them
    std::optional<std::pair<double, double>> tip_curve_multipliers;  // load, movement
    KORVA_JOB_EQUALITY(SettlementSpec)
};

struct ConePointSpec {
    double depth = 0.0;            // length
    double cone_resistance = 0.0;  // psf or kPa
    KORVA_JOB_EQUALITY(ConePointSpec)
};

struct JobSpec {
    JobUnits units = JobUnits::english;
    std::string title;
    std::string designer;
    std::string job_number;
    PileSpec pile;
    AnalysisSpec analysis;
    SettlementSpec settlement;
    std::optional<WaterTableSpec> water_table;
    std::vector<LayerSpec> layers;
    std::vector<ConePointSpec> cone;
    KORVA_JOB_EQUALITY(JobSpec)
};

enum class JobSyntax { toml, json };

// The syntax a file name asks for (.toml, .json), or nothing.
KORVA_API std::optional<JobSyntax> job_syntax_of(std::string_view file_name);

// Reads a job file's text. On failure returns nothing and sets `error` to one line per problem,
// "<name>:<line>: <field path>: <what>", e.g. "job.toml:31: layers[2].bottom: 12.0 is above
// top 15.0" (layers[1] is the first layer). Nothing is run.
KORVA_API std::optional<JobSpec> parse_job(std::string_view text, JobSyntax syntax,
                                           std::string_view name, std::string* error) noexcept;

// Reads the job file at `path` (its syntax from its extension).
KORVA_API std::optional<JobSpec> read_job_file(const std::string& path,
                                               std::string* error) noexcept;

// The problems of a job as "<field path>: <what>" (empty: the job can be run).
KORVA_API std::vector<std::string> check_job(const JobSpec& spec);

// The job file's text (TOML with the unit of each value in a comment; JSON with two-space
// indentation). Fields at their defaults are left out.
KORVA_API std::string job_to_toml(const JobSpec& spec);
KORVA_API std::string job_to_json(const JobSpec& spec);

// The input data file and the CPT data file of a checked job.
struct JobDeck {
    std::string input;
    std::string cpt;
};
KORVA_API JobDeck job_to_deck(const JobSpec& spec);

// A job from an input data file and a CPT data file (empty: no cone data). Returns nothing with
// `error` set when the files cannot be read. `losses` receives one line for each value the job
// cannot hold as the files give it (empty: the job writes the same files back).
KORVA_API std::optional<JobSpec> job_from_deck(std::string_view input, std::string_view cpt,
                                               std::string_view name,
                                               std::vector<std::string>* losses,
                                               std::string* error) noexcept;

// A Job (korva.hpp) for a checked JobSpec: its input and CPT data as texts, named `name` in the
// report header, outputs kept in memory (change Job::outputs and the control lines to write
// files).
KORVA_API Job job_from_spec(const JobSpec& spec, const std::string& name = "job.toml");

// Runs a JobSpec: the problems of check_job stop it (status 1, its message) before the engine
// runs. Never throws.
KORVA_API Result run(const JobSpec& spec) noexcept;

}  // namespace korva
