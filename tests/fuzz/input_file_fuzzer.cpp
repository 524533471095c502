// Fuzz target of the two readers: the bytes are read as an input data file and, separately, as a
// CPT data file. Whatever the bytes, a reader returns (a message naming the file, or nothing),
// never stores a count beyond its list's maximum (the model's bounds assertions catch any write
// past one) and never stores a value that is not a finite number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "input/cpt_file.hpp"
#include "input/input_file.hpp"
#include "model/analysis_model.hpp"

namespace {

bool within(int count, int maximum) {
    return count >= 0 && count <= maximum;
}

void check_counts(const korva::AnalysisModel& m) {
    const bool ok = within(m.layer_count, korva::kMaxSoilPoints) &&
                    within(m.verification_count, korva::kMaxTableRows) &&
                    within(m.section_row_count, korva::kMaxTableRows) &&
                    within(m.tz_multiplier_count, korva::kMaxTableRows) &&
                    within(m.tip_movement_count, korva::kMaxTipMovements) &&
                    within(m.cpt_table_count, korva::kMaxCptPoints);
    if (!ok) std::abort();
}

// The reader refuses the texts of values that are not numbers and numbers beyond the range of a
// double, so every real it stored, normalised or not, is finite.
void check_finite(const korva::AnalysisModel& m) {
    bool ok = std::isfinite(m.tip_area) && std::isfinite(m.outside_diameter) &&
              std::isfinite(m.inside_diameter) && std::isfinite(m.pile_length) &&
              std::isfinite(m.end_section_length) && std::isfinite(m.length_increment) &&
              std::isfinite(m.soil_profile_depth) && std::isfinite(m.water_table_depth);
    for (int i = 1; i <= m.layer_count; ++i) {
        ok = ok && std::isfinite(m.layers[i].depth);
        for (int c = 1; c <= 19; ++c) ok = ok && std::isfinite(m.layers[i].column(c));
    }
    for (int j = 1; j <= m.cpt_table_count; ++j) {
        ok = ok && std::isfinite(m.cpt_table_depth[j]) && std::isfinite(m.cpt_table_qc[j]);
    }
    if (!ok) std::abort();
}

// A message names the file and the line: "<file>:<line>: <what>".
void check_message(const std::optional<korva::InputError>& error, const std::string& file) {
    if (!error) return;
    const std::string& text = error->message;
    if (text.rfind(file + ":", 0) != 0 || text.find(": ", file.size() + 1) == std::string::npos) {
        std::abort();
    }
}

// The model of every read, made afresh in one place: allocating a 632 KiB model for each read
// took new pages from the system every time (the sanitizer's allocator maps large blocks
// afresh), which cost far more than the reads themselves.
korva::AnalysisModel& fresh_model() {
    static const std::unique_ptr<korva::AnalysisModel> model =
        std::make_unique<korva::AnalysisModel>();
    std::destroy_at(model.get());
    std::construct_at(model.get());
    return *model;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::istringstream in(bytes);
        korva::AnalysisModel& model = fresh_model();
        check_message(korva::read_input_file(in, "fuzz.inp", model), "fuzz.inp");
        check_counts(model);
        check_finite(model);
    }
    {
        std::istringstream in(bytes);
        korva::AnalysisModel& model = fresh_model();
        check_message(korva::read_cpt_file(in, "fuzz.cpt", model), "fuzz.cpt");
        check_counts(model);
        check_finite(model);
    }
    return 0;
}
