// Test support for the picture tests: whether a program is installed, and the korva executable
// run as a user types it.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/work_dir.hpp"

namespace korva::testing {

// True when `program` is an executable file in a folder of PATH.
inline bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    const std::string dirs = path != nullptr ? path : "";
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::error_code ec;
        const auto candidate = std::filesystem::path(dirs.substr(start, end - start)) / program;
        if (std::filesystem::is_regular_file(candidate, ec)) return true;
        start = end + 1;
    }
    return false;
}

inline std::string shell_quoted(const std::string& arg) {
    std::string text = "'";
    for (const char c : arg) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

struct Command {
    int exit = -1;
    std::string out;
    std::string err;
};

// Runs `program ARGS...` in `cwd` (through the test's shell, with `path` as PATH when given, and
// the NAME=VALUE settings of `env`); standard output and error are kept apart.
inline Command run_program(const std::filesystem::path& cwd, const std::string& program,
                           const std::vector<std::string>& args, const std::string& path = "",
                           const std::vector<std::string>& env = {}) {
    const std::filesystem::path io = cwd / ".korva-io";
    std::filesystem::create_directories(io);
    std::string line = "cd " + shell_quoted(cwd.string()) + " && ";
    if (!path.empty() || !env.empty()) {
        line += "/usr/bin/env ";
        if (!path.empty()) line += "PATH=" + shell_quoted(path) + " ";
        for (const std::string& setting : env) line += shell_quoted(setting) + " ";
    }
    line += shell_quoted(program);
    for (const std::string& arg : args) line += ' ' + shell_quoted(arg);
    line += " </dev/null >" + shell_quoted((io / "out").string()) + " 2>" +
            shell_quoted((io / "err").string());
    const int status = std::system(line.c_str());
    Command result;
    result.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = read_file(io / "out");
    result.err = read_file(io / "err");
    std::filesystem::remove_all(io);
    return result;
}

inline Command korva_command(const std::filesystem::path& cwd, const std::vector<std::string>& args,
                             const std::string& path = "",
                             const std::vector<std::string>& env = {}) {
    return run_program(cwd, KORVA_CLI_PATH, args, path, env);
}

}  // namespace korva::testing
