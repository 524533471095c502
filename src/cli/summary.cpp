/*
 * Builds the text the front end prints after a run, and an optional note on the length increment,
 * from the Result alone. run_summary_text prints the status and the files with their paths made
 * absolute. A stopped run then ends with its stop message. A completed run goes on to the deepest
 * row of each printed capacity table and one load-settlement line. length_increment_hint is
 * separate: it returns a note only when a cone-based method ran with an increment above a limit in
 * the run's own length unit. Every numeric line goes through formatted, so each is cut to 255
 * characters.
 */
#include "cli/summary.hpp"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "korva/methods.hpp"

namespace fs = std::filesystem;

namespace korva::cli {
namespace {

// Limits for the hint in the run's length unit; an increment equal to the limit gives no note,
// since the test is "<=".
constexpr double kHintIncrementM = 0.25;
constexpr double kHintIncrementFt = 0.8;

// A method's short name by id from the method table; "method <id>" for an id no method has.
std::string method_name(int id) {
    const MethodRow* row = method_row(id);
    return row != nullptr ? std::string(row->name) : "method " + std::to_string(id);
}

// Unit system 1 selects ft, kip and in in every line; any other value prints metric units.
bool english(const Result& r) {
    return r.units.system == 1;
}

// The result names the files as the run resolved them (relative ones against the process's
// working directory): shown whole.
std::string shown_path(const std::string& path) {
    // When absolute() fails, the path as given is normalised instead, so a line is still printed.
    std::error_code ec;
    const fs::path whole = fs::absolute(fs::path(path), ec);
    return (ec ? fs::path(path) : whole).lexically_normal().string();
}

std::string formatted(const char* layout, auto... values) {
    char line[256];
    // snprintf cuts a longer line to fit the 256-byte buffer and still ends it with a terminator.
    std::snprintf(line, sizeof line, layout, values...);
    return line;
}

void capacity_rows(std::ostringstream& out, const Result& r) {
    bool any = false;
    // The heading is printed only when at least one printed method has rows; otherwise a single
    // explanatory line replaces the whole table.
    for (const MethodCapacity& m : r.methods) any = any || (m.printed && !m.rows.empty());
    if (!any) {
        out << "  no capacity table printed (no selected method ran)\n";
        return;
    }
    out << "  capacity at the deepest penetration (" << (english(r) ? "ft, kip" : "m, kN")
        << "):\n";
    for (const MethodCapacity& m : r.methods) {
        if (!m.printed || m.rows.empty()) continue;
        // The last row is the one shown, matching the heading's "deepest penetration".
        const CapacityRow& row = m.rows.back();
        out << formatted("    %-15s length %8.2f  skin friction %9.1f  %s %9.1f%c ultimate %9.1f\n",
                         (m.name + ":").c_str(), row.length_below_ground, row.skin_friction,
                         m.self_weight ? "self weight" : "end bearing", row.end_bearing,
                         row.plugged ? '*' : ' ', row.ultimate);
    }
    // The footnote is printed once, after the table, if any shown row is plugged.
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
    const std::string method = method_name(ls.transfer_method);
    // When the transfer method did not run, this note stands in for the numbers.
    if (!ls.transfer_method_ran) {
        out << "  load-settlement: the transfer method (" << method
            << ") did not run, so its curves carry no load (all zeros)\n";
        return;
    }
    if (ls.curve.empty()) return;
    const SettlementPoint* largest = &ls.curve.front();
    // Strict ">" keeps the first point of equal movements: tip movements 0.01, 0.03, 0.03 pick the
    // second point.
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
    // The plot data file is listed only together with the report, so an empty report hides both
    // lines.
    if (!r.files.report.empty()) {
        out << "  report:         " << shown_path(r.files.report) << '\n'
            << "  plot data file: " << shown_path(r.files.plot) << '\n';
    }
    if (!r.files.cpt.empty()) {
        out << "  CPT data file:  " << shown_path(r.files.cpt);
        // The point count needs the input to have been read; otherwise only the path is printed.
        if (r.input_read) out << " (" << r.input.cpt.size() << " points)";
        out << '\n';
    }
    // A stopped run ends here, so no capacity or load-settlement lines follow its stop message.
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
    // The note applies when any one method is cone based.
    for (const MethodCapacity& m : r.methods) cone_based = cone_based || m.cone_based;
    const double limit = english(r) ? kHintIncrementFt : kHintIncrementM;
    // Example: a metric run with an increment of 0.5 m exceeds 0.25 and gets the note; 0.25 m, or
    // a run whose input was not read, gets none.
    if (!cone_based || !r.input_read || r.input.length_increment <= limit) return std::nullopt;
    return formatted(
        "korva: note: the totals of the CPT-based methods depend on the length increment (%g %s "
        "here; 0.1 m recommended), see docs/methods.md",
        r.input.length_increment, english(r) ? "ft" : "m");
}

}  // namespace korva::cli
