#include "cpt_import/cone_test.hpp"

#include <algorithm>
#include <cassert>
#include <charconv>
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
    double depth;  // ft or m
    double qc;     // psf or kPa
    int line;
};

// The depth as the CPT data file writes it (F12.3: the exact value rounded to 3 decimals, halves
// to even), read back as a number; -0.000 compares equal to 0.000.
double written_depth(double depth) {
    char text[32];
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, depth, std::chars_format::fixed, 3);
    assert(ec == std::errc());
    double value = 0.0;
    std::from_chars(text, end, value);
    return value;
}

// Step 1: the usable rows in the units of the CPT data file. A value too large for its field
// stops the import (after the check that some row is usable at all).
std::optional<InputError> usable_points(const ConeTest& test, UnitChoice units,
                                        std::string_view file_name, ConeProfile& profile,
                                        std::vector<Point>& points) {
    const bool english = units == UnitChoice::English;
    points.reserve(test.rows.size());
    const RawPoint* too_large = nullptr;
    for (const RawPoint& row : test.rows) {
        if (row.missing) {
            ++profile.dropped_missing;
        } else if (row.qc_kpa < 0.0) {
            ++profile.dropped_negative;
        } else {
            const double depth = english ? row.depth_m / kMetresPerFoot : row.depth_m;
            const double qc = english ? row.qc_kpa * 1000.0 / kPascalsPerPsf : row.qc_kpa;
            if (too_large == nullptr && (std::fabs(depth) > kMaxDepthField || qc > kMaxQcField)) {
                too_large = &row;
            }
            points.push_back({depth, qc, row.line});
        }
    }
    if (points.empty()) {
        return error_at(file_name, test.end_line,
                        "expected at least one data row with a depth and a cone resistance, "
                        "found none");
    }
    if (too_large != nullptr) {
        return error_at(file_name, too_large->line,
                        "expected a depth and a cone resistance of a cone test, found values "
                        "too large for the CPT data file");
    }
    return std::nullopt;
}

// Step 2: ordered by depth, rows whose depths the CPT data file would write equal merged into one
// point at the mean cone resistance (the depth of the shallowest of them).
std::vector<Point> merged_points(std::vector<Point> points, ConeProfile& profile) {
    const auto shallower = [](const Point& a, const Point& b) { return a.depth < b.depth; };
    // Files list their rows by depth: the sort is for the few that do not.
    if (!std::is_sorted(points.begin(), points.end(), shallower)) {
        std::stable_sort(points.begin(), points.end(), shallower);
    }
    std::vector<Point> merged;
    merged.reserve(points.size());
    double next_written = points.empty() ? 0.0 : written_depth(points[0].depth);
    for (std::size_t i = 0; i < points.size();) {
        const double written = next_written;
        std::size_t j = i + 1;
        double sum = points[i].qc;
        for (; j < points.size(); ++j) {
            next_written = written_depth(points[j].depth);
            if (next_written != written) break;
            sum += points[j].qc;
            ++(points[j].depth == points[j - 1].depth ? profile.merged : profile.merged_close);
        }
        merged.push_back({points[i].depth, sum / static_cast<double>(j - i), points[i].line});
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
    std::vector<Point> points;
    if (auto e = usable_points(test, units, file_name, profile, points)) return e;
    points = merged_points(std::move(points), profile);
    if (points.size() > static_cast<std::size_t>(kMaxProfilePoints)) {
        std::vector<Point> kept;
        kept.reserve(kMaxProfilePoints);
        for (std::size_t i : thinned_indices(points.size(), kMaxProfilePoints)) {
            kept.push_back(points[i]);
        }
        profile.thinned = static_cast<int>(points.size() - kept.size());
        points = std::move(kept);
    }
    profile.depth.reserve(points.size());
    profile.qc.reserve(points.size());
    for (const Point& p : points) {
        profile.depth.push_back(p.depth);
        profile.qc.push_back(p.qc);
    }
    return std::nullopt;
}

}  // namespace korva::cpt_import
