// USACE (Army Corps of Engineers) static method for driven piles: an earth-pressure rule
// K sigma'v tan(delta) in sand on the effective stress held constant below the critical depth, an
// adhesion (alpha) rule on the undrained strength in clay, the sum of both in silt, and a bearing
// factor chart with a stress cap below the critical depth for the end bearing of sands.
#pragma once

#include "capacity/method_profile.hpp"
#include "model/analysis_model.hpp"
#include "model/methods.hpp"  // usace_side_friction, usace_sand_end_bearing

namespace korva {

// usace_side_friction fills the profile: the unit side friction of every segment, the unit
// friction handed to the plug, and at every penetration the unit side friction, the skin friction
// increment and the LRFD-factored skin friction; K is the default where handed.api_selected. Sets
// penetration_depth 1..m + 1 to the vertical depths and, with critical depth option 1, finds
// usace_critical_depth again (both read by usace_sand_end_bearing: Nq sigma'v, capped).

// Bearing capacity factor Nq against the friction angle phi (degrees); 1.0 at or below 0 degrees,
// 415.1 beyond 50 degrees.
double usace_bearing_factor(double phi_deg);

}  // namespace korva
