// The INPUT INFORMATION section: every input quantity shown back in fixed columns, with the
// values the program assumes where the input left a zero (K 0.8, the bearing capacity factors,
// Z peak 0.01 D, T residual 0.9) and a marker and a note beside each assumed value. The values
// shown here are for the reader of the report only: the soil profile applies its own defaults.
#include "report/input_echo.hpp"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/constants.hpp"
#include "model/methods.hpp"
#include "model/numeric.hpp"
#include "report/report_writer.hpp"

namespace korva {
namespace {

// Shown, with a '*' marker, wherever a soil point's K is zero.
constexpr double kDefaultEarthPressure = sp(0.8f);
constexpr double kDefaultZPeakPerDiameter = sp(0.01f);  // Z peak 0.01 D

// Ids outside 1..kMethodCount print nothing, so method_by_id is only called with an id in range.
void write_method_line(ReportWriter& report, int method) {
    if (method < 1 || method > kMethodCount) return;
    report.write("10X,'- ',A"_layout, {method_by_id(method).echo});
}

// Method m reads method_flags[m - 1]. Only a flag of exactly 1 counts as selected, and ids past
// kInputMethodFlagCount read as unselected.
bool flag_set(const Result& r, int method) {
    if (method < 1 || method > kInputMethodFlagCount) return false;  // not selectable
    return r.input.method_flags[static_cast<std::size_t>(method - 1)] == 1;
}

void write_heading_and_titles(const Result& r, ReportWriter& report) {
    report.write("/,/,/,'1',/,10X,21('*'),/,10X,'* INPUT INFORMATION *',/,10X,21('*')"_layout);
    // The three title lines go into fields of 70, 60 and 60 characters: the free title, then the
    // designer, then the job number.
    report.write(
        "/,/,/,10X,A70,/,/,10X,'DESIGNER   : ',A60,/,/,10X,'JOB NUMBER : ',A60"_layout,
        {r.input.echo.title_lines[0], r.input.echo.title_lines[1], r.input.echo.title_lines[2]});
}

void write_transfer_method(const Result& r, ReportWriter& report) {
    report.write("/,/,10X,'METHOD FOR UNIT LOAD TRANSFERS : ',/"_layout);
    write_method_line(report, r.input.transfer_method);
    // Only the value 1 selects the reduced wording; every other value, zero included, prints the
    // unfactored line.
    if (r.input.echo.reduced_unit_values == 1) {
        report.write(
            "10X,'  Reduced Unit Side Friction and ','Unit Side Resistance are used.'"_layout);
    } else {
        report.write(
            "10X,'  Unfactored Unit Side Friction and ','Unit Side Resistance are used.'"_layout);
    }
}

void write_usace_options(const Result& r, ReportWriter& report) {
    // Options 0, 1 and 2 each print a critical-depth line, option 2 with the user's depth and the
    // length unit. Any other value prints none, while the long-pile line below is decided on its
    // own.
    switch (r.input.echo.usace_critical_depth_option) {
        case 0:
            report.write(
                "10X,'  # Critical Depth Method for Sand:',/,10X,'    10 to 20 Pile Diameter "
                "based on the Density'"_layout);
            break;
        case 1:
            report.write(
                "10X,'  # Critical Depth Method for Sand:',/,10X,'    At Effective Stress "
                "Reaching 3,500 psf (185 kPa)'"_layout);
            break;
        case 2:
            report.write(
                "10X,'  # Critical Depth Method for Sand:',/,10X,'    At User-Specified "
                "Critical Depth =',F10.2,1X,A3"_layout,
                {r.input.echo.usace_critical_depth, r.units.length});
            break;
        default:
            break;
    }
    // The long-pile line follows whichever critical-depth line was written, and appears only when
    // usace_long_pile is exactly 1.
    if (r.input.echo.usace_long_pile == 1) report.write("10X,'  Use Long Pile Option'"_layout);
}

void write_capacity_methods(const Result& r, ReportWriter& report) {
    report.write("/,/,/,10X,'COMPUTATION METHOD(S) FOR PILE CAPACITY : ',/"_layout);
    // Methods are listed in id order, not input order. Each one's sub-options (the kUsace critical
    // depth and long-pile lines, the kIcp clay condition) follow directly under its own line.
    for (int method = 1; method <= kMethodCount; ++method) {
        if (!flag_set(r, method)) continue;
        write_method_line(report, method);
        if (method == kUsace) write_usace_options(r, report);
        if (method == kIcp) {
            // Only icp_clay_drained == 1 gives drained; any other value prints undrained.
            if (r.input.echo.icp_clay_drained == 1) {
                report.write("10X,'  # Use Drained Condition for Clay'"_layout);
            } else {
                report.write("10X,'  # Use Undrained Condition for Clay'"_layout);
            }
        }
    }
}

void write_loading(const Result& r, ReportWriter& report) {
    // Compression ends the block at once; a tension run shows the reduction factor only when kApi
    // is selected.
    if (!r.input.tension) {
        report.write("/,/,10X,'TYPE OF LOADING : ',/,10X,'- COMPRESSION  '"_layout);
        return;
    }
    report.write("/,/,10X,'TYPE OF LOADING : ',/,10X,'- TENSION  '"_layout);
    if (flag_set(r, kApi)) {
        report.write("10X,'  REDUCTION FACTOR FOR TENSION LOADING =',F10.2"_layout,
                     {r.input.echo.tension_factor});
    }
}

void write_end_condition(const Result& r, ReportWriter& report) {
    // An end_condition other than 0 or 1 prints no line.
    if (r.input.end_condition == 0) report.write("10X,'- Open-Ended Pile'"_layout);
    if (r.input.end_condition == 1) report.write("10X,'- Close-Ended Pile'"_layout);
}

void write_pile_type(const Result& r, ReportWriter& report) {
    report.write("/,/,10X,'PILE TYPE : ',/"_layout);
    // Pile types 1 to 7 each print a description; any other value leaves only the heading. Type 1
    // and circular type 3 also print the end condition.
    switch (r.input.pile_type) {
        case 1:
            report.write("10X,'Steel pipe pile or ','non-tapered portion of monotube pile'"_layout);
            write_end_condition(r, report);
            break;
        case 2:
            report.write("10X,'Timber pile'"_layout);
            break;
        case 3:
            // A zero perimeter marks a type 3 pile as circular; write_pile_properties repeats this
            // test to choose its block.
            if (r.input.echo.pile_perimeter == 0.0) {
                report.write("10X,'Precast concrete pile (Circular/Tubular)'"_layout);
                write_end_condition(r, report);
            } else {
                report.write(
                    "10X,'Precast concrete pile ','(Square/Rectangular/Orthogonal)'"_layout);
            }
            break;
        case 4:
            report.write("10X,'Raymond step-taper pile'"_layout);
            break;
        case 5:
            report.write("10X,'Raymond Uniform taper pile'"_layout);
            break;
        case 6:
            report.write("10X,'H-Pile/Steel Pile'"_layout);
            break;
        case 7:
            report.write("10X,'Tapered portion of Monotube pile'"_layout);
            break;
        default:
            break;
    }
    const bool tapered = r.input.pile_type == 2 || r.input.pile_type == 4 ||
                         r.input.pile_type == 5 || r.input.pile_type == 7;
    // The taper angle appears only when kApi is selected, the type is 2, 4, 5 or 7, and the angle
    // is positive; a zero angle prints nothing.
    if (flag_set(r, kApi) && tapered && r.input.echo.taper_angle > 0.0) {
        report.write("10X,'Angle of taper for a tapered pile  (degrees) =',F10.2"_layout,
                     {r.input.echo.taper_angle});
    }
}

void write_axial_stiffness(const Result& r, ReportWriter& report) {
    report.write("/,/,10X,'DATA FOR AXIAL STIFFNESS : ',/"_layout);
    report.write("10X,'- MODULUS OF ELASTICITY     =',E10.3,1X,A3"_layout,
                 {r.input.echo.elastic_modulus, r.units.modulus});
    // Modes above 1 list the section rows; modes 0 and 1 both print the single area.
    if (r.input.echo.section_area_mode > 1) {
        report.write(
            "10X,'- CROSS SECTION AREA ALONG PILE LENGTH',/,10X,' DIST.,',A3,10X,' AREA,',A3"_layout,
            {r.units.length, r.units.area});
        // Rows print in stored order, distance and area each as F10.2.
        for (const EchoSectionRow& row : r.input.echo.sections) {
            report.write("10X,F10.2,10X,F10.2"_layout, {row.distance, row.area});
        }
    } else {
        // Mode 0: the area computed from the geometry by the model completion; otherwise as read.
        report.write("10X,'- CROSS SECTION AREA        =',F10.2,1X,A3"_layout,
                     {r.input.echo.section_area, r.units.area});
    }
}

void write_pile_properties(const Result& r, ReportWriter& report) {
    // Type 6, and type 3 with a positive perimeter, show perimeter and tip area instead of
    // diameters. This block returns early, so such piles never get the end-section or plug lines.
    const bool noncircular =
        r.input.pile_type == 6 || (r.input.pile_type == 3 && r.input.echo.pile_perimeter > 0.0);
    if (noncircular) {
        report.write("/,/,10X,'NONCIRCULAR PILE PROPERTIES : ',/"_layout);
        report.write(
            "10X,'- TOTAL PILE LENGTH, TL     =',F10.2,1X,A3,/,10X,'- BATTER ANGLE              "
            "=',F10.2,1X,'DEG',/,10X,'- PILE STICKUP LENGTH, PSL  =',F10.2,1X,A3,/,10X,'- ZERO "
            "FRICTION LENGTH, ZFL =',F10.2,1X,A3,/,10X,'- PERIMETER OF PILE         =',F10.2,1X,"
            "A3,/,10X,'- TIP AREA OF PILE          =',F10.2,1X,A3,/,10X,'- INCREMENT OF PILE "
            "LENGTH',/,10X,'  USED IN COMPUTATION       =',F10.2,1X,A3"_layout,
            {r.input.embedded_length, r.units.length, r.input.batter_angle, r.input.stickup_length,
             r.units.length, r.input.zero_friction_length, r.units.length,
             r.input.echo.pile_perimeter, r.units.small_length, r.input.echo.tip_area, r.units.area,
             r.input.length_increment, r.units.length});
        return;
    }

    report.write("/,/,10X,'CIRCULAR PILE PROPERTIES : ',/"_layout);
    // Type 1 and circular type 3 also show the internal diameter; every other circular type shows
    // only the outside diameter.
    const bool hollow =
        r.input.pile_type == 1 || (r.input.pile_type == 3 && r.input.echo.pile_perimeter == 0.0);
    if (hollow) {
        report.write(
            "10X,'- OUTSIDE DIAMETER, OD      =',F10.2,1X,A3,/,10X,'- INTERNAL DIAMETER, ID     "
            "=',F10.2,1X,A3,/,10X,'- TOTAL PILE LENGTH, TL     =',F10.2,1X,A3,/,10X,'- BATTER "
            "ANGLE              =',F10.2,1X,'DEG',/,10X,'- PILE STICKUP LENGTH, PSL  =',F10.2,1X,"
            "A3,/,10X,'- ZERO FRICTION LENGTH, ZFL =',F10.2,1X,A3,/,10X,'- INCREMENT OF PILE "
            "LENGTH',/,10X,'  USED IN COMPUTATION       =',F10.2,1X,A3"_layout,
            {r.input.outside_diameter, r.units.small_length, r.input.inside_diameter,
             r.units.small_length, r.input.embedded_length, r.units.length, r.input.batter_angle,
             r.input.stickup_length, r.units.length, r.input.zero_friction_length, r.units.length,
             r.input.length_increment, r.units.length});
    } else {
        report.write(
            "10X,'- OUTSIDE DIAMETER, OD      =',F10.2,1X,A3,/,10X,'- TOTAL PILE LENGTH, TL     "
            "=',F10.2,1X,A3,/,10X,'- BATTER ANGLE              =',F10.2,1X,'DEG',/,10X,'- PILE "
            "STICKUP LENGTH, PSL  =',F10.2,1X,A3,/,10X,'- ZERO FRICTION LENGTH, ZFL =',F10.2,1X,"
            "A3,/,10X,'- INCREMENT OF PILE LENGTH',/,10X,'  USED IN COMPUTATION       =',F10.2,"
            "1X,A3"_layout,
            {r.input.outside_diameter, r.units.small_length, r.input.embedded_length,
             r.units.length, r.input.batter_angle, r.input.stickup_length, r.units.length,
             r.input.zero_friction_length, r.units.length, r.input.length_increment,
             r.units.length});
    }

    // Type 1 gets the end-section and plug blocks whatever its end condition. Type 3 gets them
    // only when it is circular and its end_condition is 0.
    const bool open_ended_blocks =
        r.input.pile_type == 1 || (r.input.pile_type == 3 && r.input.echo.pile_perimeter == 0.0 &&
                                   r.input.end_condition == 0);
    if (!open_ended_blocks) return;
    // The reader sets a missing end section to pile_length - 1.0E-7, which never equals the
    // embedded length, so such a pile still shows the section lines.
    if (r.input.echo.end_section_length != r.input.embedded_length) {
        report.write(
            "10X,'- LENGTH OF ENHANCED ',/,10X,'  END SECTION               =',F10.2,1X,A3,/,"
            "10X,'- INTERNAL DIAMETER OF ',/,10X,'  ENHANCED END SECTION      =',F10.2,1X,A3"_layout,
            {r.input.echo.end_section_length, r.units.length,
             r.input.echo.end_section_inside_diameter, r.units.small_length});
    }
    // Plug options 0, 1 and 2 each print the heading and one line; any other value prints neither.
    switch (r.input.plug_option) {
        case 0:
            report.write(
                "/,/,10X,'PLUGGED/UNPLUGGED CONDITIONS : ',/,10X,'Internal Pile Plug Calculated "
                "by Program'"_layout);
            break;
        case 1:
            report.write(
                "/,/,10X,'PLUGGED/UNPLUGGED CONDITIONS : ',/,10X,'Plugged for open-ended pile'"_layout);
            break;
        case 2:
            report.write(
                "/,/,10X,'PLUGGED/UNPLUGGED CONDITIONS : ',/,10X,'Unplugged for open-ended "
                "pile'"_layout);
            break;
        default:
            break;
    }
}

// Which of the three factor columns the soil table shows after the friction angle.
enum class SoilTableVariant { Base, FhwaOnly, UsaceOnly, FhwaUsace, FhwaPlus, UsacePlus, AllPlus };

// n sums every flag, so it counts the selected methods when flags are 0 or 1. Neither kFhwa nor
// kUsace set gives Base whatever else is chosen, and only kFhwa gives FhwaOnly. kFhwa with kApi
// gives n = 2 and FhwaPlus. kFhwa, kUsace and one more give n = 3 and fall through to AllPlus.
SoilTableVariant soil_table_variant(const Result& r) {
    const bool fhwa = flag_set(r, kFhwa);
    const bool usace = flag_set(r, kUsace);
    int n = 0;
    for (const int flag : r.input.method_flags) n += flag;
    const auto& flags = r.input.method_flags;
    if (flags[kFhwa - 1] == 0 && flags[kUsace - 1] == 0) return SoilTableVariant::Base;
    if (fhwa && n == 1) return SoilTableVariant::FhwaOnly;
    if (usace && n == 1) return SoilTableVariant::UsaceOnly;
    if (fhwa && usace && n == 2) return SoilTableVariant::FhwaUsace;
    if (fhwa && !usace && n > 1) return SoilTableVariant::FhwaPlus;
    if (usace && !fhwa && n > 1) return SoilTableVariant::UsacePlus;
    return SoilTableVariant::AllPlus;
}

// The three caption lines of each variant and the unit line, one line of the layout per source
// line: a constant for each variant.
// clang-format off
const Layout& soil_table_header(SoilTableVariant variant) {
    // The Only variants and FhwaUsace replace the bearing capacity factor column with Nq columns;
    // the Plus variants keep it and add Nq columns after it. Each last line takes the length unit
    // in an A3 field and the density unit in an A7 field.
    switch (variant) {
        case SoilTableVariant::Base:
            return "10X,'                  LATERAL    EFFECTIVE    FRICTION   BEARING',/,"
                   "10X,'          SOIL    EARTH      UNIT         ANGLE      CAPACITY',/,"
                   "10X,' DEPTH    TYPE    PRESSURE   WEIGHT       DEGREES    FACTOR',/,"
                   "10X,2X,A3,24X,A7"_layout;
        case SoilTableVariant::FhwaOnly:
            return "10X,'                  LATERAL    EFFECTIVE    FRICTION      Nq',/,"
                   "10X,'          SOIL    EARTH      UNIT         ANGLE       FACTOR',/,"
                   "10X,' DEPTH    TYPE    PRESSURE   WEIGHT       DEGREES      FHWA',/,"
                   "10X,2X,A3,24X,A7"_layout;
        case SoilTableVariant::UsaceOnly:
            return "10X,'                  LATERAL    EFFECTIVE    FRICTION      Nq',/,"
                   "10X,'          SOIL    EARTH      UNIT         ANGLE       FACTOR',/,"
                   "10X,' DEPTH    TYPE    PRESSURE   WEIGHT       DEGREES     ARMY C.',/,"
                   "10X,2X,A3,24X,A7"_layout;
        case SoilTableVariant::FhwaUsace:
            return "10X,'                  LATERAL    EFFECTIVE    FRICTION      Nq  ','        Nq',/,"
                   "10X,'          SOIL    EARTH      UNIT         ANGLE       FACTOR','      FACTOR',/,"
                   "10X,' DEPTH    TYPE    PRESSURE   WEIGHT       DEGREES      FHWA ','      ARMY C.',/,"
                   "10X,2X,A3,24X,A7"_layout;
        case SoilTableVariant::FhwaPlus:
            return "10X,'                  LATERAL    EFFECTIVE    FRICTION   BEARING ','       Nq',/,"
                   "10X,'          SOIL    EARTH      UNIT         ANGLE      CAPACITY','     FACTOR',/,"
                   "10X,' DEPTH    TYPE    PRESSURE   WEIGHT       DEGREES    FACTOR  ','      FHWA',/,"
                   "10X,2X,A3,24X,A7"_layout;
        case SoilTableVariant::UsacePlus:
            return "10X,'                  LATERAL    EFFECTIVE    FRICTION   BEARING ','       Nq',/,"
                   "10X,'          SOIL    EARTH      UNIT         ANGLE      CAPACITY','     FACTOR',/,"
                   "10X,' DEPTH    TYPE    PRESSURE   WEIGHT       DEGREES    FACTOR  ','     ARMY C.',/,"
                   "10X,2X,A3,24X,A7"_layout;
        case SoilTableVariant::AllPlus:
            return "10X,'                  LATERAL    EFFECTIVE    FRICTION   BEARING ','       Nq          Nq',/,"
                   "10X,'          SOIL    EARTH      UNIT         ANGLE      CAPACITY','     FACTOR      FACTOR',/,"
                   "10X,' DEPTH    TYPE    PRESSURE   WEIGHT       DEGREES    FACTOR  ','      FHWA        ARMY C.',/,"
                   "10X,2X,A3,24X,A7"_layout;
    }
    return soil_table_header(SoilTableVariant::Base);  // not reached: every variant is above
}
// clang-format on

std::string_view soil_label(double soil_type) {
    // The soil type is a double compared exactly with 1, 2 and 3.
    if (soil_type == 1.0) return "SAND";
    if (soil_type == 2.0) return "CLAY";
    if (soil_type == 3.0) return "SILT";
    return "????";  // visibly unknown: the computation treats such a point by its own rules
}

// Row layouts: the unmarked one for a row whose K and bearing capacity factor were both given,
// the marked one (with the K and factor markers) for a row where either takes its default.
// A variant that shows fewer columns uses the longer layout and passes fewer values: the write
// stops at the first field that finds no value.
constexpr const Layout& kBaseRow = "10X,F7.2,3X,A4,F10.2,F13.2,F13.2,F10.2"_layout;
// The marked layout puts an A2 marker after K and narrows the weight field from F13.2 to F11.2.
// That gives 10 + 2 + 11 = 23 columns, matching 10 + 13 in the unmarked row, so the columns stay
// aligned.
constexpr const Layout& kBaseRowMarked = "10X,F7.2,3X,A4,F10.2,A2,F11.2,F13.2,F10.2,A2"_layout;
// Unmarked, the 2X after the factor holds the place of the factor marker, so the Nq columns line
// up with the marked layout's.
constexpr const Layout& kPlusRow =
    "10X,F7.2,3X,A4,F10.2,F13.2,F13.2,F10.2,2X,F10.2,A2,F10.2,A2"_layout;
constexpr const Layout& kPlusRowMarked =
    "10X,F7.2,3X,A4,F10.2,A2,F11.2,F13.2,F10.2,A2,F10.2,A2,F10.2,A2"_layout;
// Used by variants without the bearing capacity factor column: the Nq values follow the friction
// angle directly, each with its A2 marker.
constexpr const Layout& kNqRow = "10X,F7.2,3X,A4,F10.2,F13.2,F13.2,F10.2,A2,F10.2,A2"_layout;
constexpr const Layout& kNqRowMarked =
    "10X,F7.2,3X,A4,F10.2,A2,F11.2,F13.2,F10.2,A2,F10.2,A2"_layout;

// Values must be pushed in the layout's field order, so the K and factor markers are added only
// when marked, since only the marked layouts have those A2 fields. Example: UsaceOnly, unmarked,
// pushes depth, label, K, weight, angle, usace_nq and "**". Those seven values meet kNqRow's nine
// fields, so the write stops before the second Nq column.
void write_soil_row(const EchoSoilPoint& p, SoilTableVariant variant, ReportWriter& report) {
    const bool default_k = p.earth_pressure_coef == 0.0;
    const bool default_factor = p.bearing_factor == 0.0;
    const bool marked = default_k || default_factor;
    // A zero K shows as kDefaultEarthPressure rather than zero.
    const double k = default_k ? kDefaultEarthPressure : p.earth_pressure_coef;
    // A zero bearing factor shows the program's own value carried on the point, marked "**".
    const double factor = default_factor ? p.program_bearing_factor : p.bearing_factor;
    const std::string_view k_marker = default_k ? "* " : "  ";
    const std::string_view factor_marker = default_factor ? "**" : "  ";
    // Every Nq value carries "**", which is why write_soil_table prints the estimated note for any
    // variant other than Base.
    const std::string_view estimated = "**";

    const bool shows_factor =
        variant == SoilTableVariant::Base || variant == SoilTableVariant::FhwaPlus ||
        variant == SoilTableVariant::UsacePlus || variant == SoilTableVariant::AllPlus;
    const bool shows_fhwa =
        variant == SoilTableVariant::FhwaOnly || variant == SoilTableVariant::FhwaUsace ||
        variant == SoilTableVariant::FhwaPlus || variant == SoilTableVariant::AllPlus;
    const bool shows_usace =
        variant == SoilTableVariant::UsaceOnly || variant == SoilTableVariant::FhwaUsace ||
        variant == SoilTableVariant::UsacePlus || variant == SoilTableVariant::AllPlus;

    std::vector<FormatValue> values{p.depth, soil_label(p.soil_type), k};
    if (marked) values.emplace_back(k_marker);
    values.emplace_back(p.effective_unit_weight);
    values.emplace_back(p.friction_angle);
    if (shows_factor) {
        // With the factor column shown, the factor and, when marked, its marker come before any Nq
        // pair, matching the layouts' field order.
        values.emplace_back(factor);
        if (marked) values.emplace_back(factor_marker);
    }
    if (shows_fhwa) {
        values.emplace_back(p.fhwa_nq);
        values.emplace_back(estimated);
    }
    if (shows_usace) {
        values.emplace_back(p.usace_nq);
        values.emplace_back(estimated);
    }

    // Base has its own layouts. The other variants choose by whether the factor column is shown,
    // each in a marked or unmarked form.
    const Layout* layout = nullptr;
    if (variant == SoilTableVariant::Base) {
        layout = marked ? &kBaseRowMarked : &kBaseRow;
    } else if (shows_factor) {
        layout = marked ? &kPlusRowMarked : &kPlusRow;
    } else {
        layout = marked ? &kNqRowMarked : &kNqRow;
    }
    report.write(*layout, std::span<const FormatValue>(values));
}

void write_soil_table(const Result& r, ReportWriter& report) {
    // A first pass over the points decides which notes to print, since the notes follow the table.
    bool any_default_k = false;
    bool any_default_factor = false;
    for (const EchoSoilPoint& p : r.input.echo.soil) {
        if (p.earth_pressure_coef == 0.0) any_default_k = true;
        if (p.bearing_factor == 0.0) any_default_factor = true;
    }
    const SoilTableVariant variant = soil_table_variant(r);

    report.write(
        "/,/,/,10X,'SOIL INFORMATIONS :',/,/,10X,'                                              "
        "       ',/"_layout);
    // The header takes two units: length for the depth column and density for the unit weight.
    report.write(soil_table_header(variant), {r.units.length, r.units.density});
    for (const EchoSoilPoint& p : r.input.echo.soil) write_soil_row(p, variant, report);

    const bool estimated_note = any_default_factor || variant != SoilTableVariant::Base;
    // A single blank line goes before the first note, whichever notes are printed.
    if (any_default_k || estimated_note) report.write_empty();
    if (any_default_k) report.write("10X,'*  VALUE ASSUMED BY THE PROGRAM '"_layout);
    if (estimated_note) {
        report.write("10X,'** VALUE ESTIMATED BY THE PROGRAM ','BASED ON FRICTION ANGLE'"_layout);
    }
}

void write_limits_table(const Result& r, ReportWriter& report) {
    // Every unit in the caption line is the stress unit, passed six times.
    const bool english = r.units.system == 1;
    const std::string& s = r.units.stress;
    report.write(
        "/,/,/,10X,'MAXIMUM   MAXIMUM   UNDISTURB  REMOLDED ',/,10X,'UNIT      UNIT      SHEAR "
        "     SHEAR     BLOW   UNIT SKIN  ','UNIT END',/,10X,'FRICTION  BEARING   STRENGTH   "
        "STRENGTH  COUNT  FRICTION   B','EARING',/,10X,2X,A3,7X,A3,8X,A3,7X,A3,15X,A3,7X,A3"_layout,
        {s, s, s, s, s, s});
    bool any_unset = false;
    for (const EchoSoilPoint& p : r.input.echo.soil) {
        // any_unset stays true once any point has either limit unset, so the note is printed once
        // after the table.
        any_unset = any_unset || p.friction_limit_unset || p.bearing_limit_unset;
        // The general method's unit values are kept in psf on the points of an English run.
        const double skin = english ? p.unit_skin_friction / 1000.0 : p.unit_skin_friction;
        const double end = english ? p.unit_end_bearing / 1000.0 : p.unit_end_bearing;
        // An unset limit gets a '*' in the A1 field just after its value. A unit skin friction of
        // 2500.0 in an English run shows as 2.50.
        report.write("9X,E9.2,A1,E9.2,A1,F11.2,F10.2,F7.2,F11.2,F10.2"_layout,
                     {p.max_unit_friction, p.friction_limit_unset ? "*" : " ", p.max_unit_bearing,
                      p.bearing_limit_unset ? "*" : " ", p.undrained_shear_strength,
                      p.remolded_shear_strength, p.blow_count, skin, end});
    }
    if (any_unset) {
        report.write(
            "/,10X,'* MAXIMUM UNIT FRICTION AND/OR MAXIMUM UNIT BEARING ',/,10X,'  WERE SET TO BE "
            "0.10E+08 BECAUSE THE USER DOES NOT ',/,10X,'  PLAN TO LIMIT THE COMPUTED DATA.'"_layout);
    }
}

void write_lrfd_table(const Result& r, ReportWriter& report) {
    report.write(
        "/,/,/,10X,'         LRFD FACTOR  LRFD FACTOR    ',/,10X,'          ON UNIT      ON UNIT "
        "      ',/,10X,' DEPTH    FRICTION     BEARING   ',/,10X,2X,A3"_layout,
        {r.units.length});
    // One row per soil point, with the two factors shown to three decimals.
    for (const EchoSoilPoint& p : r.input.echo.soil) {
        report.write("10X,F7.2,1X,F8.3,4X,F8.3"_layout,
                     {p.depth, p.lrfd_friction_factor, p.lrfd_bearing_factor});
    }
}

void write_cpt_table(const Result& r, ReportWriter& report) {
    // The table is printed only for a positive soil_table_option; zero or negative skips it.
    if (r.input.soil_table_option <= 0) return;
    report.write(
        "/,/,10X,'                                                     ',/,/,10X,'        PLASTIC "
        "   YIELD      Qc                             ',/,10X,'         INDEX    STRESS     FROM "
        "                           ',/,10X,' DEPTH     PI      RATIO     CPT                     "
        "        ',/,10X,2X,A3,6X,'%',17X,A3"_layout,
        {r.units.length, r.units.stress});
    for (const EchoSoilPoint& p : r.input.echo.soil) {
        // Cone resistance is kept in psf on the points of an English run.
        const double qc = r.units.system == 1 ? p.cpt_qc / 1000.0 : p.cpt_qc;
        report.write("10X,F7.2,1X,F6.2,3X,F6.2,3X,E10.3"_layout,
                     {p.depth, p.plasticity_index, p.blow_count, qc});
    }
}

void write_transfer_parameters(const Result& r, ReportWriter& report) {
    // No Z peak / T residual table is printed when the transfer method is kUsace.
    if (r.input.transfer_method == kUsace) return;
    report.write(
        "/,/,10X,'                                                     ',/,/,10X,' DEPTH     Z "
        "PEAK      T RESIDUAL                          ',/,10X,4X,A3,6X,A3"_layout,
        {r.units.length, r.units.small_length});
    bool any_default_z = false;
    bool any_default_t = false;
    for (const EchoSoilPoint& p : r.input.echo.soil) {
        // In an SI run a z_peak of 0.005 shows as 5.000. A zero z_peak with an outside diameter of
        // 610 shows as 6.100 unscaled, since it is derived from the diameter's own shown unit.
        const bool default_z = p.z_peak == 0.0;
        // z_peak is held in m in an SI run; it is shown in mm like the diameter.
        double z_peak = p.z_peak;
        if (default_z) {
            z_peak = kDefaultZPeakPerDiameter * r.input.outside_diameter;
        } else if (r.units.system == 2) {
            z_peak = p.z_peak * 1000.0;
        }
        // Only clay (type 2) takes the default T residual; a zero T residual on sand or silt shows
        // as 0.00 with no marker.
        const bool default_t = p.soil_type == 2.0 && p.t_residual == 0.0;
        const double t_residual = default_t ? kDefaultTResidual : p.t_residual;
        any_default_z = any_default_z || default_z;
        any_default_t = any_default_t || default_t;
        report.write(
            "10X,F7.2,3X,F7.3,1X,A2,4X,F6.2,1X,A2"_layout,
            {p.depth, z_peak, default_z ? "* " : "  ", t_residual, default_t ? "**" : "  "});
    }
    if (any_default_z) report.write("/,10X,'* DEFAULT VALUE = 0.01 D'"_layout);
    if (any_default_t) {
        // When the Z note was not written, this blank line stands in for the leading '/' of its
        // layout, so the T note is set off from the table either way.
        if (!any_default_z) report.write_empty();
        report.write("10X,'** DEFAULT VALUE = 0.9'"_layout);
    }
}

}  // namespace

// Sections are written in this fixed order, and each reads only r, so reordering the calls
// reorders the report without changing any section.
void write_input_echo(const Result& r, ReportWriter& report) {
    write_heading_and_titles(r, report);
    write_transfer_method(r, report);
    write_capacity_methods(r, report);
    write_loading(r, report);
    write_pile_type(r, report);
    write_axial_stiffness(r, report);
    write_pile_properties(r, report);
    write_soil_table(r, report);
    write_limits_table(r, report);
    write_lrfd_table(r, report);
    write_cpt_table(r, report);
    write_transfer_parameters(r, report);
}

}  // namespace korva
