// UWA method (University of Western Australia, UWA-05 type) for driven piles in sand: the radial
// effective stress at failure from the cone resistance, reduced with the distance to the pile tip
// and the effective area ratio of an open pile, plus the dilation of the shear band; unit end
// bearing as a fraction of the cone resistance set by the effective area ratio. Clay takes the
// ICP-type clay rules. Accumulation index 8, MethodId 9.
//
// Units follow the run: English ft, in. (diameters), ksf, kips; SI m, mm, kPa, kN.
#pragma once

#include "capacity/cpt_common.hpp"
#include "capacity/warnings.hpp"
#include "model/analysis_model.hpp"
#include "model/methods.hpp"  // uwa_sand_end_bearing; clay: icp_clay_end_bearing

namespace korva {

// Effective area ratio Ar,eff = 1 - IFR (Di / OD)^2 with IFR = min(1, (Di [m] / 1.5)^0.2); 1 for a
// closed-ended pile.
double uwa_effective_area_ratio(AnalysisModel& model);

// UWA sand rule for the unit side friction of segment j (top and bottom).
SegmentUnitFriction uwa_sand_side_friction(AnalysisModel& model, int segment);

}  // namespace korva
