// Job files against input data files: layers and the water table become the points the engine
// reads (checked against decks written by hand), a job written to a deck and read back is the same
// job, every reference case goes through a job file and runs as before, and a deck a job cannot
// hold is named value by value.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "jobfile/deck.hpp"
#include "korva/job.hpp"
#include "support/work_dir.hpp"

namespace korva::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kReference = fs::path(KORVA_TEST_DATA_DIR) / "golden" / "reference";

JobSpec parsed(const std::string& text, JobSyntax syntax = JobSyntax::toml) {
    std::string error;
    std::optional<JobSpec> spec = parse_job(text, syntax, "job.toml", &error);
    EXPECT_TRUE(spec.has_value()) << error;
    return spec.value_or(JobSpec{});
}

jobfile::Deck deck_of_text(const std::string& input, const std::string& cpt = {}) {
    jobfile::Deck deck;
    const auto error = jobfile::read_deck(input, "hand.inp", cpt, "hand.cpt", deck);
    EXPECT_FALSE(error.has_value()) << error->message;
    return deck;
}

// The records before and after the soil points of the small decks below.
std::string deck_head(int points, const std::string& units = "1") {
    return "Layers\nBy hand\nJ-1\n " + units + ", 5, " + std::to_string(points) +
           ", 0\n 0, 0, 24, 22.5, 29000000, 20, 0\n 0, 0, 0\n 0, 0.5, 1, 0, 4, 0, 0\n"
           " 0 0 0 1 0 0 0 0 0\n 30, 0\n";
}
const std::string kDeckTail = " 0\n 2, 1\n 0, 0, 0\n 0, 0\n 0, 0\n 0\n 0\n 0\n";

std::string job_head(const std::string& units = "english") {
    return "units = \"" + units +
           "\"\n[project]\ntitle = \"Layers\"\ndesigner = \"By hand\"\njob_number = \"J-1\"\n"
           "[pile]\ntype = \"open-pipe\"\noutside_diameter = 24\ninside_diameter = 22.5\n"
           "elastic_modulus = 29000000\nlength = 20\n"
           "[analysis]\nincrement = 0.5\nprint_interval = 5\ntables = [\"api-rp2a\"]\n";
}

// Each job gives the points of the deck written by hand beside it: total unit weights less water
// below the water table, a pair of points where the water table cuts a layer (the other values
// interpolated there, an unset limit taking the other end's), a pair at each layer boundary.
TEST(JobConversion, LayersAndWaterTableGiveTheHandWrittenPoints) {
    struct Case {
        const char* what;
        std::string job;
        std::string deck;
    };
    const std::vector<Case> cases = {
        {"water table at a layer boundary: the sand keeps its weight down to it",
         job_head() +
             "[water_table]\ndepth = 10\n"
             "[[layers]]\ntop = 0\nbottom = 10\nsoil = \"sand\"\nunit_weight = 115\n"
             "friction_angle = [30, 32]\n"
             "[[layers]]\ntop = 10\nbottom = 30\nsoil = \"clay\"\nunit_weight = [117.4, 122.4]\n"
             "undrained_strength = [1000, 2000]\n",
         deck_head(4) +
             " 0, 1, 0, 115, 30, 0\n 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0\n"
             " 10, 1, 0, 115, 32, 0\n 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0\n"
             " 10, 2, 0, 55, 0, 0\n 0, 0, 1000, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0\n"
             " 30, 2, 0, 60, 0, 0\n 0, 0, 2000, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0\n" +
             kDeckTail},
        {"water table inside a layer: a pair of points there, the weight changing only there",
         job_head() +
             "[water_table]\ndepth = 5\nunit_weight = 62.5\n"
             "[[layers]]\ntop = 0\nbottom = 20\nsoil = \"sand\"\nunit_weight = [110, 130]\n"
             "friction_angle = [30, 34]\nmax_unit_friction = [\"none\", 2000]\n"
             "[[layers]]\ntop = 20\nbottom = 30\nsoil = \"sand\"\nunit_weight = 125\n"
             "max_unit_friction = \"api-table\"\n",
         deck_head(6) +
             " 0, 1, 0, 110, 30, 0\n 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0\n"
             " 5, 1, 0, 115, 31, 0\n 2000, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0\n"
             " 5, 1, 0, 52.5, 31, 0\n 2000, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0\n"
             " 20, 1, 0, 67.5, 34, 0\n 2000, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0\n"
             " 20, 1, 0, 62.5, 0, 0\n 9999000, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0\n"
             " 30, 1, 0, 62.5, 0, 0\n 9999000, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0\n" +
             kDeckTail},
        {"water table at the ground, SI: every point effective, the API code 9999 kPa",
         job_head("si") +
             "[water_table]\ndepth = 0\n"
             "[[layers]]\ntop = 0\nbottom = 30\nsoil = \"sand\"\nunit_weight = [18.8, 19.9]\n"
             "max_unit_friction = \"api-table\"\nz_peak = 5\n",
         deck_head(2, "2") +
             " 0, 1, 0, 9, 0, 0\n 9999, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 5, 0\n"
             " 30, 1, 0, 10.1, 0, 0\n 9999, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 5, 0\n" +
             kDeckTail},
        {"no water table: total and effective weights are the same",
         job_head() + "[[layers]]\ntop = 0\nbottom = 30\nsoil = \"silt\"\nunit_weight = 118\n"
                      "earth_pressure_coefficient = [\"program\", 0.9]\nyield_stress_ratio = 3\n",
         deck_head(2) +
             " 0, 3, 0, 118, 0, 0\n 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 1, 0, 0, 0\n"
             " 30, 3, 0.9, 118, 0, 0\n 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 1, 0, 0, 0\n" +
             kDeckTail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const JobSpec spec = parsed(c.job);
        const jobfile::Deck hand = deck_of_text(c.deck);
        const jobfile::Deck written = jobfile::deck_of(spec);
        EXPECT_EQ(jobfile::deck_differences(hand, written), std::vector<std::string>{});
        // And the job the hand-written deck reads as runs the same as the job.
        std::vector<std::string> losses;
        std::string error;
        const std::optional<JobSpec> back = job_from_deck(c.deck, "", "hand.inp", &losses, &error);
        ASSERT_TRUE(back.has_value()) << error;
        EXPECT_EQ(losses, std::vector<std::string>{});
        const Result from_job = run(spec);
        const Result from_deck = korva::run(job_from_texts(c.deck, "", "job.toml"));
        ASSERT_TRUE(from_job.report_text && from_deck.report_text);
        EXPECT_EQ(from_job.status, from_deck.status) << from_job.stop_message;
        EXPECT_EQ(*from_job.plot_text, *from_deck.plot_text);
    }
}

// A job with every field away from its default.
const std::string kEveryField = R"(units = "english"
[project]
title = "Every field \"quoted\""
designer = "D"
job_number = "7"
[pile]
type = "h-pile"
end = "closed"
outside_diameter = 14
inside_diameter = 0
perimeter = 56
tip_area = 150
elastic_modulus = 29000000
length = 60
stickup = 3
batter = 10
taper_angle = 0.5
zero_friction_length = 2
end_section_length = 4
end_section_inside_diameter = 12
section_area = "table"
cross_section_area = 20
sections = [{ distance = 0, area = 20 }, { distance = 30, area = 18 }]
[analysis]
increment = 0.5
print_interval = 3
profile_depth = 80
tables = ["uwa", "fhwa", "general"]
cpt_methods = "echo-only"
loading = "tension"
tension_factor = 0.8
icp_clay = "drained"
plug = "unplugged"
usace_long_pile = true
usace_critical_depth_rule = "given"
usace_critical_depth = 12
[settlement]
transfer_method = "general"
unit_values = "factored"
verification_depths = [5, 10]
tz_multipliers = [{ depth = 0, load = 1.1, movement = 0.9 }]
tip_movements = [0.1, 0.5]
tip_curve_multipliers = { load = 1.2, movement = 0.8 }
[water_table]
depth = 12.5
unit_weight = 64
[[layers]]
name = "Fill"
top = 0
bottom = 20
soil = "sand"
unit_weight = [105, 125]
earth_pressure_coefficient = [0.8, "program"]
friction_angle = 30
bearing_factor = 20
max_unit_friction = ["api-table", 1500]
max_unit_bearing = [100000, "none"]
undrained_strength = 1
blow_count = [5, 25]
yield_stress_ratio = 2
plasticity_index = 3
cone_resistance = 40000
unit_skin_friction = 500
unit_end_bearing = 60000
lrfd_friction_factor = 0.7
lrfd_bearing_factor = 0.6
method_parameter = 2
z_peak = 0.3
t_residual = 0.85
[[layers]]
name = "Clay"
top = 20
bottom = 75
soil = "clay"
unit_weight = 120
remolded_strength = [400, 900]
[cone]
points = [[0, 0], [40, 80000]]
)";

// job -> deck -> job is the same job, in both syntaxes, and TOML -> JSON -> TOML the same text.
TEST(JobConversion, AJobWrittenToADeckAndReadBackIsTheSameJob) {
    const JobSpec spec = parsed(kEveryField);
    EXPECT_EQ(spec.pile.type, PileType::h_pile);
    EXPECT_TRUE(spec.pile.closed_end);
    EXPECT_EQ(spec.layers[0].max_unit_friction.top, LayerEnd::api_table());
    const JobDeck deck = job_to_deck(spec);
    std::vector<std::string> losses;
    std::string error;
    const std::optional<JobSpec> back =
        job_from_deck(deck.input, deck.cpt, "every.inp", &losses, &error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(losses, std::vector<std::string>{});
    EXPECT_EQ(job_to_toml(*back), job_to_toml(spec));
    EXPECT_TRUE(*back == spec);

    const std::string toml = job_to_toml(spec);
    const JobSpec from_json = parsed(job_to_json(spec), JobSyntax::json);
    EXPECT_TRUE(from_json == spec);
    EXPECT_EQ(job_to_toml(from_json), toml);
    EXPECT_TRUE(parsed(toml) == spec);
}

// A deck from a job file made of every reference case runs as the case did, byte for byte.
TEST(JobConversion, EveryReferenceCaseRunsTheSameThroughAJobFile) {
    for (const auto& entry : fs::directory_iterator(kReference)) {
        const fs::path dir = entry.path();
        SCOPED_TRACE(dir.filename().string());
        WorkDir work("job-reference-" + dir.filename().string());
        work.copy_files_from(dir);
        const std::optional<JobFiles> files = job_files(job_from_directory(dir));
        ASSERT_TRUE(files.has_value());
        std::vector<std::string> losses;
        std::string error;
        const std::optional<JobSpec> spec =
            job_from_deck(read_file(dir / files->input), read_file(dir / files->cpt), files->input,
                          &losses, &error);
        ASSERT_TRUE(spec.has_value()) << error;
        EXPECT_EQ(losses, std::vector<std::string>{});
        // Through the file's text, as korva convert writes and reads it.
        const JobSpec again = parsed(job_to_toml(*spec));
        const JobDeck deck = job_to_deck(again);
        write_file(work.path() / files->input, deck.input);
        write_file(work.path() / files->cpt, deck.cpt);
        const RunResult result = run_in(work.path());
        EXPECT_EQ(std::to_string(result.status) + "\n", read_file(dir / "expected" / "status"));
        for (const std::string& output : {files->report, files->plot}) {
            expect_same_file(output, read_file(dir / "expected" / output),
                             read_file(work.path() / output));
        }
    }
}

// What a job cannot hold as the deck gives it is named, value by value.
TEST(JobConversion, ADeckAJobCannotHoldSaysWhat) {
    const std::string two_points =
        " 0, 1, 0, 115, 30, 0\n 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0\n"
        " 30, 1, 0, 115, 30, 0\n 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0\n";
    struct Case {
        std::string deck;
        std::vector<std::string> losses;
        std::string error;
    };
    std::string end_condition_2 = deck_head(2) + two_points + kDeckTail;
    end_condition_2.replace(end_condition_2.find(" 1, 5, 2, 0"), 11, " 1, 5, 2, 2");
    std::string mixed_soil = deck_head(2) + two_points + kDeckTail;
    mixed_soil.replace(mixed_soil.find(" 30, 1, 0"), 9, " 30, 2, 0");
    std::string plug_3 = deck_head(2) + two_points + kDeckTail;
    plug_3.replace(plug_3.find(" 0, 0, 0\n 0, 0\n"), 9, " 0, 3, 0\n");
    const std::vector<Case> cases = {
        {end_condition_2, {"the end condition: 2 is written as 0"}, ""},
        {mixed_soil, {"the soil type of soil point 2: 2 is written as 1"}, ""},
        {plug_3, {"the plug option: 3 is written as 0"}, ""},
        {deck_head(3) + two_points + " 30, 1, 0, 115, 30, 0\n 0 0 0 0 0 0 0 0 0 1 1 0 0 0\n" +
             kDeckTail,
         {},
         "hand.inp: the 3 soil points are not pairs: each layer of a job has a top and a bottom "
         "point"},
        {deck_head(2) +
             " 0, 1, 0, 115, 30, 0\n 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0\n"
             " 0, 1, 0, 115, 30, 0\n 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0\n" +
             kDeckTail,
         {"the job's check: layers[1].bottom: 0.0 is not below top 0.0"},
         ""},
        {"Short\n", {}, "hand.inp:2: expected the designer, found the end of the file"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> losses;
        std::string error;
        const std::optional<JobSpec> spec = job_from_deck(c.deck, "", "hand.inp", &losses, &error);
        EXPECT_EQ(error, c.error) << c.deck;
        EXPECT_EQ(spec.has_value(), c.error.empty());
        EXPECT_EQ(losses, c.losses) << c.deck;
    }
}

// Reading and converting a job file costs at most a tenth of a run of the demo job, measured as
// the benchmarks measure the demo: the run from its folder, its files read and written.
// A figure of optimised builds: the sanitizers and unoptimised code slow the reader and the run by
// different factors.
TEST(JobConversion, ReadingAndConvertingCostsATenthOfARun) {
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a speed figure of optimised builds";
#endif
    const fs::path example =
        fs::path(KORVA_TEST_DATA_DIR).parent_path() / "examples" / "open-pipe-sand-clay";
    WorkDir work("job-speed");
    work.copy_files_from(example);
    const std::string job_file = (work.path() / "job.toml").string();
    using Clock = std::chrono::steady_clock;
    const auto best = [](auto&& work_once) {
        double fastest = 1e9;
        for (int i = 0; i < 21; ++i) {
            const auto start = Clock::now();
            work_once();
            fastest =
                std::min(fastest, std::chrono::duration<double>(Clock::now() - start).count());
        }
        return fastest;
    };
    const double convert = best([&] {
        const std::optional<JobSpec> spec = read_job_file(job_file, nullptr);
        ASSERT_TRUE(spec.has_value());
        const JobDeck deck = job_to_deck(*spec);
        ASSERT_FALSE(deck.input.empty());
    });
    const double run_time = best([&] { ASSERT_EQ(run_in(work.path()).status, 0); });
    std::printf("job file read and converted in %.1f us, the demo job run in %.1f us\n",
                convert * 1e6, run_time * 1e6);
    EXPECT_LT(convert, run_time / 10);
}

}  // namespace
}  // namespace korva::testing
