// Whole analysis runs, files included: every iteration reads names.dat, the input data file and
// the CPT data file and writes the report and the plot data file, as a run from the front end
// does. The cases are the bundled examples, the reference work directories of the tests and the
// maximal case (80 soil points, 500 segments, 500 penetrations, every method and option).
// Each case runs in a scratch copy of its directory, so the sources stay untouched.
//
// The CSV and JSON writers are timed on the result of each case (csv/<case>, json/<case>), files
// included.
//
// Counters: the time per run (the benchmark's own time, wall clock) and runs_per_s; after all
// benchmarks the peak resident set size of the process is printed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#endif

#include "korva/run_context.hpp"
#include "korva/export.hpp"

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

// The result of one run of the case, for the writers' benchmarks.
korva::Result result_of(const fs::path& dir) {
    korva::Result result;
    std::istringstream no_answers;
    std::ostringstream console;
    korva::RunContext ctx;
    ctx.working_directory = dir;
    ctx.console_in = &no_answers;
    ctx.console_out = &console;
    ctx.clock = korva::local_clock;
    ctx.result = &result;
    korva::run_analysis(ctx);
    return result;
}

// The CSV tables of a run written into `out` (six files), as `korva run --csv` writes them.
void csv_writer(benchmark::State& state, const korva::Result& result, const fs::path& out) {
    bool written = false;
    for (auto _ : state) {
        written = korva::write_csv_files(result, out);
        benchmark::DoNotOptimize(written);
    }
    state.SetLabel(written ? "written" : "NOT WRITTEN");
}

// The JSON document of a run written to `out`, as `korva run --json` writes it.
void json_writer(benchmark::State& state, const korva::Result& result, const fs::path& out) {
    bool written = false;
    for (auto _ : state) {
        written = korva::write_json_file(result, out);
        benchmark::DoNotOptimize(written);
    }
    state.SetLabel(written ? "written" : "NOT WRITTEN");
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
    // The writers of the result as data, against the run that made it (the maximal case above
    // all: they must stay a small part of its run).
    std::vector<std::unique_ptr<korva::Result>> results;
    for (const Case& c : bundled_cases()) {
        const fs::path dir = scratch.copy_of(c);
        const korva::Result* result =
            results.emplace_back(std::make_unique<korva::Result>(result_of(dir))).get();
        benchmark::RegisterBenchmark(
            ("csv/" + c.name).c_str(),
            [result, dir](benchmark::State& state) { csv_writer(state, *result, dir / "csv"); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("json/" + c.name).c_str(),
                                     [result, dir](benchmark::State& state) {
                                         json_writer(state, *result, dir / "result.json");
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("analysis model: %zu KiB per run\n", korva::Workspace::model_bytes() / 1024);
#if defined(__unix__) || defined(__APPLE__)
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0) {
        // ru_maxrss is in KiB on Linux (bytes on macOS).
        std::printf("peak resident set size: %ld KiB\n", static_cast<long>(usage.ru_maxrss));
    }
#endif
    return 0;
}
