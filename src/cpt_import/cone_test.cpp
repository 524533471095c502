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
    // Quick path: away from a half, depth x 1000 (one rounding) rounds to the integer the exact
    // value rounds to, and that integer / 1000 (one correctly rounded division) is the double
    // nearest the decimal text, as reading the text gives.
    const double scaled = depth * 1000.0;
    if (std::fabs(scaled) < 1e15) {
        const double nearest = std::nearbyint(scaled);
        if (std::fabs(std::fabs(scaled - nearest) - 0.5) > 1e-6) return nearest / 1000.0;
    }
    char text[32];
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, depth, std::chars_format::fixed, 3);
    assert(ec == std::errc());
    double value = 0.0;
    std::from_chars(text, end, value);
    return value;
}

// A depth in a message: the shortest text that reads back as it.
std::string number_text(double value) {
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : std::string("?");
}

// The sign rule: depths recorded downwards as negative numbers (every depth at or below zero)
// are taken as their absolute values; depths of both signs are refused at the first row whose
// sign differs from the first row's that has one.
std::optional<InputError> depth_sign(const ConeTest& test, std::string_view file_name,
                                     bool& negated) {
    negated = false;
    const RawPoint* first = nullptr;
    for (const RawPoint& row : test.rows) {
        if (row.missing || row.depth_m == 0.0) continue;
        if (first == nullptr) {
            first = &row;
        } else if ((row.depth_m < 0.0) != (first->depth_m < 0.0)) {
            return error_at(file_name, row.line,
                            "expected depths of one sign (line " + std::to_string(first->line) +
                                " has " + number_text(first->depth_m) + " m), found " +
                                number_text(row.depth_m) + " m");
        }
    }
    negated = first != nullptr && first->depth_m < 0.0;
    return std::nullopt;
}

// Step 1: the usable rows in the units of the CPT data file. A value too large for its field
// stops the import (after the check that some row is usable at all).
std::optional<InputError> usable_points(const ConeTest& test, UnitChoice units,
                                        std::string_view file_name, ConeProfile& profile,
                                        std::vector<Point>& points) {
    const bool english = units == UnitChoice::English;
    if (auto e = depth_sign(test, file_name, profile.depths_negated)) return e;
    points.reserve(test.rows.size());
    const RawPoint* too_large = nullptr;
    for (const RawPoint& row : test.rows) {
        if (row.missing) {
            ++profile.dropped_missing;
        } else if (row.qc_kpa < 0.0) {
            ++profile.dropped_negative;
        } else {
            // 0 - x rather than -x: a depth of 0 stays +0.
            const double depth_m = profile.depths_negated ? 0.0 - row.depth_m : row.depth_m;
            const double depth = english ? depth_m / kMetresPerFoot : depth_m;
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

// Step 3. The points kept with `bins` depth bins of equal width from the first depth to the last:
// in each bin the point of the highest and the point of the lowest cone resistance (the first
// of equal ones), and the first and the last point of the profile; in depth order.
std::vector<std::size_t> kept_in_bins(const std::vector<Point>& points, std::size_t bins) {
    const std::size_t n = points.size();
    assert(n >= 2 && bins >= 1);
    const double top = points.front().depth;
    const double span = points.back().depth - top;
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> high(bins, kNone), low(bins, kNone);
    for (std::size_t i = 0; i < n; ++i) {
        const double at = (points[i].depth - top) / span * static_cast<double>(bins);
        const std::size_t k = std::min(bins - 1, static_cast<std::size_t>(std::max(0.0, at)));
        if (high[k] == kNone || points[i].qc > points[high[k]].qc) high[k] = i;
        if (low[k] == kNone || points[i].qc < points[low[k]].qc) low[k] = i;
    }
    // Bins follow each other down the profile, so the kept indices come out rising.
    std::vector<std::size_t> kept = {0};
    const auto keep = [&](std::size_t i) {
        if (i > kept.back()) kept.push_back(i);
    };
    for (std::size_t k = 0; k < bins; ++k) {
        if (high[k] == kNone) continue;  // an empty bin (low is kNone too)
        keep(std::min(high[k], low[k]));
        keep(std::max(high[k], low[k]));
    }
    keep(n - 1);
    return kept;
}

// The most bins whose kept points number at most `keep` (found by bisection; with
// (keep - 2) / 2 bins at most keep points are kept, whatever the profile).
std::size_t bins_for(const std::vector<Point>& points, std::size_t keep) {
    std::size_t low = (keep - 2) / 2;
    std::size_t high = points.size();
    while (low < high) {
        const std::size_t mid = low + (high - low + 1) / 2;
        if (kept_in_bins(points, mid).size() <= keep) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return low;
}

}  // namespace

std::optional<InputError> finish_profile(const ConeTest& test, UnitChoice units,
                                         std::string_view file_name, ConeProfile& profile) {
    profile = ConeProfile{};
    profile.units = units;
    profile.rows_read = static_cast<int>(test.rows.size());
    std::vector<Point> points;
    if (auto e = usable_points(test, units, file_name, profile, points)) return e;
    points = merged_points(std::move(points), profile);
    constexpr auto kKeep = static_cast<std::size_t>(kMaxProfilePoints);
    if (points.size() > kKeep) {
        const std::size_t bins = bins_for(points, kKeep);
        profile.thin_bin_width =
            (points.back().depth - points.front().depth) / static_cast<double>(bins);
        std::vector<Point> kept;
        kept.reserve(kKeep);
        for (std::size_t i : kept_in_bins(points, bins)) kept.push_back(points[i]);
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
