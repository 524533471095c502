// The job-file functions of include/korva/job.hpp.
#include <exception>
#include <fstream>
#include <sstream>

#include "input/read_text_file.hpp"
#include "jobfile/deck.hpp"
#include "jobfile/fields.hpp"
#include "jobfile/tree.hpp"
#include "korva/job.hpp"

namespace korva {
namespace {

std::string located(std::string_view name, int line, const std::string& what) {
    return std::string(name) + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " +
           what + "\n";
}

// Returns the text from the last dot on, lowercased, or nothing when there is no dot or the last
// dot lies in a directory name before the last slash or backslash: "Dir.v2/JOB.TOML" gives
// ".toml", and "dir.v2/job" gives nothing.
std::string lower_extension(std::string_view file_name) {
    const std::size_t dot = file_name.find_last_of('.');
    const std::size_t slash = file_name.find_last_of("/\\");
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return {};
    }
    std::string extension(file_name.substr(dot));
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

}  // namespace

// Goes by the extension alone, in any case; any other extension gives nothing, which read_job_file
// reports before it opens the file.
std::optional<JobSyntax> job_syntax_of(std::string_view file_name) {
    const std::string extension = lower_extension(file_name);
    if (extension == ".toml") return JobSyntax::toml;
    if (extension == ".json") return JobSyntax::json;
    return std::nullopt;
}

// Collects every message instead of stopping at the first. A failed parse gives only its syntax
// error; otherwise all decode problems are kept and, only when decoding gave a job, all check
// problems too. The job is returned only when nothing was collected; otherwise `error`, when
// given, receives all the lines. Any syntax other than toml is read as JSON.
std::optional<JobSpec> parse_job(std::string_view text, JobSyntax syntax, std::string_view name,
                                 std::string* error) noexcept {
    std::string message;
    try {
        jobfile::SyntaxError syntax_error;
        const std::optional<jobfile::Node> tree = syntax == JobSyntax::toml
                                                      ? jobfile::parse_toml(text, syntax_error)
                                                      : jobfile::parse_json(text, syntax_error);
        if (!tree) {
            message = located(name, syntax_error.line, syntax_error.what);
        } else {
            jobfile::Problems problems;
            std::optional<JobSpec> spec = jobfile::decode(*tree, problems);
            for (const auto& [line, what] : problems.list) message += located(name, line, what);
            if (spec) {
                for (const auto& [path, what] : jobfile::check(*spec)) {
                    // check reports field paths, not lines, so the line comes from the tree, or
                    // from the nearest table holding the path.
                    message += located(name, jobfile::line_at(*tree, path), path + ": " + what);
                }
                if (message.empty()) return spec;
            }
        }
    } catch (const std::exception& e) {
        // An exception replaces whatever was collected so far, and its message has no line.
        message = located(name, 0, e.what());
    }
    if (error != nullptr) *error = std::move(message);
    return std::nullopt;
}

std::optional<JobSpec> read_job_file(const std::string& path, std::string* error) noexcept {
    try {
        const std::optional<JobSyntax> syntax = job_syntax_of(path);
        if (!syntax) {
            if (error != nullptr) *error = path + ": not a job file (.toml or .json)\n";
            return std::nullopt;
        }
        // Within the limits of every input: 256 MiB a file, 1 MiB a line; a read error is an error.
        std::string text;
        // The path is passed twice: once as the file to open and once as the name used in
        // messages.
        if (const std::optional<InputError> failed = read_text_file(path, path, text)) {
            if (error != nullptr) *error = failed->message + "\n";
            return std::nullopt;
        }
        // The path serves as the name, so every message starts with it.
        return parse_job(text, *syntax, path, error);
    } catch (const std::exception& e) {
        if (error != nullptr) *error = path + ": " + e.what() + "\n";
        return std::nullopt;
    }
}

// Joins each (path, what) pair of the checks into one "path: what" string, in the order check
// gives them.
std::vector<std::string> check_job(const JobSpec& spec) {
    std::vector<std::string> out;
    for (const auto& [path, what] : jobfile::check(spec)) out.push_back(path + ": " + what);
    return out;
}

std::string job_to_toml(const JobSpec& spec) {
    // The written text starts with this comment line and a blank line, then the fields.
    return jobfile::write_toml(jobfile::encode(spec),
                               "# A korva job: docs/job-format.md describes every field.\n\n");
}

std::string job_to_json(const JobSpec& spec) {
    return jobfile::write_json(jobfile::encode(spec));
}

JobDeck job_to_deck(const JobSpec& spec) {
    const jobfile::Deck deck = jobfile::deck_of(spec);
    return {jobfile::write_input(deck), jobfile::write_cpt(deck)};
}

// The companion file's name is the deck name with its last extension replaced, so "run.in" gives
// "run.cpt", and a name without a dot just gets ".cpt" added. When `losses` is given, it lists
// what differs between the deck as read and the deck rebuilt from the job, then the job's check
// problems. None of these stop the job from being returned.
std::optional<JobSpec> job_from_deck(std::string_view input, std::string_view cpt,
                                     std::string_view name, std::vector<std::string>* losses,
                                     std::string* error) noexcept {
    try {
        jobfile::Deck deck;
        const std::string cpt_name = std::string(name.substr(0, name.find_last_of('.'))) + ".cpt";
        if (auto e = jobfile::read_deck(input, name, cpt, cpt_name, deck)) {
            if (error != nullptr) *error = e->message;
            return std::nullopt;
        }
        std::string why;
        std::optional<JobSpec> spec = jobfile::deck_to_job(deck, why);
        if (!spec) {
            if (error != nullptr) *error = std::string(name) + ": " + why;
            return std::nullopt;
        }
        if (losses != nullptr) {
            *losses = jobfile::deck_differences(deck, jobfile::deck_of(*spec));
            for (const auto& [path, what] : jobfile::check(*spec)) {
                losses->push_back("the job's check: " + path + ": " + what);
            }
        }
        return spec;
    } catch (const std::exception& e) {
        if (error != nullptr) *error = std::string(name) + ": " + e.what();
        return std::nullopt;
    }
}

// The companion text is written only when the job has a cone; otherwise an empty string is passed.
Job job_from_spec(const JobSpec& spec, const std::string& name) {
    const jobfile::Deck deck = jobfile::deck_of(spec);
    return job_from_texts(jobfile::write_input(deck),
                          spec.cone.empty() ? std::string() : jobfile::write_cpt(deck), name);
}

// Runs the job through the Job overload only when the checks find no problem. Otherwise, or on an
// exception, it returns a stopped result whose stop_message holds each problem on its own line, or
// the exception's text.
Result run(const JobSpec& spec) noexcept {
    try {
        const std::vector<std::string> problems = check_job(spec);
        if (problems.empty()) return run(job_from_spec(spec));
        Result result;
        result.status = kStatusStopped;
        for (const std::string& p : problems) result.stop_message += p + "\n";
        return result;
    } catch (const std::exception& e) {
        Result result;
        result.status = kStatusStopped;
        result.stop_message = e.what();
        return result;
    }
}

}  // namespace korva
