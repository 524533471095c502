// FHWA static method for driven piles: Nordlund's procedure for the side friction of sands, the
// adhesion (alpha) procedure of Tomlinson for clays and silts, and the Thurman bearing factors for
// the end bearing of sands. The design charts are read in English units (ksf, degrees, ft3/ft).
#pragma once

#include "capacity/method_profile.hpp"
#include "model/analysis_model.hpp"
#include "model/methods.hpp"  // fhwa_side_friction, fhwa_sand_end_bearing

namespace korva {

// fhwa_side_friction fills the profile: the unit side friction of every segment, the unit side
// friction and skin friction at every penetration, and the unit friction handed to the plug; it
// reads the plug states of FHWA's preliminary accumulation of the pass (handed.fhwa_preliminary).
// fhwa_sand_end_bearing: alpha_t N'q sigma'v, limited.

// Bearing capacity factor N'q against the friction angle (degrees); also shown in the input echo.
double fhwa_bearing_factor_nq(double phi);

// --- design charts, exposed for tests
// -------------------------------------------------------------

// Adhesion factor alpha for clay case 1 (below overlying sands), 2 (soft clay over stiff clay) or
// 3 (stiff clay without different overlying strata), undrained strength su in ksf and penetration
// ratio b. Only cases 1 to 3 exist.
double fhwa_adhesion_factor(int clay_case, double su_ksf, double penetration_ratio);

// delta/phi against the displaced volume (ft3/ft) for pile types 1 to 7.
double fhwa_delta_over_phi(double displaced_volume, int pile_type);

// K_delta of one of the four friction-angle charts (25, 30, 35 or 40 degrees) at the taper angle
// omega (degrees) and the displaced volume (ft3/ft).
double fhwa_k_delta_chart(int chart_phi, double taper_angle_deg, double displaced_volume);

// K_delta at the friction angle phi: the neighbouring charts interpolated in phi. In SI runs the
// last band ends at 39.99999 degrees.
double fhwa_k_delta(double phi, double taper_angle_deg, double displaced_volume, bool english);

// Correction factor C_F for K_delta against delta/phi and phi.
double fhwa_correction_factor(double delta_over_phi, double phi);

// Bearing capacity coefficient alpha_t against phi and the length ratio r (columns 20, 30, 45).
double fhwa_alpha_t(double phi, double length_ratio);

// Limiting unit tip resistance q_L against phi, before it is doubled into ksf.
double fhwa_limiting_tip_resistance(double phi);

}  // namespace korva
