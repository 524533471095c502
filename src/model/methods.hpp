// The unit load-transfer methods in one table, one row per method: how the input names it (the id
// of method_flags and transfer_method), where the accumulation files its results (the index of
// the run's profiles and results), its names and report title, the pass it runs in, the rules
// that tell the methods apart in the accumulation, its figure colour, and the functions that
// compute it. The two orders appear only here; the code names a method by its id (MethodId) and
// finds its index in this table.
//
// To add a method: write its routine (and its end-bearing rules, if it has its own) in a file of
// src/capacity, declare them below and add one row (CONTRIBUTING.md, "Add a method").
#pragma once

#include <array>
#include <cassert>
#include <span>
#include <string_view>

#include "korva/methods.hpp"

namespace korva {

struct AnalysisModel;
struct HandedValues;
struct MethodProfile;

// Input order of the methods: method_flags, transfer_method, Result::methods' ids.
enum MethodId : int {
    kFhwa = 1,
    kUsace = 2,
    kRevisedLambda = 3,
    kApi = 4,
    kGeneral = 5,
    kNgi = 6,
    kIcp = 7,
    kFugro = 8,
    kUwa = 9,
};

// The method's routine: its unit side friction and skin friction at every penetration (and, for
// a method with its own end bearing, that too) from the model's input and grid and the values
// other methods hand it, written into its profile.
using SideFrictionRoutine = void (*)(AnalysisModel& model, const HandedValues& handed,
                                     MethodProfile& profile);
// A unit end-bearing rule of segment `segment` at its top and bottom. A sand rule fills both (no
// rule: 0); a clay rule replaces the 9 su already in them.
using EndBearingRule = void (*)(AnalysisModel& model, int segment, double& q_top, double& q_bottom);
// Whether the method runs at all in this run (no predicate: always).
using MethodApplies = bool (*)(const AnalysisModel& model);

struct MethodInfo {
    int id;                  // input order: 1 FHWA ... 5 general ... 9 UWA
    int index;               // accumulation order: 1 FHWA ... 8 UWA, 9 general
    std::string_view name;   // short name
    std::string_view title;  // the report's table title, frame included
    std::string_view echo;   // the method's line in the input echo (its long name)
    int title_indent;        // blanks before the title block
    int title_rule;          // stars in the rule above and below the title
    int pass;                // computation pass 1 (general and classic) or 2
    bool cone_based;         // NGI, ICP/MTD, Fugro, UWA: run only with the soil table option
    // The inner friction of the soil plug is the method's own unit side friction (otherwise the
    // plug takes the alpha rule in clay and K tan(delta) sigma'v in sand).
    bool own_plug_friction;
    // The pile wall of an open pile bears with the cone resistance (the cone-based rules; the
    // general method shares the rule, and reaches it only under tension, where the self weight
    // takes the end bearing's place).
    bool wall_bears_cone_resistance;
    // The plug's sand friction is limited by the API table of phi - 5 degrees.
    bool api_limited_plug_friction;
    // The tip zone takes the wall's end-bearing force where it exceeds the full base's.
    bool tip_zone_takes_wall_force;
    // The routine computes the end bearing itself; the accumulation runs only under tension
    // (for the self weight and the plug).
    bool own_end_bearing;
    std::string_view slug;    // lower-case file-name stem
    std::string_view colour;  // figure colour
    SideFrictionRoutine side_friction;
    EndBearingRule sand_end_bearing;  // sand and silt segments; null: no end bearing
    EndBearingRule clay_end_bearing;  // clay segments; null: 9 su
    MethodApplies applies;            // null: always
};

// The routines and rules of the table, one file of src/capacity each.
void fhwa_side_friction(AnalysisModel&, const HandedValues&, MethodProfile&);
void usace_side_friction(AnalysisModel&, const HandedValues&, MethodProfile&);
void lambda_side_friction(AnalysisModel&, const HandedValues&, MethodProfile&);
void api_side_friction(AnalysisModel&, const HandedValues&, MethodProfile&);
void ngi_side_friction(AnalysisModel&, const HandedValues&, MethodProfile&);
void icp_side_friction(AnalysisModel&, const HandedValues&, MethodProfile&);
void fugro_side_friction(AnalysisModel&, const HandedValues&, MethodProfile&);
void uwa_side_friction(AnalysisModel&, const HandedValues&, MethodProfile&);
void general_side_friction(AnalysisModel&, const HandedValues&, MethodProfile&);
void fhwa_sand_end_bearing(AnalysisModel&, int, double&, double&);
void usace_sand_end_bearing(AnalysisModel&, int, double&, double&);
void lambda_sand_end_bearing(AnalysisModel&, int, double&, double&);
void api_sand_end_bearing(AnalysisModel&, int, double&, double&);
void ngi_sand_end_bearing(AnalysisModel&, int, double&, double&);
void icp_sand_end_bearing(AnalysisModel&, int, double&, double&);
void fugro_sand_end_bearing(AnalysisModel&, int, double&, double&);
void uwa_sand_end_bearing(AnalysisModel&, int, double&, double&);
void icp_clay_end_bearing(AnalysisModel&, int, double&, double&);
bool cone_methods_apply(const AnalysisModel&);
bool general_method_applies(const AnalysisModel&);

// By accumulation index, which is the order in which the methods run after the general method.
// clang-format off
inline constexpr std::array kMethodTable{
    // id idx name title echo indent rule pass cone own-plug wall-cone api-plug tip-wall own-end
    // slug colour routine sand clay applies
    MethodInfo{1, 1, "FHWA", "*  FED. HWY. METHOD  *", "FHWA (Federal Highway Administration)",
               28, 22, 1, false, true, false, false, false, false, "fhwa", "#1f77b4",
               &fhwa_side_friction, &fhwa_sand_end_bearing, nullptr, nullptr},
    MethodInfo{2, 2, "USACE", "* ARMY CORPS METHOD  *", "USACE (U.S. Army Corps of Engineers)",
               28, 22, 1, false, true, false, false, false, false, "usace", "#ff7f0e",
               &usace_side_friction, &usace_sand_end_bearing, nullptr, nullptr},
    MethodInfo{3, 3, "Revised Lambda", "*  LAMBDA 2 METHOD   *", "Revised Lambda",
               28, 22, 1, false, false, false, false, false, false, "revised-lambda", "#2ca02c",
               &lambda_side_friction, &lambda_sand_end_bearing, nullptr, nullptr},
    MethodInfo{4, 4, "API RP-2A", "*  API RP-2A (2010)  *", "API RP 2A (American Petroleum Institute)",
               28, 22, 2, false, false, false, true, false, false, "api-rp2a", "#d62728",
               &api_side_friction, &api_sand_end_bearing, nullptr, nullptr},
    MethodInfo{6, 5, "NGI", "*  NORWEIGIAN GEOTECHNICAL INSTITUTE (NGI) METHOD  *",
               "NGI (Norwegian Geotechnical Institute)",
               10, 52, 2, true, true, true, false, false, false, "ngi", "#8c564b",
               &ngi_side_friction, &ngi_sand_end_bearing, nullptr, &cone_methods_apply},
    MethodInfo{7, 6, "ICP/MTD", "*  IMPERIAL COLLEGE (MTD) METHOD  *", "ICP/MTD (Imperial College of London)",
               20, 35, 2, true, true, true, false, true, false, "icp-mtd", "#e377c2",
               &icp_side_friction, &icp_sand_end_bearing, &icp_clay_end_bearing, &cone_methods_apply},
    MethodInfo{8, 7, "Fugro", "*    FUGRO 2004 (FUGRO) METHOD    *", "FUGRO (Offshore Driven Piles in Sand)",
               20, 35, 2, true, true, true, false, false, false, "fugro", "#7f7f7f",
               &fugro_side_friction, &fugro_sand_end_bearing, &icp_clay_end_bearing, &cone_methods_apply},
    MethodInfo{9, 8, "UWA", "*  UNIV. OF WESTERN AUSTRALIA (UWA) METHOD  *", "UWA (University of Western Australia)",
               13, 45, 2, true, true, true, false, false, false, "uwa", "#bcbd22",
               &uwa_side_friction, &uwa_sand_end_bearing, &icp_clay_end_bearing, &cone_methods_apply},
    MethodInfo{5, 9, "General", "* GENERAL METHOD *", "Load-transfer Units specified by User",
               29, 18, 1, false, false, true, false, false, true, "general", "#9467bd",
               &general_side_friction, nullptr, nullptr, &general_method_applies},
};
// clang-format on

inline constexpr int kMethodCount = static_cast<int>(kMethodTable.size());
inline constexpr int kMethodCountInTable = kMethodCount;

// The input data file's record of method flags holds nine flags, whatever the table holds: a
// method added to the table is not selected through it, and the input files stay as they are.
inline constexpr int kInputMethodFlagCount = 9;

constexpr const MethodInfo& method_by_index(int index) {
    assert(index >= 1 && index <= kMethodCount);
    return kMethodTable[static_cast<std::size_t>(index - 1)];
}

constexpr const MethodInfo& method_by_id(int id) {
    assert(id >= 1 && id <= kMethodCount);
    for (const MethodInfo& m : kMethodTable) {
        if (m.id == id) return m;
    }
    return kMethodTable[0];
}

constexpr int accumulation_index_of(int method_id) {
    return method_by_id(method_id).index;
}

constexpr int method_id_of(int index) {
    return method_by_index(index).id;
}

// The table holds each id and each index once, and the indexes in order.
constexpr bool method_table_is_consistent() {
    for (int i = 1; i <= kMethodCount; ++i) {
        if (method_by_index(i).index != i) return false;
        if (method_by_id(i).id != i) return false;
        if (method_by_index(method_by_id(i).index).id != i) return false;
    }
    return true;
}
static_assert(method_table_is_consistent());

}  // namespace korva
