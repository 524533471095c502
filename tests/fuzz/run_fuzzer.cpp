// Fuzz target of a whole run: the bytes are the input data file of a run in a scratch work
// directory. When they hold a line "#CPT", what follows that line is the CPT data file; otherwise
// a small fixed cone profile is used. Beyond the sanitizers and the model's bounds assertions,
// every run must end with status 0 or 1, and a stopped run must leave the plot data file empty
// and no report claiming a complete result.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/run_context.hpp"
#include "engine/run_workspace.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCptMarker = "\n#CPT\n";
constexpr std::string_view kDefaultCpt = " 1, 3\n 10, 40000\n 30, 60000\n 50, 30000\n";
constexpr std::string_view kStop = "          COMPUTATION STOPPED - ";

void write(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One scratch directory per fuzzing process, in memory where the system offers it.
class ScratchDir {
  public:
    ScratchDir() {
        const fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "korva-run-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
        write(path_ / "names.dat",
              "1.0\nFuzzed run\nWhole run on fuzzed input\n0\nfuzz.inp\nfuzz.out\nfuzz.gr\n"
              "fuzz.cpt\n");
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchDir dir;
    // One model and one pair of output buffers for every input: the sanitizer's allocator
    // would map a new model's pages afresh for each run.
    static korva::RunWorkspace workspace;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t marker = bytes.find(kCptMarker);
    if (marker == std::string_view::npos) {
        write(dir.path() / "fuzz.inp", bytes);
        write(dir.path() / "fuzz.cpt", kDefaultCpt);
    } else {
        write(dir.path() / "fuzz.inp", bytes.substr(0, marker + 1));
        write(dir.path() / "fuzz.cpt", bytes.substr(marker + kCptMarker.size()));
    }

    korva::RunContext ctx;
    ctx.working_directory = dir.path();
    ctx.workspace = &workspace;
    ctx.clock = [] { return korva::LocalDateTime{2024, 3, 5, 9, 7, 3}; };
    const int status = korva::run_analysis(ctx);

    // A completed run has plot data and a report that does not end with a stop message (the
    // titles may hold any text, so only the last line tells); a stopped one has no plot data.
    const std::string report = read(dir.path() / "fuzz.out");
    const std::string plot = read(dir.path() / "fuzz.gr");
    const std::size_t last_line = report.rfind('\n', report.size() < 2 ? 0 : report.size() - 2);
    const bool ends_stopped =
        last_line != std::string::npos && report.compare(last_line + 1, kStop.size(), kStop) == 0;
    if (status == korva::kRunCompleted) {
        if (ends_stopped || plot.empty()) std::abort();
    } else if (status == korva::kRunStopped) {
        if (!plot.empty()) std::abort();
    } else {
        std::abort();
    }
    return 0;
}
