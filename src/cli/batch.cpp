#include "cli/batch.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string_view>
#include <system_error>
#include <utility>

#include "cli/batch_run.hpp"
#include "cli/batch_summary.hpp"

namespace korva::cli {
namespace {

constexpr const char* kBatchUsage = "usage: korva batch DIR_OR_FILES... [-j N] [--csv DIR]\n";
constexpr unsigned kMaxWorkers = 1024;
constexpr int kFrontEndFailure = 3;

std::optional<unsigned> worker_count(std::string_view text) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value == 0 ||
        value > kMaxWorkers) {
        return std::nullopt;
    }
    return value;
}

// The progress line on a terminal, redrawn in place at most ten times a second, and for the first
// and the last run.
class ProgressLine {
  public:
    explicit ProgressLine(std::ostream& err) : err_(err) {}

    void show(const BatchProgress& progress) {
        const auto now = std::chrono::steady_clock::now();
        if (progress.done != 0 && progress.done != progress.total &&
            now - drawn_ < std::chrono::milliseconds(100)) {
            return;
        }
        drawn_ = now;
        const std::string line = progress_line(progress);
        err_ << '\r' << line << std::string(shown_ > line.size() ? shown_ - line.size() : 0, ' ')
             << std::flush;
        shown_ = line.size();
    }

    void clear() { err_ << '\r' << std::string(shown_, ' ') << '\r' << std::flush; }

  private:
    std::ostream& err_;
    std::chrono::steady_clock::time_point drawn_{};
    std::size_t shown_ = 0;  // length of the line on the terminal
};

}  // namespace

BatchArguments parse_batch_arguments(std::vector<std::string> args) {
    BatchArguments parsed;
    bool options_end = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string& arg = args[i];
        if (options_end || arg.empty() || arg[0] != '-' || arg == "-") {
            parsed.inputs.push_back(std::move(arg));
        } else if (arg == "--") {
            options_end = true;
        } else if (arg.starts_with("-j")) {
            std::string_view count = std::string_view(arg).substr(2);
            if (count.empty()) {
                if (i + 1 == args.size()) {
                    parsed.error = "-j needs a number of workers";
                    return parsed;
                }
                count = args[++i];
            }
            const std::optional<unsigned> workers = worker_count(count);
            if (!workers) {
                parsed.error = "-j takes a number of workers from 1 to " +
                               std::to_string(kMaxWorkers) + ", not '" + std::string(count) + "'";
                return parsed;
            }
            parsed.workers = *workers;
        } else if (arg == "--csv") {
            if (i + 1 == args.size()) {
                parsed.error = "--csv needs a directory";
                return parsed;
            }
            parsed.csv_directory = args[++i];
        } else {
            parsed.error = "unknown option '" + arg + "'";
            return parsed;
        }
    }
    if (parsed.inputs.empty()) parsed.error = "no work directory or input data file given";
    return parsed;
}

int batch_main(std::vector<std::string> args, std::ostream& out, std::ostream& err,
               bool show_progress) {
    if (std::find_if(args.begin(), args.end(), [](const std::string& arg) {
            return arg == "-h" || arg == "--help";
        }) != args.end()) {
        out << kBatchUsage;
        return 0;
    }
    const BatchArguments parsed = parse_batch_arguments(std::move(args));
    if (!parsed.error.empty()) {
        err << "korva batch: " << parsed.error << '\n' << kBatchUsage;
        return kFrontEndFailure;
    }
    keep_freed_memory();
    const BatchPlan plan = plan_batch(parsed.inputs, parsed.workers, parsed.csv_directory);
    if (!plan.clash.empty()) {
        err << "korva batch: " << plan.clash << "; nothing was written\n";
        return kFrontEndFailure;
    }
    ProgressLine progress_line(err);
    std::function<void(const BatchProgress&)> on_progress;
    if (show_progress) {
        on_progress = [&progress_line](const BatchProgress& progress) {
            progress_line.show(progress);
        };
    }
    const BatchResult result = run_batch(plan.jobs, parsed.workers, {}, on_progress);
    if (show_progress) progress_line.clear();
    write_batch_summary(out, plan.jobs, result);
    // A summary that does not reach its reader (a full disk) fails the batch.
    bool written = static_cast<bool>(out.flush());
    if (!written) err << "korva batch: cannot write the summary\n";
    if (!parsed.csv_directory.empty()) {
        if (const auto error = write_summary_csv(parsed.csv_directory, plan.jobs, result)) {
            err << "korva batch: " << *error << '\n';
            written = false;
        }
    }
    return result.failures == 0 && written ? 0 : 1;
}

}  // namespace korva::cli
