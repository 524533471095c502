// The methods run in two passes — the general method and the classic static methods in pass 1,
// API RP-2A and the cone-based methods in pass 2 — in the order of the method table. Each
// method's routine fills its profile, the accumulation adds its end bearing and plug, and its
// result is captured from the profile and its table printed. The pass-2 preliminary accumulation
// gives the classic methods their end bearing again; the load-settlement analysis reads those
// pass-2 values, the tables (and the result) the pass-1 ones.
#include "engine/capacity_run.hpp"

#include <limits>
#include <string>
#include <vector>

#include "capacity/accumulation.hpp"
#include "capacity/method_profile.hpp"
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

// The side friction of a method's profile into its result.
void capture_side_friction(const AnalysisModel& m, CapacityWork& w, const MethodProfile& p) {
    MethodResult& r = w.results[p.index];
    r.computed = true;
    for (int k = 1; k <= m.increment_count; ++k) {
        r.skin_friction[k] = k == 1 ? 0.0 : p.skin_friction[k];
        r.unit_side_friction[k] = p.unit_side_friction[k];
    }
}

// The end bearing of an accumulation into the result of method `index`, factored with the LRFD
// bearing factor of segment k, and the ultimate capacity.
void capture_end_bearing(const AnalysisModel& m, CapacityWork& w, int index,
                         const TipProfile& tip) {
    MethodResult& r = w.results[index];
    for (int k = 1; k <= m.increment_count; ++k) {
        const double bearing = tip.end_bearing[k];
        r.end_bearing_unfactored[k] = bearing;
        r.end_bearing[k] = bearing * m.seg.lrfd_bearing_factor[segment_at(m, k)];
        r.ultimate_capacity[k] = r.skin_friction[k] + r.end_bearing[k];
        r.plug_length[k] = tip.plug_length[k];
        r.plug_state[k] = tip.plug_state[k];
    }
}

// A method's rows go into the result once they are final; its table is printed when selected.
void capture_and_print(const AnalysisModel& m, const CapacityWork& w, RunOutput& out, int index) {
    if (!w.results[index].computed) return;
    out.result.methods.push_back(capture_method(m, w.results[index], index));
    const MethodCapacity& method = out.result.methods.back();
    if (method.printed) write_method_table(out.report, out.plot, out.result, method);
}

// The warnings of a method's rules, filed under it and written where it ran.
void file_warnings(const MethodProfile& p, RunOutput& out) {
    if (p.warnings.empty()) return;
    std::vector<ResultWarning>& all = out.result.warnings;
    const std::size_t first = all.size();
    const int id = method_id_of(p.index);
    for (const MethodWarning& w : p.warnings) all.push_back({w.text, id, w.depth});
    write_warnings(out.report, std::span<const ResultWarning>(all).subspan(first));
}

// Each pass starts from the discretised soil profile and a preliminary accumulation of the three
// classic methods, each with the plug friction its routine handed on in pass 1 (none yet in pass
// 1). Their end bearing and plug stand for them in pass 2 (the load-settlement analysis reads
// those); FHWA's routine reads FHWA's plug states; the general method's plug length under
// compression is the one the last of them (Revised Lambda) leaves.
void start_pass(AnalysisModel& m, CapacityWork& w, int pass) {
    m.pass = pass;
    discretise_soil_profile(m);
    const bool handed = pass == 2;
    accumulate_capacity(m, method_by_id(kFhwa), {handed ? &w.fhwa_plug_friction : nullptr, nullptr},
                        w.fhwa_preliminary);
    accumulate_capacity(m, method_by_id(kUsace),
                        {handed ? &w.usace_plug_friction : nullptr, nullptr}, w.usace_preliminary);
    accumulate_capacity(m, method_by_id(kRevisedLambda), {}, w.lambda_preliminary);
}

// The values other methods hand a method's routine.
HandedValues handed_values(const AnalysisModel& m, const CapacityWork& w) {
    HandedValues handed;
    handed.fhwa_preliminary = &w.fhwa_preliminary;
    handed.api_selected = m.method_flags[kApi] == 1;
    return handed;
}

// A method's routine (its warnings written where it ran), its accumulation, and the reset of the
// penetration lengths that the routines leave at vertical depths.
void run_method(AnalysisModel& m, CapacityWork& w, const MethodInfo& method, RunOutput& out) {
    MethodProfile& p = w.profile;
    run_side_friction(m, method, handed_values(m, w), p);
    file_warnings(p, out);
    capture_side_friction(m, w, p);
    accumulate_capacity(m, method, hand_over(p), p.tip);
    capture_end_bearing(m, w, method.index, p.tip);
    set_penetration_lengths(m);
}

// The general method runs when the user gave unit values; its end bearing is its own force,
// replaced by the self weight under tension. Under compression no accumulation runs for it: its
// plug lengths are those the pass's preliminary Revised Lambda accumulation left, and it is never
// unplugged.
void run_general_method(AnalysisModel& m, CapacityWork& w, RunOutput& out) {
    const MethodInfo& general = method_by_id(kGeneral);
    if (!general.applies(m)) return;
    MethodProfile& p = w.profile;
    run_side_friction(m, general, handed_values(m, w), p);
    capture_side_friction(m, w, p);
    if (m.loading_type == 1) {
        accumulate_capacity(m, general, hand_over(p), p.tip);
    } else {
        for (int k = 1; k <= m.increment_count; ++k) {
            p.tip.plug_length[k] = w.lambda_preliminary.plug_length[k];
            p.tip.plug_state[k] = 0;
        }
    }
    capture_end_bearing(m, w, general.index, p.tip);
    set_penetration_lengths(m);
    capture_and_print(m, w, out, general.index);
}

// The general method, then the classic methods; each hands its plug friction to its preliminary
// accumulation of pass 2.
void run_pass_1(AnalysisModel& m, CapacityWork& w, RunOutput& out) {
    start_pass(m, w, 1);
    m.printed_row_count = printed_row_count(m.increment_count, interval_of(m));
    out.result.increment_count = m.increment_count;
    out.result.printed_rows = printed_row_indexes(m.increment_count, interval_of(m));
    write_plot_header(out.plot, out.result);
    set_penetration_lengths(m);
    run_general_method(m, w, out);
    for (const MethodInfo& method : kMethodTable) {
        if (method.pass != 1 || method.own_end_bearing) continue;
        if (method.applies != nullptr && !method.applies(m)) continue;
        run_method(m, w, method, out);
        if (method.id == kFhwa) w.fhwa_plug_friction = w.profile.plug_friction;
        if (method.id == kUsace) w.usace_plug_friction = w.profile.plug_friction;
        capture_and_print(m, w, out, method.index);
    }
}

// The preliminary results of the classic methods, then API RP-2A and, with the soil table option,
// the four cone-based methods.
void run_pass_2(AnalysisModel& m, CapacityWork& w, RunOutput& out) {
    start_pass(m, w, 2);
    capture_end_bearing(m, w, accumulation_index_of(kFhwa), w.fhwa_preliminary);
    capture_end_bearing(m, w, accumulation_index_of(kUsace), w.usace_preliminary);
    capture_end_bearing(m, w, accumulation_index_of(kRevisedLambda), w.lambda_preliminary);
    set_penetration_lengths(m);
    for (const MethodInfo& method : kMethodTable) {
        if (method.pass != 2) continue;
        if (method.applies != nullptr && !method.applies(m)) continue;
        run_method(m, w, method, out);
        capture_and_print(m, w, out, method.index);
    }
}

// The transfer method's unit side friction and tip end bearing, the input of the load-settlement
// analysis: the pass-2 values of the classic methods, a method's own otherwise.
void hand_over_transfer_method(AnalysisModel& m, const CapacityWork& w) {
    TransferMethodResult& t = m.transfer;
    t.computed = false;
    if (m.transfer_method < 1 || m.transfer_method > kMethodCount) return;
    const MethodResult& r = w.results[accumulation_index_of(m.transfer_method)];
    if (!r.computed) return;
    t.computed = true;
    for (int k = 1; k <= m.increment_count; ++k) t.unit_side_friction[k] = r.unit_side_friction[k];
    t.tip_end_bearing = m.increment_count >= 1 ? r.end_bearing_unfactored[m.increment_count] : 0.0;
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

int run_capacity_section(AnalysisModel& m, CapacityWork& work, RunOutput& out) {
    write_result_heading(out.report);
    int status = kRunCompleted;
    if (!check_grid(m, out, status)) return status;
    for (MethodResult& r : work.results.v) r.computed = false;
    run_pass_1(m, work, out);
    run_pass_2(m, work, out);
    hand_over_transfer_method(m, work);
    run_load_settlement(m, out);
    run_verification(m, out);
    return kRunCompleted;
}

}  // namespace korva
