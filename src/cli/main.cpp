// The korva front end: runs the engine in a work directory that holds names.dat, the input data
// file and the CPT data file, and tells where the report and the plot data file went.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli/batch.hpp"
#include "cli/cpt_import_command.hpp"
#include "engine/ikorva.hpp"
#include "korva_config.h"

namespace fs = std::filesystem;

namespace {

// The batch's progress line is shown only to a person watching a terminal.
bool stderr_is_terminal() {
#if defined(_WIN32)
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

constexpr const char* kUsage =
    "usage: korva [run] [DIR]      analyse the job described by DIR/names.dat (default: .)\n"
    "       korva demo EXAMPLE WORK copy the example directory EXAMPLE to WORK and analyse it\n"
    "       korva batch DIR_OR_FILES... [-j N]\n"
    "                              analyse many jobs on N threads (default: one per core); a\n"
    "                              DIR runs from its names.dat, an input data file writes\n"
    "                              <stem>.out and <stem>.plt beside it (CPT: <stem>.cpt if any)\n"
    "       korva cpt import FILE [--test ID] [--units si|english] [--depth "
    "penetration|corrected]\n"
    "                        [-o OUT]  write a CPT data file from GEF, AGS4 or BRO XML cone data\n"
    "       korva --help | --version\n";

std::string trimmed(std::string line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
        line.pop_back();
    }
    return line;
}

// Lines 6 and 7 of names.dat name the report and the plot data file.
std::vector<std::string> control_lines(const fs::path& dir) {
    std::ifstream names(dir / "names.dat");
    std::vector<std::string> lines;
    for (std::string line; std::getline(names, line);) lines.push_back(trimmed(line));
    return lines;
}

int run_in(const fs::path& dir) {
    std::error_code ec;
    const fs::path previous = fs::current_path(ec);
    fs::current_path(dir, ec);
    if (ec) {
        std::cerr << "korva: cannot enter " << dir.string() << ": " << ec.message() << '\n';
        return 3;
    }
    const int32_t status = IKORVA(KORVA_HANDSHAKE_1, KORVA_HANDSHAKE_2);
    std::cout.flush();
    fs::current_path(previous, ec);
    return status;
}

// The methods of the capacity tables, in the order the report prints them (their titles).
std::vector<std::string> table_methods(const fs::path& report) {
    static constexpr std::pair<const char*, const char*> kTitles[] = {
        {"* GENERAL METHOD *", "General"},
        {"*  FED. HWY. METHOD  *", "FHWA"},
        {"* ARMY CORPS METHOD  *", "USACE"},
        {"*  LAMBDA 2 METHOD   *", "Revised Lambda"},
        {"*  API RP-2A (2010)  *", "API RP-2A"},
        {"*  NORWEIGIAN GEOTECHNICAL INSTITUTE (NGI) METHOD  *", "NGI"},
        {"*  IMPERIAL COLLEGE (MTD) METHOD  *", "ICP/MTD"},
        {"*    FUGRO 2004 (FUGRO) METHOD    *", "Fugro"},
        {"*  UNIV. OF WESTERN AUSTRALIA (UWA) METHOD  *", "UWA"},
    };
    std::vector<std::string> methods;
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        const std::string title = trimmed(line.substr(start));
        for (const auto& [text, name] : kTitles) {
            if (title == text) methods.emplace_back(name);
        }
    }
    return methods;
}

// The last row of every capacity table, read from the plot data file the way a front end reads
// it: a count record (tables, rows per table, unit system, transfer method), then the rows.
void print_capacity_summary(const fs::path& plot, const std::vector<std::string>& methods) {
    std::ifstream in(plot);
    int tables = 0, rows = 0, unit_system = 0, transfer = 0;
    if (!(in >> tables >> rows >> unit_system >> transfer) || tables <= 0 || rows <= 0) return;
    const bool english = unit_system == 1;
    std::cout << "  final penetration of each capacity table (" << (english ? "ft, kip" : "m, kN")
              << "):\n";
    for (int t = 1; t <= tables; ++t) {
        double length = 0, skin = 0, bearing = 0, ultimate = 0, unit = 0;
        for (int r = 1; r <= rows; ++r) {
            if (!(in >> length >> skin >> bearing >> ultimate >> unit)) return;
        }
        const std::string name = static_cast<std::size_t>(t) <= methods.size()
                                     ? methods[static_cast<std::size_t>(t - 1)]
                                     : "table " + std::to_string(t);
        std::printf(
            "    %-15s length %8.2f  skin friction %9.1f  end bearing %9.1f  "
            "ultimate %9.1f\n",
            (name + ":").c_str(), length, skin, bearing, ultimate);
    }
}

void print_summary(const fs::path& dir, int status) {
    const std::vector<std::string> lines = control_lines(dir);
    std::cout << "\nkorva: run " << (status == 0 ? "completed" : "stopped") << " (status " << status
              << ")\n";
    if (lines.size() >= 7) {
        const fs::path report = fs::absolute(dir / lines[5]).lexically_normal();
        const fs::path plot = fs::absolute(dir / lines[6]).lexically_normal();
        std::cout << "  report:         " << report.string() << '\n'
                  << "  plot data file: " << plot.string() << '\n';
        if (status == 0) print_capacity_summary(plot, table_methods(report));
    }
}

// Why the example cannot be copied to `work` without harm, or "": the work folder must not lie
// inside the example (the copy would copy itself without end), and no file of the example, nor
// the report or plot data file its names.dat names, may already be there.
std::string demo_clash(const fs::path& example, const fs::path& work) {
    std::error_code ec;
    // Compared element by element, without a trailing separator ("ex/" is "ex").
    const auto folder = [&ec](const fs::path& path) {
        fs::path full = fs::weakly_canonical(fs::absolute(path, ec), ec);
        return full.has_filename() ? full : full.parent_path();
    };
    const fs::path from = folder(example);
    const fs::path to = folder(work);
    const auto [end, _] = std::mismatch(from.begin(), from.end(), to.begin(), to.end());
    if (end == from.end()) return work.string() + " lies inside the example " + example.string();
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(example, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        files.push_back(fs::relative(it->path(), example, ec));
    }
    const std::vector<std::string> lines = control_lines(example);
    for (std::size_t line : {5u, 6u}) {
        if (lines.size() > line && !lines[line].empty()) files.emplace_back(lines[line]);
    }
    for (const fs::path& file : files) {
        if (fs::exists(fs::symlink_status(work / file, ec)) && !fs::is_directory(work / file, ec)) {
            return (work / file).string() + " exists; the demo does not overwrite files";
        }
    }
    return {};
}

int demo(const fs::path& example, const fs::path& work) {
    std::error_code ec;
    if (!fs::is_directory(example, ec)) {
        std::cerr << "korva: " << example.string() << " is not an example directory\n";
        return 3;
    }
    if (const std::string clash = demo_clash(example, work); !clash.empty()) {
        std::cerr << "korva: cannot copy " << example.string() << " to " << work.string() << ": "
                  << clash << '\n';
        return 3;
    }
    fs::create_directories(work, ec);
    if (!ec) fs::copy(example, work, fs::copy_options::recursive, ec);
    if (ec) {
        std::cerr << "korva: cannot copy " << example.string() << " to " << work.string() << ": "
                  << ec.message() << '\n';
        return 3;
    }
    const int status = run_in(work);
    print_summary(work, status);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (!args.empty() && args[0] == "--version") {
        std::cout << "korva " << KORVA_VERSION << '\n';
        return 0;
    }
    if (!args.empty() && args[0] == "batch") {
        return korva::cli::batch_main({args.begin() + 1, args.end()}, std::cout, std::cerr,
                                      stderr_is_terminal());
    }
    if (!args.empty() && args[0] == "cpt") {
        return korva::cli::cpt_main({args.begin() + 1, args.end()}, std::cout, std::cerr);
    }
    if (!args.empty() && args[0] == "demo") {
        if (args.size() != 3) {
            std::cerr << kUsage;
            return 3;
        }
        return demo(args[1], args[2]);
    }
    std::size_t first = (!args.empty() && args[0] == "run") ? 1 : 0;
    if (args.size() > first + 1) {
        std::cerr << kUsage;
        return 3;
    }
    const fs::path dir = args.size() == first + 1 ? fs::path(args[first]) : fs::path(".");
    const int status = run_in(dir);
    print_summary(dir, status);
    return status;
}
