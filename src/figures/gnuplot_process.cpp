#include "figures/gnuplot_process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "figures/gnuplot_text.hpp"

extern char** environ;

namespace korva::figures {

TemporaryFolder::TemporaryFolder() {
    std::error_code ec;
    std::string pattern =
        (std::filesystem::temp_directory_path(ec) / "korva-figures-XXXXXX").string();
    if (ec) pattern = "/tmp/korva-figures-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

namespace {

// The driver: for each folder `cd` into it and `load` its scripts.
std::string driver_text(const std::vector<DrawFolder>& folders, std::string& error) {
    std::string text;
    for (const DrawFolder& f : folders) {
        std::error_code ec;
        const std::string folder = std::filesystem::absolute(f.folder, ec).string();
        const std::string quoted = gnuplot_path(folder);
        if (quoted.empty()) {
            error = "the folder name " + printable_text(folder) +
                    " holds a control character, which gnuplot cannot be given";
            return {};
        }
        text += "cd " + quoted + "\n";
        for (const std::string& script : f.scripts) {
            const std::string name = gnuplot_path(script);
            if (name.empty()) {
                error = "the script name " + printable_text(script) + " holds a control character";
                return {};
            }
            text += "load " + name + "\n";
        }
    }
    return text;
}

DrawOutcome spawn_and_wait(const std::string& program, const std::string& driver) {
    DrawOutcome outcome;
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        return {true, -1, std::string("cannot make a pipe: ") + std::strerror(errno)};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);

    std::string arg0 = program;
    std::string arg1 = driver;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    if (spawned != 0) {
        close(pipe_ends[0]);
        if (spawned == ENOENT) return {false, -1, program + " was not found on PATH"};
        return {true, -1, "cannot start " + program + ": " + std::strerror(spawned)};
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(pipe_ends[0], buffer, sizeof buffer);
        if (got > 0) {
            outcome.messages.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    close(pipe_ends[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return {true, -1, "lost the gnuplot process"};
    }
    outcome.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

}  // namespace

DrawOutcome draw_with_gnuplot(const std::vector<DrawFolder>& folders, const std::string& program) {
    std::string error;
    const std::string driver = driver_text(folders, error);
    if (!error.empty()) return {true, -1, error};
    TemporaryFolder temporary;
    if (temporary.path().empty()) return {true, -1, "cannot make a temporary folder"};
    const std::filesystem::path driver_path = temporary.path() / "draw.gp";
    {
        std::ofstream out(driver_path, std::ios::binary);
        out << driver;
        out.close();
        if (!out) return {true, -1, "cannot write " + driver_path.string()};
    }
    return spawn_and_wait(program, driver_path.string());
}

}  // namespace korva::figures
