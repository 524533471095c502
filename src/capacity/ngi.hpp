// NGI method (Norwegian Geotechnical Institute, NGI-05 type) for driven piles: in sand, unit side
// friction from the relative density derived from the cone resistance, growing linearly with the
// relative depth z / L and scaled by factors for the tip, the loading direction and the pile
// material; in clay, an alpha rule on the undrained strength with bounds from the plasticity
// index. Unit end bearing in sand from the relative density; 9 su in clay (the accumulation's
// generic clay value). Accumulation index 5, MethodId 6.
//
// Units follow the run: English ft, in. (diameters), ksf, kips; SI m, mm, kPa, kN.
#pragma once

#include "capacity/cpt_common.hpp"
#include "capacity/warnings.hpp"
#include "model/analysis_model.hpp"
#include "model/methods.hpp"  // ngi_sand_end_bearing

namespace korva {

// Pile factors of the sand rule: F_tip 1.6 for a closed-ended pile, else 1.0; F_load 1.0 in
// tension, else 1.3; F_mat 1.2 for timber and precast concrete (pile types 2 and 3), else 1.0.
struct NgiPileFactors {
    double tip;
    double load;
    double material;
};
NgiPileFactors ngi_pile_factors(const AnalysisModel& model);

// NGI sand rule for the unit side friction of segment j (top and bottom).
SegmentUnitFriction ngi_sand_side_friction(AnalysisModel& model, int segment);

// NGI clay rule for the unit side friction of segment j (top = bottom), with the unit friction the
// soil-plug computation sees in the remolded strength. Raises the bottom effective stress of the
// segment to at least 1.0E-10.
SegmentUnitFriction ngi_clay_side_friction(AnalysisModel& model, int segment);

}  // namespace korva
