/*
 * Runs one gnuplot process over every figure script of a call and reports how it ended.
 * draw_with_gnuplot builds the driver text, writes it into a TemporaryFolder and hands its path to
 * spawn_and_wait, which starts gnuplot in a process group of its own, gathers its output through a
 * non-blocking pipe and waits for its exit, the deadline or the watch descriptor. Afterwards the
 * group is killed and gnuplot reaped, and take_marks strips the driver's mark lines out of the
 * messages, keeping the index of the last script begun. HeldSignals supplies that watch descriptor
 * on Linux.
 */
#include "figures/gnuplot_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/signalfd.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "figures/gnuplot_text.hpp"

// Passed to posix_spawnp so gnuplot inherits the caller's environment, PATH included.
extern char** environ;

namespace korva::figures {

namespace {

// The driver's line before script N: "korva-figure N".
constexpr std::string_view kMark = "korva-figure ";

// The signals HeldSignals may hold, and the ones spawn_and_wait unblocks again for the child.
constexpr std::array<int, 3> kHeldSignals{SIGINT, SIGTERM, SIGHUP};

}  // namespace

TemporaryFolder::TemporaryFolder() {
    std::error_code ec;
    std::string pattern =
        (std::filesystem::temp_directory_path(ec) / "korva-figures-XXXXXX").string();
    // Falls back to /tmp when the system names no temporary folder.
    if (ec) pattern = "/tmp/korva-figures-XXXXXX";
    // mkdtemp fills in the XXXXXX in place; when it fails path_ stays empty, which
    // draw_with_gnuplot tests.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

HeldSignals::HeldSignals() {
    sigemptyset(&held_);
    sigemptyset(&previous_);
#if defined(__linux__)
    for (const int s : kHeldSignals) {
        struct sigaction action {};
        // Only a signal at its default action is held; one the process ignores or handles keeps
        // behaving as it was set up.
        if (sigaction(s, nullptr, &action) == 0 && action.sa_handler == SIG_DFL &&
            (action.sa_flags & SA_SIGINFO) == 0) {
            sigaddset(&held_, s);
        }
    }
    if (sigisemptyset(&held_)) return;
    // When blocking fails holding_ stays false and fd_ stays -1, so the object holds nothing.
    if (pthread_sigmask(SIG_BLOCK, &held_, &previous_) != 0) return;
    holding_ = true;
    // Nothing reads this descriptor, so an arrived signal stays pending: poll keeps seeing it
    // readable, and the destructor's mask restore delivers it.
    fd_ = signalfd(-1, &held_, SFD_CLOEXEC | SFD_NONBLOCK);
#endif
}

HeldSignals::~HeldSignals() {
    if (fd_ >= 0) close(fd_);
    // A signal that arrived meanwhile is delivered here, before pthread_sigmask returns.
    if (holding_) pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

bool HeldSignals::arrived() const {
    if (!holding_) return false;
    sigset_t pending;
    // A failing sigpending counts as no signal.
    if (sigpending(&pending) != 0) return false;
    for (const int s : kHeldSignals) {
        if (sigismember(&held_, s) == 1 && sigismember(&pending, s) == 1) return true;
    }
    return false;
}

namespace {

// The driver: for each folder `cd` into it, then for each script print its mark and `load` it.
std::string driver_text(const std::vector<DrawFolder>& folders, std::string& error) {
    std::string text;
    std::size_t index = 0;
    for (const DrawFolder& f : folders) {
        std::error_code ec;
        // An absolute path is needed because after the first cd gnuplot's working folder is no
        // longer the caller's.
        const std::string folder = std::filesystem::absolute(f.folder, ec).string();
        const std::string quoted = gnuplot_path(folder);
        // An empty result from gnuplot_path means the name cannot be quoted for gnuplot.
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
            // The index runs over all folders, so folders of 2 and 3 scripts print marks 0 to 4,
            // the numbering DrawOutcome::script uses.
            text += "print '" + std::string(kMark) + std::to_string(index++) + "'\n";
            text += "load " + name + "\n";
        }
    }
    return text;
}

// Takes the driver's marks out of gnuplot's messages; the index of the last one seen.
std::optional<std::size_t> take_marks(std::string& messages) {
    std::optional<std::size_t> last;
    std::string kept;
    kept.reserve(messages.size());
    std::size_t at = 0;
    while (at < messages.size()) {
        std::size_t end = messages.find('\n', at);
        end = end == std::string::npos ? messages.size() : end + 1;
        const std::string_view line(messages.data() + at, end - at);
        std::string_view body = line;
        while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.remove_suffix(1);
        // A mark needs at least one character after the prefix, and every one of them must be a
        // digit.
        bool mark = body.starts_with(kMark) && body.size() > kMark.size();
        std::size_t index = 0;
        for (std::size_t k = kMark.size(); mark && k < body.size(); ++k) {
            // A number past a million stops being a mark, so a long digit run cannot overflow; the
            // line is then kept as a message. "korva-figure 12" gives 12, "korva-figure 3a" is
            // kept.
            if (body[k] < '0' || body[k] > '9' || index > 1000000) {
                mark = false;
            } else {
                index = index * 10 + static_cast<std::size_t>(body[k] - '0');
            }
        }
        if (mark) {
            last = index;
        } else {
            // Kept lines keep their own line ends.
            kept.append(line);
        }
        at = end;
    }
    messages = std::move(kept);
    return last;
}

using Clock = std::chrono::steady_clock;

// Ends gnuplot's process group: gnuplot (unreaped, so its id cannot have been reused) and every
// process it started that stayed in its group.
void kill_group(pid_t pid) {
    // The negative id targets the group that setpgroup(0) gave gnuplot's id; errors, such as an
    // already empty group, are ignored.
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
}

DrawOutcome spawn_and_wait(const std::string& program, const std::string& driver,
                           const DrawLimits& limits) {
    DrawOutcome outcome;
    int pipe_ends[2];
    // O_CLOEXEC keeps the read end out of gnuplot; dup2 gives the child descriptors 1 and 2
    // without that flag.
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
        outcome.exit_status = -1;
        outcome.messages = std::string("cannot make a pipe: ") + std::strerror(errno);
        return outcome;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A /dev/null standard input means gnuplot never waits on the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 2);
    // gnuplot in a group of its own, so that it and its children can be killed together (and a
    // Ctrl-C at the terminal reaches korva alone, which then stops them), with none of the
    // signals the caller holds back.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t mask;
    // The child's mask is the caller's mask without the held signals.
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    for (const int s : kHeldSignals) sigdelset(&mask, s);
    posix_spawnattr_setsigmask(&attributes, &mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);

    std::string arg0 = program;
    std::string arg1 = driver;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // With the parent's write end closed, the read end reports its end once gnuplot and every
    // child that inherited it has closed it.
    close(pipe_ends[1]);
    if (spawned != 0) {
        close(pipe_ends[0]);
        outcome.exit_status = -1;
        if (spawned == ENOENT) {
            outcome.found = false;
            outcome.messages = program + " was not found on PATH";
        } else {
            outcome.messages = "cannot start " + program + ": " + std::strerror(spawned);
        }
        return outcome;
    }
    const int reader = pipe_ends[0];
    // Non-blocking, so drain returns when the pipe is empty instead of waiting.
    fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) | O_NONBLOCK);
    const Clock::time_point deadline = Clock::now() + limits.time;
    bool open = true;
    bool exited = false;
    char buffer[4096];
    // Reads what the pipe holds now; false at its end.
    const auto drain = [&]() {
        for (;;) {
            const ssize_t got = read(reader, buffer, sizeof buffer);
            if (got > 0) {
                outcome.messages.append(buffer, static_cast<std::size_t>(got));
            } else if (got < 0 && errno == EINTR) {
                continue;
            } else {
                // Only EAGAIN means still open; end of pipe or another error closes it.
                return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
            }
        }
    };
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            outcome.timed_out = true;
            break;
        }
        // While the pipe is open its end (gnuplot gone) wakes the wait; after that gnuplot's exit
        // is looked for every few milliseconds.
        std::array<pollfd, 2> watched{};
        nfds_t count = 0;
        if (open) watched[count++] = {reader, POLLIN, 0};
        if (limits.watch >= 0) watched[count++] = {limits.watch, POLLIN, 0};
        const long long step = open ? 200 : 5;
        // The wait never runs past the deadline: 200 ms while the pipe is open, 5 ms after, less
        // when less time is left.
        const int wait_ms = static_cast<int>(std::min<long long>(left.count(), step));
        const int ready = poll(watched.data(), count, wait_ms);
        // EINTR just goes round the loop again.
        if (ready < 0 && errno != EINTR) {
            outcome.messages += std::string("\ncannot wait for gnuplot: ") + std::strerror(errno);
            outcome.timed_out = true;
            break;
        }
        // The watch descriptor is always the last entry, and it is checked before draining, so a
        // stop wins.
        if (limits.watch >= 0 && (watched[count - 1].revents & POLLIN) != 0) {
            outcome.interrupted = true;
            break;
        }
        if (open && watched[0].revents != 0) open = drain();
        siginfo_t info{};
        // WNOWAIT leaves gnuplot unreaped so its id cannot be reused before kill_group; si_pid is
        // checked because WNOHANG with no exit yet returns 0 with si_pid zero.
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid) {
            exited = true;
            // Picks up output written just before the exit.
            if (open) drain();
            break;
        }
    }
    close(reader);
    // Whatever gnuplot left running in its group goes with it; a gnuplot stopped goes now.
    kill_group(pid);
    int status = 0;
    // Reaps gnuplot, retrying on EINTR; any other error gives up with status -1.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            outcome.exit_status = -1;
            outcome.messages += "\nlost the gnuplot process";
            return outcome;
        }
    }
    // The last mark seen names the script gnuplot had begun when it ended.
    outcome.script = take_marks(outcome.messages);
    // A status only when gnuplot exited of itself and normally; a timeout, stop or death by signal
    // gives -1.
    outcome.exit_status = exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

}  // namespace

DrawOutcome draw_with_gnuplot(const std::vector<DrawFolder>& folders, const DrawLimits& limits,
                              const std::string& program) {
    DrawOutcome failed;
    failed.exit_status = -1;
    // driver_text reports through failed.messages, so a non-empty message means the driver could
    // not be built.
    const std::string driver = driver_text(folders, failed.messages);
    if (!failed.messages.empty()) return failed;
    // The folder, and the driver in it, lasts until spawn_and_wait has reaped gnuplot.
    TemporaryFolder temporary;
    if (temporary.path().empty()) {
        failed.messages = "cannot make a temporary folder";
        return failed;
    }
    const std::filesystem::path driver_path = temporary.path() / "draw.gp";
    {
        std::ofstream out(driver_path, std::ios::binary);
        out << driver;
        out.close();
        // Closing first lets a failed flush show in the stream state.
        if (!out) {
            failed.messages = "cannot write " + driver_path.string();
            return failed;
        }
    }
    return spawn_and_wait(program, driver_path.string(), limits);
}

}  // namespace korva::figures
