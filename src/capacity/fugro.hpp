// Fugro method (Fugro-05 type) for offshore driven piles in sand: unit side friction as a fraction
// of the cone resistance that falls with the distance to the pile tip in equivalent radii R*, with
// separate compression and tension forms, and unit end bearing from the square root of the cone
// resistance and the area ratio of the pile. Clay takes the ICP-type clay rules. Accumulation
// index 7, MethodId 8.
//
// Units follow the run: English ft, in. (diameters), ksf, kips; SI m, mm, kPa, kN.
#pragma once

#include "capacity/cpt_common.hpp"
#include "capacity/warnings.hpp"
#include "model/analysis_model.hpp"
#include "model/methods.hpp"  // fugro_sand_end_bearing; clay: icp_clay_end_bearing

namespace korva {

// Fugro sand rule for the unit side friction of segment j (top and bottom).
SegmentUnitFriction fugro_sand_side_friction(AnalysisModel& model, int segment);

}  // namespace korva
