#include "input/checks.hpp"

#include <cmath>
#include <string>

#include "engine/numeric.hpp"
#include "input/text_field.hpp"
#include "report/report_writer.hpp"

namespace korva {
namespace {

constexpr double kPi = sp(3.1415927f);
constexpr double kQuarterPi = sp(0.7854f);

}  // namespace

double required_soil_depth(const AnalysisModel& m) {
    const double beta = m.batter_angle * kPi / 180.0;
    const double embedded = std::cos(beta) * (m.pile_length - m.stickup_length);
    if (m.unit_system == 1) return embedded + 2.0 * m.outside_diameter / 12.0;
    if (m.unit_system == 2) return embedded + 2.0 * m.outside_diameter / 1000.0;
    return 0.0;
}

bool check_input(const AnalysisModel& m, ReportWriter& report, ReportWriter& console) {
    const double required = required_soil_depth(m);
    const double deepest_point = m.layer_count >= 1 ? m.layers[m.layer_count].depth : 0.0;
    if (required > deepest_point) {
        console.write(
            "/,/,/,10X,'COMPUTATION DOES NOT PROCEED BECAUSE NO SOIL',' INFORMATION',/,10X,'WAS "
            "PROVIDED AT THE DEPTH ',F10.2,1X,A3,/,10X,'PLEASE NOTE THAT SOIL SHOULD EXTEND AT "
            "LEAST THE ',/,10X,' PILE LENGTH PLUS TWO PILE DIAMETERS'",
            {required, m.units.length});
    }
    if (required > m.soil_profile_depth) {
        report.write(
            "/,/,10X,'COMPUTATION DOES NOT PROCEED BECAUSE THE ','DEEPEST SOIL PROFILE ',F7.2,1X,"
            "A3,/,10X,'IS LESS THAN PILE ','EMBEDDED LENGTH PLUS TWO TIMES THE PILE DIAMETER ',"
            "F10.2,1X,A3",
            {m.soil_profile_depth, m.units.length, required, m.units.length});
        return false;
    }
    console.write("/,/,9X,'COMPUTATION IS PROCEEDING........'");
    return true;
}

void complete_model(AnalysisModel& m) {
    if (m.section_area_mode == 0) {
        const double od = m.outside_diameter_as_read;
        const double id = m.inside_diameter;
        const bool noncircular = m.pile_type == 6 || (m.pile_type == 3 && m.pile_perimeter > 0.0);
        const bool hollow = m.pile_type == 1 || (m.pile_type == 3 && m.pile_perimeter == 0.0);
        if (noncircular) {
            m.section_area_input = m.tip_area_as_read;
        } else {
            double area = hollow ? kQuarterPi * (od * od - id * id) : kQuarterPi * od * od;
            if (m.unit_system != 1) area = area / 1000.0 / 1000.0;
            m.section_area_input = area;
        }
    }
    m.embedded_length = m.pile_length - m.stickup_length;
    m.batter_angle_degrees = m.batter_angle;
    m.batter_angle = m.batter_angle * kPi / 180.0;
}

bool check_segment_count(const AnalysisModel& m, int segment_count, ReportWriter& report,
                         ReportWriter& console) {
    if (segment_count < 1) {
        // Not a single segment to compute: the profile is shallower than one length increment.
        constexpr const char* kStopLayout = "/,/,10X,'COMPUTATION STOPPED - ',A";
        const std::string message = std::string(trim_trailing(m.control.input_path)) +
                                    ": the soil profile depth is less than one increment of pile "
                                    "length";
        report.write(kStopLayout, {message});
        console.write(kStopLayout, {message});
        return false;
    }
    if (segment_count <= kMaxSegments) return true;
    constexpr const char* kLayout =
        "/,/,1X,'YOUR NUMBERS OF SEGMENT ',I4,' IS LARGER THAN',/,1X,'DEFAULT VALUE 500. YOU "
        "MIGHT WANT TO CHANGE THE LENGTH OF ',/,1X,'SEGMENT OR CONSULT VELMAR, INC. FOR CHANGING "
        "THE DEFAULT VALUE'";
    console.write(kLayout, {segment_count});
    report.write(kLayout, {segment_count});
    return false;
}

}  // namespace korva
