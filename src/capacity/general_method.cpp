// General method: the user's unit skin friction and unit end bearing of every segment.
//
// Source: none; the unit skin friction and unit end bearing of every soil point are the user's.
// Formulas and code names: Q_s(k) = sum over the segments passed of f_user pi D dl
// (general_side_friction), Q_b = q_user A_tip (general_tip_area).
//
// Units follow the run: English ft, in. (diameters), ksf, kips; SI m, mm, kPa, kN. Behaviours that
// look like mistakes but are intended:
// - the zero friction length, the tension factor and the friction and bearing limits do not apply
//   (the soil profile has already applied the tension factor to the user values);
// - the skin friction of each step is the unit friction of the segment passed times the pile
//   surface of one length increment, not of the vertical spacing of the penetrations;
// - the LRFD friction factor of penetration i is that of segment i, the one below the tip, while
//   the unit friction is that of the segment passed.
#include "capacity/general_method.hpp"

#include <algorithm>
#include <cassert>

#include "capacity/accumulation.hpp"
#include "capacity/method_profile.hpp"
#include "model/constants.hpp"
#include "model/numeric.hpp"

namespace korva {

bool general_method_applies(const AnalysisModel& model) {
    for (int i = 1; i <= model.segment_count; ++i) {
        if (model.seg.unit_skin_friction[i] != 0.0 || model.seg.unit_end_bearing[i] != 0.0) {
            return true;
        }
    }
    return false;
}

double general_tip_area(const AnalysisModel& model) {
    if (model.tip_area > kTolerance4) return model.tip_area;
    const bool english = model.unit_system == 1;
    const double od = model.outside_diameter;
    if (model.plug_option == 2) {
        const double di = model.end_condition == 1 ? 0.0 : model.end_section_inside_diameter;
        return english ? kQuarterPiNet * (od * od - di * di) / 144.0
                       : kQuarterPiNet * (od * od - di * di) / 1000000.0;
    }
    const double diameter = english ? od / 12.0 : od / 1000.0;
    return kQuarterPiNet * diameter * diameter;
}

void general_side_friction(AnalysisModel& model, const HandedValues&, MethodProfile& p) {
    assert(model.segment_count >= 1);
    const double dl = model.length_increment;
    const int n_pen = p.count;
    const double diameter = pile_diameter(model);
    const double perimeter = kPiCapacity * diameter;
    const double area = general_tip_area(model);
    const SegmentSoil& seg = model.seg;

    p.tip.count = n_pen;
    p.tip.end_bearing[1] = seg.unit_end_bearing[1] * area;
    p.skin_friction[1] = 0.0;
    p.unit_side_friction[1] = seg.unit_skin_friction[1];
    write_vertical_depths(model, n_pen);
    const SegmentWalk walk(model);
    for (int i = 2; i <= n_pen; ++i) {
        const double z = model.penetration_depth[i];
        // The segment passed on the way down to depth z: the first whose bottom is at or below z
        // (within 1.0E-6), the last one for a depth below the grid.
        const int k = walk.locate(z).segment;
        const double increment = seg.lrfd_friction_factor[segment_at(model, i)] * dl * perimeter *
                                 seg.unit_skin_friction[k];
        p.skin_friction[i] = p.skin_friction[i - 1] + increment;
        p.tip.end_bearing[i] = seg.unit_end_bearing[k] * area;
        p.unit_side_friction[i] = seg.unit_skin_friction[segment_at(model, i)];
    }
}

}  // namespace korva
