// The run sequence: control file, banner and header, input data file and CPT data file, input
// checks, model completion and echo, then the computation result section. Three ways out — the
// two input stops and the normal end — and every one of them closes the report and the plot file.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <utility>
#include <vector>

#include "engine/capacity_run.hpp"
#include "engine/capture.hpp"
#include "engine/input_file_text.hpp"
#include "engine/output_file.hpp"
#include "engine/run_output.hpp"
#include "engine/run_workspace.hpp"
#include "input/checks.hpp"
#include "input/control_file.hpp"
#include "input/cpt_file.hpp"
#include "input/input_file.hpp"
#include "korva/run_context.hpp"
#include "korva_config.h"
#include "model/analysis_model.hpp"
#include "model/text_field.hpp"
#include "report/header.hpp"
#include "report/input_echo.hpp"
#include "report/report_writer.hpp"

namespace korva {
namespace {

// The text of an output kept in memory: a string grown geometrically, whose characters are
// moved into the result at the end (no copy, as an ostringstream's str() would make).
class TextBuffer : public std::streambuf {
  public:
    std::string take() {
        text_.resize(used());
        setp(nullptr, nullptr);
        return std::move(text_);
    }

  protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        xsputn(&ch, 1);
        return c;
    }
    std::streamsize xsputn(const char_type* text, std::streamsize count) override {
        const auto n = static_cast<std::size_t>(count);
        if (static_cast<std::size_t>(epptr() - pptr()) < n) grow(n);
        std::memcpy(pptr(), text, n);
        pbump(static_cast<int>(count));
        return count;
    }

  private:
    std::size_t used() const { return static_cast<std::size_t>(pptr() - pbase()); }
    void grow(std::size_t n) {
        const std::size_t used_now = used();
        text_.resize(std::max(used_now + n, 2 * text_.size() + 4096));
        setp(text_.data(), text_.data() + text_.size());
        pbump(static_cast<int>(used_now));
    }
    std::string text_;
};

std::filesystem::path resolve(const std::filesystem::path& dir, std::string_view field) {
    std::filesystem::path path{std::string(trim_trailing(field))};
    return path.is_absolute() ? path : dir / path;
}

// An input's records from the text the run was given, the file's text read whole, or its stream.
template <typename ReadRecords>
std::optional<InputError> read_from(OpenedInput& file, const std::optional<std::string>& given,
                                    const ReadRecords& read_records) {
    if (given) return read_records(InputText{*given});
    if (file.whole) return read_records(InputText{file.text, file.read_failed});
    return read_records(file.stream);
}

// The files a run reads (names.dat, the input data file, the CPT data file) and its report, as
// an output that is there already is compared with them before it is replaced: the same file
// through another spelling or a link (what std::filesystem::equivalent tells), each looked at
// once at most in a run, or known from the look that opened it. An output not there yet is
// created without looking at any of them: it replaces nothing.
class KnownFiles {
  public:
    enum Which : std::size_t { names, input, cpt, report, count };

    // An output that is there, looked at once.
    struct Output {
        std::filesystem::path path;
        std::optional<FileIdentity> identity;
    };
    static Output output(std::filesystem::path path) {
        Output out{std::move(path), {}};
#if !defined(_WIN32)
        out.identity = look(out.path);
#endif
        return out;
    }

    // What the run learnt of the file when it opened it.
    void opened(Which which, const OpenedInput& file) {
        looked_[which] = true;
        identity_[which] = file.identity;
    }

    // Whether `output` is the file `which`, found at `path`.
    bool same(const Output& output, Which which, const std::filesystem::path& path) {
#if defined(_WIN32)
        std::error_code ec;
        return std::filesystem::equivalent(output.path, path, ec);
#else
        if (!output.identity) return false;
        if (!looked_[which]) {
            looked_[which] = true;
            identity_[which] = look(path);
        }
        return identity_[which] == output.identity;
#endif
    }

  private:
#if !defined(_WIN32)
    static std::optional<FileIdentity> look(const std::filesystem::path& path) {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) return std::nullopt;
        return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                            static_cast<std::uint64_t>(info.st_ino)};
    }
#endif

    std::array<bool, count> looked_{};
    std::array<std::optional<FileIdentity>, count> identity_{};
};

class Run {
  public:
    Run(const RunContext& ctx, RunWorkspace& ws)
        : ctx_(ctx),
          ws_(ws),
          report_memory_(&report_text_),
          plot_memory_(&plot_text_),
          console_(ws.console),
          report_(ws.report),
          plot_(ws.plot),
          report_file_(ws.report_file),
          plot_file_(ws.plot_file),
          model_(&ws.fresh_model()) {
        console_.restart(ctx.console_out ? *ctx.console_out : ws.null_stream);
        report_.restart(ws.null_stream);
        plot_.restart(ws.null_stream);
    }
    // A run that did not reach its end (resource exhaustion) leaves no file open.
    ~Run() {
        report_file_.discard();
        plot_file_.discard();
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // The steps, then the close of the report and the plot data file, whose failure (a disk
    // full, a write error) fails the run however it ended.
    int execute() { return finish(steps()); }

    // The result of the run, with its status and the texts of outputs kept in memory.
    Result take_result(int status) {
        result_.status = status;
        if (ctx_.outputs == OutputMode::memory) {
            result_.report_text = report_text_.take();
            result_.plot_text = plot_text_.take();
        }
        return std::move(result_);
    }

  private:
    int steps();
    int finish(int status);
    // Input that cannot be read stops the run (status 1) with an empty plot data file; the
    // report, once open, ends with the message.
    int stop(const std::string& message) {
        RunOutput out{report_, plot_, console_, result_};
        return stop_run(out, message);
    }
    // Opens an output ("the output report", "the plot data file"): the stop message when it
    // cannot be created, or when it would replace a file the run reads or its other output.
    std::optional<std::string> open_output(OutputFile& file, std::string_view field,
                                           std::string_view what, ReportWriter& writer,
                                           std::ostream& memory) {
        if (ctx_.outputs == OutputMode::memory) {
            writer.set_stream(memory, true);
            return std::nullopt;
        }
        if (ctx_.outputs == OutputMode::none) return std::nullopt;  // the null stream stays
        const std::filesystem::path path = resolve(ctx_.working_directory, field);
        std::optional<std::string> reason;
        if (!file.create(path, reason) && !reason) {
            std::string clash = replaced_file(KnownFiles::output(path), field, what);
            if (!clash.empty()) return clash;
            reason = file.open(path, true);
        }
        if (reason) {
            return std::string(trim_trailing(field)) + ": cannot create " + std::string(what) +
                   ": " + *reason;
        }
        writer.set_stream(file.stream(), true);
        return std::nullopt;
    }
    // The message naming the output and the file it would replace, or empty.
    std::string replaced_file(const KnownFiles::Output& output, std::string_view output_field,
                              std::string_view output_what) {
        const AnalysisModel& m = *model_;
        struct Named {
            KnownFiles::Which which;
            std::filesystem::path path;
            std::string_view what;
        };
        const auto path_of = [this](std::string_view field) {
            return trim_trailing(field).empty() ? std::filesystem::path{}
                                                : resolve(ctx_.working_directory, field);
        };
        const Named others[] = {
            {KnownFiles::names,
             ctx_.control_text ? std::filesystem::path{} : ctx_.working_directory / "names.dat",
             "the control file"},
            {KnownFiles::input, path_of(m.control.input_path), "the input data file"},
            {KnownFiles::cpt, path_of(m.control.cpt_path), "the CPT data file"},
            {KnownFiles::report, path_of(m.control.report_path), "the output report"},
        };
        for (const Named& other : others) {
            if (other.what != output_what && !other.path.empty() &&
                known_.same(output, other.which, other.path)) {
                return std::string(trim_trailing(output_field)) + ": " + std::string(output_what) +
                       " would replace " + std::string(other.what);
            }
        }
        return {};
    }
    int read_inputs();
    // Lines after the last record are not read; the console names the first one.
    void warn_unread(std::optional<std::string>& note) {
        if (note) {
            console_.write("/,1X,'WARNING - ',A"_layout, {*note});
            result_.warnings.push_back({"WARNING - " + *note, 0});
        }
        note.reset();
    }

    const RunContext& ctx_;
    RunWorkspace& ws_;
    TextBuffer report_text_;
    TextBuffer plot_text_;
    std::ostream report_memory_;
    std::ostream plot_memory_;
    ReportWriter& console_;
    ReportWriter& report_;
    ReportWriter& plot_;
    OutputFile& report_file_;
    OutputFile& plot_file_;
    AnalysisModel* model_;
    Result result_;
    KnownFiles known_;
};

int Run::finish(int status) {
    constexpr const Layout& kStopLayout = "/,/,10X,'COMPUTATION STOPPED - ',A"_layout;
    std::vector<std::string> failures;
    plot_.set_stream(ws_.null_stream);  // hands on the lines held back
    if (auto reason = plot_file_.close()) {
        failures.push_back(std::string(trim_trailing(model_->control.plot_path)) +
                           ": the plot data file could not be written to the end: " + *reason);
        report_.write(kStopLayout, {failures.back()});
    }
    report_.set_stream(ws_.null_stream);
    if (auto reason = report_file_.close()) {
        failures.push_back(std::string(trim_trailing(model_->control.report_path)) +
                           ": the output report could not be written to the end: " + *reason);
    }
    for (const std::string& failure : failures) console_.write(kStopLayout, {failure});
    if (!failures.empty()) result_.stop_message = failures.front();
    return failures.empty() ? status : kRunStopped;
}

int Run::steps() {
    AnalysisModel& m = *model_;
    {
        OpenedInput names_file;
        std::istringstream names_text;
        const std::optional<std::string>& given =
            ctx_.control_text ? ctx_.control_text : ctx_.names_text;
        if (given) {
            names_text.str(*given);
        } else {
            if (auto reason = open_input_file(ctx_.working_directory / "names.dat", names_file)) {
                return stop("names.dat: cannot open the control file: " + *reason);
            }
            known_.opened(KnownFiles::names, names_file);
            if (names_file.whole) names_text.str(std::move(names_file.text));
        }
        std::istream& names =
            given || names_file.whole ? static_cast<std::istream&>(names_text) : names_file.stream;
        std::istringstream no_answers;
        std::istream& answers = ctx_.console_in ? *ctx_.console_in : no_answers;
        const ShowPrompt show_prompt = [this](PathPrompt which) {
            console_.write(which == PathPrompt::input    ? kInputPromptLayout
                           : which == PathPrompt::report ? kReportPromptLayout
                                                         : kPlotPromptLayout);
        };
        if (auto error = read_control_file(names, m.control, show_prompt, answers)) {
            return stop(*error);
        }
    }
    capture_heading(m.control, result_.heading);
    write_banner(console_, result_.heading);
    capture_files(m.control, ctx_.working_directory, result_.files);
    if (auto message = open_output(report_file_, m.control.report_path, "the output report",
                                   report_, report_memory_)) {
        return stop(*message);
    }
    write_banner(report_, result_.heading);
    write_report_header(report_, result_.heading, ctx_.clock ? ctx_.clock() : LocalDateTime{});

    if (int status = read_inputs(); status != kRunCompleted) return status;

    capture_input(m, result_);
    RunOutput out{report_, plot_, console_, result_};
    if (!run_input_checks(m, out)) return kRunStopped;
    complete_model(m);
    capture_input_echo(m, result_.input.echo);
    write_input_echo(result_, report_);
    return run_capacity_section(m, *ws_.capacity, out);
}

int Run::read_inputs() {
    AnalysisModel& m = *model_;
    const std::string input_name(trim_trailing(m.control.input_path));
    OpenedInput input_file;
    if (!ctx_.input_text) {
        if (auto reason = open_input_file(resolve(ctx_.working_directory, m.control.input_path),
                                          input_file)) {
            return stop(input_name + ": cannot open the input data file: " + *reason);
        }
        known_.opened(KnownFiles::input, input_file);
    }
    if (auto message = open_output(plot_file_, m.control.plot_path, "the plot data file", plot_,
                                   plot_memory_)) {
        return stop(*message);
    }
    const std::string cpt_name(trim_trailing(m.control.cpt_path));
    OpenedInput cpt_file;
    if (!ctx_.cpt_text && !cpt_name.empty()) {
        if (auto reason =
                open_input_file(resolve(ctx_.working_directory, m.control.cpt_path), cpt_file)) {
            return stop(cpt_name + ": cannot open the CPT data file: " + *reason);
        }
    }
    std::optional<std::string> unread;
    const auto input_records = [&](auto&& source) {
        return read_input_file(source, input_name, m, &unread);
    };
    if (auto error = read_from(input_file, ctx_.input_text, input_records)) {
        return stop(error->message);
    }
    input_file.stream.close();
    warn_unread(unread);
    choose_unit_labels(m);
    capture_units(m, result_.units);
    // Without a CPT data file the run has no cone data, as with a file whose count is 0.
    if (ctx_.cpt_text || !cpt_name.empty()) {
        const auto cpt_records = [&](auto&& source) {
            return read_cpt_file(source, cpt_name, m, &unread);
        };
        if (auto error = read_from(cpt_file, ctx_.cpt_text, cpt_records)) {
            return stop(error->message);
        }
        warn_unread(unread);
    }
    return kRunCompleted;
}

}  // namespace

int run_with_handshake(int handshake_1, int handshake_2, const RunContext& ctx) noexcept {
    if (handshake_1 != KORVA_HANDSHAKE_1) return kWrongHandshake1;
    if (handshake_2 != KORVA_HANDSHAKE_2) return kRunStopped;
    return run_analysis(ctx);
}

int run_analysis(const RunContext& ctx) noexcept {
    try {
        std::unique_ptr<RunWorkspace> own;
        if (ctx.workspace == nullptr) own = std::make_unique<RunWorkspace>();
        Run run(ctx, ctx.workspace != nullptr ? ctx.workspace->memory() : *own);
        const int status = run.execute();
        if (ctx.result) *ctx.result = run.take_result(status);
        return status;
    } catch (const std::exception& e) {
        // Only resource exhaustion gets here (the engine throws nothing of its own).
        try {
            if (ctx.result) {
                *ctx.result = Result{};
                ctx.result->stop_message = e.what();
            }
        } catch (...) {
        }
        if (ctx.console_out) {
            ReportWriter console(*ctx.console_out);
            console.write("/,/,10X,'COMPUTATION STOPPED - ',A"_layout,
                          {std::string_view(e.what())});
        }
        return kRunStopped;
    } catch (...) {
        return kRunStopped;
    }
}

LocalDateTime local_clock() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                         local.tm_hour,        local.tm_min,     local.tm_sec};
}

}  // namespace korva
