// Test support: a scratch work directory, whole-file reads and a run with a fixed clock.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korva/korva.hpp"
#include "korva/run_context.hpp"

namespace korva::testing {

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string& text);

// Whole files must be equal; on a difference the test fails showing the first differing line,
// with delimiters so that blanks are visible.
void expect_same_file(const std::string& what, const std::string& expected,
                      const std::string& actual);

// Gives every soil point of the closed-pipe-si example's input data file (records 10 to 20) the
// effective unit weight 1e308: accepted by the input checks, the arithmetic then overflows.
void overflowing_unit_weights(const std::filesystem::path& input_file);

// A fresh directory under the system's temporary directory, removed with the object.
class WorkDir {
  public:
    explicit WorkDir(const std::string& name);
    ~WorkDir();
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // Copies the regular files of `source` (not its subdirectories) into the work directory.
    void copy_files_from(const std::filesystem::path& source) const;

  private:
    std::filesystem::path path_;
};

// The clock of the reference runs: 5 March 2024, 09:07:03.
inline LocalDateTime reference_clock() {
    return LocalDateTime{2024, 3, 5, 9, 7, 3};
}

struct RunResult {
    int status = -1;
    std::string console;
};

// Runs the engine in `dir` with the reference clock; `answers` feeds the console prompts.
RunResult run_in(const std::filesystem::path& dir, const std::string& answers = "");

// The job of a case directory run through the library with its outputs in memory and the
// reference clock.
Result run_case(const std::filesystem::path& dir);

// A case directory's name as a test name ('-' becomes '_').
std::string case_test_name(const std::filesystem::path& dir);

}  // namespace korva::testing
