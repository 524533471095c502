// Draws figure scripts with gnuplot, run as a separate program: found on PATH and started with an
// argument vector (never through a shell), its standard input /dev/null, its messages collected.
// All scripts of a call go to one gnuplot process: a small driver script, written to a private
// temporary folder, changes into each folder and loads each script there, so every picture lands
// beside its script.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korva::figures {

// Scripts to draw in one folder (names of .gp files in it).
struct DrawFolder {
    std::filesystem::path folder;
    std::vector<std::string> scripts;
};

struct DrawOutcome {
    bool found = true;     // false: no program of that name on PATH
    int exit_status = 0;   // gnuplot's exit status (-1: it could not be started or was killed)
    std::string messages;  // what gnuplot wrote to its standard output and error, or why it failed
    bool ok() const { return found && exit_status == 0; }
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

// Runs `program` (default "gnuplot") once over every script of `folders`, in order.
DrawOutcome draw_with_gnuplot(const std::vector<DrawFolder>& folders,
                              const std::string& program = "gnuplot");

}  // namespace korva::figures
