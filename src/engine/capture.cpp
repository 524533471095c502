/*
 * These functions copy parts of the control file and the analysis model into the public Result
 * structures: resolved file paths, heading lines, unit labels, the input summary, the fuller input
 * echo with per-point bearing factors, and each method's capacity rows. Each one writes only into
 * the object it is given. capture_method returns a new MethodCapacity, so later reuse of the
 * working MethodResult does not change rows already captured. The model's 1-based arrays are
 * clamped to their maximum counts before they are copied into 0-based vectors.
 */
#include "engine/capture.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "capacity/fhwa.hpp"
#include "capacity/usace.hpp"
#include "model/constants.hpp"
#include "model/methods.hpp"
#include "model/text_field.hpp"
#include "soil/soil_profile.hpp"

namespace korva {
namespace {

// A blank field stays empty. A relative name is placed under `directory` unless that is empty, and
// the result is lexically normalised. For example, "out/../pile.out" in "/runs" gives
// "/runs/pile.out".
std::string resolved(std::string_view field, const std::filesystem::path& directory) {
    const std::string name(trim_trailing(field));
    if (name.empty()) return name;
    const std::filesystem::path path(name);
    return (path.is_absolute() || directory.empty() ? path : directory / path)
        .lexically_normal()
        .string();
}

}  // namespace

void capture_files(const ControlFile& control, const std::filesystem::path& directory,
                   ResultFiles& files) {
    files.input = resolved(control.input_path, directory);
    files.report = resolved(control.report_path, directory);
    files.plot = resolved(control.plot_path, directory);
    files.cpt = resolved(control.cpt_path, directory);
}

void capture_heading(const ControlFile& control, ReportHeading& heading) {
    // The version label is copied without trimming, unlike every other field here.
    heading.version_label = control.version_label;
    heading.lines = {std::string(trim_trailing(control.header_line_1)),
                     std::string(trim_trailing(control.header_line_2))};
    heading.input_name = std::string(trim_trailing(control.input_path));
    heading.report_name = std::string(trim_trailing(control.report_path));
    heading.plot_name = std::string(trim_trailing(control.plot_path));
}

void capture_units(const AnalysisModel& m, ResultUnits& units) {
    units.system = m.unit_system;
    units.length = m.units.length;
    units.small_length = m.units.small_length;
    units.force = m.units.force;
    units.stress = m.units.stress;
    units.density = m.units.density;
    units.area = m.units.area;
    // Unit system 1 gives "PSI", 2 gives "KPA", and any other value gives three blanks.
    units.modulus = m.unit_system == 1 ? "PSI" : m.unit_system == 2 ? "KPA" : "   ";
}

namespace {

// The soil type is read as a real and captured before the input checks: a code other than
// 1, 2 or 3 (any real, however large) becomes 0 rather than an out-of-range conversion.
int soil_code(double soil_type) {
    // The comparison is exact: 2.0 gives 2, while 2.5 or NaN gives 0.
    for (int code = 1; code <= 3; ++code) {
        if (soil_type == code) return code;
    }
    return 0;
}

}  // namespace

void capture_input(const AnalysisModel& m, Result& result) {
    InputSummary& in = result.input;
    result.input_read = true;
    for (std::size_t t = 0; t < in.titles.size(); ++t) {
        in.titles[t] = std::string(trim_trailing(m.title_lines[t]));
    }
    in.pile_type = m.pile_type;
    in.end_condition = m.end_condition;
    in.pile_length = m.pile_length;
    in.stickup_length = m.stickup_length;
    // The embedded length is derived here rather than read, and it is negative when the stickup
    // exceeds the pile length.
    in.embedded_length = m.pile_length - m.stickup_length;
    in.outside_diameter = m.outside_diameter;
    in.inside_diameter = m.inside_diameter;
    in.batter_angle = m.batter_angle;  // still in degrees
    in.zero_friction_length = m.zero_friction_length;
    in.water_table_depth = m.water_table_depth;
    in.soil_profile_depth = m.soil_profile_depth;
    in.length_increment = m.length_increment;
    // Layers are read from index 1. The count is capped at kMaxSoilPoints, and a negative count
    // gives an empty vector.
    const int points = std::min(m.layer_count, kMaxSoilPoints);
    in.soil.resize(static_cast<std::size_t>(std::max(points, 0)));
    for (int i = 1; i <= points; ++i) {
        const SoilLayer& layer = m.layers[i];
        SoilPoint& p = in.soil[static_cast<std::size_t>(i - 1)];
        p.depth = layer.depth;
        p.type = soil_code(layer.soil_type);
        p.effective_unit_weight = layer.effective_unit_weight;
        p.friction_angle = layer.friction_angle;
        p.undrained_shear_strength = layer.undrained_shear_strength;
        p.cpt_qc = layer.cpt_qc;
        // Columns 1 to 19 of the layer go into slots 0 to 18.
        for (int c = 1; c <= 19; ++c) p.columns[static_cast<std::size_t>(c - 1)] = layer.column(c);
    }
    // The CPT table follows the same rule as the soil table: capped at kMaxCptPoints, with a
    // negative count giving no rows.
    const int cpt = std::min(m.cpt_table_count, kMaxCptPoints);
    in.cpt.resize(static_cast<std::size_t>(std::max(cpt, 0)));
    for (int i = 1; i <= cpt; ++i) {
        in.cpt[static_cast<std::size_t>(i - 1)] = {m.cpt_table_depth[i], m.cpt_table_qc[i]};
    }
    // Method ids from 1 to kInputMethodFlagCount map to flag slots 0 onward.
    for (int id = 1; id <= kInputMethodFlagCount; ++id) {
        in.method_flags[static_cast<std::size_t>(id - 1)] = m.method_flags[id];
    }
    in.transfer_method = m.transfer_method;
    in.soil_table_option = m.soil_table_option;
    in.plug_option = m.plug_option;
    in.tension = m.loading_type == 1;
}

namespace {

// The program's bearing capacity factor is read at the soil-pile friction angle phi - 5 degrees.
constexpr double kPileFrictionAngleReduction = 5.0;

EchoSoilPoint echo_point(const SoilLayer& layer) {
    EchoSoilPoint p;
    p.depth = layer.depth;
    p.soil_type = layer.soil_type;
    p.earth_pressure_coef = layer.earth_pressure_coef;
    p.effective_unit_weight = layer.effective_unit_weight;
    p.friction_angle = layer.friction_angle;
    p.bearing_factor = layer.bearing_factor;
    p.max_unit_friction = layer.max_unit_friction;
    p.max_unit_bearing = layer.max_unit_bearing;
    p.friction_limit_unset = layer.friction_limit_unset;
    p.bearing_limit_unset = layer.bearing_limit_unset;
    p.undrained_shear_strength = layer.undrained_shear_strength;
    p.remolded_shear_strength = layer.remolded_shear_strength;
    p.blow_count = layer.blow_count;
    p.plasticity_index = layer.plasticity_index;
    p.cpt_qc = layer.cpt_qc;
    p.unit_skin_friction = layer.unit_skin_friction;
    p.unit_end_bearing = layer.unit_end_bearing;
    p.lrfd_friction_factor = layer.lrfd_friction_factor;
    p.lrfd_bearing_factor = layer.lrfd_bearing_factor;
    p.z_peak = layer.z_peak;
    p.t_residual = layer.t_residual;
    p.program_bearing_factor =
        api_bearing_factor(layer.friction_angle - kPileFrictionAngleReduction);
    p.fhwa_nq = fhwa_bearing_factor_nq(layer.friction_angle);
    p.usace_nq = usace_bearing_factor(layer.friction_angle);
    return p;
}

}  // namespace

void capture_input_echo(const AnalysisModel& m, InputEcho& echo) {
    echo.captured = true;
    echo.title_lines = m.title_lines;
    echo.reduced_unit_values = m.reduced_unit_values;
    echo.usace_critical_depth_option = m.usace_critical_depth_option;
    echo.usace_critical_depth = m.usace_critical_depth;
    echo.usace_long_pile = m.usace_long_pile;
    echo.icp_clay_drained = m.icp_clay_drained;
    echo.tension_factor = m.tension_factor;
    echo.pile_perimeter = m.pile_perimeter;
    echo.tip_area = m.tip_area_as_read;
    echo.taper_angle = m.taper_angle;
    echo.elastic_modulus = m.elastic_modulus;
    echo.section_area_mode = m.section_area_mode;
    echo.section_area = m.section_area_input;
    // Clamping both ends keeps a negative or oversized row count from sizing the vector wrongly.
    const int rows = std::clamp(m.section_row_count, 0, kMaxTableRows);
    echo.sections.resize(static_cast<std::size_t>(rows));
    for (int j = 1; j <= rows; ++j) {
        echo.sections[static_cast<std::size_t>(j - 1)] = {m.section_table[j].distance,
                                                          m.section_table[j].area};
    }
    echo.end_section_length = m.end_section_length;
    echo.end_section_inside_diameter = m.end_section_inside_diameter;
    const int points = std::clamp(m.layer_count, 0, kMaxSoilPoints);
    echo.soil.resize(static_cast<std::size_t>(points));
    for (int i = 1; i <= points; ++i) {
        echo.soil[static_cast<std::size_t>(i - 1)] = echo_point(m.layers[i]);
    }
}

MethodCapacity capture_method(const AnalysisModel& m, const MethodResult& r, int index) {
    // `index` is the accumulation index; the id stored in the result comes from the table entry.
    const MethodInfo& info = method_by_index(index);
    MethodCapacity c;
    c.id = info.id;
    c.name = std::string(info.name);
    // The title without its frame of stars and blanks.
    std::string_view title = info.title;
    // The first and last characters (the frame) are removed, then the leading blanks, then the
    // trailing ones. For example, "*  API  *" becomes "  API  " and then "API". A title that is
    // all blanks inside ends empty, because npos is capped at the size.
    title = title.substr(1, title.size() - 2);
    title.remove_prefix(std::min(title.find_first_not_of(' '), title.size()));
    c.title = std::string(trim_trailing(title));
    c.pass = info.pass;
    c.cone_based = info.cone_based;
    c.printed = m.method_flags[info.id] == 1;
    c.self_weight = m.loading_type == 1;
    c.depth_column = m.batter_angle != 0.0;
    // The plug column appears only under compression, with an open section whose inside diameter
    // is at least kTolerance10, an end condition other than 1, plug option 0, and a method without
    // its own end bearing.
    c.plug_column = m.loading_type != 1 && m.inside_diameter >= kTolerance10 &&
                    m.end_condition != 1 && m.plug_option == 0 &&
                    !method_by_index(index).own_end_bearing;
    // std::cos reads the angle in radians. With no batter the cosine is 1, so the tip depth equals
    // the length below ground.
    const double cosine = std::cos(m.batter_angle);
    // Reserved and appended: each row is written once, not zeroed first.
    c.rows.reserve(static_cast<std::size_t>(std::max(m.increment_count, 0)));
    for (int k = 1; k <= m.increment_count; ++k) {
        CapacityRow& row = c.rows.emplace_back();
        // Row k lies (k - 1) increments below ground, so the first row is at 0. For example, with
        // an increment of 0.5, row 3 lies at 1.0.
        row.length_below_ground = (k - 1) * m.length_increment;
        row.tip_depth = row.length_below_ground * cosine;
        row.skin_friction = r.skin_friction[k];
        row.end_bearing = r.end_bearing[k];
        row.ultimate = r.ultimate_capacity[k];
        row.plug_length = r.plug_length[k];
        // Only plug state 2 counts as plugged.
        row.plugged = r.plug_state[k] == 2;
        row.unit_side_friction = r.unit_side_friction[k];
    }
    return c;
}

}  // namespace korva
