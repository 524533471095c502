// Capacity against pile length: the demo job (examples/open-pipe-sand-clay) studied at 60
// embedded lengths, 5 to 64 ft, on one thread per core and on one thread. Each study runs the
// job 60 times in memory (no file written). Target: 50 ms on 8 cores.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <vector>

#include "korva/korva.hpp"
#include "korva/length_study.hpp"

namespace {

void length_study_of_the_demo(benchmark::State& state) {
    const korva::Job job = korva::job_from_directory(std::filesystem::path(KORVA_SOURCE_DIR) /
                                                     "examples" / "open-pipe-sand-clay");
    const std::vector<double> lengths = korva::length_range(5, 64, 1);
    const auto workers = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        korva::LengthStudy study = korva::length_study(job, lengths, workers);
        if (!study.completed()) {
            state.SkipWithError(study.stop_message.c_str());
            break;
        }
        benchmark::DoNotOptimize(study);
    }
    state.counters["lengths"] = static_cast<double>(lengths.size());
}

}  // namespace

BENCHMARK(length_study_of_the_demo)
    ->Name("length_study/demo_60")
    ->Arg(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
    ->Arg(4)
    ->Arg(2)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
