// Constants shared by several files, named for their use. The methods' published constants were
// tabulated in single precision, so each is its nearest float widened to double (sp), and each
// rule writes π with the digits it was published with: which π a formula uses is part of its
// result, down to the last printed digit.
#pragma once

#include "model/numeric.hpp"

namespace korva {

// --- π as each rule writes it ------------------------------------------------------------------
inline constexpr double kPiCapacity = sp(3.14159f);       // pile perimeters of the capacity rules
inline constexpr double kPiNoncircular = sp(3.1416f);     // diameter of a noncircular pile
inline constexpr double kPiLoadTransfer = sp(3.1416f);    // shaft perimeter, load-settlement
inline constexpr double kPiBatter = sp(3.1415927f);       // batter angle, degrees to radians
inline constexpr double kQuarterPiNet = sp(0.7853975f);   // tip, plug and net areas of the rules
inline constexpr double kQuarterPiSection = sp(0.7854f);  // cross-section and full tip areas
inline constexpr double kHalfPi = sp(1.5707950f);
inline constexpr double kDegreesPerRadian = sp(57.2958f);
inline constexpr double kRadiansPerDegree = sp(0.01745f);  // taper angles

// --- tolerances of the comparisons ---------------------------------------------------------------
inline constexpr double kTolerance4 = sp(1.0e-4f);
inline constexpr double kTolerance5 = sp(1.0e-5f);
inline constexpr double kTolerance6 = sp(1.0e-6f);
inline constexpr double kTolerance7 = sp(1.0e-7f);
inline constexpr double kTolerance10 = sp(1.0e-10f);
inline constexpr double kNoncircularPerimeter = kTolerance10;  // a larger perimeter: noncircular

// --- atmospheric pressure, as the rules take it ------------------------------------------------
inline constexpr double kAtmosphericPressureKsf = sp(2.1168f);  // end bearing and cone factors
inline constexpr double kAtmosphericPressureKpa = 100.0;
inline constexpr double kSideFrictionPressureKsf = sp(2.0885546f);  // 100 kPa, side friction

// --- unit factors ------------------------------------------------------------------------------
inline constexpr double kSquareInchesPerSquareFoot = 144.0;
inline constexpr double kPsfPerKsf = 1000.0;
inline constexpr double kPsfPerPsi = 144.0;
inline constexpr double kKsfToKpa = sp(47.88f);
inline constexpr double kKsfToKpaApi = sp(47.8f);  // the API RP-2A limits' own conversion
inline constexpr double kInchesPerMetre = sp(39.37f);
inline constexpr double kMillimetresPerMetre = 1000.0;

// --- values shared by several rules --------------------------------------------------------------
inline constexpr double kConeFactorOfBlowCount = sp(2.8f);  // qc = 2.8 pa N
inline constexpr double kMinimumTipDistanceRatio = 8.0;     // h / R* of the ICP-type rules
inline constexpr double kDefaultTResidual = sp(0.9f);       // residual t-z ratio of clay

}  // namespace korva
