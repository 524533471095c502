// CSV tables of a result: one table per kind, every penetration of every method that ran (not
// only the printed rows), the load-settlement analysis and the verification curves.
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <system_error>
#include <tuple>

#include "export/csv_text.hpp"
#include "export/text_out.hpp"
#include "export/unit_names.hpp"
#include "files/whole_file.hpp"
#include "korva/export.hpp"
#include "korva/methods.hpp"

namespace korva {
namespace exporting {
namespace {

// Joins a column name and a unit name with '_': "tip_depth" with unit name u gives "tip_depth_"
// followed by u, so each header names the unit its values are in.
std::string with_unit(std::string_view name, const char* unit) {
    std::string column(name);
    column += '_';
    column += unit;
    return column;
}

}  // namespace

// A method's short name as a column stem: lower case, a run of other characters one '_'
// ("API RP-2A" -> "api_rp_2a", "ICP/MTD" -> "icp_mtd").
std::string column_stem(std::string_view name) {
    std::string stem;
    for (char c : name) {
        // The cast to unsigned char keeps a byte above 127 a valid argument for std::isalnum and
        // std::tolower.
        if (std::isalnum(static_cast<unsigned char>(c))) {
            stem.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        } else if (!stem.empty() && stem.back() != '_') {
            stem.push_back('_');
        }
    }
    return stem;
}

namespace {

// One header row, then one row per computed penetration of each method in result.methods, in
// method order and then row order.
void capacity_csv(const Result& result, CsvText& csv) {
    const UnitNames u = unit_names(result);
    csv.text("method_id").text("method").text("penetration").text("printed");
    csv.text(with_unit("length_below_ground", u.length)).text(with_unit("tip_depth", u.length));
    csv.text(with_unit("skin_friction", u.force));
    // The fourth force column is headed self_weight for a tension run and end_bearing otherwise.
    // Both read CapacityRow::end_bearing.
    csv.text(with_unit(result.input.tension ? "self_weight" : "end_bearing", u.force));
    csv.text(with_unit("ultimate_capacity", u.force)).text("plugged");
    csv.text(with_unit("plug_length", u.length)).text(with_unit("unit_side_friction", u.stress));
    csv.end_row();
    for (const MethodCapacity& m : result.methods) {
        // The method's name is quoted, if it needs quoting, once per method here. Each row then
        // copies it with formatted() instead of scanning it again.
        const std::string name = CsvText::field_text(m.name);
        std::size_t next_printed = 0;  // printed_rows rise: walk them beside the rows
        for (std::size_t k = 0; k < m.rows.size(); ++k) {
            // Skips printed indices below k. Because k and printed_rows both rise, the whole walk
            // costs rows plus printed rows. For example, with printed_rows {0, 4, 9}, at k = 4
            // next_printed stops on 4 and the row is marked printed.
            while (next_printed < result.printed_rows.size() &&
                   static_cast<std::size_t>(result.printed_rows[next_printed]) < k) {
                ++next_printed;
            }
            // printed_rows are compared with the 0-based row index k, and they apply only to a
            // method whose own printed flag is set. Any other method's rows all get 0.
            const bool printed = m.printed && next_printed < result.printed_rows.size() &&
                                 static_cast<std::size_t>(result.printed_rows[next_printed]) == k;
            const CapacityRow& r = m.rows[k];
            // The penetration column is 1-based (k + 1), while printed_rows is matched against k.
            csv.integer(m.id).formatted(name).integer(static_cast<long long>(k + 1));
            csv.integer(printed ? 1 : 0);
            csv.number(r.length_below_ground).number(r.tip_depth).number(r.skin_friction);
            csv.number(r.end_bearing).number(r.ultimate).integer(r.plugged ? 1 : 0);
            csv.number(r.plug_length).number(r.unit_side_friction);
            csv.end_row();
        }
    }
}

void load_settlement_csv(const Result& result, CsvText& csv) {
    const UnitNames u = unit_names(result);
    csv.text("point").text(with_unit("head_load", u.force));
    csv.text(with_unit("head_movement", u.movement)).text(with_unit("tip_load", u.force));
    csv.text(with_unit("tip_movement", u.movement)).end_row();
    // Points are numbered from 1 in the order of the curve.
    int point = 0;
    for (const SettlementPoint& p : result.load_settlement.curve) {
        csv.integer(++point).number(p.head_load).number(p.head_movement);
        csv.number(p.tip_load).number(p.tip_movement).end_row();
    }
}

void load_distribution_csv(const Result& result, CsvText& csv) {
    const UnitNames u = unit_names(result);
    csv.text("tip_movement_number").text(with_unit("tip_movement", u.movement));
    csv.text("segment").text(with_unit("position_from_head", u.length));
    csv.text(with_unit("load", u.force)).text(with_unit("movement", u.movement)).end_row();
    int number = 0;
    for (const LoadDistribution& d : result.load_settlement.distributions) {
        ++number;
        // The tip movement is formatted once per distribution and repeated on each of its segment
        // rows. A distribution with no segments writes no row, but it still takes its number.
        char movement[32];
        const std::string_view tip(movement, shortest_digits(movement, d.tip_movement));
        int segment = 0;
        for (const DistributionPoint& p : d.segments) {
            csv.integer(number).formatted(tip).integer(++segment);
            csv.number(p.position).number(p.load).number(p.movement).end_row();
        }
    }
}

// With a set name, each row starts with that name in a curve_set column and has no in_range
// column. With an empty set, in_range follows the depth. Both forms give six fields per row,
// matching their headers.
void curve_rows(CsvText& csv, std::string_view set, const std::vector<TzCurve>& curves) {
    for (const TzCurve& c : curves) {
        char digits[32];
        const std::string_view depth(digits, shortest_digits(digits, c.depth));
        int point = 0;
        for (const CurvePoint& p : c.points) {
            if (!set.empty()) csv.text(set);
            csv.integer(c.number).formatted(depth);
            if (set.empty()) csv.integer(c.in_range ? 1 : 0);
            csv.integer(++point).number(p.load).number(p.movement).end_row();
        }
        if (c.points.empty() && set.empty()) {  // a verification depth outside the soil
            // Only verification curves get this row. The three empty fields stand for point,
            // load_transfer and movement. A layer or node curve with no points writes nothing.
            csv.integer(c.number).number(c.depth).integer(c.in_range ? 1 : 0);
            csv.empty().empty().empty().end_row();
        }
    }
}

void tz_curves_csv(const Result& result, CsvText& csv) {
    const UnitNames u = unit_names(result);
    const LoadSettlementResult& ls = result.load_settlement;
    csv.text("curve_set").text("curve").text(with_unit("depth", u.length)).text("point");
    csv.text(with_unit("load_transfer", u.transfer)).text(with_unit("movement", u.movement));
    csv.end_row();
    curve_rows(csv, "layer", ls.layer_curves);
    curve_rows(csv, "node", ls.node_curves);
}

void tip_curve_csv(const Result& result, CsvText& csv) {
    const UnitNames u = unit_names(result);
    csv.text("point").text(with_unit("tip_load", u.force));
    csv.text(with_unit("tip_movement", u.movement)).end_row();
    int point = 0;
    for (const CurvePoint& p : result.load_settlement.tip_curve) {
        csv.integer(++point).number(p.load).number(p.movement).end_row();
    }
}

void verification_curves_csv(const Result& result, CsvText& csv) {
    const UnitNames u = unit_names(result);
    csv.text("curve").text(with_unit("depth", u.length)).text("in_range").text("point");
    csv.text(with_unit("load_transfer", u.transfer)).text(with_unit("movement", u.movement));
    csv.end_row();
    curve_rows(csv, {}, result.verification);
}

// The tables in their order, by file name.
struct TableWriter {
    const char* name;
    void (*write)(const Result&, CsvText&);
};
// The order of kTables is the order of the vector from csv_tables, of the files write_csv_files
// writes, and of csv_table_names.
constexpr std::array<TableWriter, 6> kTables{{
    {"capacity.csv", capacity_csv},
    {"load_settlement.csv", load_settlement_csv},
    {"load_distribution.csv", load_distribution_csv},
    {"tz_curves.csv", tz_curves_csv},
    {"tip_curve.csv", tip_curve_csv},
    {"verification_curves.csv", verification_curves_csv},
}};

}  // namespace
}  // namespace exporting

// Each table is built in memory through its own TextOut, so one table's text never runs into the
// next.
std::vector<CsvTable> csv_tables(const Result& result) {
    using namespace exporting;
    std::vector<CsvTable> tables;
    tables.reserve(kTables.size());
    for (const TableWriter& table : kTables) {
        TextOut out;
        CsvText csv(out);
        table.write(result, csv);
        tables.push_back({table.name, out.take()});
    }
    return tables;
}

bool write_csv_files(const Result& result, const std::filesystem::path& directory,
                     std::string* error) {
    try {
        std::error_code ec;
        // Passing an error_code keeps a failure from throwing. An existing folder is not an error.
        std::filesystem::create_directories(directory, ec);
        if (ec) {
            if (error)
                *error = directory.string() + ": cannot create the folder (" + ec.message() + ")";
            return false;
        }
        // Every table to its temporary file first, then all renamed into place under the folder's
        // lock: two runs writing one folder leave one run's tables, and a failure none of this one.
        files::WholeFileSet set;
        // Holds the message of the first step that fails. The loop stops there, and publish is
        // never reached.
        std::optional<std::string> failed;
        for (const exporting::TableWriter& table : exporting::kTables) {
            failed = set.open(directory, table.name);
            if (failed) break;
            exporting::TextOut out(set.stream());
            exporting::CsvText csv(out);
            table.write(result, csv);
            // The writer is finished before the set finishes the table's file, so the table's text
            // is complete when that file is closed.
            out.finish();
            failed = set.finish();
            if (failed) break;
        }
        if (!failed) failed = set.publish();
        if (failed && error) *error = *failed;
        return !failed;
    } catch (const std::exception& e) {
        if (error) *error = directory.string() + ": " + e.what();
        return false;
    }
}

std::vector<std::string> csv_table_names() {
    std::vector<std::string> names;
    for (const exporting::TableWriter& table : exporting::kTables) names.emplace_back(table.name);
    return names;
}

// Condenses a result to one batch row. The message is kept only for a run that did not complete.
// The unit fields are filled only when the input was read.
RunSummary run_summary(const std::string& input, const Result& result) {
    RunSummary row;
    row.input = input;
    row.status = result.status;
    row.message = result.completed() ? std::string() : result.stop_message;
    if (result.input_read) {
        row.unit_system = result.units.system;
        row.force_unit = exporting::unit_names(result).force;
    }
    // One slot per row of the method table. A method with id n goes to slot n - 1, so id 3 goes to
    // slot 2. Its value is the ultimate capacity of its last row. An id outside the table, or a
    // method with no rows, leaves its slot empty.
    row.ultimate.resize(method_rows().size());
    for (const MethodCapacity& m : result.methods) {
        if (m.id >= 1 && static_cast<std::size_t>(m.id) <= row.ultimate.size() && !m.rows.empty()) {
            row.ultimate[static_cast<std::size_t>(m.id - 1)] = m.rows.back().ultimate;
        }
    }
    return row;
}

std::string batch_summary_csv(const std::vector<RunSummary>& rows) {
    exporting::TextOut out;
    exporting::CsvText csv(out);
    csv.text("input").text("status").text("message").text("unit_system").text("force_unit");
    // One column per row of the method table, by id.
    const std::size_t columns = method_rows().size();
    for (std::size_t i = 0; i < columns; ++i) {
        const MethodRow* method = method_row(static_cast<int>(i) + 1);
        const std::string_view name = method != nullptr ? method->name : "method";
        csv.text(exporting::column_stem(name) + "_ultimate_capacity");
    }
    csv.end_row();
    for (const RunSummary& row : rows) {
        csv.text(row.input);
        // A negative status is written as an empty field.
        if (row.status >= 0) {
            csv.integer(row.status);
        } else {
            csv.empty();
        }
        csv.text(row.message);
        // A unit system of 0 means no units were set, and both unit fields are written empty.
        if (row.unit_system != 0) {
            csv.integer(row.unit_system).text(row.force_unit);
        } else {
            csv.empty().empty();
        }
        for (std::size_t i = 0; i < columns; ++i) {
            // A row whose ultimate vector is shorter than the table still gets all its columns:
            // the missing ones are empty.
            if (i < row.ultimate.size() && row.ultimate[i]) {
                csv.number(*row.ultimate[i]);
            } else {
                csv.empty();
            }
        }
        csv.end_row();
    }
    return out.take();
}

}  // namespace korva
