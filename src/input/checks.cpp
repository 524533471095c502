#include "input/checks.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "model/constants.hpp"
#include "model/numeric.hpp"
#include "model/text_field.hpp"

namespace korva {
namespace {

// A value in a message: the shortest text that reads back as the value ("1.5", "-2", "1e-12").
std::string shown(double value) {
    std::array<char, 32> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), result.ptr);
}

// "<input file>:<line>: <what>".
struct LineNamer {
    std::string file;
    std::string operator()(int number, const std::string& what) const {
        return file + ":" + std::to_string(number) + ": " + what;
    }
};

// The cross-section area the completion computes when section_area_mode is 0: the tip area as
// read for an H-pile or a noncircular concrete pile, the ring of a pipe, else the full circle.
double computed_section_area(const AnalysisModel& m) {
    const double od = m.outside_diameter_as_read;
    const double id = m.inside_diameter;
    const bool noncircular = m.pile_type == 6 || (m.pile_type == 3 && m.pile_perimeter > 0.0);
    const bool hollow = m.pile_type == 1 || (m.pile_type == 3 && m.pile_perimeter == 0.0);
    if (noncircular) return m.tip_area_as_read;
    double area = hollow ? kQuarterPiSection * (od * od - id * id) : kQuarterPiSection * od * od;
    if (m.unit_system != 1) area = area / 1000.0 / 1000.0;
    return area;
}

// The faults of the pile (records 5 to 7) that no computation can use, in the order they are
// looked for: the type, the perimeter or outside diameter, the batter. "" when there is none.
std::string pile_fault(const AnalysisModel& m, const InputLines& at, const LineNamer& line) {
    if (m.pile_type < 1 || m.pile_type > 7) {
        return line(at.options,
                    "the pile type is " + std::to_string(m.pile_type) + ", expected 1 to 7");
    }
    if (m.pile_perimeter < 0.0) {
        return line(at.pile, "the pile perimeter is " + shown(m.pile_perimeter) +
                                 ", it must not be negative");
    }
    if (m.pile_perimeter <= kNoncircularPerimeter && !(m.outside_diameter_as_read > 0.0)) {
        return line(at.pile, "the outside diameter is " + shown(m.outside_diameter_as_read) +
                                 ", expected a value greater than 0");
    }
    // At 90 degrees the pile lies flat: the vertical depth of every penetration is 0.
    if (!(std::abs(m.batter_angle) < 90.0)) {
        return line(at.end_section, "the batter angle is " + shown(m.batter_angle) +
                                        " degrees, expected less than 90 in size");
    }
    return {};
}

// Soil point i: a type that is exactly 1, 2 or 3 (the rules compare it with both), a depth not
// above the point before (equal depths are layer boundaries), a unit weight above 0 and a
// friction angle from 0 (from the program) up to, not including, 90 degrees.
std::string soil_point_fault(const AnalysisModel& m, int i, const LineNamer& line) {
    const SoilLayer& p = m.layers[i];
    const int at = m.input_lines.soil_points[i];
    const std::string point = " of soil point " + std::to_string(i);
    if (p.soil_type != 1.0 && p.soil_type != 2.0 && p.soil_type != 3.0) {
        return line(at, "the soil type" + point + " is " + shown(p.soil_type) +
                            ", expected 1 (sand), 2 (clay) or 3 (silt)");
    }
    if (i > 1 && p.depth < m.layers[i - 1].depth) {
        return line(at, "the depth" + point + " is " + shown(p.depth) +
                            ", above the point before it at " + shown(m.layers[i - 1].depth) +
                            " (points go down in order)");
    }
    if (!(p.effective_unit_weight > 0.0)) {
        return line(at, "the effective unit weight" + point + " is " +
                            shown(p.effective_unit_weight) + ", expected a value greater than 0");
    }
    if (!(p.friction_angle >= 0.0 && p.friction_angle < 90.0)) {
        return line(at, "the friction angle" + point + " is " + shown(p.friction_angle) +
                            ", expected 0 up to less than 90 degrees");
    }
    return {};
}

// The cross-section area and the section table, for the axial stiffness and the self weight.
std::string section_fault(const AnalysisModel& m, const LineNamer& line) {
    const InputLines& at = m.input_lines;
    if (m.section_area_mode == 0 && !(computed_section_area(m) > 0.0)) {
        return line(at.pile, "the cross-section area from the pile dimensions is " +
                                 shown(computed_section_area(m)) +
                                 ", expected a value greater than 0 (an inside diameter less "
                                 "than the outside one, or the tip area of an H-pile)");
    }
    if (m.section_area_mode != 0 && m.section_area_mode <= 1 && !(m.section_area_input > 0.0)) {
        return line(at.soil_depth, "the cross-section area is " + shown(m.section_area_input) +
                                       ", expected a value greater than 0");
    }
    if (m.section_area_mode <= 1) return {};
    if (m.section_row_count < 1) {
        return line(at.section_table, "the section area mode is " +
                                          std::to_string(m.section_area_mode) +
                                          " and no section rows are given, at least 1 is needed");
    }
    for (int j = 1; j <= m.section_row_count; ++j) {
        const SectionRow& row = m.section_table[j];
        const std::string name = " of section row " + std::to_string(j);
        if (j > 1 && !(row.distance > m.section_table[j - 1].distance)) {
            return line(at.section_rows[j], "the distance" + name + " is " + shown(row.distance) +
                                                ", expected more than the row before (" +
                                                shown(m.section_table[j - 1].distance) + ")");
        }
        if (!(row.area > 0.0)) {
            return line(at.section_rows[j], "the area" + name + " is " + shown(row.area) +
                                                ", expected a value greater than 0");
        }
    }
    return {};
}

// A taper that closes the pile before its tip leaves no tip diameter (ft or m).
std::string taper_fault(const AnalysisModel& m, const LineNamer& line) {
    if (!(m.taper_angle > 0.0)) return {};
    const double head = m.outside_diameter / (m.unit_system == 1 ? 12.0 : 1000.0);
    const double tip = head - 2.0 * (m.stickup_length + (m.pile_length - m.stickup_length)) *
                                  std::tan(kRadiansPerDegree * m.taper_angle);
    if (tip > 0.0) return {};
    return line(m.input_lines.options, "the taper angle is " + shown(m.taper_angle) +
                                           " degrees, which closes the pile above its tip");
}

}  // namespace

std::string input_fault(const AnalysisModel& m) {
    const LineNamer line{std::string(trim_trailing(m.control.input_path))};
    if (std::string fault = pile_fault(m, m.input_lines, line); !fault.empty()) return fault;
    for (int i = 1; i <= m.layer_count; ++i) {
        if (std::string fault = soil_point_fault(m, i, line); !fault.empty()) return fault;
    }
    if (!(m.elastic_modulus > 0.0)) {
        return line(m.input_lines.pile, "the modulus of elasticity is " + shown(m.elastic_modulus) +
                                            ", expected a value greater than 0");
    }
    if (std::string fault = section_fault(m, line); !fault.empty()) return fault;
    if (std::string fault = taper_fault(m, line); !fault.empty()) return fault;
    if (m.tension_factor < 0.0) {
        return line(m.input_lines.loading, "the tension factor is " + shown(m.tension_factor) +
                                               ", it must not be negative");
    }
    return {};
}

double required_soil_depth(const AnalysisModel& m) {
    const double beta = m.batter_angle * kPiBatter / 180.0;
    const double embedded = std::cos(beta) * (m.pile_length - m.stickup_length);
    if (m.unit_system == 1) return embedded + 2.0 * m.outside_diameter / 12.0;
    if (m.unit_system == 2) return embedded + 2.0 * m.outside_diameter / 1000.0;
    return 0.0;
}

SoilDepthCheck check_soil_depth(const AnalysisModel& m) {
    SoilDepthCheck check;
    check.required = required_soil_depth(m);
    const double deepest_point = m.layer_count >= 1 ? m.layers[m.layer_count].depth : 0.0;
    check.below_last_point = check.required > deepest_point;
    check.below_profile = check.required > m.soil_profile_depth;
    return check;
}

void complete_model(AnalysisModel& m) {
    if (m.section_area_mode == 0) m.section_area_input = computed_section_area(m);
    m.embedded_length = m.pile_length - m.stickup_length;
    m.batter_angle_degrees = m.batter_angle;
    m.batter_angle = m.batter_angle * kPiBatter / 180.0;
}

SegmentCount check_segment_count(int segment_count) {
    if (segment_count < 1) return SegmentCount::none;
    return segment_count <= kMaxSegments ? SegmentCount::usable : SegmentCount::too_many;
}

}  // namespace korva
