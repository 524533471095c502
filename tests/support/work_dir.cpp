#include "support/work_dir.hpp"

#include <atomic>
#include <random>

namespace korva::testing {

WorkDir::WorkDir(const std::string& name) {
    std::random_device seed;
    path_ =
        std::filesystem::temp_directory_path() / ("korva-" + name + "-" + std::to_string(seed()));
    std::filesystem::create_directories(path_);
}

WorkDir::~WorkDir() {
    std::error_code ec;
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

}  // namespace korva::testing
