// Cone penetration test data as the field formats deliver it, and the common step that turns one
// test into the profile of the CPT data file.
//
// A reader (GEF, AGS4, BRO XML) fills a ConeTest with every data row of the chosen test, in file
// order, in metres and kilopascals, a row whose depth or cone resistance is void marked missing.
// finish_profile then makes the profile the engine can interpolate in:
//  1. rows with a missing value are dropped, and so are rows with a negative cone resistance (a
//     zero drift of the cone near the surface; no pile rule takes a negative resistance);
//  2. the rows are ordered by depth (a cone pulled back a little repeats or reverses a few
//     depths) and rows at one depth are merged into one point at the mean cone resistance; so
//     are rows whose depths the CPT data file would write equal (closer than its 0.001 ft or m),
//     so that the written depths strictly rise;
//  3. more than 1000 points (the CPT data file's maximum) are thinned by depth bins of equal
//     width: each bin keeps its points of highest and of lowest cone resistance, and the first
//     and the last point are kept, with as many bins as leave at most 1000 points. So every peak
//     (trough) higher (lower) than all points within one bin width above and below it is kept,
//     with its own value: the profile keeps its character, where thinning by index would drop
//     a thin layer's peak.
// Before step 1, depths recorded as negative numbers downwards (every depth at or below zero)
// are taken as their absolute values; depths of both signs are refused.
// Depths are converted to ft or kept in m, cone resistance to psf or kept in kPa (the units the
// CPT data file holds for the run's unit system) before step 2.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/free_format.hpp"

namespace korva::cpt_import {

// Which depth of the test becomes the profile's depth: the length of rod pushed (always
// recorded) or the depth below the surface corrected for the inclination of the rods.
enum class DepthKind { Penetration, Corrected };

struct ReadOptions {
    std::string test_id;  // empty: the file must hold a single test
    DepthKind depth = DepthKind::Penetration;
};

// One data row: depth in m, cone resistance in kPa, the line of the file it stands on.
struct RawPoint {
    double depth_m = 0.0;
    double qc_kpa = 0.0;
    bool missing = false;
    int line = 0;
};

// One downhole push of a location taken whole: its name and the depths of its rows, in m.
struct Push {
    std::string name;
    double top_m = 0.0;
    double bottom_m = 0.0;
    int rows = 0;
};

struct ConeTest {
    std::string id;                         // test or location name; may be empty
    std::vector<RawPoint> rows;             // every data row of the test, in file order
    std::optional<double> surface_level_m;  // level of the ground surface, when the file gives it
    std::string datum;                      // what the level is measured from, when known
    int end_line = 1;                       // where a message about the test as a whole points
    std::vector<Push> pushes;  // of a location taken whole (AGS4), by top depth; else empty
};

enum class UnitChoice { Si, English };

// The profile of a CPT data file, with the counts of what finish_profile did.
struct ConeProfile {
    UnitChoice units = UnitChoice::Si;
    std::vector<double> depth;  // ft or m, strictly increasing
    std::vector<double> qc;     // psf or kPa
    int rows_read = 0;
    int dropped_missing = 0;
    int dropped_negative = 0;
    int merged = 0;               // rows that went into a point of another row at the same depth
    int merged_close = 0;         // rows merged with another whose depth the file would write equal
    int thinned = 0;              // points left out to keep at most 1000
    double thin_bin_width = 0.0;  // ft or m, when thinned
    bool depths_negated = false;  // every depth was at or below zero: absolute values taken
};

inline constexpr int kMaxProfilePoints = 1000;

// International foot and the pound-force per square foot in pascals (exact by definition:
// 0.45359237 kg x 9.80665 m/s2 / 0.3048^2 m2).
inline constexpr double kMetresPerFoot = 0.3048;
inline constexpr double kPascalsPerPsf = 0.45359237 * 9.80665 / (0.3048 * 0.3048);

// The profile of `test` in the chosen units. Fails when no point is left, or when a value is too
// large for the fields of the CPT data file (naming the row's line).
std::optional<InputError> finish_profile(const ConeTest& test, UnitChoice units,
                                         std::string_view file_name, ConeProfile& profile);

}  // namespace korva::cpt_import
