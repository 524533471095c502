#include "engine/run_workspace.hpp"

#include <memory>

namespace korva {

RunWorkspace::RunWorkspace()
    : null_stream(&null_buffer), console(null_stream), report(null_stream), plot(null_stream) {}

AnalysisModel& RunWorkspace::fresh_model() {
    if (!model) model = std::make_unique<AnalysisModel>();  // lost to a failed reset
    if (!model_used_) {                                     // as built: nothing to reset
        model_used_ = true;
        return *model;
    }
    std::destroy_at(model.get());
    try {
        std::construct_at(model.get());
    } catch (...) {
        // The storage holds no model now: it is given back as it is, never destroyed twice.
        ::operator delete(model.release());
        model_used_ = false;
        throw;
    }
    return *model;
}

}  // namespace korva
