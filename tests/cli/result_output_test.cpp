// The korva executable itself, and the shared library loaded at run time as a caller of IKORVA
// would: what `korva run` and `korva batch` print and write, taken from the run's result (the
// summary lines, the length-increment note, the CSV tables and the JSON document).
#include <dlfcn.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "korva_config.h"
#include "support/work_dir.hpp"

namespace korva::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

const fs::path kTests(KORVA_TEST_DATA_DIR);
const fs::path kExamples = kTests.parent_path() / "examples";
const fs::path kReference = kTests / "golden" / "reference";

struct Command {
    int status = -1;
    std::string out;
};

// Runs the korva executable with `arguments` (already quoted where needed), stdout to a file.
Command korva_command(const WorkDir& work, const std::string& arguments) {
    const fs::path out = work.path() / "stdout.txt";
    const std::string line = std::string("\"") + KORVA_CLI_PATH + "\" " + arguments + " > \"" +
                             out.string() + "\" 2>&1 < /dev/null";
    const int raw = std::system(line.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(out)};
}

// The same with `limit` set in a subshell first (ulimit): the console goes through a pipe, which
// the limit does not hold, and the status through a small file.
Command limited_korva_command(const WorkDir& work, const std::string& arguments,
                              const std::string& limit) {
    const fs::path out = work.path() / "stdout.txt";
    const fs::path status = work.path() / "status.txt";
    const std::string line = "(" + limit + " \"" + KORVA_CLI_PATH + "\" " + arguments +
                             " 2>&1 < /dev/null; echo $? > \"" + status.string() +
                             "\") | cat > \"" + out.string() + "\"";
    std::system(line.c_str());
    const std::string code = read_file(status);
    return {code.empty() ? -1 : std::stoi(code), read_file(out)};
}

fs::path copy_of(const WorkDir& work, const fs::path& source, const std::string& name) {
    const fs::path dir = work.path() / name;
    fs::create_directories(dir);
    for (const auto& entry : fs::directory_iterator(source)) {
        if (entry.is_regular_file()) fs::copy_file(entry.path(), dir / entry.path().filename());
    }
    return dir;
}

std::string quoted(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

void replace_once(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = read_file(file);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    write_file(file, text.replace(at, from.size(), to));
}

TEST(ResultOutput, SummaryComesFromTheResultAndCsvAndJsonAreWritten) {
    WorkDir work("cli-run");
    const fs::path dir = copy_of(work, kExamples / "open-pipe-sand-clay", "job");
    const Command run =
        korva_command(work, "run " + quoted(dir) + " --csv " + quoted(work.path() / "tables") +
                                " --json " + quoted(work.path() / "result.json"));
    ASSERT_EQ(run.status, 0) << run.out;
    // One row per printed table, at the deepest penetration; the head load at the largest tip
    // movement (the example's hand-checked values, tests/golden/examples).
    EXPECT_THAT(run.out, HasSubstr("\nkorva: run completed (status 0)\n  report:         " +
                                   (dir / "pile.out").string() + "\n"));
    EXPECT_THAT(run.out,
                HasSubstr("    FHWA:           length    55.00  skin friction     300.9  end "
                          "bearing      52.5  ultimate     353.4\n"));
    EXPECT_THAT(run.out, HasSubstr("    API RP-2A:      length    55.00"));
    EXPECT_THAT(run.out, HasSubstr("  load-settlement (FHWA): head load 312.7 kip at the largest "
                                   "tip movement 2 in"));
    EXPECT_THAT(run.out, Not(HasSubstr("table 5")));
    EXPECT_THAT(run.out, Not(HasSubstr("docs/methods.md")));  // no CPT-based method ran

    const std::string capacity = read_file(work.path() / "tables" / "capacity.csv");
    EXPECT_THAT(capacity, ::testing::StartsWith("method_id,method,penetration,printed,"
                                                "length_below_ground_ft,tip_depth_ft,"
                                                "skin_friction_kip,end_bearing_kip,"));
    for (const char* table : {"load_settlement.csv", "load_distribution.csv", "tz_curves.csv",
                              "tip_curve.csv", "verification_curves.csv"}) {
        EXPECT_TRUE(fs::exists(work.path() / "tables" / table)) << table;
    }
    const nlohmann::json doc = nlohmann::json::parse(read_file(work.path() / "result.json"));
    EXPECT_EQ(doc["status"], 0);
    EXPECT_EQ(doc["methods"].size(), 4u);
    EXPECT_EQ(fs::path(doc["files"]["report"].get<std::string>()).filename(), "pile.out");
}

TEST(ResultOutput, SummaryWordsFollowTheLoadingThePlugAndTheTransferMethod) {
    struct Row {
        fs::path source;
        std::string edit_from, edit_to;  // an input change, when any
        std::vector<std::string> expected;
        std::vector<std::string> absent;
    };
    const std::vector<Row> rows = {
        // Tension: the end-bearing column holds the self weight; 38 CPT points are read.
        {kReference / "r2-concrete-tension-si",
         "",
         "",
         {"  self weight      25.3  ultimate", "PILE_A.cpt (38 points)\n", "(m, kN):\n"},
         {"end bearing"}},
        // Open pipe with the plug's friction setting the tip: the marker and its note.
        {kReference / "r5-open-pipe-blow-counts-si",
         "",
         "",
         {"end bearing     895.4* ultimate",
          "    * the tip resistance is set by the friction of "
          "the soil plug\n"},
         {}},
        // The general method as transfer method without user values does not run.
        {kExamples / "open-pipe-sand-clay",
         " 0, 1, 1, 0, 1, 0, 0",
         " 0, 1, 1, 0, 5, 0, 0",
         {"  load-settlement: the transfer method (General) did not run, so its curves carry no "
          "load (all zeros)\n"},
         {"head load"}},
        // The input checks stop the run: their message, no capacity.
        {kReference / "r6-too-shallow-stop",
         "",
         "",
         {"korva: run stopped (status 1)\n",
          "  COMPUTATION DOES NOT PROCEED BECAUSE THE DEEPEST SOIL PROFILE 9.50 M."},
         {"capacity at"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source.filename().string() + row.edit_to);
        WorkDir work("cli-words");
        const fs::path dir = copy_of(work, row.source, "job");
        if (!row.edit_from.empty()) replace_once(dir / "pile.inp", row.edit_from, row.edit_to);
        const Command run = korva_command(work, "run " + quoted(dir));
        for (const std::string& text : row.expected) EXPECT_THAT(run.out, HasSubstr(text));
        for (const std::string& text : row.absent) EXPECT_THAT(run.out, Not(HasSubstr(text)));
    }
}

TEST(ResultOutput, LengthIncrementNoteFollowsTheEngineLinesWhenACptMethodRunsCoarse) {
    // r2 runs ICP/MTD and NGI in SI with 0.5 m increments: the note; at 0.25 m it is not given.
    const std::string note =
        "korva: note: the totals of the CPT-based methods depend on the length increment (0.5 m "
        "here; 0.1 m recommended), see docs/methods.md\n";
    WorkDir work("cli-note");
    const fs::path coarse = copy_of(work, kReference / "r2-concrete-tension-si", "coarse");
    const Command run = korva_command(work, "run " + quoted(coarse));
    ASSERT_EQ(run.status, 0) << run.out;
    const std::size_t at = run.out.find(note);
    ASSERT_NE(at, std::string::npos) << run.out;
    EXPECT_LT(run.out.find("COMPUTATION IS PROCEEDING"), at);
    EXPECT_LT(at, run.out.find("korva: run completed"));
    EXPECT_EQ(run.out.find("docs/methods.md", at + note.size()), std::string::npos);  // once

    const fs::path fine = copy_of(work, kReference / "r2-concrete-tension-si", "fine");
    replace_once(fine / "PILE_A.inp", " 0.9,0.5,3", " 0.9,0.25,3");
    const Command fine_run = korva_command(work, "run " + quoted(fine));
    ASSERT_EQ(fine_run.status, 0) << fine_run.out;
    EXPECT_THAT(fine_run.out, Not(HasSubstr("docs/methods.md")));
}

TEST(ResultOutput, AnInputDataFileRunWritesItsResultAsData) {
    WorkDir work("cli-run-input");
    const fs::path dir = copy_of(work, kReference / "r2-concrete-tension-si", "job");
    const Command run = korva_command(work, "run " + quoted(dir / "PILE_A.inp") + " --json " +
                                                quoted(work.path() / "r.json") + " --csv " +
                                                quoted(work.path() / "tables"));
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_THAT(run.out, HasSubstr("  self weight      25.3  ultimate"));
    const nlohmann::json doc = nlohmann::json::parse(read_file(work.path() / "r.json"));
    EXPECT_EQ(doc["input"]["tension"], true);
    EXPECT_EQ(doc["units"]["force"], "kN");
    EXPECT_THAT(read_file(work.path() / "tables" / "capacity.csv"),
                HasSubstr(",self_weight_kN,ultimate_capacity_kN,"));
}

TEST(ResultOutput, AJsonFileThatCannotBeWrittenFailsTheRun) {
    WorkDir work("cli-json-fail");
    const fs::path dir = copy_of(work, kExamples / "open-pipe-sand-clay", "job");
    const fs::path json = work.path() / "no-such-dir" / "r.json";
    const Command run = korva_command(work, "run " + quoted(dir) + " --json " + quoted(json));
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.out, HasSubstr("korva: " + json.string() +
                                   ": cannot write the file (No such file or directory)\n"));
}

// Files written at most 512 bytes long (ulimit -f 1), the signal of a larger write ignored: the
// write fails with EFBIG, whoever runs the test (root included).
const std::string kSmallFiles = "trap '' XFSZ; ulimit -f 1;";

// Every file of a folder and its sub-folders by relative path, with its text ("->" and the
// target for a link, "<folder>" and "<other>" for the rest).
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(entry.path(), dir).string();
        if (entry.is_symlink()) {
            files[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            files[name] = read_file(entry.path());
        } else {
            files[name] = entry.is_directory() ? "<folder>" : "<other>";
        }
    }
    return files;
}

// The temporary files of whole-file writes left in `dir` (".NAME.XXXXXXXXXXXX.tmp").
std::vector<std::string> temporaries(const fs::path& dir) {
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name[0] == '.' && name.size() > 4 && name.substr(name.size() - 4) == ".tmp") {
            left.push_back(entry.path().string());
        }
    }
    return left;
}

// A job folder with its CPT data file under another name (line 8 of names.dat).
void rename_cpt_file(const fs::path& job, const std::string& name) {
    fs::rename(job / "pile.cpt", job / name);
    replace_once(job / "names.dat", "\npile.cpt", "\n" + name);
}

// `text` with every `key` ("{job}") replaced by `path`.
std::string with_path(std::string text, const fs::path& path, const std::string& key = "{job}") {
    for (std::size_t at; (at = text.find(key)) != std::string::npos;) {
        text.replace(at, key.size(), path.string());
    }
    return text;
}

TEST(ResultOutput, OutputsThatNameTheJobsFilesOrEachOtherStopBeforeAnythingIsWritten) {
    struct Row {
        std::string command;   // {job}: the job folder
        std::string cpt_name;  // the CPT data file's name in names.dat, when not pile.cpt
        std::string expected;  // the message after "korva: "
    };
    const std::string file = "; name another file\n";
    const std::string folder = "; name another folder\n";
    const std::vector<Row> rows = {
        {"run {job} --json {job}/pile.inp", "",
         "--json would write {job}/pile.inp, which is the job's input data file {job}/pile.inp" +
             file},
        {"run {job} --json {job}/names.dat", "",
         "--json would write {job}/names.dat, which is the job's control file {job}/names.dat" +
             file},
        {"run {job} --html {job}/pile.cpt", "",
         "--html would write {job}/pile.cpt, which is the job's CPT data file {job}/pile.cpt" +
             file},
        // The report is not there yet: the paths are compared.
        {"run {job} --json {job}/./pile.out", "",
         "--json would write {job}/./pile.out, which is the job's report {job}/pile.out" + file},
        {"run {job}/pile.inp --json {job}/pile.plt", "",
         "--json would write {job}/pile.plt, which is the job's plot data file {job}/pile.plt" +
             file},
        // A hard link is the file it links: the same device and inode.
        {"run {job} --json {job}/hard-link", "",
         "--json would write {job}/hard-link, which is the job's input data file {job}/pile.inp" +
             file},
        {"run {job} --csv {job}/pile.inp", "",
         "--csv would write {job}/pile.inp, which is the job's input data file {job}/pile.inp" +
             folder},
        {"run {job} --csv {job}", "capacity.csv",
         "--csv would write {job}/capacity.csv, which is the job's CPT data file "
         "{job}/capacity.csv" +
             folder},
        {"run {job} --plots {job}", "capacity-fhwa.gp",
         "--plots would write {job}/capacity-fhwa.gp, which is the job's CPT data file "
         "{job}/capacity-fhwa.gp" +
             folder},
        {"plot {job} --out {job} --format png", "capacity-api-rp2a.png",
         "--out would write {job}/capacity-api-rp2a.png, which is the job's CPT data file "
         "{job}/capacity-api-rp2a.png" +
             folder},
        {"plot {job} --html {job}/names.dat", "",
         "--html would write {job}/names.dat, which is the job's control file {job}/names.dat" +
             file},
        // Two outputs that are one file; two folders may be one.
        {"run {job} --json {job}/out --html {job}/out", "",
         "--html would write {job}/out, which --json writes too" + file},
        {"run {job}/job.toml --json {job}/out --html {job}/./out", "",
         "--html would write {job}/./out, which --json writes too" + file},
        {"run {job}/pile.inp --json {job}/t/capacity.csv --csv {job}/t", "",
         "--csv would write {job}/t/capacity.csv, which --json writes too" + file},
        {"run {job} --html {job}/f/capacity-all.svg --plots {job}/f", "",
         "--plots would write {job}/f/capacity-all.svg, which --html writes too" + file},
        {"run {job} --json {job}/f --plots {job}/f", "",
         "--plots would write {job}/f, which --json writes too" + folder},
        {"plot {job} --out {job}/f --html {job}/f/unit-friction.gp", "",
         "--out would write {job}/f/unit-friction.gp, which --html writes too" + file},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        WorkDir work("cli-clash");
        const fs::path job = copy_of(work, kExamples / "open-pipe-sand-clay", "job");
        if (!row.cpt_name.empty()) rename_cpt_file(job, row.cpt_name);
        fs::create_hard_link(job / "pile.inp", job / "hard-link");
        const std::map<std::string, std::string> before = snapshot(job);
        const Command run = korva_command(work, with_path(row.command, job));
        EXPECT_EQ(run.status, 3) << run.out;
        EXPECT_EQ(run.out, "korva: " + with_path(row.expected, job));
        EXPECT_EQ(snapshot(job), before);  // nothing written: no report, no output
    }
}

TEST(ResultOutput, DataOutputsAreWrittenWholeAndNeverThroughWhatIsNotAPlainFile) {
    struct Row {
        std::string name;
        std::function<void(const fs::path& out)> prepare;
        std::string options;  // {out}: the folder of the outputs
        std::string limit;    // a file size limit set first (ulimit), or none
        int status;
        std::vector<std::string> messages;  // {out} replaced
        bool outputs_kept;                  // every file prepared in {out} left as it was
    };
    const auto text = [](const fs::path& file, const std::string& content) {
        fs::create_directories(file.parent_path());
        write_file(file, content);
    };
    const std::vector<Row> rows = {
        {"a previous JSON document and tables are replaced",
         [&](const fs::path& out) {
             text(out / "r.json", "previous");
             text(out / "t" / "capacity.csv", "previous");
         },
         "--json {out}/r.json --csv {out}/t",
         "",
         0,
         {},
         false},
        {"a JSON target that is a link to a foreign file",
         [](const fs::path& out) { fs::create_symlink("../foreign", out / "r.json"); },
         "--json {out}/r.json",
         "",
         1,
         {"korva: {out}/r.json: not a regular file (a symbolic link); name a file to write\n"},
         true},
        {"a JSON target that is a folder",
         [&](const fs::path& out) { text(out / "r.json" / "inside", "kept"); },
         "--json {out}/r.json",
         "",
         1,
         {"korva: {out}/r.json: not a regular file (a directory); name a file to write\n"},
         true},
        {"a JSON target that is a FIFO",
         [](const fs::path& out) { ASSERT_EQ(mkfifo((out / "r.json").c_str(), 0600), 0); },
         "--json {out}/r.json",
         "",
         1,
         {"korva: {out}/r.json: not a regular file (a FIFO); name a file to write\n"},
         true},
        // One table that is a link: no table of the set is written.
        {"a CSV table that is a link to a foreign file",
         [&](const fs::path& out) {
             text(out / "t" / "tz_curves.csv", "previous");
             fs::create_symlink("../../foreign", out / "t" / "capacity.csv");
         },
         "--csv {out}/t",
         "",
         1,
         {"korva: {out}/t/capacity.csv: not a regular file (a symbolic link); name a file to "
          "write\n"},
         true},
        // Writes that fail part way: the system's reason, the previous files as they were.
        {"writes that fail",
         [&](const fs::path& out) {
             text(out / "r.json", "previous");
             text(out / "t" / "capacity.csv", "previous");
         },
         "--json {out}/r.json --csv {out}/t",
         kSmallFiles,
         1,
         {"korva: {out}/t/capacity.csv: cannot write the file (File too large)\n",
          "korva: {out}/r.json: cannot write the file (File too large)\n"},
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WorkDir work("cli-whole");
        const fs::path job = copy_of(work, kExamples / "closed-pipe-si", "job");
        // The report and plot data file go to devices, which no file size limit holds.
        write_file(job / "names.dat",
                   "1.0\nWhole\nfiles\n0\npile.inp\n/dev/null\n/dev/zero\npile.cpt\n");
        const fs::path out = work.path() / "out";
        fs::create_directories(out);
        write_file(work.path() / "foreign", "foreign");
        row.prepare(out);
        const std::map<std::string, std::string> before = snapshot(out);
        // A FIFO with a reader, so that a writer opening it would not wait.
        const int reader = ::open((out / "r.json").c_str(), O_RDONLY | O_NONBLOCK);
        const std::string arguments =
            "run " + quoted(job) + " " + with_path(row.options, out, "{out}");
        const Command run = row.limit.empty() ? korva_command(work, arguments)
                                              : limited_korva_command(work, arguments, row.limit);
        if (reader >= 0) ::close(reader);
        EXPECT_EQ(run.status, row.status) << run.out;
        for (const std::string& message : row.messages) {
            EXPECT_THAT(run.out, HasSubstr(with_path(message, out, "{out}")));
        }
        EXPECT_EQ(read_file(work.path() / "foreign"), "foreign");
        EXPECT_THAT(temporaries(work.path()), ::testing::IsEmpty());
        if (row.outputs_kept) {
            EXPECT_EQ(snapshot(out), before);
        } else {
            EXPECT_TRUE(nlohmann::json::accept(read_file(out / "r.json")));
            EXPECT_THAT(read_file(out / "t" / "capacity.csv"), ::testing::StartsWith("method_id,"));
        }
    }
}

TEST(ResultOutput, TwoRunsWritingOneJsonFileAndCsvFolderLeaveOneRunsWholeFiles) {
    WorkDir work("cli-two-runs");
    // An SI and an English job: a table of one beside a table of the other would show.
    const fs::path si = copy_of(work, kExamples / "closed-pipe-si", "si");
    const fs::path english = copy_of(work, kExamples / "open-pipe-sand-clay", "english");
    const auto outputs = [&](const fs::path& dir) {
        return " --json " + quoted(dir / "r.json") + " --csv " + quoted(dir / "t");
    };
    std::vector<std::map<std::string, std::string>> alone;
    for (const fs::path& job : {si, english}) {
        const fs::path dir = work.path() / ("alone-" + job.filename().string());
        ASSERT_EQ(korva_command(work, "run " + quoted(job) + outputs(dir)).status, 0);
        alone.push_back(snapshot(dir));
    }
    ASSERT_EQ(alone[0].size(), 8u);  // r.json, t and its six tables
    ASSERT_NE(alone[0], alone[1]);
    // The JSON document, or the CSV folder and its tables.
    const auto part = [](const std::map<std::string, std::string>& all, bool json) {
        std::map<std::string, std::string> kept;
        for (const auto& [name, content] : all) {
            if ((name == "r.json") == json) kept[name] = content;
        }
        return kept;
    };
    const fs::path shared = work.path() / "shared";
    const std::string korva = std::string("\"") + KORVA_CLI_PATH + "\" run ";
    for (int pair = 0; pair < 20; ++pair) {
        const std::string line = korva + quoted(si) + outputs(shared) + " >/dev/null 2>&1 & " +
                                 korva + quoted(english) + outputs(shared) +
                                 " >/dev/null 2>&1 & wait";
        ASSERT_EQ(std::system(line.c_str()), 0);
        const std::map<std::string, std::string> files = snapshot(shared);
        const std::map<std::string, std::string> json = part(files, true);
        const std::map<std::string, std::string> tables = part(files, false);
        SCOPED_TRACE("pair " + std::to_string(pair));
        EXPECT_TRUE(json == part(alone[0], true) || json == part(alone[1], true));
        EXPECT_TRUE(tables == part(alone[0], false) || tables == part(alone[1], false));
        EXPECT_THAT(temporaries(shared), ::testing::IsEmpty());
    }
}

TEST(ResultOutput, AResultWithValuesThatAreNotFiniteFailsTheRunAndNamesThem) {
    // Every soil point's unit weight 1e308: accepted by the checks, the arithmetic overflows.
    WorkDir work("cli-not-finite");
    const fs::path job = copy_of(work, kExamples / "closed-pipe-si", "job");
    overflowing_unit_weights(job / "pile.inp");
    const Command run =
        korva_command(work, "run " + quoted(job) + " --csv " + quoted(work.path() / "t") +
                                " --json " + quoted(work.path() / "r.json"));
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_THAT(run.out, HasSubstr("korva: the run completed, but its arithmetic overflowed: "
                                   "these values are not finite numbers (look at the input's "
                                   "values)\n"
                                   "  FHWA, penetration 4 (3 m below ground): skin_friction is "
                                   "not finite ("));
    EXPECT_THAT(run.out, HasSubstr("\n  load-settlement (USACE), tip movement 1 (0.002 m): "
                                   "head_load is not finite"));
    // The tables and the document are written, the values without a number empty and null.
    const std::string capacity = read_file(work.path() / "t" / "capacity.csv");
    EXPECT_EQ(capacity.find("nan"), std::string::npos);
    EXPECT_THAT(capacity, HasSubstr("\n1,FHWA,4,0,3,3,,"));
    const nlohmann::json doc = nlohmann::json::parse(read_file(work.path() / "r.json"));
    EXPECT_TRUE(doc["methods"][0]["rows"]["skin_friction"][3].is_null());
    // The report and the plot data file as the engine writes them.
    const Result result = run_case(job);
    ASSERT_TRUE(result.plot_text.has_value());
    EXPECT_EQ(read_file(job / "pile.plt"), *result.plot_text);
    ASSERT_TRUE(result.report_text.has_value());
    EXPECT_EQ(lines_of(read_file(job / "pile.out")).size(), lines_of(*result.report_text).size());
}

TEST(ResultOutputBatch, CsvWritesEveryRunsTablesAndOneSummaryRowPerRun) {
    WorkDir work("cli-batch");
    const fs::path a = copy_of(work, kExamples / "open-pipe-sand-clay", "a");
    const fs::path si = copy_of(work, kExamples / "closed-pipe-si", "si");
    const fs::path stop = copy_of(work, kReference / "r6-too-shallow-stop", "stop");
    const fs::path csv = work.path() / "csv";
    const Command batch = korva_command(work, "batch " + quoted(a) + " " + quoted(si) + " " +
                                                  quoted(stop) + " --csv " + quoted(csv));
    EXPECT_EQ(batch.status, 1) << batch.out;
    EXPECT_THAT(batch.out, HasSubstr("korva batch: 3 runs, 1 failed"));
    // The closing table: a row per run with each method's deepest ultimate capacity or the stop.
    EXPECT_THAT(batch.out, HasSubstr(a.string()));
    EXPECT_THAT(batch.out, HasSubstr("          353.4"));
    EXPECT_THAT(batch.out, HasSubstr(stop.string() + "  1      COMPUTATION DOES NOT PROCEED"));

    const std::vector<std::string> summary = lines_of(read_file(csv / "summary.csv"));
    ASSERT_EQ(summary.size(), 4u);
    EXPECT_THAT(summary[0], ::testing::StartsWith("input,status,message,unit_system,force_unit,"
                                                  "fhwa_ultimate_capacity,"));
    EXPECT_THAT(summary[1], ::testing::StartsWith(a.string() + ",0,,1,kip,353.4"));
    EXPECT_THAT(summary[2], ::testing::StartsWith(si.string() + ",0,,2,kN,1198.58"));
    EXPECT_THAT(summary[3], ::testing::StartsWith(stop.string() + ",1,COMPUTATION DOES NOT"));
    EXPECT_TRUE(fs::exists(csv / "a" / "capacity.csv"));
    EXPECT_TRUE(fs::exists(csv / "si" / "load_settlement.csv"));
    EXPECT_FALSE(fs::exists(csv / "stop"));
}

TEST(SharedLibrary, LoadedAtRunTimeItsIkorvaRunsTheJobOfTheWorkingDirectory) {
    void* library = dlopen(KORVA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using Entry = int32_t (*)(int32_t, int32_t);
    const auto ikorva = reinterpret_cast<Entry>(dlsym(library, "IKORVA"));
    ASSERT_NE(ikorva, nullptr) << dlerror();
    EXPECT_EQ(ikorva(KORVA_HANDSHAKE_1 + 1, KORVA_HANDSHAKE_2 + 1), 2);
    EXPECT_EQ(ikorva(KORVA_HANDSHAKE_1, KORVA_HANDSHAKE_2 + 1), 1);

    WorkDir work("cli-dlopen");
    work.copy_files_from(kExamples / "open-pipe-sand-clay");
    const fs::path previous = fs::current_path();
    fs::current_path(work.path());
    const int32_t status = ikorva(KORVA_HANDSHAKE_1, KORVA_HANDSHAKE_2);
    fs::current_path(previous);
    EXPECT_EQ(status, 0);
    // The plot data file carries no date: the same bytes as the example's golden file.
    EXPECT_EQ(read_file(work.path() / "pile.plt"),
              read_file(kTests / "golden" / "examples" / "open-pipe-sand-clay" / "pile.plt"));
    dlclose(library);
}

}  // namespace
}  // namespace korva::testing
