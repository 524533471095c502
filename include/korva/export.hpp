// Results as files: CSV tables and one JSON document from a korva::Result.
//
//     korva::Result result = korva::run(job);
//     std::string error;
//     if (!korva::write_json_file(result, "pile.json", &error)) report(error);
//
// CSV: one table per kind of result, a header row naming each column and its unit (e.g.
// "skin_friction_kip"), numbers in their shortest text that reads back to the same double.
// JSON: the layout of docs/result-schema.md, version kJsonSchemaVersion.
//
// Self-contained: standard library and korva/result.hpp only. Nothing here throws.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "korva/api.hpp"
#include "korva/result.hpp"

namespace korva {

// Version of the JSON document's layout; raised whenever a member changes meaning or is removed.
inline constexpr int kJsonSchemaVersion = 1;

// One CSV table: its file name ("capacity.csv") and its text (header row first, "\n" line ends).
struct CsvTable {
    std::string name;
    std::string text;
};

// The tables of a run, in this order: capacity.csv (every method and penetration),
// load_settlement.csv, load_distribution.csv, tz_curves.csv, tip_curve.csv,
// verification_curves.csv. Every table is there, with only its header when the run has no rows.
KORVA_API std::vector<CsvTable> csv_tables(const Result& result);

// The whole result as one JSON document (without the report and plot texts); `indent` < 0 writes
// it on one line.
KORVA_API std::string result_json(const Result& result, int indent = -1);

// Writes csv_tables into `directory` (created when missing) / the JSON document into `file`.
// False, with the file and the reason in `error`, when a file cannot be written completely.
KORVA_API bool write_csv_files(const Result& result, const std::filesystem::path& directory,
                               std::string* error = nullptr);
KORVA_API bool write_json_file(const Result& result, const std::filesystem::path& file,
                               std::string* error = nullptr);

// The file names of csv_tables, in their order ("capacity.csv" ...).
KORVA_API std::vector<std::string> csv_table_names();

// A value of a result that is not a finite number (NaN or an infinity: the run's arithmetic
// overflowed, e.g. on an absurd unit weight). CSV writes it as an empty field, JSON as null.
struct NonFiniteValue {
    int method_id = 0;     // the method (1..9) of a capacity row or of the load-settlement
                           // analysis' transfer method; 0 for a verification curve
    std::string place;     // "FHWA", "load-settlement", "load distribution", "tip curve",
                           // "t-z curve 3", "verification curve 2"
    std::string quantity;  // the column's name in the CSV tables: "skin_friction", "head_load"
    int row = 0;           // from 1: the penetration (capacity), the tip movement
                           // (load-settlement, load distribution) or the curve's point
    double at = 0.0;       // the penetration's length below ground (length) or the tip
                           // movement (movement); 0 for a curve's point
};

// Every capacity, force, movement and length of `result` (capacity rows, load-settlement curve,
// load distributions, tip curve, t-z and verification curves) that is not finite, in that order.
KORVA_API std::vector<NonFiniteValue> non_finite_values(const Result& result);

// What non_finite_values finds, for a person: one line per place (its first value and how many
// values it holds in all), "\n" after each; empty when every value is finite.
KORVA_API std::string non_finite_text(const Result& result);

// One row of a batch's summary: what is kept of a run once its files are written.
struct RunSummary {
    std::string input;       // the run's argument as given
    int status = -1;         // the run's status; -1 when the run could not start
    std::string message;     // why the run did not complete; empty when it did
    int unit_system = 0;     // 1 English, 2 SI; 0 when the input was not read
    std::string force_unit;  // "kip" / "kN"; empty when the input was not read
    // Ultimate capacity at the deepest penetration by method id - 1, one slot per row of the
    // method table (korva/methods.hpp) as run_summary() makes it; unset, or past the end: the
    // method did not run.
    std::vector<std::optional<double>> ultimate;
};

// The summary row of a result (status, stop message, each method's deepest ultimate capacity).
KORVA_API RunSummary run_summary(const std::string& input, const Result& result);

// summary.csv of a batch: input, status, message, unit_system, force_unit, then the ultimate
// capacity at the deepest penetration of each method by id (fhwa_ultimate_capacity ...
// uwa_ultimate_capacity; empty where the method did not run).
KORVA_API std::string batch_summary_csv(const std::vector<RunSummary>& rows);

}  // namespace korva
