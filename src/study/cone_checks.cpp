// Checks of the cone data of a completed run, from its Result alone.
#include "korva/cone_checks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace korva {
namespace {

std::string fixed(double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string whole(double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

}  // namespace

std::vector<std::string> cone_data_warnings(const Result& result) {
    std::vector<std::string> warnings;
    const InputSummary& in = result.input;
    if (!result.input_read || in.soil_table_option != 1 || in.cpt.empty()) return warnings;
    const bool english = result.units.system == 1;
    const char* length = english ? "ft" : "m";

    // The tip's vertical depth against the deepest cone value (read as depths below ground).
    const double tip = in.embedded_length * std::cos(in.batter_angle * 3.14159265358979 / 180.0);
    const double last = in.cpt.back().depth;
    if (last < tip - 1.0e-6) {
        warnings.push_back("the cone data end at " + fixed(last) + ' ' + length + ", " +
                           fixed(tip - last) + ' ' + length + " above the pile tip at " +
                           fixed(tip) + ' ' + length +
                           ": below it the CPT-based methods carry the last cone resistance down");
    }

    // The median cone resistance as read (psf in English jobs, kPa in SI). Sands and clays give
    // 0.2 to 100 MPa: 4,000 to 2,000,000 psf, 200 to 100,000 kPa.
    std::vector<double> qc;
    qc.reserve(in.cpt.size());
    for (const CptPoint& p : in.cpt) qc.push_back(p.qc);
    std::nth_element(qc.begin(), qc.begin() + static_cast<std::ptrdiff_t>(qc.size() / 2), qc.end());
    const double median = qc[qc.size() / 2];
    std::string likely;
    if (english && median < 1000.0) {
        likely = "tsf, ksf or MPa";
    } else if (english && median < 10000.0) {
        likely = "kPa (an SI file)";
    } else if (english && median > 2.0e6) {
        likely = "Pa";
    } else if (!english && median < 100.0) {
        likely = "MPa";
    } else if (!english && median > 2.0e5) {
        likely = "psf (an English file) or Pa";
    }
    if (!likely.empty()) {
        const double mpa = english ? median * 4.78803e-5 : median / 1000.0;
        char size[48];
        std::snprintf(size, sizeof size, "%.3g", mpa);
        warnings.push_back("the median cone resistance of the CPT data file is " + whole(median) +
                           (english ? " psf" : " kPa") + " (" + size +
                           " MPa), implausible for a cone test: the file looks written in " +
                           likely + ", while this " + (english ? "English" : "SI") +
                           " job reads it in " + (english ? "psf" : "kPa"));
    }
    return warnings;
}

}  // namespace korva
