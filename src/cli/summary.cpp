#include "cli/summary.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <sstream>
#include <string_view>
#include <system_error>
#include <tuple>

#include "model/methods.hpp"

namespace fs = std::filesystem;

namespace korva::cli {
namespace {

constexpr double kHintIncrementM = 0.25;
constexpr double kHintIncrementFt = 0.8;

// A method's short name by id.
std::string method_name(std::size_t id) {
    return std::string(method_by_id(static_cast<int>(id)).name);
}

bool english(const Result& r) {
    return r.units.system == 1;
}

// The result names the files as the run resolved them (relative ones against the process's
// working directory): shown whole.
std::string shown_path(const std::string& path) {
    std::error_code ec;
    const fs::path whole = fs::absolute(fs::path(path), ec);
    return (ec ? fs::path(path) : whole).lexically_normal().string();
}

std::string formatted(const char* layout, auto... values) {
    char line[256];
    std::snprintf(line, sizeof line, layout, values...);
    return line;
}

void capacity_rows(std::ostringstream& out, const Result& r) {
    bool any = false;
    for (const MethodCapacity& m : r.methods) any = any || (m.printed && !m.rows.empty());
    if (!any) {
        out << "  no capacity table printed (no selected method ran)\n";
        return;
    }
    out << "  capacity at the deepest penetration (" << (english(r) ? "ft, kip" : "m, kN")
        << "):\n";
    for (const MethodCapacity& m : r.methods) {
        if (!m.printed || m.rows.empty()) continue;
        const CapacityRow& row = m.rows.back();
        out << formatted("    %-15s length %8.2f  skin friction %9.1f  %s %9.1f%c ultimate %9.1f\n",
                         (m.name + ":").c_str(), row.length_below_ground, row.skin_friction,
                         m.self_weight ? "self weight" : "end bearing", row.end_bearing,
                         row.plugged ? '*' : ' ', row.ultimate);
    }
    for (const MethodCapacity& m : r.methods) {
        if (m.printed && !m.rows.empty() && m.rows.back().plugged) {
            out << "    * the tip resistance is set by the friction of the soil plug\n";
            break;
        }
    }
}

void load_settlement_line(std::ostringstream& out, const Result& r) {
    const LoadSettlementResult& ls = r.load_settlement;
    if (!ls.ran) return;
    const std::string method = ls.transfer_method >= 1 && ls.transfer_method <= kMethodCountInTable
                                   ? method_name(static_cast<std::size_t>(ls.transfer_method))
                                   : "method " + std::to_string(ls.transfer_method);
    if (!ls.transfer_method_ran) {
        out << "  load-settlement: the transfer method (" << method
            << ") did not run, so its curves carry no load (all zeros)\n";
        return;
    }
    if (ls.curve.empty()) return;
    const SettlementPoint* largest = &ls.curve.front();
    for (const SettlementPoint& p : ls.curve) {
        if (p.tip_movement > largest->tip_movement) largest = &p;
    }
    const char* force = english(r) ? "kip" : "kN";
    const char* movement = english(r) ? "in" : "m";
    out << formatted(
        "  load-settlement (%s): head load %.1f %s at the largest tip movement %g %s (head "
        "movement %.4g %s)\n",
        method.c_str(), largest->head_load, force, largest->tip_movement, movement,
        largest->head_movement, movement);
}

}  // namespace

std::string run_summary_text(const Result& r) {
    std::ostringstream out;
    out << "\nkorva: run " << (r.completed() ? "completed" : "stopped") << " (status " << r.status
        << ")\n";
    if (!r.files.report.empty()) {
        out << "  report:         " << shown_path(r.files.report) << '\n'
            << "  plot data file: " << shown_path(r.files.plot) << '\n';
    }
    if (!r.files.cpt.empty()) {
        out << "  CPT data file:  " << shown_path(r.files.cpt);
        if (r.input_read) out << " (" << r.input.cpt.size() << " points)";
        out << '\n';
    }
    if (!r.completed()) {
        if (!r.stop_message.empty()) out << "  " << r.stop_message << '\n';
        return out.str();
    }
    capacity_rows(out, r);
    load_settlement_line(out, r);
    return out.str();
}

std::optional<std::string> length_increment_hint(const Result& r) {
    bool cone_based = false;
    for (const MethodCapacity& m : r.methods) cone_based = cone_based || m.cone_based;
    const double limit = english(r) ? kHintIncrementFt : kHintIncrementM;
    if (!cone_based || !r.input_read || r.input.length_increment <= limit) return std::nullopt;
    return formatted(
        "korva: note: the totals of the CPT-based methods depend on the length increment (%g %s "
        "here; 0.1 m recommended), see docs/methods.md",
        r.input.length_increment, english(r) ? "ft" : "m");
}

namespace {

// Table cells appended to one string (a batch of thousands of runs makes as many rows).
void append_left(std::string& out, std::string_view text, std::size_t width) {
    out += text;
    if (text.size() < width) out.append(width - text.size(), ' ');
}

void append_right(std::string& out, std::string_view text, std::size_t width) {
    if (text.size() < width) out.append(width - text.size(), ' ');
    out += text;
}

// " %14.1f": std::to_chars with a precision writes what printf's %.1f does.
void append_capacity(std::string& out, double value) {
    char digits[400];  // the longest double in fixed notation has 309 digits before the point
    const auto [end, ec] =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 1);
    out += ' ';
    append_right(
        out,
        ec == std::errc() ? std::string_view(digits, static_cast<std::size_t>(end - digits)) : "-",
        14);
}

}  // namespace

std::string batch_table(const std::vector<RunSummary>& rows) {
    std::vector<TableRow> table;
    table.reserve(rows.size());
    for (const RunSummary& row : rows) table.push_back({row.input, &row});
    std::ostringstream out;
    write_batch_table(out, table);
    return out.str();
}

namespace {

constexpr std::size_t kMethodColumns = std::tuple_size_v<decltype(RunSummary::ultimate)>;
// The rows written out when this much text is ready: the text's buffer is used again and again.
constexpr std::size_t kTableChunk = std::size_t{16} << 10;

void append_row(std::string& out, const TableRow& table_row, std::size_t width,
                const std::array<bool, kMethodColumns>& used) {
    const RunSummary& row = *table_row.summary;
    out += "  ";
    append_left(out, table_row.input, width);
    out += "  ";
    append_left(out, row.status < 0 ? "-" : std::to_string(row.status), 6);
    if (row.status != 0) {
        (out += ' ') += row.message;
        out += '\n';
        return;
    }
    for (std::size_t i = 0; i < used.size(); ++i) {
        if (!used[i]) continue;
        if (row.ultimate[i]) {
            append_capacity(out, *row.ultimate[i]);
        } else {
            append_right(out += ' ', "-", 14);
        }
    }
    if (!row.force_unit.empty()) (out += "  ") += row.force_unit;
    out += '\n';
}

}  // namespace

void write_batch_table(std::ostream& out, const std::vector<TableRow>& rows) {
    std::array<bool, kMethodColumns> used{};
    std::size_t width = 5;  // "input"
    for (const TableRow& row : rows) {
        width = std::max(width, row.input.size());
        for (std::size_t i = 0; i < used.size(); ++i) used[i] = used[i] || row.summary->ultimate[i];
    }
    std::string text;
    text.reserve(kTableChunk + width + 12 + 15 * kMethodColumns);
    text += "  ";
    append_left(text, "input", width);
    text += "  status";
    for (std::size_t i = 0; i < used.size(); ++i) {
        if (used[i]) append_right(text += ' ', method_name(i + 1), 14);
    }
    text += '\n';
    for (const TableRow& row : rows) {
        append_row(text, row, width, used);
        if (text.size() >= kTableChunk) {
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            text.clear();
        }
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace korva::cli
