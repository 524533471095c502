/*
 * Implements the job-file commands. convert_main parses the arguments of korva convert, reads
 * either a job file or an input data deck with its cone data, and writes TOML, JSON or a deck
 * pair. job_from_deck lists whatever a job cannot hold, and those losses stop the conversion
 * unless --lossy allows them. Writing goes through refuse, which protects the input and any
 * existing file. job_file_job turns a job file into a runnable Job whose report and plot are named
 * by absolute paths.
 */
#include "jobfile/command.hpp"

#include <fstream>
#include <ostream>
#include <sstream>
#include <system_error>

#include "files/whole_file.hpp"
#include "input/read_text_file.hpp"
#include "korva/job.hpp"
#include "korva_config.h"

namespace korva::jobfile {
namespace fs = std::filesystem;
namespace {

constexpr int kUsageError = 3;
// Paths longer than this are not written into the control text. The input falls back to its file
// name, and a long report or plot path is an error.
constexpr std::size_t kControlPathLength = 255;

// A file's text within the limits of every input (256 MiB, lines of 1 MiB).
std::optional<std::string> read_text(const fs::path& path, std::string& error) {
    std::string text;
    // The path itself names the file in error messages.
    if (const std::optional<InputError> failed = read_text_file(path, path.string(), text)) {
        error = failed->message;
        return std::nullopt;
    }
    return text;
}

int usage(std::ostream& err, const std::string& message) {
    err << "korva: " << message << "\n(korva --help lists the commands)\n";
    return kUsageError;
}

// A file convert writes: never over its input, never over a file that is there.
std::string refuse(const fs::path& target, const fs::path& input) {
    // The input check runs only when the target exists, since equivalent reports an error for a
    // missing path. symlink_status then counts a dangling symbolic link as a file that is there,
    // so it is not written through. An empty result means the target may be written.
    std::error_code ec;
    if (fs::exists(target, ec) && fs::equivalent(target, input, ec)) {
        return target.string() + " is the file being converted";
    }
    if (fs::exists(fs::symlink_status(target, ec))) {
        return target.string() +
               " exists; korva convert does not write over files (name "
               "another with -o)";
    }
    return {};
}

}  // namespace

int convert_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> files;
    std::optional<std::string> to;
    std::optional<fs::path> output, cpt;
    bool lossy = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Options with a value take the next argument, and a repeated option keeps its last value.
        // A lone "-" has size 1, so it counts as a file, not an option.
        if (arg == "--to" || arg == "-o" || arg == "--cpt") {
            if (i + 1 == args.size()) return usage(err, arg + " needs a value");
            const std::string& value = args[++i];
            if (arg == "--to") to = value;
            if (arg == "-o") output = value;
            if (arg == "--cpt") cpt = value;
        } else if (arg == "--lossy") {
            lossy = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage(err, "unknown option '" + arg + "' of korva convert");
        } else {
            files.push_back(arg);
        }
    }
    // Exactly one file and a --to value are required. Files and options may come in any order.
    if (files.size() != 1 || !to) {
        return usage(err,
                     "korva convert takes one file: korva convert FILE --to toml|json|inp "
                     "[-o OUT]");
    }
    if (*to != "toml" && *to != "json" && *to != "inp") {
        return usage(err, "--to takes toml, json or inp, not '" + *to + "'");
    }
    const fs::path input(files.front());
    // A name job_syntax_of recognizes is read as a job file and anything else as an input data
    // deck. --cpt only goes with the latter.
    const bool from_job = job_syntax_of(input.string()).has_value();
    if (cpt && from_job) return usage(err, "--cpt goes with an input data file");
    if (*to == "inp" && output && output->string() == "-") {
        return usage(err, "-o - goes with --to toml or json (--to inp writes two files)");
    }
    std::string error;
    std::optional<JobSpec> spec;
    if (from_job) {
        spec = read_job_file(input.string(), &error);
        if (!spec) {
            err << error;
            return 1;
        }
    } else {
        const std::optional<std::string> text = read_text(input, error);
        if (!text) {
            err << "korva: " << error << '\n';
            return 1;
        }
        // An explicit --cpt file must be readable. Otherwise the input's name with .cpt (run.inp
        // gives run.cpt) is read only if it exists, and no such file means empty cone text.
        fs::path cone = cpt ? *cpt : fs::path(input).replace_extension(".cpt");
        std::error_code ec;
        std::string cone_text;
        if (cpt || fs::exists(cone, ec)) {
            const std::optional<std::string> read = read_text(cone, error);
            if (!read) {
                err << "korva: " << error << '\n';
                return 1;
            }
            cone_text = *read;
        }
        std::vector<std::string> losses;
        spec = job_from_deck(*text, cone_text, input.string(), &losses, &error);
        if (!spec) {
            err << "korva: " << error << '\n';
            return 1;
        }
        bool checked = true;
        // A loss starting with "the job's" cannot be waived: with one of them even --lossy ends
        // with 1. Otherwise --lossy writes the job and lists the losses as changed values.
        for (const std::string& loss : losses) checked = checked && !loss.starts_with("the job's");
        if (!losses.empty()) {
            err << "korva: " << input.string()
                << (lossy && checked ? ": written with these values changed:\n"
                                     : ": a job file cannot hold it as it is:\n");
            for (const std::string& loss : losses) err << "  " << loss << '\n';
            if (!lossy || !checked) return 1;
        }
    }
    const std::string extension = "." + *to;
    // Without -o the input's extension is replaced, so pile.inp --to toml writes pile.toml.
    const fs::path target = output ? *output : fs::path(input).replace_extension(extension);
    if (*to == "inp") {
        const JobDeck deck = job_to_deck(*spec);
        const fs::path cone = fs::path(target).replace_extension(".cpt");
        // The deck and its .cpt are both checked before either is written, so a refusal never
        // leaves one of the pair behind.
        for (const fs::path& file : {target, cone}) {
            if (const std::string why = refuse(file, input); !why.empty()) {
                err << "korva: " << why << '\n';
                return 1;
            }
        }
        const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
        files::WholeFileSet set;
        // Each file is opened in the target's folder, written and finished in turn. publish runs
        // only after both succeed, and any earlier failure returns 1 before it.
        for (const auto& [file, text] :
             {std::pair{target, &deck.input}, std::pair{cone, &deck.cpt}}) {
            std::optional<std::string> failure = set.open(folder, file.filename().string());
            if (!failure) {
                set.stream() << *text;
                failure = set.finish();
            }
            if (failure) {
                err << "korva: " << *failure << '\n';
                return 1;
            }
        }
        if (auto failure = set.publish()) {
            err << "korva: " << *failure << '\n';
            return 1;
        }
        out << "korva: wrote " << target.string() << " and " << cone.string() << " from "
            << input.string() << '\n';
        return 0;
    }
    const std::string text = *to == "toml" ? job_to_toml(*spec) : job_to_json(*spec);
    // "-o -" writes to standard output, and the exit code follows the stream's state.
    if (output && output->string() == "-") {
        out << text;
        return out ? 0 : 1;
    }
    if (const std::string why = refuse(target, input); !why.empty()) {
        err << "korva: " << why << '\n';
        return 1;
    }
    if (auto failure = files::write_whole_file(target, text)) {
        err << "korva: " << *failure << '\n';
        return 1;
    }
    out << "korva: wrote " << target.string() << " from " << input.string() << '\n';
    return 0;
}

std::optional<Job> job_file_job(const fs::path& file, const std::optional<fs::path>& report,
                                const std::optional<fs::path>& plot, std::string& error,
                                const std::string& heading) {
    const std::optional<JobSpec> spec = read_job_file(file.string(), &error);
    if (!spec) return std::nullopt;
    std::error_code ec;
    // Everything is placed from the job file's absolute, normalized path. /w/a.toml gives the
    // directory /w and, by default, /w/a.out and /w/a.plt.
    const fs::path absolute = fs::absolute(file, ec).lexically_normal();
    const fs::path directory = absolute.parent_path();
    const auto place = [&](const std::optional<fs::path>& given, const char* extension) {
        return given ? fs::absolute(*given, ec).lexically_normal()
                     : fs::path(absolute).replace_extension(extension);
    };
    JobFiles names;
    names.version_label = KORVA_VERSION;
    names.header_line_1 = heading;
    names.header_line_2 = absolute.filename().string();
    // An input path over kControlPathLength characters is replaced by its bare file name rather
    // than refused.
    names.input = absolute.string().size() <= kControlPathLength ? absolute.string()
                                                                 : absolute.filename().string();
    names.report = place(report, ".out").string();
    names.plot = place(plot, ".plt").string();
    // The cone data come from the job file itself; the summary names it.
    if (!spec->cone.empty()) names.cpt = names.input;
    // The report and plot paths have no such fallback and are refused when too long.
    for (const std::string* path : {&names.report, &names.plot}) {
        if (path->size() > kControlPathLength) {
            error = *path + ": a path longer than 255 characters\n";
            return std::nullopt;
        }
    }
    Job job = job_from_spec(*spec, absolute.filename().string());
    job.directory = directory;
    job.control_text = control_lines(names);
    job.outputs = OutputMode::files;
    return job;
}

}  // namespace korva::jobfile
