// The methods run in two passes — the general method and the classic static methods in pass 1,
// API RP-2A and the cone-based methods in pass 2 — and each method's rows are captured right
// after it has run (its table is printed from them), because the methods after FHWA share one
// set of per-penetration working arrays. The pass-2 preliminary accumulation rewrites the end
// bearing of the classic methods; the load-settlement analysis reads those pass-2 values, the
// tables (and the result) the pass-1 ones.
#include "engine/capacity_run.hpp"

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
#include "capacity/warnings.hpp"
#include "engine/capture.hpp"
#include "input/checks.hpp"
#include "model/constants.hpp"
#include "model/methods.hpp"
#include "model/numeric.hpp"
#include "model/text_field.hpp"
#include "report/capacity_tables.hpp"
#include "report/load_settlement_tables.hpp"
#include "settlement/load_settlement.hpp"
#include "settlement/verification.hpp"
#include "soil/soil_profile.hpp"

namespace korva {
namespace {

constexpr int kMaxCount = std::numeric_limits<int>::max();

int interval_of(const AnalysisModel& m) {
    return m.output_interval >= 1 ? m.output_interval : 1;
}

void set_penetration_lengths(AnalysisModel& m) {
    for (int k = 1; k <= m.increment_count; ++k) {
        m.penetration_depth[k] = (k - 1) * m.length_increment;
    }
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
        r.plug_state[k] = m.plug_state[acc][k];
    }
}

// A method's rows go into the result once they are final; its table is printed when selected.
void capture_and_print(const AnalysisModel& m, RunOutput& out, int acc) {
    if (!m.results[acc].computed) return;
    out.result.methods.push_back(capture_method(m, acc));
    const MethodCapacity& method = out.result.methods.back();
    if (method.printed) write_method_table(out.report, out.plot, out.result, method);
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

// The side-friction routine of a method; the cone-based ones may leave warnings.
bool run_side_friction(AnalysisModel& m, int acc, Warnings& warnings) {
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
            ngi_side_friction(m, warnings);
            return true;
        case kAccIcp:
            icp_side_friction(m, warnings);
            return true;
        case kAccFugro:
            fugro_side_friction(m, warnings);
            return true;
        case kAccUwa:
            uwa_side_friction(m, warnings);
            return true;
        default:
            return false;
    }
}

// A method's routine (its warnings filed under it and written where it ran), its accumulation,
// and the reset of the penetration lengths that the routines overwrite with vertical depths.
void run_method(AnalysisModel& m, int acc, RunOutput& out) {
    Warnings warnings;
    if (!run_side_friction(m, acc, warnings)) return;
    if (!warnings.empty()) {
        std::vector<ResultWarning>& all = out.result.warnings;
        const std::size_t first = all.size();
        const int id = method_id_of(acc);
        for (std::string& text : warnings) all.push_back({std::move(text), id});
        write_warnings(out.report, std::span<const ResultWarning>(all).subspan(first));
    }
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
    out.result.increment_count = m.increment_count;
    out.result.printed_rows = printed_row_indexes(m.increment_count, interval_of(m));
    write_plot_header(out.plot, out.result);
    set_penetration_lengths(m);
    run_general_method(m);
    capture_and_print(m, out, kAccGeneral);
    for (int acc : {kAccFhwa, kAccUsace, kAccLambda}) run_method(m, acc, out);
    for (int acc : {kAccFhwa, kAccUsace, kAccLambda}) {
        if (m.results[acc].computed) collect_end_bearing(m, acc);
    }
    for (int acc : {kAccFhwa, kAccUsace, kAccLambda}) capture_and_print(m, out, acc);
}

// API RP-2A and, with the soil table option, the four cone-based methods; they share their
// working arrays, so each is captured before the next method runs.
void run_pass_2(AnalysisModel& m, RunOutput& out) {
    start_pass(m, 2);
    // The preliminary accumulation's results stand for the classic methods in this pass.
    for (int acc : {kAccFhwa, kAccUsace, kAccLambda}) {
        if (m.results[acc].computed) collect_end_bearing(m, acc);
    }
    set_penetration_lengths(m);
    for (const MethodInfo& info : kMethodTable) {
        if (info.pass != 2 || (info.cone_based && m.soil_table_option != 1)) continue;
        run_method(m, info.index, out);
        if (m.results[info.index].computed) collect_end_bearing(m, info.index);
        capture_and_print(m, out, info.index);
    }
}

std::string input_name(const AnalysisModel& m) {
    return std::string(trim_trailing(m.control.input_path));
}

// The counts of the grid; false after writing the stop when they cannot be used.
bool check_grid(AnalysisModel& m, RunOutput& out, int& status) {
    status = kRunStopped;
    if (!(m.length_increment > 0.0)) {
        stop_run(out, input_name(m) + ": the increment of pile length must be greater than 0");
        return false;
    }
    const int segments = count_segments(m);
    adjust_close_points(m);
    switch (check_segment_count(segments)) {
        case SegmentCount::none:
            // Not a single segment to compute: the profile is shallower than one increment.
            stop_run(out, input_name(m) +
                              ": the soil profile depth is less than one increment of pile length");
            return false;
        case SegmentCount::too_many:
            out.console.write(kSegmentCountStopLayout, {segments});
            out.report.write(kSegmentCountStopLayout, {segments});
            out.result.stop_message = message_text(kSegmentCountStopLayout, {segments});
            return false;
        case SegmentCount::usable:
            break;
    }
    if (m.embedded_length < 0.0) {
        stop_run(out, input_name(m) + ": the pile length is less than the stickup length");
        return false;
    }
    // Saturating, so that an absurd pile length gives a count and not an overflow.
    const int whole = integer_part(m.embedded_length / m.length_increment + kTolerance6);
    m.increment_count = whole < kMaxCount ? whole + 1 : whole;
    if (m.increment_count > kMaxPenetrations) {
        stop_run(out, input_name(m) + ": the embedded pile needs " +
                          std::to_string(m.increment_count) +
                          " penetrations of the length increment, at most 500 are allowed");
        return false;
    }
    return true;
}

}  // namespace

bool run_input_checks(const AnalysisModel& m, RunOutput& out) {
    const SoilDepthCheck check = check_soil_depth(m);
    if (check.below_last_point) {
        out.console.write(kSoilDataNoticeLayout, {check.required, m.units.length});
        out.result.warnings.push_back(
            {message_text(kSoilDataNoticeLayout, {check.required, m.units.length}), 0});
    }
    if (check.below_profile) {
        const std::initializer_list<FormatValue> values{m.soil_profile_depth, m.units.length,
                                                        check.required, m.units.length};
        out.report.write(kSoilProfileStopLayout, values);
        out.result.stop_message = message_text(kSoilProfileStopLayout, values);
        return false;
    }
    if (const std::string fault = input_fault(m); !fault.empty()) {
        stop_run(out, fault);
        return false;
    }
    out.console.write(kProceedingLayout);
    return true;
}

void run_load_settlement(AnalysisModel& m, RunOutput& out) {
    choose_unit_labels(m);
    capture_units(m, out.result.units);
    out.result.load_settlement = analyse_load_settlement(m);
    write_load_settlement(out.report, out.plot, out.result);
}

void run_verification(const AnalysisModel& m, RunOutput& out) {
    out.result.verification = verification_curves(m);
    write_verification_curves(out.report, out.plot, out.result);
}

int run_capacity_section(AnalysisModel& m, RunOutput& out) {
    write_result_heading(out.report);
    int status = kRunCompleted;
    if (!check_grid(m, out, status)) return status;
    run_pass_1(m, out);
    run_pass_2(m, out);
    run_load_settlement(m, out);
    run_verification(m, out);
    return kRunCompleted;
}

}  // namespace korva
