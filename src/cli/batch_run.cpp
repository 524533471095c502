#include "cli/batch_run.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>

#include "cli/batch_threads.hpp"
#include "korva/run_context.hpp"
#include "korva/workspace.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace korva::cli {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

RunOutcome run_job(const BatchJob& job, const std::function<DateTime()>& clock,
                   Workspace* workspace) {
    RunOutcome outcome;
    outcome.summary.input = job.name;
    if (!job.error.empty()) {
        outcome.message = job.error;
        outcome.summary.message = job.error;
        return outcome;
    }
    const Clock::time_point start = Clock::now();
    std::istringstream no_answers;  // a batch run has no one to answer the file-name prompts
    std::ostringstream console;
    Result result;
    RunContext ctx;
    ctx.working_directory = job.working_directory;
    ctx.console_in = &no_answers;
    ctx.console_out = &console;
    ctx.clock = clock ? clock : std::function<DateTime()>(local_clock);
    ctx.control_text = job.control_text;
    ctx.names_text = job.names_text;
    ctx.input_text = job.input_text;
    ctx.cpt_text = job.cpt_text;
    ctx.result = &result;
    ctx.workspace = workspace;
    outcome.status = run_analysis(ctx);
    if (outcome.status != kRunCompleted) {
        outcome.message = result.stop_message.empty()
                              ? "stopped with status " + std::to_string(outcome.status)
                              : result.stop_message;
    } else if (!job.csv_directory.empty()) {
        std::string error;
        if (!write_csv_files(result, job.csv_directory, &error)) {
            outcome.status = kRunStopped;  // a table that cannot be written fails the run
            outcome.message = error;
        }
    }
    if (outcome.status == kRunCompleted) {
        // A result whose arithmetic overflowed is not passed off as one: the run failed, and the
        // summary names the first value (the tables and the report are written as they are).
        const std::string not_finite = non_finite_text(result);
        if (!not_finite.empty()) {
            // Its first line, "  FHWA, penetration 4 (3 m below ground): ... is not finite".
            const std::size_t end = not_finite.find('\n');
            const std::size_t first = not_finite.find_first_not_of(' ');
            outcome.status = kRunStopped;
            const auto places = std::count(not_finite.begin(), not_finite.end(), '\n');
            outcome.message =
                "values that are not finite numbers: " + not_finite.substr(first, end - first) +
                (places > 1 ? "; and in " + std::to_string(places - 1) +
                                  (places == 2 ? " other place" : " other places")
                            : std::string());
        }
    }
    outcome.summary = run_summary(job.name, result);
    outcome.summary.status = outcome.status;
    outcome.summary.message = outcome.message;
    if (outcome.status != kRunCompleted) outcome.summary.ultimate = {};  // no result to show
    outcome.seconds = seconds_since(start);
    return outcome;
}

}  // namespace

void keep_freed_memory() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 8 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

BatchResult run_batch(const std::vector<BatchJob>& jobs, unsigned workers,
                      const std::function<DateTime()>& clock,
                      const std::function<void(const BatchProgress&)>& on_progress) {
    BatchResult result;
    result.outcomes.resize(jobs.size());
    const Clock::time_point start = Clock::now();
    NextItem next(jobs.size());
    std::mutex progress_mutex;
    BatchProgress progress{0, jobs.size(), 0, 0.0};
    if (on_progress) on_progress(progress);

    result.workers = run_on_threads(thread_count(workers, jobs.size()), [&]() noexcept {
        // One model and one set of output buffers per worker, reset by each run in place; without
        // one (no memory for it), each run makes its own.
        std::unique_ptr<Workspace> workspace;
        try {
            workspace = std::make_unique<Workspace>();
        } catch (const std::exception&) {
        }
        for (std::size_t i = 0; next.take(i);) {
            RunOutcome& outcome = result.outcomes[i];
            try {
                outcome = run_job(jobs[i], clock, workspace.get());
            } catch (const std::exception& e) {  // resource exhaustion: this run failed
                outcome.status = -1;
                outcome.message = e.what();
                outcome.summary.input = jobs[i].name;
                outcome.summary.status = -1;
                outcome.summary.message = e.what();
            }
            const std::lock_guard lock(progress_mutex);
            ++progress.done;
            if (outcome.status != kRunCompleted) ++progress.failed;
            progress.seconds = seconds_since(start);
            if (on_progress) {
                try {
                    on_progress(progress);
                } catch (...) {
                    // A progress line that cannot be written does not stop the batch.
                }
            }
        }
    });
    result.failures = progress.failed;
    result.seconds = seconds_since(start);
    return result;
}

}  // namespace korva::cli
