// The memory of a single run on large pages, where the system offers them.
#pragma once

namespace korva::cli {

// Prepares the process's heap for one run: it grows once, by a few MiB, and the part of it that
// lies on 2 MiB boundaries is offered transparent huge pages, so that the 2 MB or so a large run
// touches for the first time (the analysis model, the result, the writers' buffers) costs a few
// page faults rather than about 470. Call it before the run, once. A no-op where the C library
// or the kernel cannot do it; nothing is ever given back to the system before the process ends.
void prepare_run_memory();

// Whether this build prepares the heap at all: with the GNU C library on Linux, not under the
// sanitizers (their allocator is not the C library's heap).
bool run_memory_supported();

}  // namespace korva::cli
