/*
 * Turns a batch's outcomes into text: the one-line progress report, the closing table for the
 * standard output and the rows of summary.csv. The table is built in two passes over the runs: the
 * first finds the widest input name and which method columns hold a capacity in any run, the
 * second appends one row per run to a reused string that is written to the stream whenever it
 * reaches kTableChunk bytes. Rows are paired with jobs by index, and only as many as both the jobs
 * and the outcomes have are shown or written.
 */
#include "cli/batch_summary.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <sstream>
#include <string_view>
#include <system_error>
#include <tuple>

#include "files/whole_file.hpp"
#include "korva/methods.hpp"

namespace fs = std::filesystem;

namespace korva::cli {
namespace {

// The rows written out when this much text is ready: the text's buffer is used again and again.
constexpr std::size_t kTableChunk = std::size_t{16} << 10;

std::string seconds_text(double seconds) {
    std::ostringstream text;
    text << std::fixed
         << std::setprecision(seconds < 1.0    ? 3
                              : seconds < 10.0 ? 2
                                               : 1)
         << seconds << " s";
    return text.str();
}

// Pads the text on the right up to width; longer text is never cut.
void append_left(std::string& out, std::string_view text, std::size_t width) {
    out += text;
    if (text.size() < width) out.append(width - text.size(), ' ');
}

// Pads on the left, so numbers line up at their last digit; longer text is never cut.
void append_right(std::string& out, std::string_view text, std::size_t width) {
    if (text.size() < width) out.append(width - text.size(), ' ');
    out += text;
}

// " %14.1f": std::to_chars with a precision writes what printf's %.1f does.
void append_capacity(std::string& out, double value) {
    char digits[400];  // the longest double in fixed notation has 309 digits before the point
    // A NaN or an infinity skips to_chars and takes the error branch, so it shows as "-" like a
    // missing capacity.
    const auto [end, ec] =
        std::isfinite(value)
            ? std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 1)
            : std::to_chars_result{digits, std::errc::value_too_large};
    out += ' ';
    // Each capacity column is one space and 14 characters, the 15 per column that
    // write_batch_summary reserves.
    append_right(
        out,
        ec == std::errc() ? std::string_view(digits, static_cast<std::size_t>(end - digits)) : "-",
        14);
}

// One table row: the name, the status ("-" for a negative one), then either the message or one
// cell per used column, so every completed row has as many cells as the header.
void append_row(std::string& out, std::string_view input, const RunSummary& row, std::size_t width,
                const std::vector<bool>& used) {
    out += "  ";
    append_left(out, input, width);
    out += "  ";
    append_left(out, row.status < 0 ? "-" : std::to_string(row.status), 6);
    // Any status other than 0 replaces the capacity cells by the run's message, so a failed run
    // shows why and no numbers.
    if (row.status != 0) {
        (out += ' ') += row.message;
        out += '\n';
        return;
    }
    for (std::size_t i = 0; i < used.size(); ++i) {
        if (!used[i]) continue;
        // A method the run has no value for, or one past the end of its list, gets "-" so the
        // later columns stay aligned.
        if (i < row.ultimate.size() && row.ultimate[i]) {
            append_capacity(out, *row.ultimate[i]);
        } else {
            append_right(out += ' ', "-", 14);
        }
    }
    if (!row.force_unit.empty()) (out += "  ") += row.force_unit;
    out += '\n';
}

}  // namespace

std::string progress_line(const BatchProgress& progress) {
    std::ostringstream line;
    line << "korva batch: " << progress.done << '/' << progress.total << " runs, "
         << progress.failed << " failed, " << seconds_text(progress.seconds);
    return line.str();
}

void write_batch_summary(std::ostream& out, const std::vector<BatchJob>& jobs,
                         const BatchResult& result) {
    out << "korva batch: " << result.outcomes.size() << " runs, " << result.failures << " failed, "
        << seconds_text(result.seconds) << " on " << result.workers
        << (result.workers == 1 ? " worker\n" : " workers\n");
    // Only the rows that have both a job and an outcome are read, whichever list is shorter.
    const std::size_t rows = std::min(result.outcomes.size(), jobs.size());
    // Only the columns of methods that ran somewhere.
    std::vector<bool> used(method_rows().size());
    // The column is at least as wide as its header; any wider name widens it for every row.
    std::size_t width = 5;  // "input"
    for (std::size_t r = 0; r < rows; ++r) {
        width = std::max(width, jobs[r].name.size());
        for (std::size_t i = 0; i < used.size(); ++i) {
            const auto& ultimate = result.outcomes[r].summary.ultimate;
            // Column i is the method numbered i + 1 (as method_row is called below); it is shown
            // when any run has a value there, so a method no run computed takes no column.
            used[i] = used[i] || (i < ultimate.size() && ultimate[i]);
        }
    }
    std::string text;
    // Room for one chunk plus one more row of capacities, so the buffer need not grow before it is
    // written out.
    text.reserve(kTableChunk + width + 12 + 15 * used.size());
    text += "  ";
    append_left(text, "input", width);
    text += "  status";
    for (std::size_t i = 0; i < used.size(); ++i) {
        if (used[i]) {
            append_right(text += ' ', method_row(static_cast<int>(i + 1))->name, 14);
        }
    }
    text += '\n';
    for (std::size_t r = 0; r < rows; ++r) {
        append_row(text, jobs[r].name, result.outcomes[r].summary, width, used);
        // With kTableChunk at 16 KiB the text holds at most one chunk plus the row that crossed
        // it; clear keeps the capacity for the next rows.
        if (text.size() >= kTableChunk) {
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            text.clear();
        }
    }
    // The remainder, shorter than a chunk; with no runs, only the header.
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::optional<std::string> write_summary_csv(const fs::path& csv_root,
                                             const std::vector<BatchJob>& jobs,
                                             const BatchResult& result) {
    std::vector<RunSummary> rows;
    rows.reserve(jobs.size());
    // The summaries are copied so the outcomes stay untouched, and each row's input column takes
    // its job's name.
    for (std::size_t i = 0; i < jobs.size() && i < result.outcomes.size(); ++i) {
        rows.push_back(result.outcomes[i].summary);
        rows.back().input = jobs[i].name;
        for (std::optional<double>& ultimate : rows.back().ultimate) {
            if (ultimate && !std::isfinite(*ultimate)) ultimate.reset();  // an empty field
        }
    }
    std::error_code ec;
    // create_directories reports no error for a folder that already exists; any other failure is
    // returned before summary.csv is tried.
    fs::create_directories(csv_root, ec);
    if (ec) return csv_root.string() + ": cannot make the folder: " + ec.message();
    // Whatever write_whole_file returns: nothing when the file was written, or its reason.
    return files::write_whole_file(summary_csv_path(csv_root), batch_summary_csv(rows));
}

}  // namespace korva::cli
