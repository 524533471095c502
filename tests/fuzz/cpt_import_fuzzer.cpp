// Fuzz target of the cone data readers: the bytes are read as a GEF, AGS4 or BRO XML file (the
// first byte picks the depth, the unit system and the test, so every path is reached). Whatever the
// bytes, the import returns a message naming the file, or a profile the engine takes: 1 to 1000
// points, depths strictly rising, finite values, no negative cone resistance, and a CPT data file
// that the engine's reader reads back with the same count and with written depths strictly rising.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string_view>

#include "cpt_import/read_cpt.hpp"
#include "input/cpt_file.hpp"
#include "model/analysis_model.hpp"
#include "report/cpt_data_file.hpp"

namespace {

using namespace korva::cpt_import;

void check_profile(const ConeProfile& p) {
    const std::size_t n = p.depth.size();
    if (n < 1 || n > 1000 || p.qc.size() != n) std::abort();
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(p.depth[i]) || !std::isfinite(p.qc[i]) || p.qc[i] < 0.0) std::abort();
        if (i > 0 && !(p.depth[i - 1] < p.depth[i])) std::abort();
    }
    std::ostringstream text;
    korva::ReportWriter out(text);
    korva::write_cpt_data_file(out, p.depth, p.qc);
    std::istringstream in(text.str());
    auto model = std::make_unique<korva::AnalysisModel>();
    if (korva::read_cpt_file(in, "f.cpt", *model) ||
        model->cpt_table_count != static_cast<int>(n)) {
        std::abort();
    }
    // The depths as written (3 decimals) rise strictly too: rows closer than that were merged.
    for (int j = 2; j <= model->cpt_table_count; ++j) {
        if (!(model->cpt_table_depth[j - 1] < model->cpt_table_depth[j])) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t choice = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    ReadOptions options;
    options.depth = (choice & 1) != 0 ? DepthKind::Corrected : DepthKind::Penetration;
    // Bits 2 and 3 pick a test: none, a BRO position, an AGS4 location (all its pushes), one push.
    constexpr const char* kTests[] = {"", "#2", "A", "A/1"};
    options.test_id = kTests[(choice >> 2) & 3];
    const UnitChoice units = (choice & 2) != 0 ? UnitChoice::English : UnitChoice::Si;
    CptImport result;
    if (const auto error = read_cpt(text, "f.dat", options, units, result)) {
        if (!error->message.starts_with("f.dat:")) std::abort();
        return 0;
    }
    check_profile(result.profile);
    return 0;
}
