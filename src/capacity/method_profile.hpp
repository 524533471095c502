// What one unit load-transfer method hands on: its unit friction at the segment ends, its unit
// side friction and skin friction at every penetration, the unit friction it hands its soil plug,
// and, once the accumulation has consumed it, its end bearing and plug at every penetration. The
// run captures each method's result from its profile; nothing is left in the analysis model.
//
// Per-penetration columns hold entries 1..count once the routine has run and are not zeroed
// before (every entry is written before it is read).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/analysis_model.hpp"

namespace korva {

// A warning of a method's rules about the data, with the depth of the segment it concerns (the
// segment's top, length unit).
struct MethodWarning {
    std::string text;
    double depth = 0.0;
};

// End bearing and soil plug at every penetration, as the accumulation leaves them.
struct TipProfile {
    int count = 0;
    UnsetArray1<double, kMaxPenetrations> end_bearing;  // force, before the LRFD bearing factor
    UnsetArray1<double, kMaxPenetrations> plug_length;
    UnsetArray1<std::int32_t, kMaxPenetrations> plug_state;  // 1 plugged, 2 unplugged

    // The plug state at penetration k, 0 beyond the penetrations of the accumulation.
    std::int32_t state_at(int k) const { return k >= 1 && k <= count ? plug_state[k] : 0; }
};

struct MethodProfile {
    int index = 0;                   // accumulation index of the method
    int count = 0;                   // penetrations 1..count
    BoundaryArray segment_friction;  // unit side friction at the top and bottom of every segment
    // The unit friction the method hands the inner friction of its soil plug (the methods whose
    // table row sets own_plug_friction).
    BoundaryArray plug_friction;
    UnsetArray1<double, kMaxPenetrations + 1> unit_side_friction;       // as tabled and plotted
    UnsetArray1<double, kMaxPenetrations + 1> side_friction_increment;  // between k - 1 and k
    UnsetArray1<double, kMaxPenetrations + 1> skin_friction;            // cumulative, LRFD-factored
    // API RP-2A: the per-penetration limit of the unit friction, and the segments' maximum unit
    // friction with a request for the API limit (9999 in sand) replaced by that limit, which its
    // accumulation limits the plug's sand friction with (has_friction_limits).
    UnsetArray1<double, kMaxPenetrations + 1> friction_limit;
    bool has_friction_limits = false;
    Array1<double, kMaxSegments> segment_max_unit_friction;
    TipProfile tip;
    std::vector<MethodWarning> warnings;

    // Ready for the routine of method `index` over `count` penetrations (run_side_friction).
    void start(int method_index, int penetrations) {
        index = method_index;
        count = penetrations;
        has_friction_limits = false;
        tip.count = 0;
        warnings.clear();
    }
};

// Results of one method per penetration, kept per accumulation index so that every table, plot
// row and the load-settlement analysis read the method they belong to. The columns hold entries
// 1..increment_count once `computed` is set (side friction first, then the end bearing), and
// nothing reads them before: a method not computed reads as zero.
struct MethodResult {
    bool computed = false;
    UnsetArray1<double, kMaxPenetrations> skin_friction;           // cumulative, LRFD-factored
    UnsetArray1<double, kMaxPenetrations> end_bearing;             // after the LRFD bearing factor
    UnsetArray1<double, kMaxPenetrations> end_bearing_unfactored;  // as accumulated
    UnsetArray1<double, kMaxPenetrations> ultimate_capacity;
    UnsetArray1<double, kMaxPenetrations> plug_length;
    UnsetArray1<std::int32_t, kMaxPenetrations> plug_state;
    UnsetArray1<double, kMaxPenetrations> unit_side_friction;  // for the plot data file
};

// The memory of the capacity passes, kept from run to run with the workspace: the profile of the
// method running, the preliminary accumulations of the classic methods at the start of a pass,
// and the plug friction FHWA's and USACE's routines hand their preliminary accumulation of pass 2.
// Everything else is written before it is read.
struct CapacityWork {
    // Each method's result, by accumulation index; `computed` is cleared when a run starts.
    UnsetArray1<MethodResult, kMethodCount> results;
    MethodProfile profile;
    TipProfile fhwa_preliminary;
    TipProfile usace_preliminary;
    TipProfile lambda_preliminary;
    BoundaryArray fhwa_plug_friction;
    BoundaryArray usace_plug_friction;
};

// The values one method hands another where the method's definition needs them, each named for
// the method that reads it. The run sequence fills them; no routine reads another's results in
// any other way.
struct HandedValues {
    // FHWA reads the plug states of its own preliminary accumulation of the pass: its displaced
    // volume takes the full section of a plugged penetration (the state of penetration i at
    // segment i; none given: no state).
    const TipProfile* fhwa_preliminary = nullptr;
    // USACE: API RP-2A is selected as well, and K is then the default 1.25 (0.6 in tension)
    // instead of the earth pressure coefficient column.
    bool api_selected = false;
};

// The number of penetrations of the grid: the embedded length over the length increment,
// plus the head (at most 500).
int penetration_count(const AnalysisModel& model);

// The routine of `method` into `profile`, started for the method and the penetrations of the grid.
void run_side_friction(AnalysisModel& model, const MethodInfo& method, const HandedValues& handed,
                       MethodProfile& profile);

// penetration_depth 1..m + 1 at the vertical depths (k - 1) segment_length, as the routines leave
// it: the USACE end-bearing rule compares these with its critical depths (the run sets the first
// increment_count back to the pile lengths after each accumulation).
void write_vertical_depths(AnalysisModel& model, int m);

}  // namespace korva
