/*
 * Runs a program through the system shell inside `cwd`, feeding `input` on standard input and
 * capturing standard output, standard error and the exit status. Redirections go through files in
 * a `.command-io` folder under `cwd`, which is created for each run and removed afterwards.
 * `korva` is `run_program` with this build's command-line program, quoted.
 */
#include "support/command.hpp"

#include <cstdlib>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include "support/work_dir.hpp"

namespace korva::testing {

namespace fs = std::filesystem;

std::string quoted(const std::string& arg) {
    std::string text = "'";
    // Each single quote closes the quoting, adds an escaped quote and reopens it, so it's becomes
    // 'it'\''s'.
    for (char c : arg) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

Command run_program(const fs::path& cwd, const std::string& program,
                    const std::vector<std::string>& args, const std::string& input,
                    const std::string& shell) {
    const fs::path io = cwd / ".command-io";
    fs::create_directories(io);
    write_file(io / "in", input);
    // `shell` is joined to the program with no separator, so it must bring its own (a trailing `;
    // `, say). `program` is not quoted here.
    std::string line = "cd " + quoted(cwd.string()) + " && " + shell + program;
    for (const std::string& arg : args) line += ' ' + quoted(arg);
    line += " <" + quoted((io / "in").string()) + " >" + quoted((io / "out").string()) + " 2>" +
            quoted((io / "err").string());
    const int status = std::system(line.c_str());
    Command result;
#if defined(_WIN32)
    result.status = status;
#else
    // A program ended by a signal has no exit code and is reported as -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    result.out = read_file(io / "out");
    result.err = read_file(io / "err");
    fs::remove_all(io);
    return result;
}

Command korva(const fs::path& cwd, const std::vector<std::string>& args, const std::string& input,
              const std::string& shell) {
    return run_program(cwd, quoted(KORVA_CLI_PATH), args, input, shell);
}

}  // namespace korva::testing
