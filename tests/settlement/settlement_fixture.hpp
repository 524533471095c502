// A hand-built model for the load-settlement tests: a 24 in. closed steel pile driven 30 ft into
// 15 ft of clay over sand, English units, API RP-2A as the transfer method, its unit side friction
// rising linearly with the pile length and an end bearing of 200 kips at the tip.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/capacity_run.hpp"
#include "engine/capture.hpp"
#include "engine/run_output.hpp"
#include "model/analysis_model.hpp"
#include "report/report_writer.hpp"
#include "support/work_dir.hpp"

namespace korva::testing {

inline void set_point(AnalysisModel& m, int i, double depth, double soil_type, double phi,
                      double z_peak, double t_residual) {
    SoilLayer& p = m.layers[i];
    p.depth = depth;
    p.soil_type = soil_type;
    p.friction_angle = phi;
    p.z_peak = z_peak;
    p.t_residual = t_residual;
}

// Unit side friction f_k (ksf) of the transfer method at every penetration.
inline void set_friction(AnalysisModel& m, double f_surface, double f_per_foot) {
    m.transfer.computed = true;
    for (int k = 1; k <= m.increment_count; ++k) {
        m.transfer.unit_side_friction[k] = f_surface + f_per_foot * static_cast<double>(k - 1);
    }
}

inline void set_tip_bearing(AnalysisModel& m, double q_p) {
    m.transfer.computed = true;
    m.transfer.tip_end_bearing = q_p;
}

inline std::unique_ptr<AnalysisModel> make_pile() {
    auto m = std::make_unique<AnalysisModel>();
    m->unit_system = 1;
    choose_unit_labels(*m);
    m->outside_diameter = 24.0;
    m->elastic_modulus = 29.0e6;
    m->section_area_mode = 1;
    m->section_area_input = 100.0;
    m->end_condition = 1;
    m->pile_length = 30.0;
    m->embedded_length = 30.0;
    m->length_increment = 1.0;
    m->segment_length = 1.0;
    m->segment_count = 60;
    m->increment_count = 31;
    m->printed_row_count = 7;  // rows 1, 6, ..., 31 with an output interval of 5
    m->transfer_method = kApi;
    m->layer_count = 4;
    set_point(*m, 1, 0.0, 2.0, 0.0, 0.0, 0.9);
    set_point(*m, 2, 15.0, 2.0, 0.0, 0.0, 0.9);
    set_point(*m, 3, 15.0, 1.0, 30.0, 0.2, 0.0);
    set_point(*m, 4, 60.0, 1.0, 36.0, 0.2, 0.0);
    set_friction(*m, 0.5, 0.05);
    set_tip_bearing(*m, 200.0);
    return m;
}

// Report, plot data file and console of a run kept in memory.
struct CapturedOutput {
    std::ostringstream report_text, plot_text, console_text;
    ReportWriter report{report_text};
    ReportWriter plot{plot_text};
    ReportWriter console{console_text};
    Result result;
    RunOutput out{report, plot, console, result};
};

// The load-settlement section and the verification curves of a model, as a run captures and
// writes them.
inline void write_load_settlement(AnalysisModel& m, CapturedOutput& o) {
    capture_input(m, o.result);
    run_load_settlement(m, o.out);
}
inline void write_verification_curves(AnalysisModel& m, CapturedOutput& o) {
    capture_units(m, o.result.units);
    run_verification(m, o.out);
}

// The blank-separated numbers of a line (Fortran exponent fields read as doubles).
inline std::vector<double> numbers_of(const std::string& line) {
    std::vector<double> values;
    std::istringstream in(line);
    for (double v; in >> v;) values.push_back(v);
    return values;
}

}  // namespace korva::testing
