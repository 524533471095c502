// Capacity against pile length: each length is a run of its own (the study equals separate runs
// of the input with its pile length changed by hand), the pile record is found however the input
// spreads it over lines, failures name the length, and the load is placed on the study.
#include "korva/length_study.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "korva/korva.hpp"
#include "support/work_dir.hpp"

namespace korva::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(KORVA_TEST_DATA_DIR).parent_path() / "examples";

// The input with the text `from` of its pile record replaced by `to` (the test's own edit).
std::string edited(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string number(double value) {
    std::string text = std::to_string(value);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

// The cone-data example (API, NGI, ICP/MTD, Fugro, UWA selected; FHWA, USACE and Revised Lambda
// run unprinted): 30 in open pipe, 50 ft, no stickup. Its pile record reads
// "0, 0, 30, 28.5, 29000000, 50, 0".
TEST(LengthStudy, EqualsSeparateRunsOfThePileEndingAtEachLength) {
    const fs::path dir = kExamples / "blow-count-cpt-english";
    const std::string input = read_file(dir / "pile.inp");
    const std::string cpt = read_file(dir / "pile.cpt");
    const std::vector<double> lengths = {12.0, 25.0, 38.0, 50.0, 61.0, 72.0};

    // From the files its names.dat names, on three threads.
    const LengthStudy study = length_study(job_from_directory(dir), lengths, 3);
    ASSERT_TRUE(study.completed()) << study.stop_message;
    EXPECT_EQ(study.lengths, lengths);
    EXPECT_EQ(study.units.system, 1);
    for (int id : {1, 4, 6, 7, 8, 9}) ASSERT_NE(study.method(id), nullptr) << id;
    EXPECT_FALSE(study.method(1)->printed);
    EXPECT_TRUE(study.method(6)->printed);

    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const std::string pile = "29000000, " + number(lengths[i]) + ", 0";
        const Result alone =
            run(job_from_texts(edited(input, "29000000, 50, 0", pile), cpt, "pile.inp"));
        ASSERT_TRUE(alone.completed()) << alone.stop_message;
        for (const MethodCapacity& m : alone.methods) {
            SCOPED_TRACE(m.name + " at " + number(lengths[i]) + " ft");
            const MethodLengthStudy* column = study.method(m.id);
            ASSERT_NE(column, nullptr);
            const LengthCapacity& row = column->rows[i];
            const CapacityRow& tip = m.rows.back();
            EXPECT_EQ(row.length, lengths[i]);
            EXPECT_EQ(row.tip_length, lengths[i]);
            EXPECT_EQ(row.skin_friction, tip.skin_friction);
            EXPECT_EQ(row.end_bearing, tip.end_bearing);
            EXPECT_EQ(row.ultimate, tip.ultimate);
            EXPECT_EQ(row.plugged, tip.plugged);
        }
    }

    // What the study is for: at 25 ft the 50 ft pile's table row is not the 25 ft pile's
    // capacity for the methods whose friction depends on the distance to the tip.
    const Result full = run(job_from_texts(input, cpt, "pile.inp"));
    ASSERT_TRUE(full.completed());
    for (int id : {6, 8}) {
        const double row_25 = full.method(id)->rows[25].ultimate;
        EXPECT_GT(std::abs(study.method(id)->rows[1].ultimate - row_25), 0.05 * row_25) << id;
    }
    EXPECT_EQ(study.method(4)->rows[1].ultimate, full.method(4)->rows[25].ultimate);

    // The same study on one thread and from the texts.
    const LengthStudy serial = length_study(job_from_texts(input, cpt, "pile.inp"), lengths, 1);
    ASSERT_TRUE(serial.completed());
    for (std::size_t j = 0; j < study.methods.size(); ++j) {
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            EXPECT_EQ(serial.methods[j].rows[i].ultimate, study.methods[j].rows[i].ultimate);
        }
    }
}

TEST(LengthStudy, FindsThePileRecordHoweverTheInputWritesIt) {
    const std::string head = "Title\nDesigner\nJob\n";
    struct Case {
        std::string input;
        double length;
        std::string expected;  // the input as changed; empty: refused
    };
    const std::vector<Case> cases = {
        // Stickup kept: the pile length is the embedded length plus 5.
        {head + " 1, 5, 4, 0   units\n 0, 0, 24, 23, 29000000, 60, 5   pile (ft)\n0 0 0\n", 40.0,
         head + " 1, 5, 4, 0   units\n 0, 0, 24, 23, 29000000, 45, 5   pile (ft)\n0 0 0\n"},
        // Records over several lines, blank lines between values, tabs, a D exponent, CRLF.
        {"\xEF\xBB\xBFT\r\nD\r\nJ\r\n1 5\r\n\r\n4 0 -- 9 9\r\n0 0\t24 23 2.9E7\r\n60.0 0.5D1\r\n",
         12.5,
         "\xEF\xBB\xBFT\r\nD\r\nJ\r\n1 5\r\n\r\n4 0 -- 9 9\r\n0 0\t24 23 2.9E7\r\n17.5 0.5D1\r\n"},
        // A comment after record 4's last value holds numbers: they are not the pile record's.
        {head + "1 5 4 0  7 8 9 10 11\n0 0 24 23 29000000 60 0\n", 33.25,
         head + "1 5 4 0  7 8 9 10 11\n0 0 24 23 29000000 33.25 0\n"},
        {head + "1 5 4 0\n0 0 24 23 29000000 60\n", 40.0, ""},       // ends early
        {head + "1 5 4 0\n0 0 24 23 29000000 60 five\n", 40.0, ""},  // stickup not a number
        {"Title\nDesigner\n", 40.0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        std::string error;
        const std::optional<std::string> changed = with_embedded_length(c.input, c.length, &error);
        if (c.expected.empty()) {
            EXPECT_FALSE(changed);
            EXPECT_FALSE(error.empty());
        } else {
            ASSERT_TRUE(changed) << error;
            EXPECT_EQ(*changed, c.expected);
        }
    }
}

TEST(LengthStudy, StopsWithTheReasonAndTheLength) {
    const std::string input = read_file(kExamples / "open-pipe-sand-clay" / "pile.inp");
    const Job job = job_from_texts(input, {}, "pile.inp");
    struct Case {
        std::vector<double> lengths;
        std::string message;  // a part of the stop message
    };
    const std::vector<Case> cases = {
        {{}, "no pile length to study"},
        {{20.0, -5.0}, "a pile length of -5 cannot be studied"},
        {{20.0, std::nan("")}, "cannot be studied"},
        // The soil profile (100 ft) must reach the tip plus two diameters.
        {{40.0, 99.0}, "embedded length 99 ft: COMPUTATION DOES NOT PROCEED BECAUSE THE DEEPEST"},
    };
    for (const Case& c : cases) {
        const LengthStudy study = length_study(job, c.lengths);
        EXPECT_FALSE(study.completed());
        EXPECT_NE(study.stop_message.find(c.message), std::string::npos) << study.stop_message;
    }
    // A job whose input cannot be read stops as its run does.
    WorkDir work("length-study-missing");
    const LengthStudy missing = length_study(job_from_directory(work.path()), {20.0});
    EXPECT_FALSE(missing.completed());
    EXPECT_EQ(missing.stop_message, run(job_from_directory(work.path())).stop_message);
    EXPECT_FALSE(missing.stop_message.empty());
}

TEST(LengthStudy, PlacesTheLoadOnTheShortestPileAndNamesTheShortfalls) {
    MethodLengthStudy m;
    const std::vector<std::pair<double, double>> rows = {
        {10, 100}, {20, 250}, {30, 310}, {40, 290}, {50, 280}, {60, 330}, {70, 299}, {80, 400}};
    for (const auto& [length, ultimate] : rows) {
        LengthCapacity row;
        row.length = length;
        row.ultimate = ultimate;
        m.rows.push_back(row);
    }
    const LoadCarried carried = load_carried(m, 300.0);
    ASSERT_TRUE(carried.shortest);
    EXPECT_EQ(*carried.shortest, 30.0);
    ASSERT_EQ(carried.shortfalls.size(), 2u);
    EXPECT_EQ(carried.shortfalls[0].from, 40.0);
    EXPECT_EQ(carried.shortfalls[0].to, 50.0);
    EXPECT_EQ(carried.shortfalls[1].from, 70.0);
    EXPECT_EQ(carried.shortfalls[1].to, 70.0);
    EXPECT_EQ(*load_carried(m, 100.0).shortest, 10.0);  // reached exactly
    EXPECT_TRUE(load_carried(m, 100.0).shortfalls.empty());
    EXPECT_FALSE(load_carried(m, 401.0).shortest);
}

TEST(LengthStudy, RangesAndTables) {
    const std::vector<double> tenths = length_range(0.1, 3.0, 0.1);
    ASSERT_EQ(tenths.size(), 30u);  // 3.0 itself, within the step's tolerance
    EXPECT_DOUBLE_EQ(tenths.back(), 3.0);
    EXPECT_EQ(length_range(5, 64, 1).size(), 60u);
    EXPECT_EQ(length_range(5, 5, 1), std::vector<double>{5.0});
    EXPECT_TRUE(length_range(5, 4, 1).empty());
    EXPECT_TRUE(length_range(5, 10, 0).empty());
    EXPECT_TRUE(length_range(0, 1e9, 1e-3).empty());  // too many lengths

    const std::string input = read_file(kExamples / "closed-pipe-si" / "pile.inp");
    const LengthStudy study = length_study(job_from_texts(input, {}, "pile.inp"), {5.0, 8.0});
    ASSERT_TRUE(study.completed()) << study.stop_message;
    const std::string csv = length_study_csv(study);
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "method_id,method,embedded_length_m,tip_length_m,skin_friction_kN,end_bearing_kN,"
              "ultimate_capacity_kN,plugged");
    // The selected methods only (FHWA, USACE, API RP-2A), one row per length.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 3 * 2);
    EXPECT_NE(csv.find("\n4,API RP-2A,8,8,"), std::string::npos) << csv;
    EXPECT_EQ(csv.find("Revised Lambda"), std::string::npos);
    const std::string json = length_study_json(study);
    EXPECT_NE(json.find("\"units\": {\"length\": \"m\", \"force\": \"kN\"}"), std::string::npos);
    EXPECT_NE(json.find("\"name\": \"USACE\""), std::string::npos);
    EXPECT_NE(json.find("{\"embedded_length\": 5, \"tip_length\": 5, \"skin_friction\": "),
              std::string::npos)
        << json;
}

// The demo job, 60 lengths on every core: the time is printed (the target is 50 ms on 8 cores;
// bench/length_study_bench.cpp measures it in an optimised build).
TEST(LengthStudy, SixtyLengthsOfTheDemo) {
    const Job job = job_from_directory(kExamples / "open-pipe-sand-clay");
    const std::vector<double> lengths = length_range(5, 64, 1);
    const auto start = std::chrono::steady_clock::now();
    const LengthStudy study = length_study(job, lengths);
    const auto ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(study.completed()) << study.stop_message;
    EXPECT_EQ(study.methods.front().rows.size(), 60u);
    std::printf("60-length study of the demo: %.1f ms\n", ms);
}

}  // namespace
}  // namespace korva::testing
