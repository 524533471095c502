// Capacity tables: a title block, two column-header lines and a unit line, then one row per
// printed penetration. Three independent choices shape a table: tension (SELF WEIGHT instead of
// END BEARING), a battered pile (a second column with the vertical depth) and a computed soil
// plug (the marker after the end bearing and the plug length).
#include "report/capacity_tables.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "model/methods.hpp"

namespace korva {
namespace {

// The heading's four shapes (with or without the depth column and the plug column), constants
// of the program: the title block and the column captions come as texts, the title's indent
// written into its lines (blanks before a text are the columns nX would move).
const Layout& heading_layout(bool depth_column, bool plug) {
    if (depth_column) {
        return plug ? "/,/,/,A,/,A,/,A,/,/,10X,A,/,10X,A,/,"
                      "10X,4X,A3,10X,A3,10X,A3,11X,A3,10X,A3,10X,A3"_layout
                    : "/,/,/,A,/,A,/,A,/,/,10X,A,/,10X,A,/,"
                      "10X,4X,A3,10X,A3,10X,A3,11X,A3,10X,A3"_layout;
    }
    return plug ? "/,/,/,A,/,A,/,A,/,/,10X,A,/,10X,A,/,10X,4X,A3,10X,A3,11X,A3,10X,A3,10X,A3"_layout
                : "/,/,/,A,/,A,/,A,/,/,10X,A,/,10X,A,/,10X,4X,A3,10X,A3,11X,A3,10X,A3"_layout;
}

// Heading: title block, two column-header lines and the unit line, as one write.
void write_heading(ReportWriter& report, const ResultUnits& u, const MethodCapacity& method) {
    const MethodInfo& info = method_by_id(method.id);
    const bool tension = method.self_weight;
    const bool general = info.id == 5;
    std::string_view line1, line2;
    if (method.depth_column) {
        line1 = tension ? "PILE LENGTH      DEPTH         SKIN          SELF      ULTIMATE"
                        : "PILE LENGTH      DEPTH         SKIN          END       ULTIMATE";
        line2 = tension   ? "BELOW GND.    BELOW GND.    FRICTION        WEIGHT     CAPACITY"
                : general ? "BELOW GND.    BELOW GND.    FRICTION        BEARING    CAPACITY"
                          : "BELOW GND.    BELOW GND.    FRICTION       BEARING     CAPACITY";
    } else {
        line1 = tension ? "   PILE          SKIN          SELF      ULTIMATE"
                        : "   PILE          SKIN          END       ULTIMATE";
        line2 = tension ? "PENETRATION   FRICTION        WEIGHT     CAPACITY"
                        : "PENETRATION   FRICTION       BEARING     CAPACITY";
    }
    const bool plug = method.plug_column;
    const std::string indent(static_cast<std::size_t>(info.title_indent), ' ');
    const std::string rule = indent + std::string(static_cast<std::size_t>(info.title_rule), '*');
    const std::string title = indent + std::string(info.title);
    const std::string caption1 = std::string(line1) + (plug ? "        PLUG" : "");
    const std::string caption2 = std::string(line2) + (plug ? "       LENGTH" : "");
    std::vector<FormatValue> values{rule, title, rule, caption1, caption2, u.length};
    if (method.depth_column) values.emplace_back(u.length);
    values.insert(values.end(), {u.force, u.force, u.force});
    if (plug) values.emplace_back(u.length);
    report.write(heading_layout(method.depth_column, plug), std::span<const FormatValue>(values));
}

// The rows of the capacity tables: with or without the tip depth and the plug length columns,
// and the plot data file's row.
constexpr const Layout& kRowDepthPlug =
    "11X,F7.2,6X,F7.2,6X,F8.1,6X,F8.1,A1,3X,F9.1,3X,F9.2"_layout;
constexpr const Layout& kRowDepth = "11X,F7.2,6X,F7.2,6X,F8.1,6X,F8.1,4X,F9.1"_layout;
constexpr const Layout& kRowPlug = "11X,F7.2,6X,F8.1,6X,F8.1,A1,3X,F9.1,3X,F9.2"_layout;
constexpr const Layout& kRow = "11X,F7.2,6X,F8.1,6X,F8.1,4X,F9.1"_layout;
constexpr const Layout& kPlotRow = "2X,F7.2,2X,F8.1,2X,F8.1,2X,F9.1,2X,F9.3"_layout;

void write_row(ReportWriter& report, const MethodCapacity& method, const CapacityRow& r) {
    const char* marker = r.plugged ? "*" : " ";
    if (method.depth_column && method.plug_column) {
        report.write(kRowDepthPlug, {r.length_below_ground, r.tip_depth, r.skin_friction,
                                     r.end_bearing, marker, r.ultimate, r.plug_length});
    } else if (method.depth_column) {
        report.write(kRowDepth, {r.length_below_ground, r.tip_depth, r.skin_friction, r.end_bearing,
                                 r.ultimate});
    } else if (method.plug_column) {
        report.write(kRowPlug, {r.length_below_ground, r.skin_friction, r.end_bearing, marker,
                                r.ultimate, r.plug_length});
    } else {
        report.write(kRow, {r.length_below_ground, r.skin_friction, r.end_bearing, r.ultimate});
    }
}

// Method tables the plot header announces: the selected methods, the cone-based ones only when
// they run. A selected general method without user values is counted though it prints nothing.
int table_count(const InputSummary& in) {
    int count = 0;
    for (const MethodInfo& info : kMethodTable) {
        if (info.cone_based && in.soil_table_option != 1) continue;
        if (info.id > kInputMethodFlagCount) continue;  // not selectable in the input
        count += in.method_flags[static_cast<std::size_t>(info.id - 1)] == 1 ? 1 : 0;
    }
    return count;
}

}  // namespace

int printed_row_count(int m, int p) {
    const int s = m - 1;
    // s + p in 64 bits: an output interval near the largest integer must not overflow.
    int r = static_cast<int>((static_cast<std::int64_t>(s) + p) / p);
    if ((r - 1) * p + 1 < m) ++r;
    return r;
}

std::vector<int> printed_row_indexes(int m, int p) {
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(m >= 0 ? m : 0));
    for (int k = 1; k <= m; ++k) {
        if (k == m || (k - 1) % p == 0) rows.push_back(k - 1);
    }
    return rows;
}

void write_result_heading(ReportWriter& report) {
    report.write("/,/,/,'1',/,10X,22('*'),/,10X,'* COMPUTATION RESULT *',/,10X,22('*')"_layout);
}

void write_plot_header(ReportWriter& plot, const Result& result) {
    plot.write_free_integers({table_count(result.input),
                              static_cast<std::int64_t>(result.printed_rows.size()),
                              result.units.system, result.input.transfer_method});
}

void write_warnings(ReportWriter& report, std::span<const ResultWarning> warnings) {
    for (const ResultWarning& w : warnings) report.write("1X,A"_layout, {w.text});
}

void write_method_table(ReportWriter& report, ReportWriter& plot, const Result& result,
                        const MethodCapacity& method) {
    write_heading(report, result.units, method);
    for (int k : result.printed_rows) {
        const CapacityRow& r = method.rows[static_cast<std::size_t>(k)];
        write_row(report, method, r);
        plot.write(kPlotRow, {r.length_below_ground, r.skin_friction, r.end_bearing, r.ultimate,
                              r.unit_side_friction});
    }
}

}  // namespace korva
