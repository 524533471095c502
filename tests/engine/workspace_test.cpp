// One workspace carries a run's model, output buffers and parsed layouts into the next run: a
// run in a used workspace must write exactly what a run in a new one writes, whatever the run
// before it left behind (a longer soil profile, a stop, a different unit system or output mode).
#include "korva/workspace.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/run_workspace.hpp"
#include "korva/result.hpp"
#include "korva/run_context.hpp"
#include "support/work_dir.hpp"

namespace korva::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kReference = fs::path(KORVA_TEST_DATA_DIR) / "golden" / "reference";

std::string trimmed(std::string line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return line;
}

// Runs `name` in a fresh copy with the shared workspace and compares every output with the
// reference run's.
void expect_reference_run(Workspace& workspace, const std::string& name, OutputMode mode) {
    SCOPED_TRACE(name + (mode == OutputMode::memory ? " in memory" : " to files"));
    const fs::path source = kReference / name;
    WorkDir work("workspace-" + name);
    work.copy_files_from(source);
    std::istringstream no_answers;
    std::ostringstream console;
    Result result;
    RunContext ctx;
    ctx.working_directory = work.path();
    ctx.console_in = &no_answers;
    ctx.console_out = &console;
    ctx.clock = reference_clock;
    ctx.outputs = mode;
    ctx.result = &result;
    ctx.workspace = &workspace;
    const int status = run_analysis(ctx);

    const fs::path expected = source / "expected";
    EXPECT_EQ(std::to_string(status) + "\n", read_file(expected / "status"));
    EXPECT_EQ(console.str(), read_file(expected / "console.txt"));
    const std::vector<std::string> names = lines_of(read_file(source / "names.dat"));
    const std::string report = trimmed(names.at(5));
    const std::string plot = trimmed(names.at(6));
    if (mode == OutputMode::memory) {
        expect_same_file(report, read_file(expected / report),
                         result.report_text.value_or("(none)"));
        expect_same_file(plot, read_file(expected / plot), result.plot_text.value_or("(none)"));
    } else {
        expect_same_file(report, read_file(expected / report), read_file(work.path() / report));
        expect_same_file(plot, read_file(expected / plot), read_file(work.path() / plot));
    }
}

TEST(RunWorkspace, RunsInOneWorkspaceWriteWhatRunsInNewOnesWrite) {
    Workspace workspace;
    // The largest case first, so that every later one starts from a model full of its values;
    // the stop in between leaves its report open to the stop message and its plot file empty.
    const char* const order[] = {
        "r1-open-pipe-english-cpt-methods", "r6-too-shallow-stop",   "r2-concrete-tension-si",
        "r3-h-pile-battered-english",       "r4-step-taper-english", "r5-open-pipe-blow-counts-si",
        "r1-open-pipe-english-cpt-methods"};
    for (const char* name : order) expect_reference_run(workspace, name, OutputMode::files);
    for (const char* name : order) expect_reference_run(workspace, name, OutputMode::memory);
    expect_reference_run(workspace, "r2-concrete-tension-si", OutputMode::files);
}

TEST(RunWorkspace, MethodResultsAndProfilesAreWrittenBeforeAnythingReadsThem) {
    // The per-method result columns are left unset when a model is built: a run must write every
    // entry it reads. Columns full of NaN (-1 for the plug states) give every reference output to
    // the byte, so no entry is read that the run did not write, for computed methods and others.
    for (const char* name : {"r1-open-pipe-english-cpt-methods", "r2-concrete-tension-si",
                             "r3-h-pile-battered-english", "r4-step-taper-english",
                             "r5-open-pipe-blow-counts-si", "r6-too-shallow-stop"}) {
        Workspace workspace;
        for (MethodResult& r : workspace.memory().capacity->results.v) {
            ASSERT_FALSE(r.computed);
            for (auto* column : {&r.skin_friction, &r.end_bearing, &r.end_bearing_unfactored,
                                 &r.ultimate_capacity, &r.plug_length, &r.unit_side_friction}) {
                std::memset(column, 0xff, sizeof(*column));  // all ones: a NaN
            }
            std::memset(&r.plug_state, 0xff, sizeof(r.plug_state));
        }
        // The same for the profiles of the capacity passes: the method running, the preliminary
        // accumulations and the plug friction handed from pass 1 to pass 2.
        CapacityWork& work = *workspace.memory().capacity;
        const auto nan_fill = [](auto& column) {
            std::memset(column.v.data(), 0xff, sizeof(column.v));  // all ones: NaN (-1 states)
        };
        MethodProfile& p = work.profile;
        for (auto* column : {&p.unit_side_friction, &p.side_friction_increment, &p.skin_friction,
                             &p.friction_limit}) {
            nan_fill(*column);
        }
        nan_fill(p.segment_friction);
        nan_fill(p.plug_friction);
        nan_fill(p.segment_max_unit_friction);
        for (TipProfile* tip :
             {&p.tip, &work.fhwa_preliminary, &work.usace_preliminary, &work.lambda_preliminary}) {
            nan_fill(tip->end_bearing);
            nan_fill(tip->plug_length);
            nan_fill(tip->plug_state);
        }
        nan_fill(work.fhwa_plug_friction);
        nan_fill(work.usace_plug_friction);
        expect_reference_run(workspace, name, OutputMode::memory);
    }
}

}  // namespace
}  // namespace korva::testing
