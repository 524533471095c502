#include "cli/batch_plan.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "cli/batch_threads.hpp"
#include "jobfile/command.hpp"
#include "korva/export.hpp"
#include "korva/job.hpp"
#include "korva/korva.hpp"
#include "korva_config.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace korva::cli {
namespace {

constexpr std::size_t kControlPathLength = 255;  // a path field of the control file
// A names.dat is read whole while planning when it is no longer than this (a control file is
// eight short lines); a longer one is read by the run as it stands.
constexpr std::size_t kNamesReadLimit = 8192;
constexpr const char* kNoJobInDirectory =
    "no names.dat, no input data file (.inp, .in, .dat) and no job file (.toml, .json) in it";

// The process's working directory, asked for once (fs::absolute asks the system on every call).
struct Planner {
    fs::path cwd;

    static Planner here() {
        std::error_code ec;
        fs::path cwd = fs::current_path(ec);
        return {ec ? fs::path() : std::move(cwd)};
    }
    fs::path absolute(const fs::path& path) const {
        return path.empty() || path.is_absolute() || cwd.empty() ? path : cwd / path;
    }
    fs::path whole(const fs::path& path) const { return absolute(path).lexically_normal(); }
};

// What names one file, whatever path leads to it: its device and inode when it exists, else the
// device and inode of the folder it would be in and its name (the system resolves links and ".."
// on the way), else the path made absolute and resolved as far as it exists.
std::string file_key(const fs::path& path) {
#if !defined(_WIN32)
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        return std::to_string(info.st_dev) + ':' + std::to_string(info.st_ino);
    }
    const fs::path name = path.filename();
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (!name.empty() && name != "." && name != ".." && ::stat(folder.c_str(), &info) == 0) {
        return std::to_string(info.st_dev) + ':' + std::to_string(info.st_ino) + '/' +
               name.string();
    }
#endif
    std::error_code ec;
    fs::path whole = fs::weakly_canonical(path, ec);
    if (ec) whole = fs::absolute(path, ec).lexically_normal();
    return '=' + whole.string();
}

// A job with the keys of the files it reads and of the two it writes (none when it cannot run).
struct Planned {
    BatchJob job;
    std::vector<std::string> read_keys;
    std::array<std::string, 2> output_keys;  // report, plot data file
};

Planned with_keys(BatchJob job) {
    Planned plan;
    for (const fs::path& read : job.reads) plan.read_keys.push_back(file_key(read));
    if (job.error.empty()) {
        if (!job.report.empty()) plan.output_keys[0] = file_key(job.report);
        if (!job.plot.empty()) plan.output_keys[1] = file_key(job.plot);
    }
    plan.job = std::move(job);
    return plan;
}

BatchJob refused_job(const std::string& name, std::string error) {
    BatchJob job;
    job.name = name;
    job.error = std::move(error);
    return job;
}

// A names.dat opened and read while planning: whether it opened, and its text when it is short
// (the run then reads it from here; a longer one the run reads itself).
struct NamesFile {
    bool opened = false;
    std::optional<std::string> text;
};

NamesFile read_names_file(const fs::path& file) {
    NamesFile names;
    std::ifstream in;
    in.rdbuf()->pubsetbuf(nullptr, 0);  // read straight into the buffer below
    in.open(file, std::ios::binary);
    if (!in) return names;
    names.opened = true;
    std::array<char, kNamesReadLimit + 1> buffer;  // the job keeps only what was read
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto size = static_cast<std::size_t>(in.gcount());
    if (in.bad() || size > kNamesReadLimit) return names;
    names.text.emplace(buffer.data(), size);
    return names;
}

// The run of a work directory from its names.dat (`names`, when planning read it already).
BatchJob directory_job(const std::string& name, const fs::path& dir, const Planner& planner,
                       std::optional<NamesFile> names = std::nullopt) {
    BatchJob job;
    job.name = name;
    job.working_directory = planner.absolute(dir);
    if (!names) names = read_names_file(job.working_directory / "names.dat");
    // The files names.dat names, read by the engine's own reader of control lines; a names.dat it
    // cannot read names none (the run then stops on it with its message).
    Job control = job_from_directory(job.working_directory);
    job.names_text = std::move(names->text);
    control.control_text = job.names_text;  // the run reads names.dat once, here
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

InputFiles files_beside(const fs::path& input, const Planner& planner) {
    std::error_code ec;
    InputFiles files;
    files.input = planner.whole(input);
    const fs::path stem = files.input.parent_path() / files.input.stem();
    files.report = fs::path(stem).concat(".out");
    files.plot = fs::path(stem).concat(".plt");
    const fs::path cpt = fs::path(stem).concat(".cpt");
    if (fs::is_regular_file(cpt, ec)) files.cpt = cpt;
    return files;
}

BatchJob input_files_job(const std::string& name, const InputFiles& files, const Planner& planner,
                         const std::string& heading = "korva batch") {
    BatchJob job;
    job.name = name;
    const fs::path input = planner.whole(files.input);
    job.working_directory = input.parent_path();
    job.report = planner.whole(files.report);
    job.plot = planner.whole(files.plot);
    const fs::path cpt = files.cpt.empty() ? fs::path() : planner.whole(files.cpt);
    job.reads = {input};
    if (!cpt.empty()) job.reads.push_back(cpt);
    const std::string input_key = file_key(input);
    if (input_key == file_key(job.report) || input_key == file_key(job.plot)) {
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
    const JobFiles named{input_line,
                         report_line,
                         plot_line,
                         cpt_line,
                         KORVA_VERSION,
                         heading,
                         input.filename().string()};
    job.control_text = control_lines(named);
    return job;
}

BatchJob job_file_batch_job(const std::string& name, const fs::path& file, const Planner& planner) {
    BatchJob job;
    job.name = name;
    const fs::path whole = planner.whole(file);
    job.reads = {whole};
    std::string error;
    // Its messages name the file as the argument did.
    const std::optional<Job> run = jobfile::job_file_job(file, std::nullopt, std::nullopt, error);
    if (!run) {
        // One line per problem of the file: the summary shows them on one line.
        while (!error.empty() && error.back() == '\n') error.pop_back();
        for (std::size_t at = error.find('\n'); at != std::string::npos;
             at = error.find('\n', at)) {
            error.replace(at, 1, "; ");
        }
        job.error = error.empty() ? "the job file cannot be read" : std::move(error);
        return job;
    }
    job.working_directory = run->directory;
    job.control_text = run->control_text;
    job.input_text = run->input_text;
    job.cpt_text = run->cpt_text;
    job.report = fs::path(whole).replace_extension(".out");
    job.plot = fs::path(whole).replace_extension(".plt");
    return job;
}

// An argument that is not a directory: a names.dat runs its directory, a job file (.toml, .json)
// runs as a job file, any other file is an input data file.
BatchJob file_job(const std::string& argument, const fs::file_status& status,
                  const Planner& planner) {
    const fs::path path(argument);
    if (fs::is_regular_file(status)) {
        if (path.filename() == "names.dat") {
            return directory_job(argument, path.has_parent_path() ? path.parent_path() : ".",
                                 planner);
        }
        if (job_syntax_of(path.string())) return job_file_batch_job(argument, path, planner);
        return input_files_job(argument, files_beside(path, planner), planner);
    }
    return refused_job(argument, fs::exists(status) ? "neither a directory nor a regular file"
                                                    : "no such file or directory");
}

// The jobs of one argument: one, or one per input data file of a directory that has no
// names.dat (its own job, which fails, when it has none either).
std::vector<Planned> plan_argument(const std::string& argument, const Planner& planner) {
    const fs::path path(argument);
    std::vector<Planned> plans;
    // A work directory's names.dat is opened at once (the common case: one look at the system).
    if (NamesFile names = read_names_file(planner.absolute(path) / "names.dat"); names.opened) {
        plans.push_back(with_keys(directory_job(argument, path, planner, std::move(names))));
        return plans;
    }
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::is_directory(status)) {
        plans.push_back(with_keys(file_job(argument, status, planner)));
    } else if (fs::exists(path / "names.dat", ec)) {  // there, but it would not open
        plans.push_back(with_keys(directory_job(argument, path, planner)));
    } else {
        for (const fs::path& input : input_files_in(path, true)) {
            plans.push_back(with_keys(
                job_syntax_of(input.string())
                    ? job_file_batch_job(input.string(), input, planner)
                    : input_files_job(input.string(), files_beside(input, planner), planner)));
        }
        if (plans.empty()) plans.push_back({refused_job(argument, kNoJobInDirectory), {}, {}});
    }
    return plans;
}

// A job that would write the report or plot data file of an earlier job that can run is refused.
void refuse_writing_twice(std::vector<Planned>& plans) {
    std::unordered_map<std::string_view, std::size_t> writer_of;  // output -> job writing it
    for (std::size_t i = 0; i < plans.size(); ++i) {
        BatchJob& job = plans[i].job;
        for (std::size_t k = 0; k < 2 && job.error.empty(); ++k) {
            const std::string& key = plans[i].output_keys[k];
            if (key.empty()) continue;
            if (const auto earlier = writer_of.find(key); earlier != writer_of.end()) {
                job.error = (k == 0 ? job.report : job.plot).filename().string() +
                            " is already written by " + plans[earlier->second].job.name;
            }
        }
        if (!job.error.empty()) continue;
        for (const std::string& key : plans[i].output_keys) {
            if (!key.empty()) writer_of.try_emplace(key, i);
        }
    }
}

// Gives every job a directory of its own under `csv_root` for its CSV tables.
void assign_csv_directories(std::vector<Planned>& plans, const fs::path& csv_root) {
    std::unordered_map<std::string, int> uses;
    uses["summary.csv"] = 1;  // the batch's own table there
    for (Planned& plan : plans) {
        BatchJob& job = plan.job;
        fs::path argument(job.name);
        if (argument.filename() == "names.dat") argument = argument.parent_path();
        std::string stem = argument.lexically_normal().filename().string();
        if (stem.empty() || stem == ".") stem = job.working_directory.filename().string();
        if (stem.empty() || stem == "." || stem == "..") stem = "run";
        std::error_code ec;
        if (!fs::is_directory(argument, ec)) stem = fs::path(stem).stem().string();
        const int use = ++uses[stem];
        job.csv_directory = csv_root / (use == 1 ? stem : stem + "-" + std::to_string(use));
    }
}

// The first file the batch would write that is a file some job reads: "OUTPUT (what, written by
// JOB) is INPUT, read by JOB". Empty when there is none.
std::string find_clash(const std::vector<Planned>& plans, const fs::path& csv_root) {
    struct Reader {
        std::size_t job;
        std::size_t file;
    };
    std::unordered_map<std::string_view, Reader> readers;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        for (std::size_t f = 0; f < plans[i].read_keys.size(); ++f) {
            readers.try_emplace(plans[i].read_keys[f], Reader{i, f});
        }
    }
    const auto clash = [&](const std::string& key, const fs::path& output, const std::string& what,
                           const std::string& writer) -> std::string {
        const auto reader = readers.find(key);
        if (reader == readers.end()) return {};
        const BatchJob& job = plans[reader->second.job].job;
        return output.string() + " (" + what + ", written by " + writer + ") is " +
               job.reads[reader->second.file].string() + ", read by " + job.name;
    };
    const std::vector<std::string> tables = [] {
        std::vector<std::string> names;
        for (const CsvTable& table : csv_tables(Result{})) names.push_back(table.name);
        return names;
    }();
    for (const Planned& plan : plans) {
        const BatchJob& job = plan.job;
        if (!job.error.empty()) continue;
        for (std::size_t k = 0; k < 2; ++k) {
            const fs::path& output = k == 0 ? job.report : job.plot;
            if (plan.output_keys[k].empty()) continue;
            std::string found = clash(plan.output_keys[k], output,
                                      k == 0 ? "a report" : "a plot data file", job.name);
            if (!found.empty()) return found;
        }
        if (job.csv_directory.empty()) continue;
        for (const std::string& table : tables) {
            const fs::path file = job.csv_directory / table;
            std::string found = clash(file_key(file), file, "a CSV table", job.name);
            if (!found.empty()) return found;
        }
    }
    if (csv_root.empty()) return {};
    const fs::path summary = summary_csv_path(csv_root);
    return clash(file_key(summary), summary, "the summary", "the batch");
}

}  // namespace

InputFiles files_beside(const fs::path& input) {
    return files_beside(input, Planner::here());
}

BatchJob input_files_job(const std::string& name, const InputFiles& files,
                         const std::string& heading) {
    return input_files_job(name, files, Planner::here(), heading);
}

BatchJob job_file_batch_job(const std::string& name, const fs::path& file) {
    return job_file_batch_job(name, file, Planner::here());
}

std::vector<fs::path> input_files_in(const fs::path& dir, bool job_files) {
    std::vector<fs::path> inputs;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        const fs::path extension = path.extension();
        if (path.filename() == "names.dat" || !it->is_regular_file(ec)) continue;
        if (extension == ".inp" || extension == ".in" || extension == ".dat" ||
            (job_files && job_syntax_of(path.string()))) {
            inputs.push_back(path);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

fs::path summary_csv_path(const fs::path& csv_root) {
    return csv_root / "summary.csv";
}

BatchPlan plan_batch(const std::vector<std::string>& arguments, unsigned workers,
                     const fs::path& csv_root) {
    // Each argument is looked at on its own, on as many threads as the runs will have.
    std::vector<std::vector<Planned>> planned(arguments.size());
    NextItem next(arguments.size());
    const Planner planner = Planner::here();
    run_on_threads(thread_count(workers, arguments.size()), [&]() noexcept {
        for (std::size_t i = 0; next.take(i);) {
            try {
                planned[i] = plan_argument(arguments[i], planner);
            } catch (const std::exception& e) {  // resource exhaustion: this job cannot run
                planned[i].clear();
                planned[i].push_back({refused_job(arguments[i], e.what()), {}, {}});
            }
        }
    });
    std::vector<Planned> plans;
    for (std::vector<Planned>& of_argument : planned) {
        std::move(of_argument.begin(), of_argument.end(), std::back_inserter(plans));
    }
    refuse_writing_twice(plans);
    if (!csv_root.empty()) assign_csv_directories(plans, csv_root);
    BatchPlan plan;
    plan.clash = find_clash(plans, csv_root);
    plan.jobs.reserve(plans.size());
    for (Planned& of_job : plans) plan.jobs.push_back(std::move(of_job.job));
    return plan;
}

}  // namespace korva::cli
