#include "cli/run_memory.hpp"

#include <cstdint>
#include <cstdlib>  // also says which C library this is

// Not under the sanitizers: their allocator is not the C library's heap.
#if defined(__SANITIZE_ADDRESS__)
#define KORVA_RUN_MEMORY 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVA_RUN_MEMORY 0
#endif
#endif
#if !defined(KORVA_RUN_MEMORY) && defined(__linux__) && defined(__GLIBC__)
#define KORVA_RUN_MEMORY 1
#endif
#if !defined(KORVA_RUN_MEMORY)
#define KORVA_RUN_MEMORY 0
#endif

#if KORVA_RUN_MEMORY
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace korva::cli {

#if KORVA_RUN_MEMORY

namespace {

// A page fault is dear (every fresh 4 KiB page of a run costs one; 11-19 us each on a
// para-virtualised machine), a transparent huge page covers 512 of them with one fault.
constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
// The heap grows by the probe and the pad at once; the probe spans at least two whole large
// pages, more than a maximal run's 2 MB.
constexpr std::size_t kProbe = std::size_t{6} << 20;
constexpr std::size_t kPad = std::size_t{8} << 20;

std::uintptr_t align_down(std::uintptr_t address) {
    return address & ~(kLargePage - 1);
}

}  // namespace

void prepare_run_memory() {
    // Every block from the heap (the 632 KiB model too, rather than a mapping of its own), the
    // heap grown in one step and never trimmed while the process lives.
    if (mallopt(M_MMAP_THRESHOLD, static_cast<int>(kPad)) != 1 ||
        mallopt(M_TOP_PAD, static_cast<int>(kPad)) != 1 ||
        mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * (kProbe + kPad))) != 1) {
        return;
    }
    // A block larger than what is left at the heap's top makes it grow now. Only the probe's
    // first bytes and the heap's top after it are written; a large page can only be had where
    // nothing was written yet, so the pages offered lie inside the probe.
    void* probe = std::malloc(kProbe);
    if (probe == nullptr) return;
    const auto start = reinterpret_cast<std::uintptr_t>(probe);
    const std::uintptr_t begin = align_down(start + kLargePage - 1 + 64);
    const std::uintptr_t end = align_down(start + kProbe);
    std::free(probe);
    if (begin >= end) return;
    if (madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE) != 0) return;
    // What lies below the first large page would be handed out first, on small pages: a block
    // that fills it stays allocated until the process ends (never written, it costs no memory).
    // With the heap's 8-byte size field before each block, the next block begins at `begin`.
    // (Held through a volatile pointer: an allocation nothing reads may be left out.)
    void* volatile below = std::malloc(begin - start - 8);
    static_cast<void>(below);
}

namespace {

// The reservation of a thread's arena in the GNU C library on 64-bit systems: twice the largest
// mmap threshold, and aligned to its size.
constexpr std::uintptr_t kArenaReservation = std::uintptr_t{64} << 20;
constexpr std::size_t kThreadProbe = std::size_t{64} << 10;

}  // namespace

void prepare_thread_memory() {
    // A block larger than the thread caches and the fast bins keep goes back to the heap's top
    // when freed: the next block begins where it began.
    void* probe = std::malloc(kThreadProbe);
    if (probe == nullptr) return;
    const auto start = reinterpret_cast<std::uintptr_t>(probe);
    std::free(probe);
    // The main arena lies below the program break; thread arenas are mappings above it.
    if (start < reinterpret_cast<std::uintptr_t>(sbrk(0))) return;
    const std::uintptr_t arena = start & ~(kArenaReservation - 1);
    if (madvise(reinterpret_cast<void*>(arena), kArenaReservation, MADV_HUGEPAGE) != 0) return;
    const std::uintptr_t next_large_page = align_down(start + kLargePage - 1 + 64);
    void* volatile below = std::malloc(next_large_page - start - 8);
    static_cast<void>(below);
}

#else

void prepare_run_memory() {}

void prepare_thread_memory() {}

#endif

bool run_memory_supported() {
    return KORVA_RUN_MEMORY != 0;
}

}  // namespace korva::cli
