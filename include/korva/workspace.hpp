// Memory kept from run to run: a process that makes many runs (a batch worker, a Python thread,
// a benchmark) holds one Workspace per thread and hands it to each run, so that every run uses the
// memory the previous one touched instead of allocating its own. A Workspace serves one run at a
// time; a run given none makes its own.
//
// Self-contained: standard library only.
#pragma once

#include <cstddef>
#include <memory>

#include "korva/api.hpp"
#include "korva/korva.hpp"

namespace korva {

struct RunWorkspace;  // the engine's side: the analysis model, output buffers and writers

class Workspace {
  public:
    KORVA_API Workspace();
    KORVA_API ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // The engine's memory (used by the engine only).
    RunWorkspace& memory() noexcept { return *memory_; }

    // The bytes of the analysis model a workspace keeps.
    KORVA_API static std::size_t model_bytes() noexcept;

  private:
    std::unique_ptr<RunWorkspace> memory_;
};

// korva::run in the memory of `workspace` (null: the run makes its own). Never throws.
KORVA_API Result run(const Job& job, Workspace* workspace) noexcept;

}  // namespace korva
