// CSV and JSON of a result: the CSV rows agree with the rows the report prints, every number
// reads back to the double the run computed, and the JSON document carries the same values.
#include "korva/export.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "export/csv_text.hpp"
#include "korva/korva.hpp"
#include "korva/methods.hpp"
#include "support/work_dir.hpp"

namespace korva::testing {
namespace {

namespace fs = std::filesystem;

// kExamples is the "examples" directory beside the test data directory, and kReference holds the
// reference cases, each with its own expected outputs.
const fs::path kTests(KORVA_TEST_DATA_DIR);
const fs::path kExamples = kTests.parent_path() / "examples";
const fs::path kReference = kTests / "golden" / "reference";

// Cuts at every separator and keeps empty fields, so n separators always give n+1 fields: "a,,b"
// gives {"a", "", "b"}, and an empty line gives {""}.
std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t end; (end = line.find(separator, start)) != std::string::npos;
         start = end + 1) {
        fields.push_back(line.substr(start, end - start));
    }
    fields.push_back(line.substr(start));
    return fields;
}

// Splits on runs of blanks, skipping leading and trailing ones: "  1.5  2 " gives {"1.5", "2"}.
// When no blank follows a token, find returns npos, and the min clamps it to the line's end.
std::vector<std::string> blank_separated(const std::string& line) {
    std::vector<std::string> tokens;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        tokens.push_back(line.substr(at, end - at));
        at = end;
    }
    return tokens;
}

// A report line of numbers only (a table row); the plug marker '*' counts as part of a number.
bool numeric_row(const std::string& line) {
    const std::vector<std::string> tokens = blank_separated(line);
    if (tokens.empty()) return false;
    for (const std::string& token : tokens) {
        // A token may hold only digits, sign, point, exponent letter and the plug marker, and must
        // hold at least one digit, so a lone "-" or "*" makes the line a non-row while "0.12E+04*"
        // passes.
        if (token.find_first_not_of("0123456789.-+E*") != std::string::npos) return false;
        if (token.find_first_of("0123456789") == std::string::npos) return false;
    }
    return true;
}

// Rounds the way the report's fixed-decimal columns do, for example fixed(56.78, 1) gives "56.8",
// so CSV values can be compared with the printed text.
std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : lines_of(text)) rows.push_back(split(line, ','));
    return rows;
}

// Returns a reference into `tables`, so the vector must outlive the use; an unknown name throws,
// which fails the test rather than comparing with nothing.
const CsvTable& table(const std::vector<CsvTable>& tables, const std::string& name) {
    for (const CsvTable& t : tables) {
        if (t.name == name) return t;
    }
    throw std::runtime_error("no table " + name);
}

// The cases cover a plug column (open pipe), SI with verification curves, tension (self weight)
// and a battered pile (depth column).
class ExportRoundTrip : public ::testing::TestWithParam<fs::path> {};

TEST_P(ExportRoundTrip, CapacityCsvRowsAreTheReportsPrintedRowsAndReadBackExactly) {
    const Result result = run_case(GetParam());
    ASSERT_TRUE(result.completed()) << result.stop_message;
    ASSERT_TRUE(result.report_text.has_value());
    const std::vector<std::string> report = lines_of(*result.report_text);
    const std::vector<CsvTable> tables = csv_tables(result);
    const auto rows = csv_rows(table(tables, "capacity.csv").text);
    // Column layout used below: 0 method id, 2 penetration number from 1, 3 printed flag, 4
    // length, 5 depth, 6 to 8 skin friction, end bearing (or self weight) and ultimate, 9 plugged
    // flag, 10 plug length, 11 unit side friction.
    ASSERT_EQ(rows.front().size(), 12u);
    EXPECT_EQ(rows.front()[7].starts_with(result.input.tension ? "self_weight_" : "end_bearing_"),
              true);

    // csv_row starts past the header and runs across all methods, because the CSV lists each
    // method's increment_count rows one method after another in result.methods order.
    std::size_t csv_row = 1;
    std::size_t report_line = 0;
    std::size_t tables_checked = 0;
    for (const MethodCapacity& m : result.methods) {
        SCOPED_TRACE(m.name);
        ASSERT_EQ(m.rows.size(), static_cast<std::size_t>(result.increment_count));
        std::vector<std::vector<std::string>> printed;
        for (std::size_t k = 0; k < m.rows.size(); ++k, ++csv_row) {
            const std::vector<std::string>& row = rows.at(csv_row);
            ASSERT_EQ(row[0], std::to_string(m.id));
            ASSERT_EQ(row[2], std::to_string(k + 1));
            // Shortest text that reads back to the same double.
            EXPECT_EQ(std::strtod(row[8].c_str(), nullptr), m.rows[k].ultimate);
            EXPECT_EQ(std::strtod(row[11].c_str(), nullptr), m.rows[k].unit_side_friction);
            if (row[3] == "1") printed.push_back(row);
        }
        // A method without a report table must have no row flagged as printed; its CSV rows are
        // still counted by csv_row.
        if (!m.printed) {
            EXPECT_TRUE(printed.empty());
            continue;
        }
        ASSERT_EQ(printed.size(), result.printed_rows.size());
        // report_line is never reset, so each title is searched for after the previous table; the
        // report must print the tables in result.methods order.
        while (report_line < report.size() &&
               report[report_line].find(m.title) == std::string::npos) {
            ++report_line;
        }
        ASSERT_LT(report_line, report.size()) << "table title not in the report";
        for (const std::vector<std::string>& row : printed) {
            while (!numeric_row(report.at(report_line))) ++report_line;
            // Builds the printed tokens from the CSV text. For a plugged row with length 10,
            // forces 12.34, 56.78, 69.12, the list is {"10.00", "12.3", "56.8*", "69.1", plug
            // length}: size()-2 is the end bearing, which carries the marker.
            std::vector<std::string> expected{fixed(std::strtod(row[4].c_str(), nullptr), 2)};
            if (m.depth_column) expected.push_back(fixed(std::strtod(row[5].c_str(), nullptr), 2));
            for (std::size_t column : {6u, 7u, 8u}) {
                expected.push_back(fixed(std::strtod(row[column].c_str(), nullptr), 1));
            }
            if (m.plug_column) {
                if (row[9] == "1") expected[expected.size() - 2] += '*';
                expected.push_back(fixed(std::strtod(row[10].c_str(), nullptr), 2));
            }
            EXPECT_EQ(blank_separated(report[report_line]), expected) << report[report_line];
            ++report_line;
        }
        ++tables_checked;
    }
    // Every CSV row was consumed, so the table holds no rows beyond methods times increments.
    EXPECT_EQ(csv_row, rows.size());
    EXPECT_GT(tables_checked, 0u);
}

TEST_P(ExportRoundTrip, LoadSettlementCsvRowsAreTheReportsRows) {
    const Result result = run_case(GetParam());
    ASSERT_TRUE(result.completed());
    const std::vector<std::string> report = lines_of(*result.report_text);
    const auto rows = csv_rows(table(csv_tables(result), "load_settlement.csv").text);
    std::size_t line = 0;
    while (line < report.size() &&
           report[line].find("LOAD VERSUS SETTLEMENT CURVE") == std::string::npos) {
        ++line;
    }
    ASSERT_LT(line, report.size());
    // One header row plus one row per curve point; CSV column 0 is not printed, so printed column
    // c matches CSV column c + 1.
    ASSERT_EQ(rows.size(), result.load_settlement.curve.size() + 1);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        while (!numeric_row(report.at(line))) ++line;
        const std::vector<std::string> printed = blank_separated(report[line++]);
        ASSERT_EQ(printed.size(), 4u);
        for (std::size_t c = 0; c < 4; ++c) {
            // E16.4 keeps four significant digits: the CSV value lies within half of the last one.
            const double shown = std::strtod(printed[c].c_str(), nullptr);
            const double exact = std::strtod(rows[i][c + 1].c_str(), nullptr);
            // Half of the fourth significant digit: shown 1234 prints as 0.1234E+04, log10 gives
            // 3.09, floor plus one is 4, and 0.5e-4 * 1e4 = 0.5. A printed zero has no exponent to
            // go by, so the bound is the fixed 0.5e-4.
            const double half_digit =
                shown == 0.0
                    ? 0.5e-4
                    : 0.5e-4 * std::pow(10.0, std::floor(std::log10(std::fabs(shown))) + 1);
            // The 1e-9 factor keeps a difference of exactly half a digit from failing on the
            // rounding of the bound itself.
            EXPECT_LE(std::fabs(exact - shown), half_digit * (1 + 1e-9)) << printed[c];
        }
    }
}

TEST_P(ExportRoundTrip, JsonCarriesTheResultsValuesExactly) {
    const Result result = run_case(GetParam());
    const nlohmann::json doc = nlohmann::json::parse(result_json(result));
    EXPECT_EQ(doc["schema"], "korva-result");
    EXPECT_EQ(doc["schema_version"], kJsonSchemaVersion);
    EXPECT_EQ(doc["status"], 0);
    // Unit system 1 reports forces in kip; any other value is expected as kN.
    EXPECT_EQ(doc["units"]["force"], result.units.system == 1 ? "kip" : "kN");
    ASSERT_EQ(doc["methods"].size(), result.methods.size());
    for (std::size_t i = 0; i < result.methods.size(); ++i) {
        const MethodCapacity& m = result.methods[i];
        const nlohmann::json& rows = doc["methods"][i]["rows"];
        EXPECT_EQ(doc["methods"][i]["id"], m.id);
        for (std::size_t k = 0; k < m.rows.size(); ++k) {
            // Exact equality: parsing the JSON number must give back the very double of the
            // result.
            EXPECT_EQ(rows["ultimate_capacity"][k].get<double>(), m.rows[k].ultimate);
            EXPECT_EQ(rows["plugged"][k].get<bool>(), m.rows[k].plugged);
        }
    }
    const LoadSettlementResult& ls = result.load_settlement;
    const nlohmann::json& jls = doc["load_settlement"];
    ASSERT_EQ(jls["curve"]["head_load"].size(), ls.curve.size());
    for (std::size_t i = 0; i < ls.curve.size(); ++i) {
        EXPECT_EQ(jls["curve"]["head_load"][i].get<double>(), ls.curve[i].head_load);
    }
    // Distributions, verification curves and soil layers are checked by count only.
    ASSERT_EQ(jls["distributions"].size(), ls.distributions.size());
    ASSERT_EQ(doc["verification"].size(), result.verification.size());
    EXPECT_EQ(doc["input"]["soil"].size(), result.input.soil.size());
}

// The test name for each case comes from case_test_name on the case's path.
INSTANTIATE_TEST_SUITE_P(Cases, ExportRoundTrip,
                         ::testing::Values(kExamples / "open-pipe-sand-clay",
                                           kExamples / "closed-pipe-si",
                                           kReference / "r2-concrete-tension-si",
                                           kReference / "r3-h-pile-battered-english"),
                         [](const ::testing::TestParamInfo<fs::path>& param) {
                             return case_test_name(param.param);
                         });

TEST(ExportStoppedRun, JsonSaysStoppedWithTheMessageAndTheTablesHoldOnlyTheirHeaders) {
    const Result result = run_case(kReference / "r6-too-shallow-stop");
    // Status 1 is the stopped run; the JSON must say so and keep the stop message unchanged.
    ASSERT_EQ(result.status, 1);
    const nlohmann::json doc = nlohmann::json::parse(result_json(result));
    EXPECT_EQ(doc["completed"], false);
    EXPECT_EQ(doc["stop_message"], result.stop_message);
    EXPECT_THAT(result.stop_message, ::testing::StartsWith("COMPUTATION DOES NOT PROCEED"));
    EXPECT_TRUE(doc["methods"].empty());
    for (const CsvTable& t : csv_tables(result)) {
        // A stopped run has no rows, so each CSV table is its header line alone.
        EXPECT_EQ(lines_of(t.text).size(), 1u) << t.name;
    }
}

TEST(ExportCsv, VerificationDepthOutsideTheSoilIsOneRowWithoutPoints) {
    const Result result = run_case(kExamples / "closed-pipe-si");
    const auto rows = csv_rows(table(csv_tables(result), "verification_curves.csv").text);
    EXPECT_EQ(rows.front(), (std::vector<std::string>{"curve", "depth_m", "in_range", "point",
                                                      "load_transfer_kPa", "movement_m"}));
    // Rows of a depth outside the soil have in_range "0" and an empty point field; counting them
    // against the curves not in range checks each such curve gives exactly one row.
    std::size_t outside = 0;
    for (const auto& row : rows) {
        if (row[2] == "0") {
            ++outside;
            EXPECT_EQ(row[3], "");
        }
    }
    std::size_t expected_outside = 0;
    for (const TzCurve& c : result.verification) expected_outside += c.in_range ? 0 : 1;
    // The example must have at least one curve outside the soil, or the count check would prove
    // nothing.
    EXPECT_GT(expected_outside, 0u);
    EXPECT_EQ(outside, expected_outside);
}

TEST(ExportCsv, WholeNumbersTakeTheFastPathWithTheSameTextAsToChars) {
    // Around the limits of the integer path: 1e5 reads shorter as "1e+05", -0 keeps its sign.
    for (double value : {0.0, -0.0, 1.0, -1.0, 55.0, 99999.0, -99999.0, 100000.0, -100000.0, 1.0e15,
                         0.5, 99999.5, 1.0e-7, 12345.678}) {
        char fast[32];
        char general[32];
        // The expected text is std::to_chars in its shortest form; both buffers have 32 bytes,
        // enough for any double.
        const std::string_view expected(general, std::to_chars(general, general + 32, value).ptr);
        EXPECT_EQ(std::string_view(fast, exporting::shortest_digits(fast, value)), expected)
            << value;
    }
}

TEST(ExportCsv, BatchSummaryQuotesTextsAndLeavesMissingValuesEmpty) {
    // Fields in order are input name, status, message, unit system, force unit and one ultimate
    // per method; only methods 0 and 3 get values, and the rest are expected as empty fields.
    RunSummary english{"pier 1, north.inp", 0, "", 1, "kip", {}};
    english.ultimate.resize(korva::method_rows().size());
    english.ultimate[0] = 353.25;
    english.ultimate[3] = 0.1;
    const RunSummary stopped{"r6/", 1, "COMPUTATION \"STOPPED\"", 2, "kN", {}};
    const RunSummary missing{"nothere", -1, "no such file or directory", 0, "", {}};
    // Texts with a comma or quote are quoted and inner quotes doubled; status -1, unit system 0
    // and an empty force unit all come out as empty fields.
    EXPECT_EQ(
        batch_summary_csv({english, stopped, missing}),
        "input,status,message,unit_system,force_unit,fhwa_ultimate_capacity,"
        "usace_ultimate_capacity,revised_lambda_ultimate_capacity,api_rp_2a_ultimate_capacity,"
        "general_ultimate_capacity,ngi_ultimate_capacity,icp_mtd_ultimate_capacity,"
        "fugro_ultimate_capacity,uwa_ultimate_capacity\n"
        "\"pier 1, north.inp\",0,,1,kip,353.25,,,0.1,,,,,\n"
        "r6/,1,\"COMPUTATION \"\"STOPPED\"\"\",2,kN,,,,,,,,,\n"
        "nothere,,no such file or directory,,,,,,,,,,,\n");
}

TEST(ExportFiles, AFileThatCannotBeWrittenIsAnErrorNamingIt) {
    WorkDir work("export-files");
    const Result result = run_case(kExamples / "open-pipe-sand-clay");
    std::string error;
    ASSERT_TRUE(write_csv_files(result, work.path() / "tables", &error)) << error;
    EXPECT_EQ(read_file(work.path() / "tables" / "capacity.csv"),
              table(csv_tables(result), "capacity.csv").text);
    ASSERT_TRUE(write_json_file(result, work.path() / "r.json", &error)) << error;
    EXPECT_EQ(read_file(work.path() / "r.json"), result_json(result) + "\n");

    // "plain" is an ordinary file, so using it as a directory must fail with the system's reason.
    write_file(work.path() / "plain", "x");
    EXPECT_FALSE(write_csv_files(result, work.path() / "plain", &error));
    EXPECT_THAT(error, ::testing::HasSubstr("plain"));
    EXPECT_THAT(error, ::testing::HasSubstr("(Not a directory)"));
    // The system's reason for a file that cannot be created.
    EXPECT_FALSE(write_json_file(result, work.path() / "missing" / "r.json", &error));
    EXPECT_EQ(error, (work.path() / "missing" / "r.json").string() +
                         ": cannot write the file (No such file or directory)");
    // Here the parent exists but is a file, and the message is the reason alone, without the
    // "cannot write the file" text.
    EXPECT_FALSE(write_json_file(result, work.path() / "plain" / "r.json", &error));
    EXPECT_EQ(error, (work.path() / "plain" / "r.json").string() + ": Not a directory");
    // A table that is not a plain file is refused and the set is not written: the tables that
    // were there stay as they were.
    const fs::path tables = work.path() / "tables";
    write_file(tables / "capacity.csv", "previous");
    // The earlier successful write made tz_curves.csv a file; it is replaced by a directory of the
    // same name to make that one table impossible to write.
    fs::remove(tables / "tz_curves.csv");
    fs::create_directory(tables / "tz_curves.csv");
    EXPECT_FALSE(write_csv_files(result, tables, &error));
    EXPECT_EQ(error, (tables / "tz_curves.csv").string() +
                         ": not a regular file (a directory); name a file to write");
    EXPECT_EQ(read_file(tables / "capacity.csv"), "previous");
    // The directory in the table's place is left untouched, with nothing written inside it.
    EXPECT_TRUE(fs::is_empty(tables / "tz_curves.csv"));
    for (const auto& entry : fs::directory_iterator(tables)) {
        // A name starting with a dot would be a leftover temporary from the refused write.
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();  // no temporary
    }
}

TEST(ExportFiles, ValuesThatAreNotFiniteAreEmptyFieldsAndNullAndAreListed) {
    Result result = run_case(kExamples / "closed-pipe-si");
    // The unaltered result has no non-finite values, so everything found later comes from the
    // values set below.
    ASSERT_TRUE(non_finite_values(result).empty());
    EXPECT_EQ(non_finite_text(result), "");
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    ASSERT_GE(result.methods.size(), 2u);
    CapacityRow& row = result.methods[0].rows.at(3);
    // Two values in the same row (method 0, row index 3) are made non-finite, a negative NaN and
    // an infinity, to check that both signs and both kinds are handled.
    row.skin_friction = -nan;
    row.ultimate = inf;
    result.methods[1].rows.at(5).end_bearing = -inf;
    ASSERT_FALSE(result.load_settlement.curve.empty());
    result.load_settlement.curve[0].head_load = nan;
    ASSERT_FALSE(result.verification.empty());
    ASSERT_FALSE(result.verification[0].points.empty());
    result.verification[0].points[0].movement = inf;

    const std::string capacity = table(csv_tables(result), "capacity.csv").text;
    EXPECT_EQ(capacity.find("nan"), std::string::npos);
    EXPECT_EQ(capacity.find("inf"), std::string::npos);
    const std::vector<std::string> rows = lines_of(capacity);
    const std::vector<std::string> fields = split(rows.at(4), ',');  // FHWA, penetration 4
    ASSERT_EQ(fields.size(), 12u);
    EXPECT_EQ(fields[0], "1");
    EXPECT_EQ(fields[2], "4");
    EXPECT_EQ(fields[6], "");  // skin friction
    // End bearing of that row is untouched, so it must still be written; only the non-finite
    // fields are empty.
    EXPECT_NE(fields[7], "");  // end bearing
    EXPECT_EQ(fields[8], "");  // ultimate
    const std::string settlement = table(csv_tables(result), "load_settlement.csv").text;
    EXPECT_EQ(split(lines_of(settlement).at(1), ',').at(1), "");

    const nlohmann::json doc = nlohmann::json::parse(result_json(result));
    EXPECT_TRUE(doc["methods"][0]["rows"]["skin_friction"][3].is_null());
    EXPECT_TRUE(doc["methods"][0]["rows"]["ultimate_capacity"][3].is_null());
    EXPECT_TRUE(doc["load_settlement"]["curve"]["head_load"][0].is_null());

    // The NaN is set on the summary, not on the result, so it is not among the five values found
    // below.
    RunSummary summary = run_summary("job", result);
    summary.ultimate[0] = nan;
    const std::vector<std::string> summary_rows = lines_of(batch_summary_csv({summary}));
    EXPECT_EQ(split(summary_rows.at(1), ',').at(5), "");  // fhwa_ultimate_capacity

    const std::vector<NonFiniteValue> found = non_finite_values(result);
    // Five values were made non-finite: two in FHWA row 4, one in USACE row 6, one head load and
    // one movement.
    ASSERT_EQ(found.size(), 5u);
    EXPECT_EQ(found[0].method_id, 1);
    EXPECT_EQ(found[0].place, "FHWA");
    EXPECT_EQ(found[0].quantity, "skin_friction");
    EXPECT_EQ(found[0].row, 4);
    EXPECT_EQ(found[0].at, row.length_below_ground);
    EXPECT_EQ(found[1].quantity, "ultimate_capacity");
    EXPECT_EQ(found[2].place, "USACE");
    EXPECT_EQ(found[2].quantity, "end_bearing");
    EXPECT_EQ(found[3].place, "load-settlement");
    EXPECT_EQ(found[3].quantity, "head_load");
    EXPECT_EQ(found[4].place, "verification curve 1");
    // Places that are not a method carry method id 0.
    EXPECT_EQ(found[4].method_id, 0);
    // Values in the same row share one line with a count, so five values give four lines.
    EXPECT_EQ(non_finite_text(result),
              "  FHWA, penetration 4 (3 m below ground): skin_friction is not finite (2 values "
              "in all)\n"
              "  USACE, penetration 6 (5 m below ground): end_bearing is not finite\n"
              "  load-settlement (USACE), tip movement 1 (0.002 m): head_load is not finite\n"
              "  verification curve 1, point 1: movement is not finite\n");
}

}  // namespace
}  // namespace korva::testing
