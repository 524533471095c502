// The structured result of one korva run: everything the report and the plot data file show,
// and the rows they leave out, as plain data. Every writer (report, plot data file, CSV, JSON,
// pictures, the front end's summary) reads this and nothing else.
//
// Self-contained: standard library only. Units follow the run's unit system (`units`):
//   English: lengths ft, small lengths (diameters, movements of the settlement curves) in,
//            forces kip, stresses ksf;
//   SI:      lengths m, small lengths mm as read (movements of the settlement curves in m),
//            forces kN, stresses kPa.
// The load-transfer curves keep the units of the load-settlement analysis: load transfer in psi
// (English) or kPa (SI), movements in in or m. Each field's comment names its unit.
//
// Indexes: every vector is indexed from 0. Method ids are the input order of the methods; their
// names, slugs and colours are the rows of korva/methods.hpp (method_rows(), method_row(id)).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korva {

// Version of the layout of Result; raised whenever a field changes meaning or is removed.
inline constexpr int kResultVersion = 1;

// Run status, as IKORVA returns it.
inline constexpr int kStatusCompleted = 0;
inline constexpr int kStatusStopped = 1;         // input stop, or wrong second handshake value
inline constexpr int kStatusWrongHandshake = 2;  // wrong first handshake value

// Unit system and the labels the report prints ("FT." / "M. " and so on, blank-padded).
struct ResultUnits {
    int system = 0;            // 1 English, 2 SI (other codes print SI labels)
    std::string length;        // "FT." / "M. "
    std::string small_length;  // "IN." / "MM."
    std::string force;         // "KIP" / "KN."
    std::string stress;        // "KSF" / "KPA"
    std::string density;       // "LB/FT^3" / "KN/M^3 "
    std::string area;          // "IN2" / "M2 "
    std::string modulus;       // "PSI" / "KPA"; blank for other codes
};

// One penetration of a method: the pile driven to length_below_ground.
struct CapacityRow {
    double length_below_ground = 0.0;  // along the pile (length)
    double tip_depth = 0.0;            // vertical depth of the tip: length x cos(batter) (length)
    double skin_friction = 0.0;        // cumulative, LRFD-factored (force)
    double end_bearing = 0.0;  // end bearing, or under tension the self weight (force), factored
    double ultimate = 0.0;     // skin_friction + end_bearing (force)
    double plug_length = 0.0;  // soil plug length of an open-ended pile (length)
    bool plugged = false;      // tip resistance set by the plug's friction ("*" in the report)
    double unit_side_friction = 0.0;  // at this penetration (stress)
};

// A method that ran, with its rows captured when its table was made.
struct MethodCapacity {
    int id = 0;                 // input order (korva/methods.hpp)
    std::string name;           // short name: the row's name in korva/methods.hpp
    std::string title;          // the report's table title without its frame: "FED. HWY. METHOD"
    int pass = 0;               // computation pass 1 or 2
    bool cone_based = false;    // the row's cone_based flag in korva/methods.hpp
    bool printed = false;       // its table is in the report (method flag set)
    bool self_weight = false;   // tension: end_bearing holds the self weight
    bool plug_column = false;   // its table shows the plug marker and plug length
    bool depth_column = false;  // battered pile: its table shows the tip depth beside the length
    std::vector<CapacityRow> rows;  // every penetration, k = 1..increment_count
};

// A warning or error line about the data, in the order written. With a method_id it is a line of
// that method's rule, written to the report while the method ran (before its table); method_id 0
// is the input check's console notice that the soil data stop above the pile tip plus two
// diameters (its lines joined by single blanks).
struct ResultWarning {
    std::string text;  // as written, without leading blanks
    int method_id = 0;
    double depth = 0.0;  // a method's warning: the top of the segment it concerns (length); else 0
};

// A point of a load-transfer (t-z) or tip (q-w) curve.
struct CurvePoint {
    double load = 0.0;      // unit load transfer t (psi / kPa) or tip load Q (kip / kN)
    double movement = 0.0;  // z or w (in / m)
};

// A t-z curve at a depth below ground.
struct TzCurve {
    int number = 0;        // as numbered in the report
    double depth = 0.0;    // below ground (length)
    bool in_range = true;  // verification curves only: false when the depth is outside the soil
    std::vector<CurvePoint> points;  // ten points; empty when not in range
};

// The load along the pile for one tip movement, one entry per pile segment from the tip up.
struct DistributionPoint {
    double position = 0.0;  // segment mid-point from the pile head, along the pile (length)
    double load = 0.0;      // average axial load in the segment (force)
    double movement = 0.0;  // mid-point movement (in / m)
};
struct LoadDistribution {
    double tip_movement = 0.0;  // in / m
    std::vector<DistributionPoint> segments;
};

// A point of the load-settlement curve.
struct SettlementPoint {
    double head_load = 0.0;      // force
    double head_movement = 0.0;  // in / m
    double tip_load = 0.0;       // force
    double tip_movement = 0.0;   // in / m
};

struct LoadSettlementResult {
    bool ran = false;         // the analysis was reached
    int transfer_method = 0;  // method id whose unit values feed the curves
    // False when the transfer method did not run in this run (a cone-based method with the cone
    // methods off, the general method without user values): every load below is then zero.
    bool transfer_method_ran = false;
    std::vector<TzCurve> layer_curves;  // the curves printed at the soil layers (report order)
    std::vector<TzCurve> node_curves;   // the curves at the analysis nodes, head to tip
    std::vector<CurvePoint> tip_curve;  // ten points, load in force units
    std::vector<LoadDistribution> distributions;  // one per tip movement, in list order
    std::vector<SettlementPoint> curve;           // one per tip movement
};

// One soil data point of the input.
struct SoilPoint {
    double depth = 0.0;                     // length
    int type = 0;                           // 1 sand, 2 clay, 3 silt, 0 any other code
    double effective_unit_weight = 0.0;     // lb/ft3 or kN/m3
    double friction_angle = 0.0;            // degrees
    double undrained_shear_strength = 0.0;  // ksf or kPa
    double cpt_qc = 0.0;                    // psf (English) or kPa, as read
    // All nineteen input columns in input order (column c at index c - 1), as stored by the
    // reader: maximum unit friction and bearing hold 9999999 when left unset.
    std::array<double, 19> columns{};
};

struct CptPoint {
    double depth = 0.0;  // length
    double qc = 0.0;     // cone resistance (stress)
};

// A soil data point as the input echo shows it: the stored columns, and the bearing capacity
// factors the program would use, computed from the friction angle by the engine.
struct EchoSoilPoint {
    double depth = 0.0;                  // length
    double soil_type = 0.0;              // as read: 1 sand, 2 clay, 3 silt (other codes kept)
    double earth_pressure_coef = 0.0;    // 0: the program assumes 0.8
    double effective_unit_weight = 0.0;  // lb/ft3 or kN/m3
    double friction_angle = 0.0;         // degrees
    double bearing_factor = 0.0;         // 0: the program's value below
    double max_unit_friction = 0.0;      // stress; 9999999 when unset
    double max_unit_bearing = 0.0;       // stress; 9999999 when unset
    bool friction_limit_unset = false;
    bool bearing_limit_unset = false;
    double undrained_shear_strength = 0.0;  // stress
    double remolded_shear_strength = 0.0;   // stress
    double blow_count = 0.0;                // yield stress ratio at clay points (cone methods)
    double plasticity_index = 0.0;          // %
    double cpt_qc = 0.0;                    // psf (English) or kPa, as read
    double unit_skin_friction = 0.0;        // psf (English) or kPa, as read
    double unit_end_bearing = 0.0;          // psf (English) or kPa, as read
    double lrfd_friction_factor = 0.0;
    double lrfd_bearing_factor = 0.0;
    double z_peak = 0.0;                  // in (English) or m (SI); 0: the program assumes 0.01 D
    double t_residual = 0.0;              // 0 at a clay point: the program assumes 0.9
    double program_bearing_factor = 0.0;  // bearing capacity factor at phi - 5 degrees
    double fhwa_nq = 0.0;                 // Nq of the FHWA chart at phi
    double usace_nq = 0.0;                // Nq of the USACE chart at phi
};

// A row of the cross section area table along the pile.
struct EchoSectionRow {
    double distance = 0.0;  // along the pile (length)
    double area = 0.0;      // in2 or m2
};

// Everything else the INPUT INFORMATION section of the report shows, after the model is
// completed (the section area computed from the geometry where it was not given).
struct InputEcho {
    bool captured = false;                   // the input passed its checks: the fields are set
    std::array<std::string, 3> title_lines;  // as read, blank-padded
    int reduced_unit_values = 0;             // 1: reduced unit values feed the t-z curves
    int usace_critical_depth_option = 0;     // 0 density, 1 stress 3,500 psf, 2 user depth
    double usace_critical_depth = 0.0;       // length
    int usace_long_pile = 0;                 // 1: long pile option
    int icp_clay_drained = 0;                // 1: drained condition for clay
    double tension_factor = 0.0;             // API reduction factor for tension loading
    double pile_perimeter = 0.0;             // small length; 0 for circular piles
    double tip_area = 0.0;                   // area as read
    double taper_angle = 0.0;                // degrees
    double elastic_modulus = 0.0;            // psi or kPa
    int section_area_mode = 0;               // > 1: a table of areas along the pile
    double section_area = 0.0;               // area
    std::vector<EchoSectionRow> sections;
    double end_section_length = 0.0;           // length
    double end_section_inside_diameter = 0.0;  // small length
    std::vector<EchoSoilPoint> soil;
};

// The banner and the report header: the control file's lines and the file names as written
// there (trailing blanks cut).
struct ReportHeading {
    std::string version_label;  // 12 characters, blank-padded
    std::array<std::string, 2> lines;
    std::string input_name;
    std::string report_name;
    std::string plot_name;
};

// The input echo's key values, as read (diameters before any conversion of the analysis).
struct InputSummary {
    std::array<std::string, 3> titles;  // project title, designer, job number (trailing blanks cut)
    int pile_type = 0;                  // 1..7
    int end_condition = 0;              // 0 open-ended, 1 closed-ended
    double pile_length = 0.0;           // total length, stickup included (length)
    double stickup_length = 0.0;        // length
    double embedded_length = 0.0;       // below ground (length)
    double outside_diameter = 0.0;      // small length (from the perimeter for noncircular piles)
    double inside_diameter = 0.0;       // small length
    double batter_angle = 0.0;          // degrees
    double zero_friction_length = 0.0;  // length
    double water_table_depth = 0.0;     // length; 99999 when no point is below the water table
    double soil_profile_depth = 0.0;    // length
    double length_increment = 0.0;      // length
    std::vector<SoilPoint> soil;
    std::vector<CptPoint> cpt;          // the CPT data file's points, if any
    std::array<int, 9> method_flags{};  // by method id - 1: 1 when the method is selected
    int transfer_method = 0;            // method id
    int soil_table_option = 0;          // 1: the cone-based methods run
    int plug_option = 0;                // 0 computed, 1 plugged, 2 unplugged
    bool tension = false;               // loading type 1
    InputEcho echo;                     // the rest of the report's echo, once the input passed
};

// The files of the run, as resolved (empty when not used).
struct ResultFiles {
    std::string input;
    std::string report;
    std::string plot;
    std::string cpt;
};

struct Result {
    int version = kResultVersion;
    int status = kStatusStopped;  // kStatusCompleted when the run went through
    std::string stop_message;     // why the run stopped; empty when completed
    bool completed() const { return status == kStatusCompleted; }

    ResultFiles files;
    ReportHeading heading;  // once the control file was read
    ResultUnits units;
    bool input_read = false;  // the input data file was read: `input` holds its values
    InputSummary input;

    int increment_count = 0;  // penetrations per method (rows of every MethodCapacity)
    // The penetrations the report prints (indexes into rows), the same for every table.
    std::vector<int> printed_rows;
    std::vector<MethodCapacity> methods;  // the methods that ran, in the order they ran
    std::vector<ResultWarning> warnings;  // in report order
    LoadSettlementResult load_settlement;
    std::vector<TzCurve> verification;  // one per listed depth, in list order

    // The text of the report and the plot data file, when the run kept them in memory.
    std::optional<std::string> report_text;
    std::optional<std::string> plot_text;

    // The method with this id, or nullptr when it did not run.
    const MethodCapacity* method(int id) const {
        for (const MethodCapacity& m : methods) {
            if (m.id == id) return &m;
        }
        return nullptr;
    }
};

}  // namespace korva
