// Fuzz target of a whole run: the bytes are the input data file of a run. When they hold a line
// "#CPT", what follows that line is the CPT data file; otherwise a small fixed cone profile is
// used. The run reads its control lines, its input and its cone data from memory and keeps its
// report and plot data in memory, so that an input costs the run alone: no file is created,
// written or read back (the file work does not depend on the bytes, and cost more than the run
// under the sanitizers). Beyond the sanitizers and the model's bounds assertions, every run must
// end with status 0 or 1, and a stopped run must leave the plot data empty and no report claiming
// a complete result.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "korva/run_context.hpp"
#include "korva/workspace.hpp"

namespace {

constexpr std::string_view kCptMarker = "\n#CPT\n";
constexpr std::string_view kDefaultCpt = " 1, 3\n 10, 40000\n 30, 60000\n 50, 30000\n";
constexpr std::string_view kStop = "          COMPUTATION STOPPED - ";
constexpr const char* kControlLines =
    "1.0\nFuzzed run\nWhole run on fuzzed input\n0\nfuzz.inp\nfuzz.out\nfuzz.gr\nfuzz.cpt\n";

// A completed run has plot data and a report that does not end with a stop message (the titles
// may hold any text, so only the last line tells); a stopped one has no plot data.
void check(int status, const std::string& report, const std::string& plot) {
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One model and one set of writers for every input: the sanitizer's allocator would map a
    // new model's pages afresh for each run.
    static korva::Workspace workspace;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t marker = bytes.find(kCptMarker);

    korva::RunContext ctx;
    ctx.working_directory = "fuzz";  // nothing is read or written there
    ctx.control_text = kControlLines;
    if (marker == std::string_view::npos) {
        ctx.input_text = std::string(bytes);
        ctx.cpt_text = std::string(kDefaultCpt);
    } else {
        ctx.input_text = std::string(bytes.substr(0, marker + 1));
        ctx.cpt_text = std::string(bytes.substr(marker + kCptMarker.size()));
    }
    ctx.outputs = korva::OutputMode::memory;
    korva::Result result;
    ctx.result = &result;
    ctx.workspace = &workspace;
    ctx.clock = [] { return korva::LocalDateTime{2024, 3, 5, 9, 7, 3}; };
    const int status = korva::run_analysis(ctx);
    check(status, result.report_text.value_or(""), result.plot_text.value_or(""));
    return 0;
}
