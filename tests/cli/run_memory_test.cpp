// After the preparation for one run, the blocks a run allocates lie on the part of the heap that
// is offered large pages: from a 2 MiB boundary up, in a mapping marked for huge pages ("hg"); so
// do those of a batch worker thread that prepared its own heap, from the next 2 MiB boundary.
#include "cli/run_memory.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace korva::testing {
namespace {

// The VmFlags line of the mapping of /proc/self/smaps that holds `address`, or "".
std::string mapping_flags(std::uintptr_t address) {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t low = 0, high = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> low >> dash >> high && dash == '-') {
            inside = low <= address && address < high;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    return {};
}

TEST(RunMemory, ARunsBlocksLieOnPagesOfferedAsLarge) {
    if (!cli::run_memory_supported()) {
        GTEST_SKIP() << "the heap is prepared with the GNU C library on Linux only";
    }
    if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled")) {
        GTEST_SKIP() << "this kernel has no transparent huge pages";
    }
    cli::prepare_run_memory();
    // A model-sized block and a small one, as a run's first allocations are.
    const std::unique_ptr<char[]> model(new char[648 * 1024]);
    const std::unique_ptr<char[]> line(new char[256]);
    for (const char* block : {model.get(), line.get()}) {
        const auto address = reinterpret_cast<std::uintptr_t>(block);
        EXPECT_NE(mapping_flags(address).find(" hg"), std::string::npos)
            << "block at " << std::hex << address << ": " << mapping_flags(address);
    }
}

TEST(RunMemory, AWorkerThreadsBlocksLieOnPagesOfferedAsLarge) {
    if (!cli::run_memory_supported()) {
        GTEST_SKIP() << "the heap is prepared with the GNU C library on Linux only";
    }
    if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled")) {
        GTEST_SKIP() << "this kernel has no transparent huge pages";
    }
    cli::prepare_run_memory();  // as `korva batch` does first, on its main thread
    std::uintptr_t address = 0;
    std::string flags;
    std::thread worker([&] {
        cli::prepare_thread_memory();
        const std::unique_ptr<char[]> model(new char[648 * 1024]);
        address = reinterpret_cast<std::uintptr_t>(model.get());
        flags = mapping_flags(address);
    });
    worker.join();
    EXPECT_NE(flags.find(" hg"), std::string::npos) << std::hex << address << ": " << flags;
    // The block the worker allocated next begins on a 2 MiB boundary, on a page no earlier block
    // touched.
    EXPECT_EQ(address % (std::uintptr_t{2} << 20), 0u) << std::hex << address;
}

}  // namespace
}  // namespace korva::testing
