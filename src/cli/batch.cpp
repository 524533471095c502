#include "cli/batch.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <exception>
#include <fstream>
#include <iomanip>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "cli/summary.hpp"
#include "engine/run_workspace.hpp"
#include "korva/korva.hpp"
#include "korva_config.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace fs = std::filesystem;

namespace korva::cli {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kBatchUsage = "usage: korva batch DIR_OR_FILES... [-j N] [--csv DIR]\n";
constexpr std::size_t kControlPathLength = 255;  // a path field of the control file
constexpr unsigned kMaxWorkers = 1024;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The key under which two paths name the same file, whether or not it exists yet.
fs::path identity(const fs::path& path) {
    std::error_code ec;
    fs::path key = fs::weakly_canonical(path, ec);
    if (ec) key = fs::absolute(path, ec).lexically_normal();
    return key;
}

std::optional<unsigned> worker_count(std::string_view text) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value == 0 ||
        value > kMaxWorkers) {
        return std::nullopt;
    }
    return value;
}

BatchJob directory_job(const std::string& name, const fs::path& dir) {
    BatchJob job;
    job.name = name;
    std::error_code ec;
    job.working_directory = fs::absolute(dir, ec);
    if (ec) job.working_directory = dir;
    // The files names.dat names, read by the engine's own reader of control lines; a names.dat it
    // cannot read names none (the run then stops on it with its message).
    const std::optional<JobFiles> files = job_files(job_from_directory(job.working_directory));
    auto path_of = [&](const std::string& field) {
        if (field.empty()) return fs::path();
        const fs::path path(field);
        return path.is_absolute() ? path : job.working_directory / path;
    };
    job.reads = {job.working_directory / "names.dat"};
    if (!files) return job;
    job.report = path_of(files->report);
    job.plot = path_of(files->plot);
    for (const fs::path& read : {path_of(files->input), path_of(files->cpt)}) {
        if (!read.empty()) job.reads.push_back(read);
    }
    return job;
}

// How the control lines name a file: by its name when it lies in the run's directory, otherwise
// by its whole path.
std::string control_path(const fs::path& file, const fs::path& dir) {
    return file.parent_path() == dir ? file.filename().string() : file.string();
}

std::string control_path_error(const std::string& path) {
    if (path.size() > kControlPathLength) return "the path is too long for a control file: " + path;
    if (path.find_first_of("\r\n") != std::string::npos) {
        return "the path holds a line break, which a control file cannot";
    }
    return {};
}

// summary.csv, checked: a file that cannot be created or written completely is an error.
bool write_csv_text(const fs::path& file, const std::string& text, std::string* error) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (out) out.close();
    if (!out) *error = file.string() + ": cannot write the file";
    return static_cast<bool>(out);
}

std::string seconds_text(double seconds) {
    std::ostringstream text;
    text << std::fixed
         << std::setprecision(seconds < 1.0    ? 3
                              : seconds < 10.0 ? 2
                                               : 1)
         << seconds << " s";
    return text.str();
}

// A job whose report or plot data file is a file another job reads would destroy that job's
// input; it is refused before anything runs.
void refuse_writing_what_others_read(std::vector<BatchJob>& jobs) {
    std::unordered_map<std::string, std::size_t> reader_of;  // file read -> job reading it
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        // A job refused for another reason still names a file of the user's.
        for (const fs::path& read : jobs[i].reads) reader_of.emplace(identity(read).string(), i);
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        BatchJob& job = jobs[i];
        for (const fs::path& file : {job.report, job.plot}) {
            if (!job.error.empty() || file.empty()) continue;
            const auto reader = reader_of.find(identity(file).string());
            if (reader != reader_of.end() && reader->second != i) {
                job.error = file.filename().string() + " is read by " + jobs[reader->second].name;
            }
        }
    }
}

// Worker threads allocate from malloc arenas of their own, which hand their free top back to
// the system: every run's 632 KiB analysis model then came back as fresh pages, faulted in anew
// (30 page faults per maximal run on 8 workers against 5 on one), and each return took the
// memory-map lock that the other workers' page faults wait for. Freed memory stays in the
// process instead; a batch's peak is a few models per worker.
void keep_freed_memory() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 8 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

}  // namespace

BatchArguments parse_batch_arguments(const std::vector<std::string>& args) {
    BatchArguments parsed;
    bool options_end = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options_end || arg.empty() || arg[0] != '-' || arg == "-") {
            parsed.inputs.push_back(arg);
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

InputFiles files_beside(const fs::path& input) {
    std::error_code ec;
    InputFiles files;
    files.input = fs::absolute(input, ec).lexically_normal();
    const fs::path stem = files.input.parent_path() / files.input.stem();
    files.report = fs::path(stem).concat(".out");
    files.plot = fs::path(stem).concat(".plt");
    const fs::path cpt = fs::path(stem).concat(".cpt");
    if (fs::is_regular_file(cpt, ec)) files.cpt = cpt;
    return files;
}

BatchJob input_files_job(const std::string& name, const InputFiles& files) {
    BatchJob job;
    job.name = name;
    std::error_code ec;
    const fs::path input = fs::absolute(files.input, ec).lexically_normal();
    job.working_directory = input.parent_path();
    job.report = fs::absolute(files.report, ec).lexically_normal();
    job.plot = fs::absolute(files.plot, ec).lexically_normal();
    const fs::path cpt =
        files.cpt.empty() ? fs::path() : fs::absolute(files.cpt, ec).lexically_normal();
    job.reads = {input};
    if (!cpt.empty()) job.reads.push_back(cpt);
    if (identity(input) == identity(job.report) || identity(input) == identity(job.plot)) {
        job.error = "the report or plot data file would replace the input data file";
        return job;
    }
    // The input path is given whole when it fits, so that the report header shows where the
    // input came from; the other files are named relative to the input's directory when they
    // lie there.
    const std::string input_line =
        input.string().size() <= kControlPathLength ? input.string() : input.filename().string();
    const std::string report_line = control_path(job.report, job.working_directory);
    const std::string plot_line = control_path(job.plot, job.working_directory);
    const std::string cpt_line =
        cpt.empty() ? std::string() : control_path(cpt, job.working_directory);
    for (const std::string& line : {input_line, report_line, plot_line, cpt_line}) {
        job.error = control_path_error(line);
        if (!job.error.empty()) return job;
    }
    std::ostringstream text;
    text << KORVA_VERSION << '\n'
         << "korva batch\n"
         << input.filename().string() << '\n'
         << "0\n"
         << input_line << '\n'
         << report_line << '\n'
         << plot_line << '\n'
         << cpt_line << '\n';
    job.control_text = text.str();
    return job;
}

std::vector<fs::path> input_files_in(const fs::path& dir) {
    std::vector<fs::path> inputs;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        const fs::path extension = path.extension();
        if (path.filename() == "names.dat" || !it->is_regular_file(ec)) continue;
        if (extension == ".inp" || extension == ".in" || extension == ".dat") {
            inputs.push_back(path);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

std::vector<std::string> expand_arguments(const std::vector<std::string>& arguments) {
    std::vector<std::string> expanded;
    for (const std::string& argument : arguments) {
        std::error_code ec;
        const std::vector<fs::path> inputs =
            fs::is_directory(argument, ec) && !fs::exists(fs::path(argument) / "names.dat", ec)
                ? input_files_in(argument)
                : std::vector<fs::path>{};
        if (inputs.empty()) {
            expanded.push_back(argument);
            continue;
        }
        for (const fs::path& input : inputs) expanded.push_back(input.string());
    }
    return expanded;
}

BatchJob plan_job(const std::string& argument) {
    const fs::path path(argument);
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::is_directory(status)) {
        if (!fs::exists(path / "names.dat", ec)) {
            BatchJob job;
            job.name = argument;
            job.error = "no names.dat and no input data file (.inp, .in, .dat) in it";
            return job;
        }
        return directory_job(argument, path);
    }
    if (fs::is_regular_file(status)) {
        if (path.filename() == "names.dat") {
            return directory_job(argument, path.has_parent_path() ? path.parent_path() : ".");
        }
        return input_files_job(argument, files_beside(path));
    }
    BatchJob job;
    job.name = argument;
    job.error =
        fs::exists(status) ? "neither a directory nor a regular file" : "no such file or directory";
    return job;
}

std::vector<BatchJob> plan_jobs(const std::vector<std::string>& arguments) {
    std::vector<BatchJob> jobs;
    jobs.reserve(arguments.size());
    std::unordered_map<std::string, std::size_t> writer_of;  // output file -> job writing it
    for (const std::string& argument : arguments) {
        BatchJob job = plan_job(argument);
        std::vector<std::string> own;
        for (const fs::path& file : {job.report, job.plot}) {
            if (!job.error.empty() || file.empty()) continue;
            std::string key = identity(file).string();
            if (const auto earlier = writer_of.find(key); earlier != writer_of.end()) {
                job.error = file.filename().string() + " is already written by " +
                            jobs[earlier->second].name;
            }
            own.push_back(std::move(key));
        }
        if (job.error.empty()) {
            for (std::string& key : own) writer_of.emplace(std::move(key), jobs.size());
        }
        jobs.push_back(std::move(job));
    }
    refuse_writing_what_others_read(jobs);
    return jobs;
}

void assign_csv_directories(std::vector<BatchJob>& jobs, const fs::path& csv_root) {
    std::unordered_map<std::string, int> uses;
    for (BatchJob& job : jobs) {
        fs::path argument(job.name);
        if (argument.filename() == "names.dat") argument = argument.parent_path();
        std::string stem = argument.lexically_normal().filename().string();
        if (stem.empty() || stem == ".") stem = job.working_directory.filename().string();
        if (stem.empty() || stem == "." || stem == "..") stem = "run";
        if (!fs::is_directory(argument)) stem = fs::path(stem).stem().string();
        const int use = ++uses[stem];
        job.csv_directory = csv_root / (use == 1 ? stem : stem + "-" + std::to_string(use));
    }
}

RunOutcome run_job(const BatchJob& job, const std::function<LocalDateTime()>& clock,
                   RunWorkspace* workspace) {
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
    ctx.clock = clock;
    ctx.control_text = job.control_text;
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
    outcome.summary = run_summary(job.name, result);
    outcome.summary.status = outcome.status;
    outcome.summary.message = outcome.message;
    if (outcome.status != kRunCompleted) outcome.summary.ultimate = {};  // no result to show
    outcome.seconds = seconds_since(start);
    return outcome;
}

BatchResult run_batch(const std::vector<BatchJob>& jobs, unsigned workers,
                      const std::function<LocalDateTime()>& clock,
                      const std::function<void(const BatchProgress&)>& on_progress) {
    BatchResult result;
    result.outcomes.resize(jobs.size());
    if (workers == 0) workers = std::max(1u, std::thread::hardware_concurrency());
    workers = static_cast<unsigned>(
        std::max<std::size_t>(1, std::min<std::size_t>(workers, jobs.size())));

    const Clock::time_point start = Clock::now();
    std::atomic<std::size_t> next{0};
    std::mutex progress_mutex;
    BatchProgress progress{0, jobs.size(), 0, 0.0};
    if (on_progress) on_progress(progress);

    auto work = [&]() noexcept {
        // One model and one set of output buffers per worker, reset by each run in place: a
        // run takes no new pages and allocates no model. Without one, each run makes its own.
        std::unique_ptr<RunWorkspace> workspace;
        try {
            workspace = std::make_unique<RunWorkspace>();
        } catch (const std::exception&) {
        }
        for (std::size_t i = next.fetch_add(1); i < jobs.size(); i = next.fetch_add(1)) {
            RunOutcome& outcome = result.outcomes[i];
            try {
                outcome = run_job(jobs[i], clock, workspace.get());
            } catch (const std::exception& e) {
                outcome.status = -1;
                outcome.message = e.what();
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
    };
    std::vector<std::thread> threads;
    for (unsigned w = 1; w < workers; ++w) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads than asked for: the ones there share the work
        }
    }
    work();
    for (std::thread& thread : threads) thread.join();

    result.workers = static_cast<unsigned>(threads.size()) + 1;
    result.failures = progress.failed;
    result.seconds = seconds_since(start);
    return result;
}

std::string progress_line(const BatchProgress& progress) {
    std::ostringstream line;
    line << "korva batch: " << progress.done << '/' << progress.total << " runs, "
         << progress.failed << " failed, " << seconds_text(progress.seconds);
    return line.str();
}

std::string batch_summary(const std::vector<BatchJob>& jobs, const BatchResult& result) {
    std::ostringstream text;
    text << "korva batch: " << result.outcomes.size() << " runs, " << result.failures << " failed, "
         << seconds_text(result.seconds) << " on " << result.workers
         << (result.workers == 1 ? " worker\n" : " workers\n");
    std::vector<RunSummary> rows;
    rows.reserve(result.outcomes.size());
    for (std::size_t i = 0; i < result.outcomes.size() && i < jobs.size(); ++i) {
        rows.push_back(result.outcomes[i].summary);
        rows.back().input = jobs[i].name;
    }
    text << batch_table(rows);
    return text.str();
}

int batch_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               bool show_progress) {
    if (std::find_if(args.begin(), args.end(), [](const std::string& arg) {
            return arg == "-h" || arg == "--help";
        }) != args.end()) {
        out << kBatchUsage;
        return 0;
    }
    const BatchArguments parsed = parse_batch_arguments(args);
    if (!parsed.error.empty()) {
        err << "korva batch: " << parsed.error << '\n' << kBatchUsage;
        return 3;
    }
    keep_freed_memory();
    std::vector<BatchJob> jobs = plan_jobs(expand_arguments(parsed.inputs));
    if (!parsed.csv_directory.empty()) assign_csv_directories(jobs, parsed.csv_directory);
    std::size_t shown = 0;  // length of the progress line on the terminal
    std::function<void(const BatchProgress&)> on_progress;
    if (show_progress) {
        // Redrawn at most ten times a second, and for the first and the last run.
        on_progress = [&, drawn = Clock::time_point{}](const BatchProgress& progress) mutable {
            const Clock::time_point now = Clock::now();
            if (progress.done != 0 && progress.done != progress.total &&
                now - drawn < std::chrono::milliseconds(100)) {
                return;
            }
            drawn = now;
            const std::string line = progress_line(progress);
            err << '\r' << line << std::string(shown > line.size() ? shown - line.size() : 0, ' ')
                << std::flush;
            shown = line.size();
        };
    }
    const BatchResult result = run_batch(jobs, parsed.workers, local_clock, on_progress);
    if (show_progress) err << '\r' << std::string(shown, ' ') << '\r' << std::flush;
    out << batch_summary(jobs, result) << std::flush;
    bool written = true;
    if (!parsed.csv_directory.empty()) {
        std::vector<RunSummary> rows;
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            rows.push_back(result.outcomes[i].summary);
            rows.back().input = jobs[i].name;
        }
        const fs::path file = fs::path(parsed.csv_directory) / "summary.csv";
        std::string error;
        written = write_csv_text(file, batch_summary_csv(rows), &error);
        if (!written) err << "korva batch: " << error << '\n';
    }
    return result.failures == 0 && written ? 0 : 1;
}

}  // namespace korva::cli
