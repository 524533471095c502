// The analysis model: the whole state of one run. The readers fill its input side, the checks
// complete it, the soil profile and the methods add their per-segment and per-penetration arrays,
// and the report reads it. One model per run, created with its defaults and discarded at the end.
//
// Lists are indexed from 1 so the code reads like the formulas it implements: Array1<T, N> holds
// entries 1..N. Storage is sized to the fixed maxima; readers refuse input beyond them.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <string>

#include "model/methods.hpp"
#include "model/numeric.hpp"

namespace korva {

inline constexpr int kMaxSoilPoints = 80;
inline constexpr int kMaxCptPoints = 1000;
inline constexpr int kMaxTableRows = 100;  // verification depths, section table, t-z multipliers
inline constexpr int kMaxTipMovements = 20;
inline constexpr int kMaxSegments = 500;
inline constexpr int kMaxPenetrations = 500;

// Fixed field lengths of the text records.
inline constexpr std::size_t kVersionLabelLength = 12;
inline constexpr std::size_t kHeaderLineLength = 256;
inline constexpr std::size_t kPathLength = 255;
inline constexpr std::size_t kTitleLength = 255;
inline constexpr std::size_t kTitleReadLength = 72;

// "No limit" value of the maximum unit friction and unit bearing; tested by exact comparison.
inline constexpr double kNoLimit = 9999999.0;

template <class T, int N>
struct Array1 {
    std::array<T, N> v{};
    constexpr T& operator[](int i) {
        assert(i >= 1 && i <= N);
        return v[static_cast<std::size_t>(i - 1)];
    }
    constexpr const T& operator[](int i) const {
        assert(i >= 1 && i <= N);
        return v[static_cast<std::size_t>(i - 1)];
    }
    static constexpr int capacity() { return N; }
    void fill(const T& value) { v.fill(value); }
};

// Entries 1..N as Array1, left unset when the model is built: for the result columns that every
// run writes, up to its own count, before anything reads them. Zeroing them would cost a pass
// over a quarter of the model's memory that nothing reads.
template <class T, int N>
struct UnsetArray1 {
    std::array<T, N> v;
    constexpr T& operator[](int i) {
        assert(i >= 1 && i <= N);
        return v[static_cast<std::size_t>(i - 1)];
    }
    constexpr const T& operator[](int i) const {
        assert(i >= 1 && i <= N);
        return v[static_cast<std::size_t>(i - 1)];
    }
    static constexpr int capacity() { return N; }
    void fill(const T& value) { v.fill(value); }
};

// Two values per segment, (1, i) at its top and (2, i) at its bottom, stored column by column so
// that the linear entry b = 1..2n runs top 1, bottom 1, top 2, bottom 2, ...
struct BoundaryArray {
    std::array<double, 2 * kMaxSegments> v{};
    double& operator()(int end, int segment) {
        assert(end >= 1 && end <= 2 && segment >= 1 && segment <= kMaxSegments);
        return v[static_cast<std::size_t>(2 * (segment - 1) + (end - 1))];
    }
    double operator()(int end, int segment) const {
        assert(end >= 1 && end <= 2 && segment >= 1 && segment <= kMaxSegments);
        return v[static_cast<std::size_t>(2 * (segment - 1) + (end - 1))];
    }
    double& linear(int b) {
        assert(b >= 1 && b <= 2 * kMaxSegments);
        return v[static_cast<std::size_t>(b - 1)];
    }
    double linear(int b) const {
        assert(b >= 1 && b <= 2 * kMaxSegments);
        return v[static_cast<std::size_t>(b - 1)];
    }
    void clear() { v.fill(0.0); }
};

enum class UnitSystem : std::int32_t { English = 1, SI = 2 };

struct ControlFile {
    std::string version_label;  // 12 characters, blank-padded
    std::string header_line_1;  // 256
    std::string header_line_2;  // 256
    std::string input_path;     // 255
    std::string report_path;    // 255
    std::string plot_path;      // 255
    std::string cpt_path;       // 255
};

struct UnitLabels {
    std::string length;        // "FT." / "M. "
    std::string small_length;  // "IN." / "MM."
    std::string force;         // "KIP" / "KN."
    std::string stress;        // "KSF" / "KPA"
    std::string density;       // "LB/FT^3" / "KN/M^3 "
    std::string area;          // "IN2" / "M2 "
    std::string modulus;       // "PSI" / "KPA", blank for other codes; chosen by the echo
};

// One soil data point: a depth and nineteen property columns (column numbers of the input).
struct SoilLayer {
    double depth = 0.0;
    double soil_type = 0.0;                 // 1 sand, 2 clay, 3 silt
    double earth_pressure_coef = 0.0;       // 0: program value 0.8
    double effective_unit_weight = 0.0;     // lb/ft3 or kN/m3
    double friction_angle = 0.0;            // degrees
    double bearing_factor = 0.0;            // 0: program value
    double max_unit_friction = 0.0;         // ksf or kPa; kNoLimit when unset
    double max_unit_bearing = 0.0;          // ksf or kPa; kNoLimit when unset
    double undrained_shear_strength = 0.0;  // ksf or kPa
    double remolded_shear_strength = 0.0;   // ksf or kPa; 0 at sand points
    double blow_count = 0.0;                // yield stress ratio at clay points (CPT methods)
    double plasticity_index = 0.0;          // %
    double cpt_qc = 0.0;                    // input stress unit (psf in English)
    double unit_skin_friction = 0.0;        // input stress unit
    double unit_end_bearing = 0.0;          // input stress unit
    double lrfd_friction_factor = 0.0;
    double lrfd_bearing_factor = 0.0;
    double method_parameter = 0.0;
    double z_peak = 0.0;  // in (English) or m (SI, read in mm)
    double t_residual = 0.0;
    bool friction_limit_unset = false;
    bool bearing_limit_unset = false;

    // Column 1..19 by number, in the order of the input record.
    double& column(int c);
    double column(int c) const;
};

struct SectionRow {
    double distance = 0.0;  // along the pile, length unit
    double area = 0.0;      // in2 or m2
};

struct TzMultiplierRow {
    double depth = 0.0;
    double t_multiplier = 0.0;
    double z_multiplier = 0.0;
};

// Soil columns interpolated at the mid-depth of every computation segment.
struct SegmentSoil {
    Array1<double, kMaxSegments> soil_type, earth_pressure_coef, effective_unit_weight,
        friction_angle, bearing_factor, max_unit_friction, max_unit_bearing,
        undrained_shear_strength, remolded_shear_strength, blow_count, plasticity_index, cpt_qc,
        unit_skin_friction, unit_end_bearing, lrfd_friction_factor, lrfd_bearing_factor,
        method_parameter, z_peak;
    // Second copy of method_parameter, read by the load-settlement analysis.
    Array1<double, kMaxSegments> settlement_method_parameter;
};

// The input of the load-settlement analysis from the capacity passes: the unit side friction and
// the tip end bearing of the transfer method, handed over once pass 2 has run (the pass-2 values
// of the classic methods). Entries 1..increment_count once `computed` is set.
struct TransferMethodResult {
    bool computed = false;  // the transfer method ran
    UnsetArray1<double, kMaxPenetrations> unit_side_friction;
    double tip_end_bearing = 0.0;  // unfactored, at the last penetration
};

// The lines of the input data file on which records begin, for messages about their values.
struct InputLines {
    int pile = 0;                             // record 5
    int end_section = 0;                      // record 6
    int options = 0;                          // record 7
    int soil_depth = 0;                       // record 9
    int loading = 0;                          // record 13
    int section_table = 0;                    // record 15
    Array1<int, kMaxSoilPoints> soil_points;  // record 10.i
    Array1<int, kMaxTableRows> section_rows;  // record 15a.j
};

// Working columns of the capacity passes, kept in the model so that no pass puts tens of
// kilobytes on the stack (a fresh process faults in every new stack page). Each pass writes the
// entries it reads before reading them, so nothing initialises them: the model's construction
// does not zero them either. Segment columns are indexed by segment (entry 0 of a running sum is
// the surface).
struct CapacityScratch {
    // Segment walk: the top of segment j (L_1 + ... + L_(j-1)) at j = 1..n + 1.
    std::array<double, kMaxSegments + 2> segment_top;
    // Tip zone: the end-bearing force at the segment ends (as BoundaryArray::linear, from 0), the
    // force limit of each segment and the running integrals of both from the surface.
    std::array<double, 2 * kMaxSegments> tip_force;
    std::array<double, kMaxSegments + 1> tip_force_limit;
    std::array<double, kMaxSegments + 1> tip_force_integral_sum;
    std::array<double, kMaxSegments + 1> tip_limit_integral_sum;
    // Revised Lambda: the strength X_i and the running sums of A_i and B_i.
    std::array<double, kMaxSegments + 1> lambda_strength;
    std::array<double, kMaxSegments + 1> lambda_stress_thickness_sum;
    std::array<double, kMaxSegments + 1> lambda_strength_thickness_sum;
};

struct AnalysisModel {
    AnalysisModel();

    // --- control file and labels -------------------------------------------------------------
    ControlFile control;
    UnitLabels units;

    // --- input data file ---------------------------------------------------------------------
    std::array<std::string, 3> title_lines;  // 255 characters each, first 72 read
    std::int32_t unit_system = 0;
    std::int32_t output_interval = 0;
    std::int32_t layer_count = 0;
    std::int32_t end_condition = 0;

    double pile_perimeter = 0.0;
    double tip_area = 0.0;  // ft2 (English, read in in2) or m2
    double outside_diameter = 0.0;
    double inside_diameter = 0.0;
    double elastic_modulus = 0.0;
    double tip_area_as_read = 0.0;          // before the English division by 144
    double outside_diameter_as_read = 0.0;  // before a perimeter replaces it
    double pile_length = 0.0;               // total length as read, stickup included
    double stickup_length = 0.0;
    double embedded_length = 0.0;  // pile_length - stickup_length, set by complete_model
    double end_section_length = 0.0;
    double end_section_inside_diameter = 0.0;
    double batter_angle = 0.0;  // degrees as read, radians after complete_model
    double batter_angle_degrees = 0.0;
    double zero_friction_length = 0.0;
    double length_increment = 0.0;
    std::int32_t pile_type = 0;
    double taper_angle = 0.0;  // degrees
    std::int32_t transfer_method = 0;
    std::int32_t soil_table_option = 0;
    std::int32_t reduced_unit_values = 0;
    Array1<std::int32_t, kMethodCount> method_flags;
    double soil_profile_depth = 0.0;
    double section_area_input = 0.0;

    Array1<SoilLayer, kMaxSoilPoints> layers;
    double water_table_depth = 99999.0;

    std::int32_t verification_option = 0;
    std::int32_t verification_count = 0;
    Array1<double, kMaxTableRows> verification_depths;

    std::int32_t loading_type = 0;
    double tension_factor = 1.0;
    std::int32_t icp_clay_drained = 0;
    std::int32_t plug_option = 0;
    std::int32_t usace_long_pile = 0;

    std::int32_t section_row_count = 0;
    std::int32_t section_area_mode = 0;
    Array1<SectionRow, kMaxTableRows> section_table;

    std::int32_t usace_critical_depth_option = 0;
    double usace_critical_depth = 0.0;

    std::int32_t tz_multiplier_option = 0;
    std::int32_t tz_multiplier_count = 0;
    Array1<TzMultiplierRow, kMaxTableRows> tz_multiplier_table;

    std::int32_t tip_movement_option = 0;
    std::int32_t tip_movement_count = 0;
    Array1<double, kMaxTipMovements> tip_movement_list;

    std::int32_t tip_curve_option = 0;
    double tip_load_multiplier = 0.0;
    double tip_movement_multiplier = 0.0;
    InputLines input_lines;

    // --- CPT data file -----------------------------------------------------------------------
    std::int32_t cpt_table_count = 0;
    Array1<double, kMaxCptPoints> cpt_table_depth;
    Array1<double, kMaxCptPoints> cpt_table_qc;
    bool cpt_table_ascending = false;  // depths in rising order: the table is read by bisection
    // The table read at the top of every segment, (i - 1) x segment_length, when the grid is made:
    // the cone-based rules read it for every segment in every method. Holds for the segments
    // 1..segment_cone_count of the grid of segment_cone_length.
    Array1<double, kMaxSegments> segment_cone_resistance;
    int segment_cone_count = 0;
    double segment_cone_length = 0.0;

    // --- soil profile grid -------------------------------------------------------------------
    std::int32_t segment_count = 0;
    std::int32_t increment_count = 0;
    double segment_length = 0.0;
    Array1<double, kMaxSegments> segment_top_depth;
    Array1<double, kMaxSegments> segment_bottom_depth;
    Array1<double, kMaxSegments> segment_thickness;
    SegmentSoil seg;
    BoundaryArray effective_vertical_stress;
    BoundaryArray limited_effective_vertical_stress;
    double last_blow_count_angle = 0.0;  // angle most recently derived from a blow count

    // --- capacity accumulation: the grid's working columns while an accumulation runs ---------
    // Counts the computations of the unit end bearing; the USACE rule carries its stress caps
    // from segment to segment within one of them (caps after `through_segment`).
    std::int64_t unit_end_bearing_pass = 0;
    struct {
        std::int64_t pass = -1;
        int through_segment = 0;
        double c = 0.0, c2 = 0.0, c3 = 0.0;
    } usace_caps;
    // Entries 1..m + 1: the vertical depths the routines leave (write_vertical_depths), set back
    // to the pile lengths (k - 1) length_increment after each accumulation; the USACE end-bearing
    // rule compares them with its critical depths.
    Array1<double, kMaxPenetrations + 1> penetration_depth;
    BoundaryArray segment_unit_end_bearing;
    BoundaryArray boundary_end_bearing_force;
    BoundaryArray plug_unit_friction;
    BoundaryArray cumulative_inner_friction;
    // tan(delta), delta = phi - 5 degrees, of the sand segments and the angle (radians) it was
    // taken at (segment_tan_delta): the inner friction of every accumulation and the API RP-2A,
    // ICP and UWA sand rules take it again, mostly for an unchanged angle. An angle of 0 needs no
    // entry (tan 0 = 0).
    Array1<double, kMaxSegments> inner_delta;
    Array1<double, kMaxSegments> inner_tan_delta;
    Array1<double, kMaxPenetrations> plug_friction;
    Array1<double, kMaxPenetrations> plug_friction_increment;
    Array1<double, kMaxPenetrations> annulus_end_bearing;
    Array1<double, kMaxPenetrations> plug_friction_sum;
    Array1<double, kMaxPenetrations> plug_length;
    Array1<double, kMaxPenetrations> averaged_end_bearing;
    CapacityScratch scratch;  // uninitialised working columns of the passes
    // Powers and tangents the cone-based rules take again and again at the same argument: of the
    // pile's area ratios (the same for the whole run) and, per segment, of the clay rule's yield
    // stress ratio, distance ratio and interface friction angle (the same for every method of a
    // pass).
    HeldValue uwa_infill_power;                                 // (d_i / 1.5 m)^0.2
    HeldValue uwa_area_ratio_power;                             // A_r,eff^0.3
    HeldValue fugro_area_ratio_power;                           // A_r^0.25
    Array1<HeldValue, kMaxSegments> clay_yield_ratio_power;     // YSR^0.42
    Array1<HeldValue, kMaxSegments> clay_distance_ratio_power;  // (h / R*)^-0.2
    Array1<HeldValue, kMaxSegments> clay_tan_delta;             // tan(delta_f)
    // FHWA sand end bearing of each segment: alpha_t N'q and the chart's limiting tip resistance,
    // held with the friction angle and the embedment ratio L / D they were read at (every
    // accumulation of the method reads them again).
    Array1<HeldPair, kMaxSegments> fhwa_tip_charts;
    // (sigma'v / pa)^p of the cone-based sand rules, one exponent each: a segment's top is read
    // first and is the bottom of the segment read just before.
    HeldValue icp_stress_power;            // p = 0.13
    HeldValue fugro_stress_power;          // p = 0.05 (compression)
    HeldValue fugro_tension_stress_power;  // p = 0.15
    HeldValue ngi_stress_power;            // p = 0.25

    // --- load-settlement input ----------------------------------------------------------------
    TransferMethodResult transfer;
    std::int32_t printed_row_count = 0;
    std::int32_t pass = 0;
};

// The segment whose values stand for penetration (or boundary) k: no read goes past the last
// segment of the grid.
inline int segment_at(const AnalysisModel& m, int k) {
    return k > m.segment_count && m.segment_count >= 1 ? m.segment_count : k;
}

// Unit labels chosen once the input data file has been read.
void choose_unit_labels(AnalysisModel& model);

}  // namespace korva
