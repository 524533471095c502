// Draws figure scripts with gnuplot, run as a separate program: found on PATH and started with an
// argument vector (never through a shell), its standard input /dev/null, its messages collected.
// All scripts of a call go to one gnuplot process: a small driver script, written to a private
// temporary folder, changes into each folder and loads each script there, so every picture lands
// beside its script. Before each script the driver prints a line of its own, so a failure or a
// stop names the script gnuplot was drawing.
//
// gnuplot runs in a process group of its own under a time limit: past it, or when the caller's
// watch descriptor says a signal is pending, the whole group (gnuplot and whatever it started)
// is killed.
#pragma once

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korva::figures {

// Scripts to draw in one folder (names of .gp files in it).
struct DrawFolder {
    std::filesystem::path folder;
    std::vector<std::string> scripts;
};

struct DrawLimits {
    std::chrono::milliseconds time = std::chrono::seconds(60);  // for the whole gnuplot process
    int watch = -1;  // a descriptor that becomes readable when the drawing must stop (or -1)
};

struct DrawOutcome {
    bool found = true;         // false: no program of that name on PATH
    int exit_status = 0;       // gnuplot's exit status (-1: not started, killed or lost)
    bool timed_out = false;    // killed at the time limit
    bool interrupted = false;  // killed because the watch descriptor became readable
    // The script gnuplot was drawing when it failed or was stopped: its index over every script of
    // the call, in order (nullopt: it had begun none).
    std::optional<std::size_t> script;
    std::string messages;  // what gnuplot wrote to its standard output and error, or why it failed
    bool ok() const { return found && exit_status == 0 && !timed_out && !interrupted; }
};

// A folder of its own under the system's temporary folder, removed with everything in it when
// the object goes; path() is empty when none could be made.
class TemporaryFolder {
  public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// SIGINT, SIGTERM and SIGHUP held back from the calling thread while it has temporary files and
// a gnuplot process to clean up: watch() becomes readable when one of them arrives (give it to
// draw_with_gnuplot), and the destructor lets it through, so that it takes its usual action, ending
// the process, once everything made after this object has been destroyed. Signals the process
// ignores or handles itself are left alone. On systems without signalfd it holds nothing.
class HeldSignals {
  public:
    HeldSignals();
    ~HeldSignals();
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;
    int watch() const { return fd_; }
    // True when a held signal has arrived.
    bool arrived() const;

  private:
    sigset_t held_;
    sigset_t previous_;
    bool holding_ = false;
    int fd_ = -1;
};

// Runs `program` (default "gnuplot") once over every script of `folders`, in order.
DrawOutcome draw_with_gnuplot(const std::vector<DrawFolder>& folders, const DrawLimits& limits = {},
                              const std::string& program = "gnuplot");

}  // namespace korva::figures
