// The C++ interface of korva.hpp over the engine's run: a Job becomes a RunContext, and the run
// fills the Result; the workspace and the public view of the method table.
#include <array>
#include <cstddef>
#include <fstream>
#include <memory>
#include <span>
#include <sstream>
#include <string>

#include "engine/run_workspace.hpp"
#include "input/control_file.hpp"
#include "korva/korva.hpp"
#include "korva/methods.hpp"
#include "korva/run_context.hpp"
#include "korva/workspace.hpp"
#include "korva_config.h"
#include "model/methods.hpp"
#include "model/text_field.hpp"

namespace korva {

// The control text always has eight newline-terminated lines: the version label, both header
// lines, a literal "0" line, then the input, report, plot and cpt names. An empty cpt name still
// gives its empty line, so later lines never shift.
std::string control_lines(const JobFiles& files) {
    return files.version_label + "\n" + files.header_line_1 + "\n" + files.header_line_2 + "\n0\n" +
           files.input + "\n" + files.report + "\n" + files.plot + "\n" + files.cpt + "\n";
}

// Only the directory is set and control_text stays empty, so job_files and the run both read
// names.dat from that directory.
Job job_from_directory(const std::filesystem::path& directory) {
    Job job;
    job.directory = directory;
    return job;
}

// The control text travels inside the Job, so neither job_files nor the run opens a names.dat for
// this job.
Job job_from_files(const JobFiles& files, const std::filesystem::path& directory) {
    Job job;
    job.directory = directory;
    job.control_text = control_lines(files);
    return job;
}

// The output names come from the stem of `name`. For example, "data/pile.in" gives "pile.out" and
// "pile.plt", plus "pile.cpt" only when cpt_text is non-empty. The input keeps the full name, and
// outputs are kept in memory.
Job job_from_texts(std::string input_text, std::string cpt_text, const std::string& name) {
    const std::filesystem::path input(name);
    const std::string stem = input.stem().string();
    JobFiles files;
    files.input = name;
    files.report = stem + ".out";
    files.plot = stem + ".plt";
    if (!cpt_text.empty()) files.cpt = stem + ".cpt";
    Job job = job_from_files(files);
    job.input_text = std::move(input_text);
    if (!cpt_text.empty()) job.cpt_text = std::move(cpt_text);
    job.outputs = OutputMode::memory;
    return job;
}

// Control text in the Job takes precedence over the directory's names.dat. On any failure the
// result is nullopt; the reason goes to `error` only when it is non-null.
std::optional<JobFiles> job_files(const Job& job, std::string* error) {
    try {
        std::istringstream text;
        std::ifstream file;
        if (job.control_text) {
            text.str(*job.control_text);
        } else {
            // An empty directory means the current directory, the same rule run uses for the
            // working directory.
            const std::filesystem::path dir = job.directory.empty() ? "." : job.directory;
            file.open(dir / "names.dat", std::ios::binary);
            if (!file) {
                if (error) *error = "names.dat: cannot open the control file";
                return std::nullopt;
            }
        }
        // The stream chosen here matches the branch above: `file` is never opened when control
        // text is present.
        std::istream& names = job.control_text ? static_cast<std::istream&>(text) : file;
        ControlFile control;
        std::istringstream no_answers;
        // A message returned by read_control_file means the control file could not be read, and it
        // becomes the error text unchanged.
        if (auto message = read_control_file(names, control, {}, no_answers)) {
            if (error) *error = *message;
            return std::nullopt;
        }
        JobFiles files;
        // Trailing blanks are trimmed from every field. The returned JobFiles can therefore differ
        // from the padded fields the control file reader stores.
        files.version_label = std::string(trim_trailing(control.version_label));
        files.header_line_1 = std::string(trim_trailing(control.header_line_1));
        files.header_line_2 = std::string(trim_trailing(control.header_line_2));
        files.input = std::string(trim_trailing(control.input_path));
        files.report = std::string(trim_trailing(control.report_path));
        files.plot = std::string(trim_trailing(control.plot_path));
        files.cpt = std::string(trim_trailing(control.cpt_path));
        return files;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

Result run(const Job& job) noexcept {
    return run(job, nullptr);
}

// The Job is copied field by field into a RunContext whose result pointer targets the local
// Result, so run_analysis fills it in place. The function is noexcept: std::exception sets
// kStatusStopped with its text, and any other exception sets the status with an empty message.
Result run(const Job& job, Workspace* workspace) noexcept {
    Result result;
    try {
        RunContext ctx;
        ctx.working_directory = job.directory.empty() ? "." : job.directory;
        ctx.console_in = job.console_in;
        ctx.console_out = job.console;
        // Without a clock in the Job, local_clock supplies the run's date and time.
        ctx.clock = job.clock ? job.clock : std::function<LocalDateTime()>(local_clock);
        ctx.control_text = job.control_text;
        ctx.input_text = job.input_text;
        ctx.cpt_text = job.cpt_text;
        ctx.outputs = job.outputs;
        ctx.result = &result;
        ctx.workspace = workspace;
        run_analysis(ctx);
    } catch (const std::exception& e) {
        // Only resource exhaustion while preparing the run gets here.
        result.status = kStatusStopped;
        result.stop_message.assign(e.what());
    } catch (...) {
        result.status = kStatusStopped;
    }
    return result;
}

// The Workspace owns its RunWorkspace through unique_ptr. Defining the destructor here, where
// RunWorkspace is complete, lets the public header leave that type incomplete.
Workspace::Workspace() : memory_(std::make_unique<RunWorkspace>()) {}

Workspace::~Workspace() = default;

// This reports the size of one AnalysisModel, not the whole workspace or its allocations.
std::size_t Workspace::model_bytes() noexcept {
    return sizeof(AnalysisModel);
}

namespace {

// The public view of the method table, made from it at compile time.
constexpr std::array<MethodRow, kMethodCount> kRows = [] {
    // The lambda runs at compile time, so kMethodTable must be usable in constant expressions and
    // hold at least kMethodCount entries. Row i copies the fields of table entry i in the same
    // order.
    std::array<MethodRow, kMethodCount> rows{};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const MethodInfo& m = kMethodTable[i];
        rows[i] = {m.id, m.index, m.name, m.echo, m.title, m.pass, m.cone_based, m.slug, m.colour};
    }
    return rows;
}();

}  // namespace

// The span views static storage, so it stays valid for the whole program.
std::span<const MethodRow> method_rows() noexcept {
    return kRows;
}

// The search is linear by method id and returns the first match, or null for an unknown id. The
// pointer refers to static storage.
const MethodRow* method_row(int id) noexcept {
    for (const MethodRow& row : kRows) {
        if (row.id == id) return &row;
    }
    return nullptr;
}

const char* version() noexcept {
    return KORVA_VERSION;
}

}  // namespace korva
