// Constants shared by several files, named for their use. The methods' published constants were
// tabulated in single precision, so each is its nearest float widened to double (sp), and the
// rules write π with the precision they were published with: which π a formula uses is part of
// its result, down to the last printed digit.
#pragma once

#include "engine/numeric.hpp"

namespace korva {

// --- π as each rule writes it ------------------------------------------------------------------
inline constexpr double kPi5 = sp(3.14159f);           // perimeters and areas of the capacity rules
inline constexpr double kPi4 = sp(3.1416f);            // load-transfer perimeter, noncircular piles
inline constexpr double kPi7 = sp(3.1415927f);         // degrees to radians of the batter angle
inline constexpr double kQuarterPi7 = sp(0.7853975f);  // net and plug areas of the methods
inline constexpr double kQuarterPi4 = sp(0.7854f);     // section areas, full tip areas
inline constexpr double kDegreesPerRadian = sp(57.2958f);
inline constexpr double kRadiansPerDegree = sp(0.01745f);  // taper angles

// --- tolerances --------------------------------------------------------------------------------
inline constexpr double kTolerance4 = sp(1.0e-4f);
inline constexpr double kTolerance5 = sp(1.0e-5f);
inline constexpr double kTolerance6 = sp(1.0e-6f);
inline constexpr double kTolerance7 = sp(1.0e-7f);
inline constexpr double kTolerance10 = sp(1.0e-10f);

// --- atmospheric pressure, as the rules take it ------------------------------------------------
inline constexpr double kAtmosphericPressureKsf = sp(2.1168f);  // end bearing, cone factors
inline constexpr double kAtmosphericPressureKpa = 100.0;
inline constexpr double kSideFrictionPressureKsf = sp(2.0885546f);  // 100 kPa in ksf

// --- unit factors ------------------------------------------------------------------------------
inline constexpr double kSquareInchesPerSquareFoot = 144.0;
inline constexpr double kPsfPerKsf = 1000.0;
inline constexpr double kPsfPerPsi = 144.0;
inline constexpr double kKsfToKpa = sp(47.88f);
inline constexpr double kInchesPerMetre = sp(39.37f);
inline constexpr double kMillimetresPerMetre = 1000.0;

}  // namespace korva
