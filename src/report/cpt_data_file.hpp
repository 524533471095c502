// Writes a CPT data file: the count record (an unused 1 and the number of points), then one
// (depth, cone resistance) record per point, in the free format the engine's CPT data file
// reader takes (input/cpt_file.hpp). Depths in ft or m, cone resistance in psf or kPa.
#pragma once

#include <span>

#include "report/report_writer.hpp"

namespace korva {

// depth and qc have the same size, at most 1000; depth to 0.001, qc to 0.01.
void write_cpt_data_file(ReportWriter& out, std::span<const double> depth,
                         std::span<const double> qc);

}  // namespace korva
