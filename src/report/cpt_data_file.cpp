/*
 * Writes a count record, then one depth and cone-resistance record per point in the given order;
 * the asserted equal sizes pair depth[j] with qc[j].
 */
#include "report/cpt_data_file.hpp"

#include <cassert>

namespace korva {

void write_cpt_data_file(ReportWriter& out, std::span<const double> depth,
                         std::span<const double> qc) {
    assert(depth.size() == qc.size());
    out.write("(2I5)"_layout, {1, static_cast<int>(depth.size())});
    for (std::size_t j = 0; j < depth.size(); ++j)
        out.write("(F12.3,F14.2)"_layout, {depth[j], qc[j]});
}

}  // namespace korva
