/*
 * Sets up an AnalysisModel with its fixed-width text fields filled with blanks to their set
 * lengths. It also maps the 1-based column numbers of a soil layer to its fields, and chooses
 * English or metric unit labels.
 */
#include "model/analysis_model.hpp"

namespace korva {

AnalysisModel::AnalysisModel() {
    control.version_label.assign(kVersionLabelLength, ' ');
    control.header_line_1.assign(kHeaderLineLength, ' ');
    control.header_line_2.assign(kHeaderLineLength, ' ');
    for (std::string* path :
         {&control.input_path, &control.report_path, &control.plot_path, &control.cpt_path}) {
        path->assign(kPathLength, ' ');
    }
    for (std::string& title : title_lines) title.assign(kTitleLength, ' ');
    // The blank labels have the same widths that choose_unit_labels writes.
    units = UnitLabels{"   ", "   ", "   ", "   ", "       ", "   ", "   "};
}

// Column numbers 1 to 18 are mapped case by case. Any other number is taken as column 19, and only
// the assert checks this.
double& SoilLayer::column(int c) {
    switch (c) {
        case 1:
            return soil_type;
        case 2:
            return earth_pressure_coef;
        case 3:
            return effective_unit_weight;
        case 4:
            return friction_angle;
        case 5:
            return bearing_factor;
        case 6:
            return max_unit_friction;
        case 7:
            return max_unit_bearing;
        case 8:
            return undrained_shear_strength;
        case 9:
            return remolded_shear_strength;
        case 10:
            return blow_count;
        case 11:
            return plasticity_index;
        case 12:
            return cpt_qc;
        case 13:
            return unit_skin_friction;
        case 14:
            return unit_end_bearing;
        case 15:
            return lrfd_friction_factor;
        case 16:
            return lrfd_bearing_factor;
        case 17:
            return method_parameter;
        case 18:
            return z_peak;
        default:
            assert(c == 19);
            return t_residual;
    }
}

// Reuses the writable overload and returns a copy of the field.
double SoilLayer::column(int c) const {
    return const_cast<SoilLayer*>(this)->column(c);
}

void choose_unit_labels(AnalysisModel& model) {
    // unit_system 1 selects English labels, and any other value selects metric ones. Each metric
    // label is padded to the width of its English one, as "M. " beside "FT.".
    const bool english = model.unit_system == 1;
    model.units.length = english ? "FT." : "M. ";
    model.units.small_length = english ? "IN." : "MM.";
    model.units.force = english ? "KIP" : "KN.";
    model.units.stress = english ? "KSF" : "KPA";
    model.units.density = english ? "LB/FT^3" : "KN/M^3 ";
    model.units.area = english ? "IN2" : "M2 ";
}

}  // namespace korva
