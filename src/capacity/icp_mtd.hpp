// ICP/MTD method (Imperial College, ICP-05 type) for driven piles in sand: the radial effective
// stress at failure from the cone resistance, the vertical effective stress and the distance to
// the pile tip in equivalent radii R*, plus the dilation of the shear band through a shear modulus
// from the cone resistance; unit end bearing as a fraction of the cone resistance that falls with
// the ratio of the pile to the cone diameter. Clay takes the ICP-type clay rules. Accumulation
// index 6, MethodId 7.
//
// Units follow the run: English ft, in. (diameters), ksf, kips; SI m, mm, kPa, kN.
#pragma once

#include "capacity/cpt_common.hpp"
#include "capacity/warnings.hpp"
#include "model/analysis_model.hpp"
#include "model/methods.hpp"  // icp_sand_end_bearing, icp_clay_end_bearing

namespace korva {

// ICP sand rule for the unit side friction of segment j (top and bottom).
SegmentUnitFriction icp_sand_side_friction(AnalysisModel& model, int segment);

}  // namespace korva
