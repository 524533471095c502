// Unit names for column headers and JSON members, by unit system. The report's labels ("FT.",
// "KN.") are fixed-width report fields; these are the plain names a spreadsheet column carries.
#pragma once

#include "korva/result.hpp"

namespace korva::exporting {

struct UnitNames {
    const char* length;        // pile lengths, depths, positions along the pile
    const char* small_length;  // diameters as read
    const char* force;         // capacities, loads
    const char* stress;        // unit side friction, cone resistance
    const char* movement;      // movements of the load-settlement analysis and of the curves
    const char* transfer;      // unit load transfer of the t-z curves
    const char* unit_weight;   // effective unit weight of the soil points
};

// English runs (unit system 1) work in ft, in, kip, ksf and, inside the load-settlement
// analysis, psi; every other code prints the SI labels and converts nothing.
inline UnitNames unit_names(const Result& result) {
    if (result.units.system == 1) return {"ft", "in", "kip", "ksf", "in", "psi", "pcf"};
    return {"m", "mm", "kN", "kPa", "m", "kPa", "kN/m3"};
}

}  // namespace korva::exporting
