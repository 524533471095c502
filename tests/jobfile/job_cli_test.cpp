// Job files as a user types them: `korva run job.toml` gives the report of the deck it stands
// for, the examples of docs/job-format.md run and pass the JSON Schema, `korva init` writes a job
// file with the water table where the starter's deck has it, and `korva convert` goes both ways,
// never over a file, and names what a deck cannot keep.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include "korva/job.hpp"
#include "support/command.hpp"
#include "support/work_dir.hpp"

namespace korva::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = fs::path(KORVA_TEST_DATA_DIR).parent_path();

// The report after its header (the header names the input file and the time of the run).
std::string report_body(const fs::path& report) {
    const std::string text = read_file(report);
    const std::size_t date = text.find("Date:");
    return date == std::string::npos ? text : text.substr(text.find('\n', date));
}

// Every bundled example's job.toml runs as its deck does: the same report after the header,
// the same plot data file; and so does its JSON.
TEST(JobCli, EachExampleRunsFromItsJobFileAsFromItsDeck) {
    int examples = 0;
    for (const auto& entry : fs::directory_iterator(kRoot / "examples")) {
        if (!fs::exists(entry.path() / "job.toml")) continue;
        ++examples;
        SCOPED_TRACE(entry.path().filename().string());
        WorkDir work("job-cli-example-" + entry.path().filename().string());
        work.copy_files_from(entry.path());
        ASSERT_EQ(korva(work.path(), {"run", "pile.inp"}).status, 0);
        const Command job = korva(work.path(), {"run", "job.toml"});
        ASSERT_EQ(job.status, 0) << job.err;
        EXPECT_NE(job.out.find("report:         " + (work.path() / "job.out").string()),
                  std::string::npos)
            << job.out;
        EXPECT_EQ(report_body(work.path() / "job.out"), report_body(work.path() / "pile.out"));
        EXPECT_EQ(read_file(work.path() / "job.plt"), read_file(work.path() / "pile.plt"));
        EXPECT_NE(read_file(work.path() / "job.out").find("Name of input data file     : job.toml"),
                  std::string::npos);

        ASSERT_EQ(korva(work.path(), {"convert", "job.toml", "--to", "json"}).status, 0);
        ASSERT_EQ(korva(work.path(), {"run", "job.json", "--report", "from-json.out"}).status, 0);
        EXPECT_EQ(report_body(work.path() / "from-json.out"),
                  report_body(work.path() / "pile.out"));
    }
    EXPECT_EQ(examples, 3);
}

// The fenced block of `language` after `heading` in a Markdown text.
std::string block_after(const std::string& doc, const std::string& heading,
                        const std::string& language) {
    const std::size_t at = doc.find(heading);
    if (at == std::string::npos) return {};
    const std::size_t open = doc.find("```" + language + "\n", at);
    const std::size_t start = open + 4 + language.size();
    return doc.substr(start, doc.find("```\n", start) - start);
}

// The examples of docs/job-format.md run, and every JSON job (the SI example, the English one
// converted, the starter jobs, the bundled examples) passes docs/job.schema.json.
TEST(JobCli, TheDocumentedExamplesRunAndPassTheSchema) {
    const std::string doc = read_file(kRoot / "docs" / "job-format.md");
    WorkDir work("job-cli-docs");
    write_file(work.path() / "english.toml",
               block_after(doc, "## Example (English units)", "toml"));
    write_file(work.path() / "si.json", block_after(doc, "## Example (SI units)", "json"));
    for (const char* file : {"english.toml", "si.json"}) {
        const Command run = korva(work.path(), {"run", file});
        EXPECT_EQ(run.status, 0) << file << run.err;
        if (std::string(file) == "english.toml") {  // its cone data come from the job file
            EXPECT_NE(
                run.out.find("CPT data file:  " + (work.path() / file).string() + " (5 points)"),
                std::string::npos)
                << run.out;
        }
        const fs::path report = work.path() / fs::path(file).replace_extension(".out");
        EXPECT_EQ(read_file(report).find("STOPPED"), std::string::npos) << file;
    }
    // The English example cuts its sand at the water table: a pair of points at 10 ft.
    ASSERT_EQ(korva(work.path(), {"convert", "english.toml", "--to", "inp"}).status, 0);
    const std::string deck = read_file(work.path() / "english.inp");
    EXPECT_NE(deck.find(" 10, 1, 0, 117.33333333333333, 33, 0"), std::string::npos) << deck;
    EXPECT_NE(deck.find(" 10, 1, 0, 54.93333333333333, 33, 0"), std::string::npos) << deck;

    std::vector<std::string> jsons = {"si.json"};
    const auto to_json = [&](const fs::path& job, const std::string& name) {
        ASSERT_EQ(korva(work.path(), {"convert", job.string(), "--to", "json", "-o", name}).status,
                  0);
        jsons.push_back(name);
    };
    to_json(work.path() / "english.toml", "english.json");
    for (const char* units : {"english", "si"}) {
        const fs::path starter = work.path() / (std::string("starter-") + units);
        std::vector<std::string> args = {"init", starter.string()};
        if (std::string(units) == "si") args.push_back("--si");
        ASSERT_EQ(korva(work.path(), args).status, 0);
        to_json(starter / "job.toml", std::string("starter-") + units + ".json");
    }
    for (const char* example :
         {"open-pipe-sand-clay", "closed-pipe-si", "blow-count-cpt-english"}) {
        to_json(kRoot / "examples" / example / "job.toml", std::string(example) + ".json");
    }
    write_file(work.path() / "bad.json", "{\"units\": \"si\", \"pile\": {}, \"colour\": 1}\n");
    const std::string script =
        "import json, sys, jsonschema\n"
        "schema = json.load(open(sys.argv[1]))\n"
        "jsonschema.Draft202012Validator.check_schema(schema)\n"
        "validator = jsonschema.Draft202012Validator(schema)\n"
        "for name in sys.argv[2:]:\n"
        "    errors = list(validator.iter_errors(json.load(open(name))))\n"
        "    print(name, 'valid' if not errors else 'invalid: ' + errors[0].message)\n";
    write_file(work.path() / "validate.py", script);
    std::vector<std::string> args = {"validate.py", (kRoot / "docs" / "job.schema.json").string()};
    args.insert(args.end(), jsons.begin(), jsons.end());
    args.push_back("bad.json");
    const Command check = run_program(work.path(), "python3", args);
    ASSERT_EQ(check.status, 0) << check.err;
    for (const std::string& name : jsons) {
        EXPECT_NE(check.out.find(name + " valid\n"), std::string::npos) << check.out;
    }
    EXPECT_NE(check.out.find("bad.json invalid: "), std::string::npos) << check.out;
}

// korva init writes job.toml beside the deck: the same job, its sand as heavy down to the water
// table at the top of the clay, and it runs as the deck does.
TEST(JobCli, InitWritesAJobFileThatIsTheStartersDeck) {
    for (const bool si : {false, true}) {
        WorkDir work(si ? "job-cli-init-si" : "job-cli-init");
        std::vector<std::string> args = {"init", "starter"};
        if (si) args.push_back("--si");
        const Command init = korva(work.path(), args);
        ASSERT_EQ(init.status, 0) << init.err;
        EXPECT_NE(init.out.find("job.toml   the same job as a job file"), std::string::npos);
        const fs::path dir = work.path() / "starter";
        std::string error;
        const std::optional<JobSpec> job = read_job_file((dir / "job.toml").string(), &error);
        ASSERT_TRUE(job.has_value()) << error;
        ASSERT_TRUE(job->water_table.has_value());
        EXPECT_EQ(job->water_table->depth, si ? 7.5 : 25.0);
        EXPECT_EQ(job->layers[0].unit_weight,
                  LayerValue::linear(si ? 18.0 : 115.0, si ? 18.0 : 115.0));
        std::vector<std::string> losses;
        std::optional<JobSpec> deck = job_from_deck(
            read_file(dir / "pile.inp"), read_file(dir / "pile.cpt"), "pile.inp", &losses, &error);
        ASSERT_TRUE(deck.has_value()) << error;
        EXPECT_EQ(losses, std::vector<std::string>{});
        JobSpec named = *job;
        for (LayerSpec& layer : named.layers) layer.name.clear();
        EXPECT_EQ(job_to_toml(*deck), job_to_toml(named));

        ASSERT_EQ(korva(work.path(), {"run", "starter"}).status, 0);
        ASSERT_EQ(korva(work.path(), {"run", "starter/job.toml"}).status, 0);
        EXPECT_EQ(report_body(dir / "job.out"), report_body(dir / "pile.out"));
        EXPECT_EQ(read_file(dir / "job.plt"), read_file(dir / "pile.plt"));
    }
}

TEST(JobCli, ConvertGoesBothWaysAndNeverOverAFile) {
    WorkDir work("job-cli-convert");
    // The starter job: a deck with its cone data in pile.cpt beside it.
    ASSERT_EQ(korva(work.path(), {"init", "."}).status, 0);
    fs::remove(work.path() / "job.toml");
    const Command to_toml = korva(work.path(), {"convert", "pile.inp", "--to", "toml"});
    ASSERT_EQ(to_toml.status, 0) << to_toml.err;
    EXPECT_EQ(to_toml.out, "korva: wrote pile.toml from pile.inp\n");
    // Its cone data came from pile.cpt beside it.
    EXPECT_NE(read_file(work.path() / "pile.toml").find("[cone]"), std::string::npos);
    const Command again = korva(work.path(), {"convert", "pile.inp", "--to", "toml"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err,
              "korva: pile.toml exists; korva convert does not write over files (name "
              "another with -o)\n");

    const Command to_deck =
        korva(work.path(), {"convert", "pile.toml", "--to", "inp", "-o", "back.inp"});
    ASSERT_EQ(to_deck.status, 0) << to_deck.err;
    EXPECT_EQ(to_deck.out, "korva: wrote back.inp and back.cpt from pile.toml\n");
    ASSERT_EQ(korva(work.path(), {"run", "pile.inp"}).status, 0);
    ASSERT_EQ(korva(work.path(), {"run", "back.inp"}).status, 0);
    EXPECT_EQ(report_body(work.path() / "back.out"), report_body(work.path() / "pile.out"));
    EXPECT_EQ(read_file(work.path() / "back.plt"), read_file(work.path() / "pile.plt"));
    // And back again: the same job file.
    ASSERT_EQ(korva(work.path(), {"convert", "back.inp", "--to", "toml"}).status, 0);
    EXPECT_EQ(read_file(work.path() / "back.toml"), read_file(work.path() / "pile.toml"));

    // A deck a job cannot hold is refused, value by value; --lossy writes it all the same.
    std::string deck = read_file(work.path() / "pile.inp");
    deck.replace(deck.find(" 0, 0, 0                 ICP"), 8, " 0, 5, 0");  // plug option 5
    write_file(work.path() / "odd.inp", deck);
    const Command odd = korva(work.path(), {"convert", "odd.inp", "--to", "json"});
    EXPECT_EQ(odd.status, 1);
    EXPECT_EQ(odd.err,
              "korva: odd.inp: a job file cannot hold it as it is:\n"
              "  the plug option: 5 is written as 0\n");
    EXPECT_FALSE(fs::exists(work.path() / "odd.json"));
    const Command lossy = korva(work.path(), {"convert", "odd.inp", "--to", "json", "--lossy"});
    EXPECT_EQ(lossy.status, 0) << lossy.err;
    EXPECT_TRUE(fs::exists(work.path() / "odd.json"));

    struct Usage {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Usage> usages = {
        {{"convert", "pile.inp"},
         "korva: korva convert takes one file: korva convert FILE --to toml|json|inp [-o OUT]\n"},
        {{"convert", "pile.inp", "--to", "xml"},
         "korva: --to takes toml, json or inp, not 'xml'\n"},
        {{"convert", "pile.toml", "--to", "inp", "--cpt", "pile.cpt"},
         "korva: --cpt goes with an input data file\n"},
    };
    for (const Usage& u : usages) {
        const Command c = korva(work.path(), u.args);
        EXPECT_EQ(c.status, 3);
        EXPECT_EQ(c.err, u.err + "(korva --help lists the commands)\n");
    }
}

// A job file with a problem stops before anything runs: status 1, its messages, no report.
TEST(JobCli, AJobFileWithAProblemStopsBeforeTheRun) {
    WorkDir work("job-cli-bad");
    std::string job = read_file(kRoot / "examples" / "open-pipe-sand-clay" / "job.toml");
    job.replace(job.find("bottom = 100.0"), 14, "bottom = 10.0");
    write_file(work.path() / "job.toml", job);
    const Command run = korva(work.path(), {"run", "job.toml"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "job.toml:44: layers[2].bottom: 10.0 is above top 30.0\n");
    EXPECT_FALSE(fs::exists(work.path() / "job.out"));
}

// A job file is read within the limits of every input: a file past 256 MiB (sparse here) and a
// line past 1 MiB stop `korva run` and `korva convert` at once, naming the file.
TEST(JobCli, AJobFilePastTheReadingLimitsIsRefusedAtOnce) {
    WorkDir work("job-cli-limits");
    {
        std::ofstream big(work.path() / "big.toml", std::ios::binary);
        big.seekp((std::streamoff{256} << 20) + 1);
        big.put('\n');
    }
    write_file(work.path() / "long.json",
               "{\"title\": \"" + std::string(std::size_t{1} << 20, 'x') + "\"}\n");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    for (const Case& c :
         {Case{{"run", "big.toml"}, "big.toml: expected a file of at most 256 MiB"},
          Case{{"convert", "big.toml", "--to", "json", "-o", "big.json"},
               "big.toml: expected a file of at most 256 MiB"},
          Case{{"run", "long.json"}, "long.json:1: expected a line of at most 1 MiB"}}) {
        const Command run = korva(work.path(), c.args);
        EXPECT_EQ(run.status, 1) << c.args[1] << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    EXPECT_FALSE(fs::exists(work.path() / "big.out"));
    EXPECT_FALSE(fs::exists(work.path() / "big.json"));
}

}  // namespace
}  // namespace korva::testing
