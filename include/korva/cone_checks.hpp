// Checks of a run's cone data that the engine does not make: cone data that end above the pile
// tip (the last value is carried down to the tip), and cone resistances whose size does not fit
// the job's unit system (an SI file fed to an English job reads kPa as psf).
//
// Self-contained: standard library only.
#pragma once

#include <string>
#include <vector>

#include "korva/api.hpp"
#include "korva/result.hpp"

namespace korva {

// One line per finding, without a prefix ("the cone data end at 38.00 ft, 12.00 ft above the
// pile tip at 50.00 ft: ..."); empty when the CPT-based methods did not run, no CPT data file
// was read, or nothing was found.
KORVA_API std::vector<std::string> cone_data_warnings(const Result& result);

}  // namespace korva
