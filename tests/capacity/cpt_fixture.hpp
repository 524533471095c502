// Helpers for the tests of the cone-resistance methods: the warnings of the rules as the report
// prints them, and the
// few segment values those methods read beyond the capacity fixture's grid.
#pragma once

#include <sstream>
#include <string>

#include "capacity/warnings.hpp"
#include "capacity_fixture.hpp"
#include "model/analysis_model.hpp"

namespace korva::testing {

// The warnings of a rule, read back as the report lines they become (" " + text, one a line).
struct CapturedReport {
    Warnings writer;
    std::string lines() const {
        std::string text;
        for (const std::string& w : writer) text += " " + w + "\n";
        return text;
    }
};

inline void set_stresses(AnalysisModel& m, int i, double top, double bottom) {
    m.effective_vertical_stress(1, i) = top;
    m.effective_vertical_stress(2, i) = bottom;
}

// A clay segment of the ICP-type rule: strengths, yield stress ratio (held in the blow count) and
// plasticity index.
inline void set_icp_clay(AnalysisModel& m, int i, double su, double remolded, double ysr,
                         double plasticity_index) {
    set_clay(m, i, su, remolded);
    m.seg.blow_count[i] = ysr;
    m.seg.plasticity_index[i] = plasticity_index;
}

// A pipe pile of outside diameter od with the end-section inside diameter di (open-ended).
inline void set_pipe(AnalysisModel& m, double od, double di) {
    m.outside_diameter = od;
    m.inside_diameter = di;
    m.end_section_inside_diameter = di;
    m.end_condition = 0;
}

}  // namespace korva::testing
