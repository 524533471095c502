// A job file that cannot run stops before anything runs, with the file, the line and the field's
// path: one case per kind of problem, each with its exact message, in TOML and in JSON.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korva/job.hpp"

namespace korva::testing {
namespace {

// A job that runs; each case below changes one line of it (line numbers as in the file).
const std::string kJob = R"(units = "english"
[pile]
type = "open-pipe"
outside_diameter = 24.0
inside_diameter = 22.5
elastic_modulus = 29000000.0
length = 50.0
[analysis]
increment = 0.5
tables = ["api-rp2a"]
[water_table]
depth = 25.0
[[layers]]
top = 0.0
bottom = 25.0
soil = "sand"
unit_weight = 115.0
friction_angle = [32, 34]
[[layers]]
top = 25.0
bottom = 70.0
soil = "clay"
unit_weight = [117.4, 122.4]
undrained_strength = [1500, 3000]
)";

// kJob with line `line` (from 1) replaced by `text` (empty: removed).
std::string with_line(int line, const std::string& text) {
    // with_line walks kJob one line at a time, numbering lines from 1. It copies each line with
    // its own '\n', puts text in place of the numbered line, or drops that line when text is
    // empty. A text that holds its own '\n', as in the "given twice" case, adds a line, so every
    // later line moves down by one.
    std::string out;
    int n = 0;
    std::size_t start = 0;
    while (start < kJob.size()) {
        // kJob ends in a newline, so here each search finds the end of a whole line, and the
        // substring below keeps that newline.
        const std::size_t end = kJob.find('\n', start);
        ++n;
        if (n != line) {
            out += kJob.substr(start, end - start + 1);
        } else if (!text.empty()) {
            // The replacement gets its own newline, so the result keeps the one-line-per-record
            // shape that the expected line numbers count on.
            out += text + "\n";
        }
        // After the last line, start equals kJob.size() and the loop ends.
        start = end + 1;
    }
    return out;
}

// The file name follows the syntax, so each message begins with job.toml or job.json as the cases
// expect.
std::string error_of(const std::string& text, JobSyntax syntax = JobSyntax::toml) {
    std::string error;
    const std::optional<JobSpec> spec =
        parse_job(text, syntax, syntax == JobSyntax::toml ? "job.toml" : "job.json", &error);
    // The two results of parse_job must agree: a spec exactly when there is no error text, so an
    // empty return means the job was read.
    EXPECT_EQ(spec.has_value(), error.empty());
    return error;
}

// Every case below changes one line of kJob, so kJob itself must read without a problem; otherwise
// its own messages would be mixed into each expected text.
TEST(JobErrors, TheBaseJobIsRight) {
    EXPECT_EQ(error_of(kJob), "");
}

TEST(JobErrors, EachProblemNamesTheFileTheLineAndTheField) {
    struct Case {
        const char* kind;
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"unknown field", with_line(17, "unit_wieght = 115.0"),
         "job.toml:13: layers[1].unit_weight: missing (required)\n"
         "job.toml:17: layers[1].unit_wieght: unknown field\n"},
        {"unknown table", kJob + "[loads]\nhead = 100\n", "job.toml:25: loads: unknown field\n"},
        {"wrong type", with_line(7, "length = \"fifty\""),
         "job.toml:7: pile.length: expected a number, found the text \"fifty\"\n"},
        {"wrong type of a list", with_line(10, "tables = \"api-rp2a\""),
         "job.toml:10: analysis.tables: expected a list, found the text \"api-rp2a\"\n"},
        {"a word that is not one", with_line(3, "type = \"pipe\""),
         "job.toml:3: pile.type: \"pipe\" is not one of open-pipe, closed-pipe, timber, concrete, "
         "step-taper, uniform-taper, h-pile, monotube-taper\n"},
        {"missing required field", with_line(6, ""),
         "job.toml:2: pile.elastic_modulus: missing (required)\n"},
        {"missing units", with_line(1, ""), "job.toml:1: units: missing (required)\n"},
        {"out of range", with_line(6, "elastic_modulus = 0"),
         "job.toml:6: pile.elastic_modulus: 0.0 is out of range (above 0)\n"},
        {"friction angle out of range", with_line(18, "friction_angle = [32, 95]"),
         "job.toml:18: layers[1].friction_angle: 95.0 is out of range (0 to below 90 degrees)\n"},
        {"a code where a word belongs", with_line(18, "earth_pressure_coefficient = 0"),
         "job.toml:18: layers[1].earth_pressure_coefficient: 0.0 is out of range (leave the "
         "field out, or write \"program\", for the program's value)\n"},
        {"bottom above top", with_line(21, "bottom = 12.0"),
         "job.toml:21: layers[2].bottom: 12.0 is above top 25.0\n"},
        {"overlapping layers", with_line(20, "top = 20.0"),
         "job.toml:20: layers[2].top: 20.0 overlaps layers[1], which ends at 25.0\n"},
        {"a gap between layers", with_line(20, "top = 30.0"),
         "job.toml:20: layers[2].top: 30.0 leaves a gap below layers[1], which ends at 25.0\n"},
        {"water table below the profile", with_line(12, "depth = 80.0"),
         "job.toml:12: water_table.depth: 80.0 is outside the soil profile (0.0 to above "
         "70.0)\n"},
        {"a layer lighter than the engine's water table mark above the water",
         with_line(17, "unit_weight = [70.0, 115.0]"),
         "job.toml:17: layers[1].unit_weight: at 0.0 ft it is under 75.0 pcf above the water "
         "table, which the engine would put there\n"},
        {"a layer under water lighter than water", with_line(23, "unit_weight = [117.4, 60.0]"),
         "job.toml:23: layers[2].unit_weight: at 70.0 ft it is not above the unit weight of "
         "water (62.4)\n"},
        {"a sand layer with a remolded strength", with_line(18, "remolded_strength = 500"),
         "job.toml:18: layers[1].remolded_strength: a sand layer has no remolded strength (its "
         "column holds the blow count)\n"},
        {"a field of a pipe that its type gives", with_line(4, "end = \"closed\""),
         "job.toml:4: pile.end: a open-pipe pile is open or closed by its type\n"},
        {"a pile type that needs its end", with_line(3, "type = \"concrete\""),
         "job.toml:2: pile.end: missing (required for a concrete pile: \"open\" or \"closed\")\n"},
        {"a whole number expected",
         kJob.substr(0, kJob.find("[water_table]")) + "print_interval = 2.5\n" +
             kJob.substr(kJob.find("[water_table]")),
         "job.toml:11: analysis.print_interval: expected a whole number, found the number 2.5\n"},
        {"a date", with_line(7, "length = 2024-03-05"),
         "job.toml:7: \"2024-03-05\" is a date or time, which no field of a job file takes\n"},
        {"TOML syntax", with_line(7, "length 50.0"), "job.toml:7: expected '=' after the key\n"},
        {"a key given twice", with_line(7, "length = 50.0\nlength = 60.0"),
         "job.toml:8: \"length\" is given twice\n"},
    };
    // On a mismatch, the kind and the whole text are printed, so the changed line can be seen.
    for (const Case& c : cases) {
        EXPECT_EQ(error_of(c.text), c.message) << c.kind << "\n" << c.text;
    }
}

// The same kinds of check in JSON, where a field's line is the line of its key, or of the value
// for a syntax error.
TEST(JobErrors, JsonNamesTheLineToo) {
    struct Case {
        const char* kind;
        std::string text;
        std::string message;
    };
    const std::string head =
        "{\n  \"units\": \"si\",\n  \"pile\": {\"type\": \"concrete\", \"end\": \"closed\",\n    "
        "\"outside_diameter\": 400,\n"
        "    \"elastic_modulus\": 30000000, \"length\": 12},\n"
        "  \"analysis\": {\"increment\": 0.1},\n";
    const std::vector<Case> cases = {
        {"right",
         head + "  \"layers\": [{\"top\": 0, \"bottom\": 20, \"soil\": \"clay\",\n"
                "    \"unit_weight\": 18}]\n}\n",
         ""},
        {"unknown field",
         head + "  \"layers\": [{\"top\": 0, \"bottom\": 20, \"soil\": \"clay\",\n"
                "    \"unit_weight\": 18, \"colour\": \"grey\"}]\n}\n",
         "job.json:8: layers[1].colour: unknown field\n"},
        {"wrong type",
         head + "  \"layers\": [{\"top\": 0, \"bottom\": \"deep\", \"soil\": \"clay\",\n"
                "    \"unit_weight\": 18}]\n}\n",
         "job.json:7: layers[1].bottom: expected a number, found the text \"deep\"\n"},
        {"no layers", head + "  \"layers\": []\n}\n",
         "job.json:7: layers: no layer given; at least one is needed\n"},
        {"null", head + "  \"water_table\": null,\n  \"layers\": []\n}\n",
         "job.json:7: null is not a value of a job file; leave the field out\n"},
        {"syntax", head + "  \"layers\": [\n}\n", "job.json:8: expected a value, found '}'\n"},
    };
    // Each JSON case is read with error_of under the name job.json.
    for (const Case& c : cases) {
        EXPECT_EQ(error_of(c.text, JobSyntax::json), c.message) << c.kind << "\n" << c.text;
    }
}

// A job built in C++ is checked before it runs: its run stops with the problems as its message.
TEST(JobErrors, ACheckedJobOfTheApiStopsBeforeTheEngineRuns) {
    // A JobSpec built in C++ gets no parsing; the other fields keep their defaults, and check_job
    // must still accept it.
    JobSpec spec;
    spec.pile.outside_diameter = 24.0;
    spec.pile.elastic_modulus = 29e6;
    spec.pile.length = 50.0;
    spec.analysis.increment = 0.5;
    LayerSpec sand;
    sand.bottom = 70.0;
    // One value for both ends of the layer: 120 at the top and at the bottom.
    sand.unit_weight = LayerValue::constant(LayerEnd::of(120.0));
    spec.layers.push_back(sand);
    EXPECT_EQ(check_job(spec), std::vector<std::string>{});
    EXPECT_TRUE(run(spec).completed());
    // The layer's top stays at 0.0, so a bottom of -1.0 lies above it. run then returns
    // kStatusStopped with the problem text as its message, ending in a newline, and no report.
    spec.layers[0].bottom = -1.0;
    const Result stopped = run(spec);
    EXPECT_EQ(stopped.status, kStatusStopped);
    EXPECT_EQ(stopped.stop_message, "layers[1].bottom: -1.0 is above top 0.0\n");
    EXPECT_FALSE(stopped.report_text.has_value());
}

}  // namespace
}  // namespace korva::testing
