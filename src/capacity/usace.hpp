// USACE (Army Corps of Engineers) static method for driven piles: an earth-pressure rule
// K sigma'v tan(delta) in sand on the effective stress held constant below the critical depth, an
// adhesion (alpha) rule on the undrained strength in clay, the sum of both in silt, and a bearing
// factor chart with a stress cap below the critical depth for the end bearing of sands.
#pragma once

#include "capacity/end_bearing_rules.hpp"  // usace_sand_end_bearing: Nq sigma'v, capped
#include "model/analysis_model.hpp"

namespace korva {

// Unit side friction of every segment (segment_unit_friction), the unit friction handed to the
// soil-plug computation (slot 2 of method_unit_friction), and at every penetration the unit side
// friction, the skin friction increment, the LRFD-factored cumulative skin friction and the USACE
// slot of settlement_side_friction. Sets penetration_depth 1..m + 1 to the vertical depths and,
// with critical depth option 1, finds usace_critical_depth again. The caller then sets
// method_index to 2 and runs accumulate_capacity.
void usace_side_friction(AnalysisModel& model);

// Bearing capacity factor Nq against the friction angle phi (degrees); 1.0 at or below 0 degrees,
// 415.1 beyond 50 degrees.
double usace_bearing_factor(double phi_deg);

}  // namespace korva
