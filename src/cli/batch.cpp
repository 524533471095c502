#include "cli/batch.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <fstream>
#include <iomanip>
#include <memory>
#include <mutex>
#include <ostream>
#include <span>
#include <sstream>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cli/run_memory.hpp"
#include "cli/summary.hpp"
#include "korva/workspace.hpp"
#include "korva/korva.hpp"
#include "korva_config.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace korva::cli {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kBatchUsage = "usage: korva batch DIR_OR_FILES... [-j N] [--csv DIR]\n";
constexpr std::size_t kControlPathLength = 255;  // a path field of the control file
constexpr unsigned kMaxWorkers = 1024;
// A names.dat read whole while planning when it is no longer than this (a control file is eight
// short lines); a longer one is read by the engine's reader of control lines as it stands.
constexpr std::size_t kNamesReadLimit = 8192;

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

// identity() of many paths at the cost of one lstat each. Resolving a whole path asks the system
// about each of its directories (a stat and a readlink apiece: 30 calls for the five files of a
// job six levels deep); but a file that is not a symbolic link, or does not exist, has the key of
// its directory followed by its name, and that directory's key is remembered. Only links and the
// names "." and ".." are resolved whole. One per planning thread.
class PathKeys {
  public:
    // `not_a_link`: the file is known not to be a symbolic link (it was opened without following
    // one, or looked at already), so it is not looked at again.
    std::string key(const fs::path& path, bool not_a_link = false) {
        const fs::path name = path.filename();
        if (!path.is_absolute() || name.empty() || name == "." || name == "..") {
            return identity(path).string();
        }
        if (!not_a_link) {
            std::error_code ec;
            const fs::file_status status = fs::symlink_status(path, ec);
            const bool missing =
                ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
            if (fs::is_symlink(status) || (ec && !missing)) return identity(path).string();
        }
        // The directory's key and the name joined as operator/ joins them, without parsing
        // either into its components again.
        constexpr char kSeparator = static_cast<char>(fs::path::preferred_separator);
        std::string key = directory_key(path.parent_path());
        if (!key.empty() && key.back() != kSeparator) key += kSeparator;
        return key += name.string();
    }

    // Records that the directory `dir` is not a symbolic link.
    void known_directory(const fs::path& dir) {
        std::string text = dir.string();
        if (directories_.contains(text)) return;
        std::string dir_key = key(dir, true);
        directories_.try_emplace(std::move(text), std::move(dir_key));
    }

  private:
    // (The key is made before it is stored: making it may store the keys of the directories
    // above, and a reference into the map outlives that, an iterator need not.)
    const std::string& directory_key(const fs::path& dir) {
        std::string text = dir.string();
        if (const auto known = directories_.find(text); known != directories_.end()) {
            return known->second;
        }
        std::string dir_key = key(dir);
        return directories_.try_emplace(std::move(text), std::move(dir_key)).first->second;
    }

    std::unordered_map<std::string, std::string> directories_;
};

// What one argument of the batch is planned with: the process's working directory, read once
// (fs::absolute asks the system for it on every call), and the keys of the thread planning it.
// Texts kept in blocks of 64 KiB: the keys of a planning thread's jobs are views into them, so
// that the keys of thousands of jobs go with a few blocks rather than one string at a time.
class KeyStore {
  public:
    std::string_view keep(std::string_view text) {
        if (blocks_.empty() || size_ + text.size() > capacity_) add_block(text.size());
        char* at = blocks_.back().get() + size_;
        std::copy(text.begin(), text.end(), at);
        size_ += text.size();
        return {at, text.size()};
    }

    // A planner's first block is made by the thread that makes the planners and gives them back:
    // a block given back by another thread than the one that made it took about 0.1 ms.
    void add_block(std::size_t least = 0) {
        capacity_ = std::max(kBlock, least);
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(capacity_));
        size_ = 0;
    }

  private:
    static constexpr std::size_t kBlock = std::size_t{64} << 10;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

struct Planner {
    fs::path cwd;
    PathKeys keys;
    KeyStore store;  // the keys of the jobs it planned

    fs::path absolute(const fs::path& path) const {
        return path.empty() || path.is_absolute() || cwd.empty() ? path : cwd / path;
    }
};

// A file's key with its hash, both made by the thread that planned the job.
struct Key {
    std::string_view text;  // in that thread's KeyStore
    std::size_t hash = 0;

    Key() = default;
    explicit Key(std::string_view kept) : text(kept), hash(std::hash<std::string_view>{}(text)) {}
};

// The keys of the files a job reads (names.dat, the input and the CPT data file, as many as it
// reads) and of the report and plot data file it writes (empty when the job cannot run or writes
// none), so that the checks across jobs compare texts.
struct FileKeys {
    std::array<Key, 3> reads;
    std::size_t read_count = 0;
    std::array<Key, 2> outputs;

    std::span<const Key> read_keys() const { return {reads.data(), read_count}; }
};

// The first job to name each key, in an open-addressed table of 16 bytes a slot holding the
// keys' hashes: the checks across thousands of jobs then touch a little memory, allocate no node
// per key and compute no hash (that was done on the planning threads).
class FirstJobs {
  public:
    explicit FirstJobs(std::size_t keys) : slots_(std::bit_ceil(keys + keys / 2 + 2)) {}

    // The job that named `key` first, or nothing.
    std::optional<std::size_t> find(const Key& key) const {
        const Slot& slot = slots_[place(key)];
        if (slot.key == nullptr) return std::nullopt;
        return slot.job;
    }

    // Records that `job` names `key`, unless a job did before.
    void add(const Key& key, std::size_t job) {
        Slot& slot = slots_[place(key)];
        if (slot.key == nullptr) slot = {&key, static_cast<std::uint32_t>(job), lower(key)};
    }

  private:
    struct Slot {
        const Key* key = nullptr;
        std::uint32_t job = 0;
        std::uint32_t hash = 0;  // the lower half of the key's hash, compared first
    };
    static std::uint32_t lower(const Key& key) { return static_cast<std::uint32_t>(key.hash); }

    // The slot of `key`: where it is, or the empty slot where it goes.
    std::size_t place(const Key& key) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = key.hash & mask;
        while (slots_[i].key != nullptr &&
               (slots_[i].hash != lower(key) || slots_[i].key->text != key.text)) {
            i = (i + 1) & mask;
        }
        return i;
    }

    std::vector<Slot> slots_;
};

struct Planned {
    BatchJob job;
    FileKeys keys;
};

BatchJob refused_job(const std::string& name, std::string error) {
    BatchJob job;
    job.name = name;
    job.error = std::move(error);
    return job;
}

fs::path current_directory() {
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    return ec ? fs::path() : cwd;
}

// Threads started once for the planning and the runs of a batch: each phase's work runs on as
// many of them as it asks for, the calling thread among them, and finds the threads of the phase
// before started already (starting one takes 0.1-1 ms on a busy virtual machine, and the work
// waits for the last one started). A thread started for a phase begins its work at once.
class Crew {
  public:
    // `worker_heaps`: each thread started prepares its heap for large pages (run_memory.hpp),
    // for a process that makes this one batch.
    explicit Crew(bool worker_heaps = false) : worker_heaps_(worker_heaps) {}
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;
    ~Crew() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

    // Runs `work` on `count` threads, the calling one among them, and returns how many ran it
    // (fewer when the system gives no more threads). `work` must not throw.
    unsigned run(unsigned count, const std::function<void()>& work) {
        const std::size_t helpers = count > 0 ? count - 1 : 0;
        {
            const std::lock_guard lock(mutex_);
            work_ = &work;
            helpers_ = std::min(helpers, threads_.size());
            busy_ = helpers_;
            ++phase_;
        }
        wake_.notify_all();
        while (threads_.size() < helpers) {
            {
                const std::lock_guard lock(mutex_);
                ++helpers_;
                ++busy_;
            }
            try {
                threads_.emplace_back(
                    [this, index = threads_.size(), seen = phase_ - 1] { serve(index, seen); });
            } catch (const std::exception&) {
                const std::lock_guard lock(mutex_);
                --helpers_;
                --busy_;
                break;  // fewer threads than asked for: the ones there share the work
            }
        }
        work();
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return busy_ == 0; });
        work_ = nullptr;
        return static_cast<unsigned>(helpers_) + 1;
    }

  private:
    // Thread `index`: the work of every phase that asks for it, from the one after `seen` on.
    void serve(std::size_t index, std::uint64_t seen) {
        if (worker_heaps_) prepare_thread_memory();
        for (;;) {
            await_phase_after(seen);
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || (phase_ != seen && index < helpers_); });
            if (stop_) return;
            seen = phase_;
            const std::function<void()>& work = *work_;
            lock.unlock();
            work();
            lock.lock();
            if (--busy_ == 0) done_.notify_one();
        }
    }

    // The runs follow the planning after the checks across jobs, a millisecond or two: a thread
    // done with a phase looks for the next one that long before it sleeps, as a sleeping thread
    // took up to 5 ms to wake on a busy virtual machine. It yields its processor meanwhile.
    void await_phase_after(std::uint64_t seen) const {
        const Clock::time_point until = Clock::now() + kLookForNextPhase;
        while (phase_.load(std::memory_order_acquire) == seen &&
               !stop_.load(std::memory_order_acquire) && Clock::now() < until) {
            std::this_thread::yield();
        }
    }

    static constexpr std::chrono::milliseconds kLookForNextPhase{3};

    std::mutex mutex_;
    std::condition_variable wake_;  // a phase begins, or the crew ends
    std::condition_variable done_;  // the last helper finished the phase's work
    std::vector<std::thread> threads_;
    const std::function<void()>* work_ = nullptr;
    std::atomic<std::uint64_t> phase_{0};  // written under the mutex, read without it too
    std::size_t helpers_ = 0;  // threads taking part in the phase: those with a lower index
    std::size_t busy_ = 0;     // of them, those not done with it
    std::atomic<bool> stop_{false};
    bool worker_heaps_ = false;
};

// One thread per worker asked for (0: per hardware thread), never more than there is work.
unsigned thread_count(unsigned workers, std::size_t items) {
    if (workers == 0) workers = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(workers, items)));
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

// A directory's names.dat, looked at with one open: whether it is there (as fs::exists tells),
// whether it is known not to be a symbolic link, and its text when that was read whole.
struct NamesFile {
    bool exists = false;
    bool not_a_link = false;
    std::optional<std::string> text;
};

NamesFile look_at_names_file(const fs::path& file) {
    NamesFile names;
#if !defined(_WIN32)
    // Opened without following a link: a link is looked at as before, through what it names.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        names.exists = true;
        names.not_a_link = true;
        std::array<char, kNamesReadLimit> buffer;
        std::size_t size = 0;
        ssize_t got = 1;
        while (size < buffer.size() && got > 0) {
            got = ::read(fd, buffer.data() + size, buffer.size() - size);
            if (got > 0) size += static_cast<std::size_t>(got);
        }
        ::close(fd);
        // Anything else (a long file, a read that failed) is left to the reader of control lines.
        if (got == 0) names.text.emplace(buffer.data(), size);
        return names;
    }
    if (errno == ENOENT) return names;
#endif
    std::error_code ec;
    names.exists = fs::exists(file, ec);
    return names;
}

// `names_text`: the text of names.dat when it was read already.
BatchJob directory_job(const std::string& name, const fs::path& dir, const Planner& planner,
                       std::optional<std::string> names_text = std::nullopt) {
    BatchJob job;
    job.name = name;
    job.working_directory = planner.absolute(dir);
    // The files names.dat names, read by the engine's own reader of control lines; a names.dat it
    // cannot read names none (the run then stops on it with its message).
    Job control = job_from_directory(job.working_directory);
    job.names_text = names_text;  // the run reads names.dat once, here
    control.control_text = std::move(names_text);
    const std::optional<JobFiles> files = job_files(control);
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

// The checks across jobs, in the order of the arguments: a job that would write the report or
// plot data file of an earlier job that can run, or a file another job reads, is refused before
// anything runs. `keys[i]` are the keys of jobs[i].
void refuse_writing_twice(std::vector<BatchJob>& jobs, const std::vector<const FileKeys*>& keys) {
    FirstJobs writer_of(2 * jobs.size());  // output -> job writing it
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        BatchJob& job = jobs[i];
        for (std::size_t k = 0; k < 2; ++k) {
            const Key& key = keys[i]->outputs[k];
            if (!job.error.empty() || key.text.empty()) continue;
            if (const std::optional<std::size_t> earlier = writer_of.find(key)) {
                job.error = (k == 0 ? job.report : job.plot).filename().string() +
                            " is already written by " + jobs[*earlier].name;
            }
        }
        if (!job.error.empty()) continue;
        for (const Key& key : keys[i]->outputs) {
            if (!key.text.empty()) writer_of.add(key, i);
        }
    }
}

void refuse_writing_what_others_read(std::vector<BatchJob>& jobs,
                                     const std::vector<const FileKeys*>& keys) {
    std::size_t count = 0;
    for (const FileKeys* of_job : keys) count += of_job->read_count;
    FirstJobs reader_of(count);  // file read -> job reading it
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        // A job refused for another reason still names a file of the user's.
        for (const Key& key : keys[i]->read_keys()) reader_of.add(key, i);
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        BatchJob& job = jobs[i];
        for (std::size_t k = 0; k < 2; ++k) {
            if (!job.error.empty() || keys[i]->outputs[k].text.empty()) continue;
            const std::optional<std::size_t> reader = reader_of.find(keys[i]->outputs[k]);
            if (reader && *reader != i) {
                job.error = (k == 0 ? job.report : job.plot).filename().string() + " is read by " +
                            jobs[*reader].name;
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

BatchResult run_jobs(const std::vector<BatchJob>& jobs, unsigned workers,
                     const std::function<LocalDateTime()>& clock,
                     const std::function<void(const BatchProgress&)>& on_progress, Crew& crew);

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

namespace {

InputFiles files_beside(const fs::path& input, const Planner& planner) {
    std::error_code ec;
    InputFiles files;
    files.input = planner.absolute(input).lexically_normal();
    const fs::path stem = files.input.parent_path() / files.input.stem();
    files.report = fs::path(stem).concat(".out");
    files.plot = fs::path(stem).concat(".plt");
    const fs::path cpt = fs::path(stem).concat(".cpt");
    if (fs::is_regular_file(cpt, ec)) files.cpt = cpt;
    return files;
}

BatchJob input_files_job(const std::string& name, const InputFiles& files, Planner& planner) {
    BatchJob job;
    job.name = name;
    const fs::path input = planner.absolute(files.input).lexically_normal();
    job.working_directory = input.parent_path();
    job.report = planner.absolute(files.report).lexically_normal();
    job.plot = planner.absolute(files.plot).lexically_normal();
    const fs::path cpt =
        files.cpt.empty() ? fs::path() : planner.absolute(files.cpt).lexically_normal();
    job.reads = {input};
    if (!cpt.empty()) job.reads.push_back(cpt);
    const std::string input_key = planner.keys.key(input);
    if (input_key == planner.keys.key(job.report) || input_key == planner.keys.key(job.plot)) {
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
    const std::string title = input.filename().string();
    std::string& text = job.control_text.emplace();
    for (std::string_view line :
         {std::string_view(KORVA_VERSION), std::string_view("korva batch"), std::string_view(title),
          std::string_view("0"), std::string_view(input_line), std::string_view(report_line),
          std::string_view(plot_line), std::string_view(cpt_line)}) {
        (text += line) += '\n';
    }
    return job;
}

constexpr const char* kNoJobInDirectory =
    "no names.dat and no input data file (.inp, .in, .dat) in it";

// An argument that is not a directory: a names.dat runs its directory, any other file is an input
// data file.
BatchJob file_job(const std::string& argument, const fs::file_status& status, Planner& planner) {
    const fs::path path(argument);
    if (fs::is_regular_file(status)) {
        if (path.filename() == "names.dat") {
            return directory_job(argument, path.has_parent_path() ? path.parent_path() : ".",
                                 planner);
        }
        return input_files_job(argument, files_beside(path, planner), planner);
    }
    return refused_job(argument, fs::exists(status) ? "neither a directory nor a regular file"
                                                    : "no such file or directory");
}

// The job with the keys of its files: the files it reads always, its outputs when it can run.
// `first_read_plain`: the first file it reads is known not to be a symbolic link.
Planned with_keys(BatchJob job, Planner& planner, bool first_read_plain = false) {
    Planned plan;
    FileKeys& keys = plan.keys;
    const auto key = [&](const fs::path& path, bool not_a_link) {
        return Key(planner.store.keep(planner.keys.key(path, not_a_link)));
    };
    for (const fs::path& read : job.reads) {
        if (keys.read_count == keys.reads.size()) break;  // a job reads three files at most
        keys.reads[keys.read_count] = key(read, first_read_plain && keys.read_count == 0);
        ++keys.read_count;
    }
    if (job.error.empty()) {
        if (!job.report.empty()) keys.outputs[0] = key(job.report, false);
        if (!job.plot.empty()) keys.outputs[1] = key(job.plot, false);
    }
    plan.job = std::move(job);
    return plan;
}

// The jobs of one argument: the first, and the others of a directory that stands for its input
// data files (every argument has one job at least).
struct ArgumentPlan {
    Planned first;
    std::vector<Planned> more;
};

// The jobs of one argument: one, or with `expand` one per input data file of a directory that
// has no names.dat (its own job, which fails, when it has none either).
void plan_argument(const std::string& argument, bool expand, Planner& planner, ArgumentPlan& plan) {
    std::error_code ec;
    const fs::path path(argument);
    // What the argument is, following a link: looked at once when it is no link.
    fs::file_status status = fs::symlink_status(path, ec);
    const bool link = fs::is_symlink(status);
    if (link) status = fs::status(path, ec);
    if (!fs::is_directory(status)) {
        plan.first = with_keys(file_job(argument, status, planner), planner);
    } else if (NamesFile names = look_at_names_file(path / "names.dat"); names.exists) {
        BatchJob job = directory_job(argument, path, planner, std::move(names.text));
        if (!link) planner.keys.known_directory(job.working_directory);
        plan.first = with_keys(std::move(job), planner, names.not_a_link);
    } else {
        std::vector<Planned> plans;
        for (const fs::path& input : expand ? input_files_in(path) : std::vector<fs::path>{}) {
            const std::string name = input.string();
            plans.push_back(
                with_keys(input_files_job(name, files_beside(input, planner), planner), planner));
        }
        if (plans.empty()) {
            plan.first = {refused_job(argument, kNoJobInDirectory), {}};
            return;
        }
        plan.first = std::move(plans.front());
        plan.more.assign(std::make_move_iterator(plans.begin() + 1),
                         std::make_move_iterator(plans.end()));
    }
}

// Plans the arguments on `workers` threads (each argument is looked at on its own), then checks
// the jobs against each other in their order.
std::vector<BatchJob> plan_arguments(const std::vector<std::string>& arguments, unsigned workers,
                                     bool expand, Crew& crew) {
    std::vector<ArgumentPlan> planned(arguments.size());
    const unsigned threads = thread_count(workers, arguments.size());
    std::vector<Planner> planners;  // one per thread; their stores hold the keys until the checks
    planners.reserve(threads);
    const fs::path cwd = current_directory();
    for (unsigned t = 0; t < threads; ++t) {
        planners.push_back(Planner{cwd, {}, {}});
        planners.back().store.add_block();
    }
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> next_planner{0};
    crew.run(threads, [&]() noexcept {
        Planner& planner = planners[next_planner.fetch_add(1)];
        for (std::size_t i = next.fetch_add(1); i < arguments.size(); i = next.fetch_add(1)) {
            try {
                plan_argument(arguments[i], expand, planner, planned[i]);
            } catch (const std::exception& e) {  // resource exhaustion: this job cannot run
                planned[i].more.clear();
                planned[i].first = {refused_job(arguments[i], e.what()), {}};
            }
        }
        planner.keys = PathKeys();  // given back on this thread, beside the others
    });
    std::size_t count = 0;
    for (const ArgumentPlan& plan : planned) count += 1 + plan.more.size();
    std::vector<BatchJob> jobs;
    std::vector<const FileKeys*> keys;
    jobs.reserve(count);
    keys.reserve(count);
    const auto take = [&](Planned& plan) {
        jobs.push_back(std::move(plan.job));
        keys.push_back(&plan.keys);
    };
    for (ArgumentPlan& plan : planned) {
        take(plan.first);
        for (Planned& more : plan.more) take(more);
    }
    refuse_writing_twice(jobs, keys);
    refuse_writing_what_others_read(jobs, keys);
    return jobs;
}

}  // namespace

InputFiles files_beside(const fs::path& input) {
    return files_beside(input, Planner{current_directory(), {}, {}});
}

BatchJob input_files_job(const std::string& name, const InputFiles& files) {
    Planner planner{current_directory(), {}, {}};
    return input_files_job(name, files, planner);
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

BatchJob plan_job(const std::string& argument) {
    std::error_code ec;
    const fs::path path(argument);
    const fs::file_status status = fs::status(path, ec);
    Planner planner{current_directory(), {}, {}};
    if (!fs::is_directory(status)) return file_job(argument, status, planner);
    if (!fs::exists(path / "names.dat", ec)) return refused_job(argument, kNoJobInDirectory);
    return directory_job(argument, path, planner);
}

std::vector<BatchJob> plan_jobs(const std::vector<std::string>& arguments) {
    Crew crew;
    return plan_arguments(arguments, 1, false, crew);
}

std::vector<BatchJob> plan_batch(const std::vector<std::string>& arguments, unsigned workers) {
    Crew crew;
    return plan_arguments(arguments, workers, true, crew);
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
    ctx.clock = clock;
    ctx.control_text = job.control_text;
    ctx.names_text = job.names_text;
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
    Crew crew;
    return run_jobs(jobs, workers, clock, on_progress, crew);
}

namespace {

BatchResult run_jobs(const std::vector<BatchJob>& jobs, unsigned workers,
                     const std::function<LocalDateTime()>& clock,
                     const std::function<void(const BatchProgress&)>& on_progress, Crew& crew) {
    BatchResult result;
    result.outcomes.resize(jobs.size());

    const Clock::time_point start = Clock::now();
    std::atomic<std::size_t> next{0};
    std::mutex progress_mutex;
    BatchProgress progress{0, jobs.size(), 0, 0.0};
    if (on_progress) on_progress(progress);

    auto work = [&]() noexcept {
        // One model and one set of output buffers per worker, reset by each run in place: a
        // run takes no new pages and allocates no model. Without one, each run makes its own.
        std::unique_ptr<Workspace> workspace;
        try {
            workspace = std::make_unique<Workspace>();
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
    result.workers = crew.run(thread_count(workers, jobs.size()), work);
    result.failures = progress.failed;
    result.seconds = seconds_since(start);
    return result;
}

}  // namespace

std::string progress_line(const BatchProgress& progress) {
    std::ostringstream line;
    line << "korva batch: " << progress.done << '/' << progress.total << " runs, "
         << progress.failed << " failed, " << seconds_text(progress.seconds);
    return line.str();
}

void write_batch_summary(std::ostream& out, const std::vector<BatchJob>& jobs,
                         const BatchResult& result) {
    out << "korva batch: " << result.outcomes.size() << " runs, " << result.failures << " failed, "
        << seconds_text(result.seconds) << " on " << result.workers
        << (result.workers == 1 ? " worker\n" : " workers\n");
    // The rows point at the summaries where they are: a copy of thousands would only cost.
    std::vector<TableRow> rows;
    rows.reserve(result.outcomes.size());
    for (std::size_t i = 0; i < result.outcomes.size() && i < jobs.size(); ++i) {
        rows.push_back({jobs[i].name, &result.outcomes[i].summary});
    }
    write_batch_table(out, rows);
}

std::string batch_summary(const std::vector<BatchJob>& jobs, const BatchResult& result) {
    std::ostringstream text;
    write_batch_summary(text, jobs, result);
    return text.str();
}

int batch_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               bool show_progress) {
    BatchRecords records;
    return batch_command(args, out, err, show_progress, records);
}

int batch_command(std::vector<std::string> args, std::ostream& out, std::ostream& err,
                  bool show_progress, BatchRecords& records, bool whole_process) {
    if (std::find_if(args.begin(), args.end(), [](const std::string& arg) {
            return arg == "-h" || arg == "--help";
        }) != args.end()) {
        out << kBatchUsage;
        return 0;
    }
    records.arguments = parse_batch_arguments(std::move(args));
    const BatchArguments& parsed = records.arguments;
    if (!parsed.error.empty()) {
        err << "korva batch: " << parsed.error << '\n' << kBatchUsage;
        return 3;
    }
    keep_freed_memory();
    Crew crew(whole_process);  // the same threads plan the jobs and run them
    std::vector<BatchJob>& jobs = records.jobs;
    jobs = plan_arguments(parsed.inputs, parsed.workers, true, crew);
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
    records.result = run_jobs(jobs, parsed.workers, local_clock, on_progress, crew);
    const BatchResult& result = records.result;
    if (show_progress) err << '\r' << std::string(shown, ' ') << '\r' << std::flush;
    write_batch_summary(out, jobs, result);
    // A summary that does not reach its reader (a full disk) fails the batch.
    bool written = static_cast<bool>(out.flush());
    if (!written) err << "korva batch: cannot write the summary\n";
    if (!parsed.csv_directory.empty()) {
        std::vector<RunSummary> rows;
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            rows.push_back(result.outcomes[i].summary);
            rows.back().input = jobs[i].name;
        }
        const fs::path file = fs::path(parsed.csv_directory) / "summary.csv";
        std::string error;
        if (!write_csv_text(file, batch_summary_csv(rows), &error)) {
            err << "korva batch: " << error << '\n';
            written = false;
        }
    }
    return result.failures == 0 && written ? 0 : 1;
}

}  // namespace korva::cli
