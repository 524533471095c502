// The computation result section. The methods run in two passes — the general method and the
// classic static methods in pass 1, API RP-2A and the CPT-based methods in pass 2 — and each
// selected method's table is printed right after it has run, because the methods after FHWA share
// one set of per-penetration working arrays.
#include "report/capacity_tables.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "capacity/accumulation.hpp"
#include "capacity/api_rp2a.hpp"
#include "capacity/fhwa.hpp"
#include "capacity/fugro.hpp"
#include "capacity/general_method.hpp"
#include "capacity/icp_mtd.hpp"
#include "capacity/ngi.hpp"
#include "capacity/revised_lambda.hpp"
#include "capacity/usace.hpp"
#include "capacity/uwa.hpp"
#include "engine/numeric.hpp"
#include "engine/run_context.hpp"
#include "input/checks.hpp"
#include "input/text_field.hpp"
#include "settlement/load_settlement.hpp"
#include "settlement/verification.hpp"
#include "soil/soil_profile.hpp"

namespace korva {
namespace {

constexpr double kCountTolerance = sp(1.0E-6f);
constexpr int kMaxCount = std::numeric_limits<int>::max();

// Title block of a method's table: n leading blanks, a rule of c stars, the title.
struct TableTitle {
    int n;
    int c;
    const char* title;
};

constexpr TableTitle title_of(int acc) {
    constexpr std::array<TableTitle, 9> titles{{
        {28, 22, "*  FED. HWY. METHOD  *"},
        {28, 22, "* ARMY CORPS METHOD  *"},
        {28, 22, "*  LAMBDA 2 METHOD   *"},
        {28, 22, "*  API RP-2A (2010)  *"},
        {10, 52, "*  NORWEIGIAN GEOTECHNICAL INSTITUTE (NGI) METHOD  *"},
        {20, 35, "*  IMPERIAL COLLEGE (MTD) METHOD  *"},
        {20, 35, "*    FUGRO 2004 (FUGRO) METHOD    *"},
        {13, 45, "*  UNIV. OF WESTERN AUSTRALIA (UWA) METHOD  *"},
        {29, 18, "* GENERAL METHOD *"},
    }};
    return titles[static_cast<std::size_t>(acc - 1)];
}

constexpr int method_id_of(int acc) {
    constexpr std::array<int, 9> ids{1, 2, 3, 4, 6, 7, 8, 9, 5};
    return ids[static_cast<std::size_t>(acc - 1)];
}

// Penetrations printed: the first, every p-th after it, and the last once.
bool is_printed_row(int k, int m, int p) {
    return k == m || (k - 1) % p == 0;
}

int interval_of(const AnalysisModel& m) {
    return m.output_interval >= 1 ? m.output_interval : 1;
}

void set_penetration_lengths(AnalysisModel& m) {
    for (int k = 1; k <= m.increment_count; ++k) {
        m.penetration_depth[k] = (k - 1) * m.length_increment;
    }
}

int table_count(const AnalysisModel& m) {
    int count = 0;
    for (int id = 1; id <= 5; ++id) count += m.method_flags[id] == 1 ? 1 : 0;
    if (m.soil_table_option == 1) {
        for (int id = 6; id <= 9; ++id) count += m.method_flags[id] == 1 ? 1 : 0;
    }
    return count;
}

// The skin friction of the method that has just run, before the next one rewrites the shared
// per-penetration arrays.
void collect_side_friction(AnalysisModel& m, int acc) {
    MethodResult& r = m.results[acc];
    r.computed = true;
    for (int k = 1; k <= m.increment_count; ++k) {
        double skin = m.cumulative_side_friction[k];
        double unit = m.limited_unit_side_friction[k];
        switch (acc) {
            case kAccFhwa:
                skin = m.fhwa_cumulative_side_friction[k];
                unit = m.fhwa_unit_side_friction[k];
                break;
            case kAccUsace:
                unit = m.unit_side_friction[k];
                break;
            case kAccLambda:
                skin = m.lambda_cumulative_side_friction[k];
                unit = m.lambda_unit_side_friction[k];
                break;
            case kAccGeneral:
                skin = m.general_cumulative_side_friction[k];
                unit = m.general_unit_side_friction[k];
                break;
            default:
                break;
        }
        r.skin_friction[k] = k == 1 ? 0.0 : skin;
        r.unit_side_friction[k] = unit;
    }
}

// End bearing of the method last accumulated (or its own copy), factored with the LRFD bearing
// factor of segment k, and the ultimate capacity.
void collect_end_bearing(AnalysisModel& m, int acc) {
    MethodResult& r = m.results[acc];
    for (int k = 1; k <= m.increment_count; ++k) {
        double bearing = m.end_bearing[k];
        double plug = m.plug_length[k];
        if (acc == kAccFhwa) {
            bearing = m.fhwa_end_bearing[k];
            plug = m.fhwa_plug_length[k];
        } else if (acc == kAccUsace) {
            bearing = m.usace_end_bearing[k];
            plug = m.usace_plug_length[k];
        } else if (acc == kAccGeneral) {
            bearing = m.general_end_bearing_force[k];
        }
        r.end_bearing_unfactored[k] = bearing;
        r.end_bearing[k] = bearing * m.seg.lrfd_bearing_factor[segment_at(m, k)];
        r.ultimate_capacity[k] = r.skin_friction[k] + r.end_bearing[k];
        r.plug_length[k] = plug;
        r.plug_state[k] = m.plug_state[k][acc];
    }
}

std::string literal(const std::string& text) {
    return "'" + text + "'";
}

// Heading: title block, two column-header lines and the unit line, as one layout.
void print_heading(const AnalysisModel& m, ReportWriter& report, int acc, bool depth_column,
                   bool plug_column) {
    const bool tension = m.loading_type == 1;
    const TableTitle t = title_of(acc);
    std::string line1, line2;
    if (depth_column) {
        line1 = tension ? "PILE LENGTH      DEPTH         SKIN          SELF      ULTIMATE"
                        : "PILE LENGTH      DEPTH         SKIN          END       ULTIMATE";
        line2 = tension ? "BELOW GND.    BELOW GND.    FRICTION        WEIGHT     CAPACITY"
                : acc == kAccGeneral
                    ? "BELOW GND.    BELOW GND.    FRICTION        BEARING    CAPACITY"
                    : "BELOW GND.    BELOW GND.    FRICTION       BEARING     CAPACITY";
    } else {
        line1 = tension ? "   PILE          SKIN          SELF      ULTIMATE"
                        : "   PILE          SKIN          END       ULTIMATE";
        line2 = tension ? "PENETRATION   FRICTION        WEIGHT     CAPACITY"
                        : "PENETRATION   FRICTION       BEARING     CAPACITY";
    }
    const std::string n = std::to_string(t.n) + "X,";
    std::string layout = "/,/,/," + n + std::to_string(t.c) + "('*'),/," + n + literal(t.title) +
                         ",/," + n + std::to_string(t.c) + "('*'),/,/,10X," + literal(line1) +
                         (plug_column ? ",8X,'PLUG'" : "") + ",/,10X," + literal(line2) +
                         (plug_column ? ",7X,'LENGTH'" : "") + ",/,";
    layout +=
        depth_column ? "10X,4X,A3,10X,A3,10X,A3,11X,A3,10X,A3" : "10X,4X,A3,10X,A3,11X,A3,10X,A3";
    if (plug_column) layout += ",10X,A3";
    const UnitLabels& u = m.units;
    std::vector<FormatValue> labels{u.length};
    if (depth_column) labels.emplace_back(u.length);
    labels.insert(labels.end(), {u.force, u.force, u.force});
    if (plug_column) labels.emplace_back(u.length);
    report.write(layout, std::span<const FormatValue>(labels));
}

void print_method_table(const AnalysisModel& m, RunOutput& out, int acc) {
    const bool depth_column = m.batter_angle != 0.0;
    const bool plug_column = m.loading_type != 1 && m.inside_diameter >= sp(1.0E-10f) &&
                             m.end_condition != 1 && m.plug_option == 0 && acc != kAccGeneral;
    print_heading(m, out.report, acc, depth_column, plug_column);
    const MethodResult& r = m.results[acc];
    const int p = interval_of(m);
    for (int k = 1; k <= m.increment_count; ++k) {
        if (!is_printed_row(k, m.increment_count, p)) continue;
        const double length = (k - 1) * m.length_increment;
        const double depth = length * std::cos(m.batter_angle);
        const char* marker = r.plug_state[k] == 2 ? "*" : " ";
        if (depth_column && plug_column) {
            out.report.write("11X,F7.2,6X,F7.2,6X,F8.1,6X,F8.1,A1,3X,F9.1,3X,F9.2",
                             {length, depth, r.skin_friction[k], r.end_bearing[k], marker,
                              r.ultimate_capacity[k], r.plug_length[k]});
        } else if (depth_column) {
            out.report.write(
                "11X,F7.2,6X,F7.2,6X,F8.1,6X,F8.1,4X,F9.1",
                {length, depth, r.skin_friction[k], r.end_bearing[k], r.ultimate_capacity[k]});
        } else if (plug_column) {
            out.report.write("11X,F7.2,6X,F8.1,6X,F8.1,A1,3X,F9.1,3X,F9.2",
                             {length, r.skin_friction[k], r.end_bearing[k], marker,
                              r.ultimate_capacity[k], r.plug_length[k]});
        } else {
            out.report.write(
                "11X,F7.2,6X,F8.1,6X,F8.1,4X,F9.1",
                {length, r.skin_friction[k], r.end_bearing[k], r.ultimate_capacity[k]});
        }
        out.plot.write("2X,F7.2,2X,F8.1,2X,F8.1,2X,F9.1,2X,F9.3",
                       {length, r.skin_friction[k], r.end_bearing[k], r.ultimate_capacity[k],
                        r.unit_side_friction[k]});
    }
}

void print_if_selected(const AnalysisModel& m, RunOutput& out, int acc) {
    if (m.results[acc].computed && m.method_flags[method_id_of(acc)] == 1) {
        print_method_table(m, out, acc);
    }
}

// Each pass starts from the discretised soil profile and a preliminary accumulation for the
// three classic methods (whose results stand for them in pass 2).
void start_pass(AnalysisModel& m, int pass) {
    m.pass = pass;
    discretise_soil_profile(m);
    for (int acc : {kAccFhwa, kAccUsace, kAccLambda}) {
        m.method_index = acc;
        accumulate_capacity(m);
    }
}

// The side-friction routine of a method (the CPT-based ones write their warnings to the report).
bool run_side_friction(AnalysisModel& m, int acc, RunOutput& out) {
    switch (acc) {
        case kAccFhwa:
            fhwa_side_friction(m);
            return true;
        case kAccUsace:
            usace_side_friction(m);
            return true;
        case kAccLambda:
            lambda_side_friction(m);
            return true;
        case kAccApi:
            api_side_friction(m);
            return true;
        case kAccNgi:
            ngi_side_friction(m, out.report);
            return true;
        case kAccIcp:
            icp_side_friction(m, out.report);
            return true;
        case kAccFugro:
            fugro_side_friction(m, out.report);
            return true;
        case kAccUwa:
            uwa_side_friction(m, out.report);
            return true;
        default:
            return false;
    }
}

// A method's routine, its accumulation, and the reset of the penetration lengths that the
// routines overwrite with vertical depths.
void run_method(AnalysisModel& m, int acc, RunOutput& out) {
    if (!run_side_friction(m, acc, out)) return;
    collect_side_friction(m, acc);
    m.method_index = acc;
    accumulate_capacity(m);
    set_penetration_lengths(m);
}

// The general method runs when the user gave unit values; its end bearing is its own force,
// replaced by the self weight under tension.
void run_general_method(AnalysisModel& m) {
    if (!general_method_applies(m)) return;
    general_method_pass(m);
    collect_side_friction(m, kAccGeneral);
    if (m.loading_type == 1) {
        m.method_index = kAccGeneral;
        accumulate_capacity(m);
    }
    collect_end_bearing(m, kAccGeneral);
    set_penetration_lengths(m);
}

void run_pass_1(AnalysisModel& m, RunOutput& out) {
    start_pass(m, 1);
    m.printed_row_count = printed_row_count(m.increment_count, interval_of(m));
    out.plot.write_free_integers(
        {table_count(m), m.printed_row_count, m.unit_system, m.transfer_method});
    set_penetration_lengths(m);
    run_general_method(m);
    print_if_selected(m, out, kAccGeneral);
    for (int acc : {kAccFhwa, kAccUsace, kAccLambda}) run_method(m, acc, out);
    for (int acc : {kAccFhwa, kAccUsace, kAccLambda}) {
        if (m.results[acc].computed) collect_end_bearing(m, acc);
    }
    for (int acc : {kAccFhwa, kAccUsace, kAccLambda}) print_if_selected(m, out, acc);
}

// API RP-2A and, with the soil table option, the four CPT-based methods; they share their working
// arrays, so each table is printed before the next method runs.
void run_pass_2(AnalysisModel& m, RunOutput& out) {
    start_pass(m, 2);
    // The preliminary accumulation's results stand for the classic methods in this pass.
    for (int acc : {kAccFhwa, kAccUsace, kAccLambda}) {
        if (m.results[acc].computed) collect_end_bearing(m, acc);
    }
    set_penetration_lengths(m);
    std::vector<int> methods{kAccApi};
    if (m.soil_table_option == 1)
        methods.insert(methods.end(), {kAccNgi, kAccIcp, kAccFugro, kAccUwa});
    for (int acc : methods) {
        run_method(m, acc, out);
        if (m.results[acc].computed) collect_end_bearing(m, acc);
        print_if_selected(m, out, acc);
    }
}

}  // namespace

int printed_row_count(int m, int p) {
    const int s = m - 1;
    // s + p in 64 bits: an output interval near the largest integer must not overflow.
    int r = static_cast<int>((static_cast<std::int64_t>(s) + p) / p);
    if ((r - 1) * p + 1 < m) ++r;
    return r;
}

int write_capacity_results(AnalysisModel& m, RunOutput& out) {
    out.report.write("/,/,/,'1',/,10X,22('*'),/,10X,'* COMPUTATION RESULT *',/,10X,22('*')");
    if (!(m.length_increment > 0.0)) {
        return stop_run(out, std::string(trim_trailing(m.control.input_path)) +
                                 ": the increment of pile length must be greater than 0");
    }
    const int segments = count_segments(m);
    adjust_close_points(m);
    if (!check_segment_count(m, segments, out.report, out.console)) return kRunStopped;
    if (m.embedded_length < 0.0) {
        return stop_run(out, std::string(trim_trailing(m.control.input_path)) +
                                 ": the pile length is less than the stickup length");
    }
    // Saturating, so that an absurd pile length gives a count and not an overflow.
    const int whole = integer_part(m.embedded_length / m.length_increment + kCountTolerance);
    m.increment_count = whole < kMaxCount ? whole + 1 : whole;
    if (m.increment_count > kMaxPenetrations) {
        return stop_run(out, std::string(trim_trailing(m.control.input_path)) +
                                 ": the embedded pile needs " + std::to_string(m.increment_count) +
                                 " penetrations of the length increment, at most 500 are allowed");
    }
    run_pass_1(m, out);
    run_pass_2(m, out);
    write_load_settlement(m, out);
    if (m.verification_count >= 1) write_verification_curves(m, out);
    return kRunCompleted;
}

}  // namespace korva
