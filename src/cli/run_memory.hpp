// The memory of a single run on large pages, where the system offers them.
#pragma once

namespace korva::cli {

// Prepares the process's heap for one run: it grows once, by a few MiB, and the part of it that
// lies on 2 MiB boundaries is offered transparent huge pages, so that the 2 MB or so a large run
// touches for the first time (the analysis model, the result, the writers' buffers) costs a few
// page faults rather than about 470. Call it before the run, once. A no-op where the C library
// or the kernel cannot do it; nothing is ever given back to the system before the process ends.
void prepare_run_memory();

// Prepares the heap of a further thread (a batch worker) the same way, once, from that thread:
// the C library gives each such thread an arena of its own, a reservation of 64 MiB aligned to
// its size and made writable as it grows (by M_TOP_PAD at a time, which prepare_run_memory sets
// to 8 MiB). The reservation is offered huge pages, and the rest of the 2 MiB page its first
// blocks lie in is held by a block that is never written, so that what the thread allocates next
// (a run's workspace, its results) starts on a fresh 2 MiB page. Nothing for the main thread.
void prepare_thread_memory();

// Whether this build prepares the heap at all: with the GNU C library on Linux, not under the
// sanitizers (their allocator is not the C library's heap).
bool run_memory_supported();

}  // namespace korva::cli
