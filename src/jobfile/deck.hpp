// The input data file and the CPT data file as their values are typed, before the engine's reader
// normalises them: what a job converts to and from, and what two conversions are compared by.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "input/free_format.hpp"
#include "korva/job.hpp"

namespace korva::jobfile {

struct DeckPoint {
    std::array<double, 20> v{};  // [0] the depth, [1..19] the columns of records 10 and 11
    std::string note;            // the comment after record 10's values (a layer marker)
    int layer = 0;               // of a job's deck: the layer (from 0) and whether the point
    bool below = false;          // lies below the water table (its weight effective)
};

struct Deck {
    std::string title, designer, job_number;
    int unit_system = 1, output_interval = 1, end_condition = 0;
    std::array<double, 7> pile{};         // record 5
    std::array<double, 3> end_section{};  // record 6
    double zero_friction_length = 0.0, increment = 0.0, taper = 0.0;
    int pile_type = 1, transfer = 4, cpt_option = 0, reduced = 0;
    std::array<int, 9> flags{};
    double profile_depth = 0.0, section_area = 0.0;
    std::string profile_note;  // the comment after record 9 (the unit weight of water)
    std::vector<DeckPoint> points;
    int verification_option = 0;
    std::vector<double> verification;
    int loading = 2;
    double tension_factor = 1.0;
    int icp_drained = 0, plug = 0, long_pile = 0;
    int section_mode = 0;
    std::vector<std::pair<double, double>> sections;
    int critical_option = 0;
    double critical_depth = 0.0;
    int tz_option = 0;
    std::vector<std::array<double, 3>> tz;
    int tip_option = 0;
    std::vector<double> tips;
    int tip_curve_option = 0;
    std::pair<double, double> tip_curve{};
    std::vector<std::pair<double, double>> cone;
};

// Reads the two files; an InputError names the file and the line.
std::optional<InputError> read_deck(std::string_view input, std::string_view input_name,
                                    std::string_view cpt, std::string_view cpt_name, Deck& deck);

// The texts of the two files, every numeric record explained after its values.
std::string write_input(const Deck& deck);
std::string write_cpt(const Deck& deck);

// A checked job as the files' values, and back. deck_to_job gives no name to unmarked layers.
Deck deck_of(const JobSpec& spec);
std::optional<JobSpec> deck_to_job(const Deck& deck, std::string& error);

// What differs between a deck and the deck written back from its job, one line per value.
std::vector<std::string> deck_differences(const Deck& given, const Deck& written);

// The effective unit weight below the water table: total minus water, rounded to the decimals the
// two values are written with, so that 120.0 - 62.4 gives 57.6.
double decimal_difference(double a, double b);
double decimal_sum(double a, double b);

// The first point lighter than this is where the engine puts the water table.
double submerged_unit_weight(JobUnits units);
// The default unit weight of water (the engine's own value for the pile's buoyancy).
double water_unit_weight(JobUnits units);
// The input data file's value of the API table's friction limit (9999 ksf or kPa as typed).
double api_table_code(JobUnits units);

}  // namespace korva::jobfile
