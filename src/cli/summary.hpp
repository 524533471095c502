// What the front end prints about a run, taken from its structured result alone (never from the
// report or the plot data file it wrote).
#pragma once

#include <optional>
#include <string>

#include "korva/result.hpp"

namespace korva::cli {

// The lines after a run: its status, where the report and the plot data file went, the CPT data
// file and its point count, the deepest penetration of every printed capacity table ("self weight"
// under tension, "*" when the plug's friction governs the tip), the head load at the largest tip
// movement, or the stop message.
std::string run_summary_text(const Result& result);

// The CPT-based methods take a penetration's value from the top of the increment above it and qc
// at mid-increment, so their totals move with the length increment (a few per cent to 20 % at
// 0.5-1 m, either way in layered soil). One line pointing to docs/methods.md when one of them
// ran with an increment above 0.25 m (0.8 ft).
std::optional<std::string> length_increment_hint(const Result& result);

}  // namespace korva::cli
