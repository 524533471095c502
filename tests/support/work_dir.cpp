/*
 * Helpers for tests: splitting text into lines, failing a test at the first line where two texts
 * differ, scratch directories, runs with a fixed clock, test names, and editing an example input
 * so that its arithmetic overflows.
 */
#include "support/work_dir.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <random>

namespace korva::testing {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A final newline starts no extra line, so "a\n" and "a" both give {"a"}, and empty text gives
    // no lines. Carriage returns stay in the lines.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void expect_same_file(const std::string& what, const std::string& expected,
                      const std::string& actual) {
    if (expected == actual) return;
    const auto e = lines_of(expected);
    const auto a = lines_of(actual);
    for (std::size_t i = 0; i < std::max(e.size(), a.size()); ++i) {
        const std::string el = i < e.size() ? e[i] : "<end of file>";
        const std::string al = i < a.size() ? a[i] : "<end of file>";
        if (el != al) {
            ADD_FAILURE() << what << " differs first at line " << i + 1 << "\n expected |" << el
                          << "|\n   actual |" << al << "|";
            return;
        }
    }
    // Reached when the line lists match but the texts do not, which happens only when one text has
    // a final newline and the other lacks it.
    ADD_FAILURE() << what << " differs (line ends)";
}

WorkDir::WorkDir(const std::string& name) {
    std::random_device seed;
    path_ =
        std::filesystem::temp_directory_path() / ("korva-" + name + "-" + std::to_string(seed()));
    std::filesystem::create_directories(path_);
}

WorkDir::~WorkDir() {
    std::error_code ec;
    // Uses the error_code overload so that a failed removal does not throw from the destructor.
    std::filesystem::remove_all(path_, ec);
}

void WorkDir::copy_files_from(const std::filesystem::path& source) const {
    for (const auto& entry : std::filesystem::directory_iterator(source)) {
        if (entry.is_regular_file()) {
            std::filesystem::copy_file(entry.path(), path_ / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
}

RunResult run_in(const std::filesystem::path& dir, const std::string& answers) {
    // The console streams live on this stack frame, so the context's pointers to them are valid
    // only during `run_analysis`.
    std::istringstream console_in(answers);
    std::ostringstream console_out;
    RunContext ctx;
    ctx.working_directory = dir;
    ctx.console_in = &console_in;
    ctx.console_out = &console_out;
    ctx.clock = reference_clock;
    RunResult result;
    result.status = run_analysis(ctx);
    result.console = console_out.str();
    return result;
}

Result run_case(const std::filesystem::path& dir) {
    Job job = job_from_directory(dir);
    job.outputs = OutputMode::memory;
    job.clock = reference_clock;
    return run(job);
}

std::string case_test_name(const std::filesystem::path& dir) {
    std::string name = dir.filename().string();
    for (char& c : name) {
        if (c == '-') c = '_';
    }
    return name;
}

void overflowing_unit_weights(const std::filesystem::path& input_file) {
    std::vector<std::string> lines = lines_of(read_file(input_file));
    std::string edited;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Zero-based indices 9, 11, 13, 15, 17 and 19 are records 10 to 20 with even numbers.
        if (i >= 9 && i <= 19 && i % 2 == 1) {  // the six soil points' first records
            std::size_t at = 0;
            // Leaves `at` just after the third comma, so the fourth field is replaced. For
            // example, "a, b, c, 17.5, d" becomes "a, b, c, 1e308, d".
            for (int comma = 0; comma < 3; ++comma) at = lines[i].find(',', at) + 1;
            lines[i].replace(at, lines[i].find(',', at) - at, " 1e308");
        }
        // Each line is written back with a newline, including the last one.
        edited += lines[i] + "\n";
    }
    write_file(input_file, edited);
}

}  // namespace korva::testing
