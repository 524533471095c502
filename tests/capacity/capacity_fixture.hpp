// A hand-built segment grid for the capacity tests: equal segments from the surface, no limits,
// LRFD factors of 1, English units unless a test says otherwise.
#pragma once

#include <memory>

#include "capacity/accumulation.hpp"
#include "capacity/method_profile.hpp"
#include "model/analysis_model.hpp"
#include "model/methods.hpp"

namespace korva::testing {

inline std::unique_ptr<AnalysisModel> make_grid(int segments, double dz, double embedded_length) {
    auto m = std::make_unique<AnalysisModel>();
    m->unit_system = 1;
    m->length_increment = dz;
    m->segment_length = dz;
    m->segment_count = segments;
    m->embedded_length = embedded_length;
    m->increment_count = static_cast<int>(embedded_length / dz + 1.0e-6) + 1;
    for (int i = 1; i <= segments; ++i) {
        m->segment_top_depth[i] = static_cast<double>(i - 1) * dz;
        m->segment_bottom_depth[i] = static_cast<double>(i) * dz;
        m->segment_thickness[i] = dz;
        m->seg.max_unit_friction[i] = kNoLimit;
        m->seg.max_unit_bearing[i] = kNoLimit;
        m->seg.lrfd_friction_factor[i] = 1.0;
        m->seg.lrfd_bearing_factor[i] = 1.0;
    }
    return m;
}

inline void set_clay(AnalysisModel& m, int i, double su, double remolded) {
    m.seg.soil_type[i] = 2.0;
    m.seg.undrained_shear_strength[i] = su;
    m.seg.remolded_shear_strength[i] = remolded;
}

inline void set_sand(AnalysisModel& m, int i, double phi, double k) {
    m.seg.soil_type[i] = 1.0;
    m.seg.friction_angle[i] = phi;
    m.seg.earth_pressure_coef[i] = k;
}

// The routine of method `id` as the run calls it, into a profile of its own; `handed` holds what
// other methods hand it.
inline std::unique_ptr<MethodProfile> run_routine(AnalysisModel& m, int id,
                                                  const HandedValues& handed = {}) {
    auto p = std::make_unique<MethodProfile>();
    run_side_friction(m, method_by_id(id), handed, *p);
    return p;
}

// The accumulation of method `id` with the plug friction `plug` handed over (none: 0).
inline TipProfile accumulate(AnalysisModel& m, int id, const BoundaryArray* plug = nullptr) {
    TipProfile tip;
    accumulate_capacity(m, method_by_id(id), {plug, nullptr}, tip);
    return tip;
}

}  // namespace korva::testing
