// The nine unit load-transfer methods in one table: how the input names them (the id of
// method_flags and transfer_method), where the accumulation files their results (the index of
// method_index, plug_state and the result profiles), their names and report titles, the pass
// they run in and the rules that tell them apart.
#pragma once

#include <array>
#include <cassert>
#include <string_view>

namespace korva {

inline constexpr int kMethodCount = 9;

// Input order of the methods: method_flags, transfer_method, settlement_side_friction.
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

struct MethodInfo {
    int id;                  // input order: 1 FHWA ... 5 general ... 9 UWA
    int index;               // accumulation index: 1 FHWA ... 8 UWA, 9 general
    std::string_view name;   // short name
    std::string_view title;  // the report's table title, frame included
    std::string_view echo;   // the method's line in the input echo
    int title_indent;        // blanks before the title block
    int title_rule;          // stars in the rule above and below the title
    int pass;                // computation pass 1 (general and classic) or 2
    bool cone_based;         // NGI, ICP/MTD, Fugro, UWA: run only with the soil table option
    // The inner friction of the soil plug is the method's own unit side friction (otherwise the
    // plug takes the shared profile).
    bool own_plug_friction;
    // The pile wall of an open pile bears with the cone resistance (the cone-based rules; the
    // general method shares the rule, and reaches it only under tension, where the self weight
    // takes the end bearing's place).
    bool wall_bears_cone_resistance;
};

// By accumulation index, which is the order in which the methods run after the general method.
inline constexpr std::array<MethodInfo, 9> kMethodTable{{
    {1, 1, "FHWA", "*  FED. HWY. METHOD  *", "FHWA (Federal Highway Administration)", 28, 22, 1,
     false, true, false},
    {2, 2, "USACE", "* ARMY CORPS METHOD  *", "USACE (U.S. Army Corps of Engineers)", 28, 22, 1,
     false, true, false},
    {3, 3, "Revised Lambda", "*  LAMBDA 2 METHOD   *", "Revised Lambda", 28, 22, 1, false, false,
     false},
    {4, 4, "API RP-2A", "*  API RP-2A (2010)  *", "API RP 2A (American Petroleum Institute)", 28,
     22, 2, false, false, false},
    {6, 5, "NGI", "*  NORWEIGIAN GEOTECHNICAL INSTITUTE (NGI) METHOD  *",
     "NGI (Norwegian Geotechnical Institute)", 10, 52, 2, true, true, true},
    {7, 6, "ICP/MTD", "*  IMPERIAL COLLEGE (MTD) METHOD  *", "ICP/MTD (Imperial College of London)",
     20, 35, 2, true, true, true},
    {8, 7, "Fugro", "*    FUGRO 2004 (FUGRO) METHOD    *", "FUGRO (Offshore Driven Piles in Sand)",
     20, 35, 2, true, true, true},
    {9, 8, "UWA", "*  UNIV. OF WESTERN AUSTRALIA (UWA) METHOD  *",
     "UWA (University of Western Australia)", 13, 45, 2, true, true, true},
    {5, 9, "General", "* GENERAL METHOD *", "Load-transfer Units specified by User", 29, 18, 1,
     false, false, true},
}};

inline constexpr int kMethodCountInTable = static_cast<int>(kMethodTable.size());

constexpr const MethodInfo& method_by_index(int index) {
    assert(index >= 1 && index <= kMethodCountInTable);
    return kMethodTable[static_cast<std::size_t>(index - 1)];
}

constexpr const MethodInfo& method_by_id(int id) {
    assert(id >= 1 && id <= kMethodCountInTable);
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
    for (int i = 1; i <= kMethodCountInTable; ++i) {
        if (method_by_index(i).index != i) return false;
        if (method_by_id(i).id != i) return false;
        if (method_by_index(method_by_id(i).index).id != i) return false;
    }
    return true;
}
static_assert(method_table_is_consistent());

}  // namespace korva
