// A small Result made by hand for the figure and page tests: an English open pipe, 21
// penetrations of 1 ft, FHWA and USACE tables (USACE with plug-governed rows), sand over clay with
// the water table at 8 ft, a load-settlement curve of three tip movements, two analysis t-z
// curves, one verification depth in range and one outside, and four CPT points.
#pragma once

#include <string>

#include "korva/result.hpp"

namespace korva::testing {

inline Result figure_fixture(const std::string& title = "Bridge pier P3") {
    Result r;
    r.status = kStatusCompleted;
    r.units = {1, "FT.", "IN.", "KIP", "KSF", "LB/FT^3", "IN2", "PSI"};
    r.input_read = true;
    r.input.titles = {title, "A. Designer", "JOB-7"};
    r.input.pile_type = 1;
    r.input.pile_length = 22.0;
    r.input.stickup_length = 2.0;
    r.input.embedded_length = 20.0;
    r.input.outside_diameter = 24.0;
    r.input.inside_diameter = 23.0;
    r.input.length_increment = 1.0;
    r.input.water_table_depth = 8.0;
    r.input.soil_profile_depth = 30.0;
    r.input.soil = {{0.0, 1, 110.0, 32.0, 0.0, 0.0, {}},
                    {12.0, 1, 115.0, 34.0, 0.0, 0.0, {}},
                    {12.0, 2, 60.0, 0.0, 1.5, 0.0, {}},
                    {30.0, 2, 62.5, 0.0, 2.5, 0.0, {}}};
    r.input.cpt = {{0.0, 0.0}, {10.0, 80000.0}, {20.0, 120000.0}, {30.0, 150000.0}};
    r.input.method_flags = {1, 1, 0, 0, 0, 0, 0, 0, 0};
    r.input.transfer_method = 1;
    r.increment_count = 21;
    for (int id : {1, 2}) {
        MethodCapacity m;
        m.id = id;
        m.name = id == 1 ? "FHWA" : "USACE";
        m.title = id == 1 ? "FED. HWY. METHOD" : "ARMY CORPS METHOD";
        m.pass = 1;
        m.printed = true;
        m.plug_column = true;
        for (int k = 0; k < 21; ++k) {
            CapacityRow row;
            row.length_below_ground = k;
            row.tip_depth = k;
            row.skin_friction = id * 0.5 * k * k;
            row.end_bearing = 10.0 * k;
            row.ultimate = row.skin_friction + row.end_bearing;
            row.plugged = id == 2 && k >= 15;
            row.plug_length = 0.8 * k;
            row.unit_side_friction = 0.05 * id * k;
            m.rows.push_back(row);
        }
        r.methods.push_back(m);
    }
    r.warnings = {{"WARNING - h/R SHOULD BE GREATER THAN 8.", 2}};
    LoadSettlementResult& ls = r.load_settlement;
    ls.ran = true;
    ls.transfer_method = 1;
    ls.transfer_method_ran = true;
    for (int c = 0; c < 2; ++c) {
        TzCurve curve{c + 1, 5.0 + 10.0 * c, true, {}};
        for (int j = 0; j < 10; ++j) curve.points.push_back({1.0 * j * (c + 1), 0.02 * j});
        ls.node_curves.push_back(curve);
    }
    for (int j = 0; j < 10; ++j) ls.tip_curve.push_back({20.0 * j, 0.1 * j});
    const double w[] = {0.01, 0.1, 1.0};
    for (double tip : w) {
        LoadDistribution d{tip, {}};
        for (int s = 0; s < 4; ++s)
            d.segments.push_back({2.75 + 5.5 * s, 300.0 * tip * (5 - s), tip});
        ls.distributions.push_back(d);
        ls.curve.push_back({300.0 * tip * 5, tip * 1.2, 300.0 * tip, tip});
    }
    TzCurve inside{1, 10.0, true, {}};
    for (int j = 0; j < 10; ++j) inside.points.push_back({1.5 * j, 0.03 * j});
    r.verification = {inside, {2, 99.0, false, {}}};
    return r;
}

}  // namespace korva::testing
