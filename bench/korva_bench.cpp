// Whole analysis runs, files included: every iteration reads names.dat, the input data file and
// the CPT data file and writes the report and the plot data file, as a run from the front end
// does. The cases are the bundled examples, the reference work directories of the tests and the
// maximal case (80 soil points, 500 segments, 500 penetrations, every method and option).
// Each case runs in a scratch copy of its directory, so the sources stay untouched.
//
// Counters: the time per run (the benchmark's own time, wall clock) and runs_per_s; after all
// benchmarks the peak resident set size of the process is printed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#endif

#include "engine/run_context.hpp"
#include "model/analysis_model.hpp"

namespace fs = std::filesystem;

namespace {

struct Case {
    std::string name;
    fs::path source;
};

std::vector<Case> bundled_cases() {
    const fs::path root(KORVA_SOURCE_DIR);
    std::vector<Case> cases;
    for (const fs::path& dir : {root / "examples", root / "tests" / "golden" / "reference"}) {
        std::error_code ec;
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            if (fs::exists(entry.path() / "names.dat")) found.push_back(entry.path());
        }
        std::sort(found.begin(), found.end());
        for (const fs::path& path : found) cases.push_back({path.filename().string(), path});
    }
    const fs::path maximal(KORVA_MAXIMAL_CASE_DIR);
    if (fs::exists(maximal / "names.dat")) {
        cases.push_back({"maximal", maximal});
    } else {
        std::fprintf(stderr,
                     "korva_bench: no maximal case in %s (build target korva_maximal_case)\n",
                     maximal.string().c_str());
    }
    return cases;
}

// A directory under the system's temporary directory for the copies, removed at the end.
class Scratch {
  public:
    Scratch() {
        std::random_device seed;
        path_ = fs::temp_directory_path() / ("korva-bench-" + std::to_string(seed()));
        fs::create_directories(path_);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    fs::path copy_of(const Case& c) const {
        const fs::path dir = path_ / c.name;
        fs::create_directories(dir);
        for (const auto& entry : fs::directory_iterator(c.source)) {
            if (entry.is_regular_file()) {
                fs::copy_file(entry.path(), dir / entry.path().filename(),
                              fs::copy_options::overwrite_existing);
            }
        }
        return dir;
    }

  private:
    fs::path path_;
};

void whole_run(benchmark::State& state, const fs::path& dir) {
    int status = -1;
    for (auto _ : state) {
        std::istringstream no_answers;
        std::ostringstream console;
        korva::RunContext ctx;
        ctx.working_directory = dir;
        ctx.console_in = &no_answers;
        ctx.console_out = &console;
        ctx.clock = korva::local_clock;
        status = korva::run_analysis(ctx);
        benchmark::DoNotOptimize(status);
    }
    state.counters["runs_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel("status " + std::to_string(status));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    const Scratch scratch;
    for (const Case& c : bundled_cases()) {
        const fs::path dir = scratch.copy_of(c);
        benchmark::RegisterBenchmark(("run/" + c.name).c_str(),
                                     [dir](benchmark::State& state) { whole_run(state, dir); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("analysis model: %zu KiB per run\n", sizeof(korva::AnalysisModel) / 1024);
#if defined(__unix__) || defined(__APPLE__)
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0) {
        // ru_maxrss is in KiB on Linux (bytes on macOS).
        std::printf("peak resident set size: %ld KiB\n", static_cast<long>(usage.ru_maxrss));
    }
#endif
    return 0;
}
