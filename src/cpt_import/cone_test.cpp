#include "cpt_import/cone_test.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "model/analysis_model.hpp"

namespace korva::cpt_import {

static_assert(kMaxProfilePoints == kMaxCptPoints, "the profile fills one CPT data file");

namespace {

// Largest magnitudes the CPT data file's fields hold (F12.3 for depth, F14.2 for qc).
constexpr double kMaxDepthField = 9.9e6;
constexpr double kMaxQcField = 9.9e9;

InputError error_at(std::string_view file_name, int line, const std::string& what) {
    return InputError{std::string(file_name) + ":" + std::to_string(line) + ": " + what};
}

struct Point {
    double depth;
    double qc;
    int line;
};

// Steps 1 and 2: the usable rows, ordered by depth, one point per depth.
std::vector<Point> usable_points(const ConeTest& test, ConeProfile& profile) {
    std::vector<Point> points;
    points.reserve(test.rows.size());
    for (const RawPoint& row : test.rows) {
        if (row.missing) {
            ++profile.dropped_missing;
        } else if (row.qc_kpa < 0.0) {
            ++profile.dropped_negative;
        } else {
            points.push_back({row.depth_m, row.qc_kpa, row.line});
        }
    }
    std::stable_sort(points.begin(), points.end(),
                     [](const Point& a, const Point& b) { return a.depth < b.depth; });
    std::vector<Point> merged;
    merged.reserve(points.size());
    for (std::size_t i = 0; i < points.size();) {
        std::size_t j = i;
        double sum = 0.0;
        while (j < points.size() && points[j].depth == points[i].depth) sum += points[j++].qc;
        merged.push_back({points[i].depth, sum / static_cast<double>(j - i), points[i].line});
        profile.merged += static_cast<int>(j - i - 1);
        i = j;
    }
    return merged;
}

}  // namespace

std::vector<std::size_t> thinned_indices(std::size_t n, std::size_t keep) {
    assert(keep >= 2 && n > keep);
    // index i of `keep` = round(i (n - 1) / (keep - 1)), in integers: the step exceeds 1, so the
    // indices strictly rise; i = keep - 1 gives n - 1.
    std::vector<std::size_t> kept(keep);
    const std::size_t span = keep - 1;
    for (std::size_t i = 0; i < keep; ++i) kept[i] = (2 * i * (n - 1) + span) / (2 * span);
    return kept;
}

std::optional<InputError> finish_profile(const ConeTest& test, UnitChoice units,
                                         std::string_view file_name, ConeProfile& profile) {
    profile = ConeProfile{};
    profile.units = units;
    profile.rows_read = static_cast<int>(test.rows.size());
    std::vector<Point> points = usable_points(test, profile);
    if (points.empty()) {
        return error_at(file_name, test.end_line,
                        "expected at least one data row with a depth and a cone resistance, "
                        "found none");
    }
    if (points.size() > static_cast<std::size_t>(kMaxProfilePoints)) {
        std::vector<Point> kept;
        kept.reserve(kMaxProfilePoints);
        for (std::size_t i : thinned_indices(points.size(), kMaxProfilePoints)) {
            kept.push_back(points[i]);
        }
        profile.thinned = static_cast<int>(points.size() - kept.size());
        points = std::move(kept);
    }
    const bool english = units == UnitChoice::English;
    for (const Point& p : points) {
        const double depth = english ? p.depth / kMetresPerFoot : p.depth;
        const double qc = english ? p.qc * 1000.0 / kPascalsPerPsf : p.qc;
        if (std::fabs(depth) > kMaxDepthField || qc > kMaxQcField) {
            return error_at(file_name, p.line,
                            "expected a depth and a cone resistance of a cone test, found values "
                            "too large for the CPT data file");
        }
        profile.depth.push_back(depth);
        profile.qc.push_back(qc);
    }
    return std::nullopt;
}

}  // namespace korva::cpt_import
