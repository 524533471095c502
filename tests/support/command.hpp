// Test support: a program run through the shell in a folder, as a user types it, with what it
// printed on each stream and its exit status.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korva::testing {

struct Command {
    int status = -1;  // the exit status; -1 when the program did not exit by itself
    std::string out;
    std::string err;
};

// `arg` in single quotes for the shell.
std::string quoted(const std::string& arg);

// Runs `program ARGS...` (program as the shell takes it) in `cwd` with `input` on its standard
// input; `shell` goes before the program on the shell's line (a limit set with ulimit, say).
Command run_program(const std::filesystem::path& cwd, const std::string& program,
                    const std::vector<std::string>& args, const std::string& input = "",
                    const std::string& shell = "");

// The korva program of this build, run as above.
Command korva(const std::filesystem::path& cwd, const std::vector<std::string>& args,
              const std::string& input = "", const std::string& shell = "");

}  // namespace korva::testing
