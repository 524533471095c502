// Bad input, run by run: every malformed control file, input data file or CPT data file stops the
// run with status 1 and one message naming the file and the line, leaves no file that claims a
// complete result (the plot data file empty or absent, the report ending with the message),
// leaves the files it reads as they were, and never crashes the process.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/work_dir.hpp"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace korva::testing {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

const fs::path kReference = fs::path(KORVA_TEST_DATA_DIR) / "golden" / "reference";

// An open pipe pile in sand over clay in English units that gives every optional record: two
// verification depths, two section rows, two t-z multiplier rows, three tip movements and the
// tip curve multipliers. One record per line, so that line n is the record the comment names.
Lines valid_input() {
    return {
        "Bad input catalogue - open steel pipe pile",            // 1  title
        "Designer",                                              // 2  designer
        "JOB-1",                                                 // 3  job number
        " 1, 5, 4, 0",                                           // 4  units, interval, points, open
        " 0, 0, 24, 23, 29000000, 60, 5",                        // 5  pile
        " 0, 0, 0",                                              // 6  end section, batter
        " 0, 1, 1, 0, 1, 1, 0",                                  // 7  options, increment 1 ft
        " 1 1 1 1 0 1 1 1 1",                                    // 8  method flags
        " 100, 0",                                               // 9  soil profile depth
        " 0, 1, 0, 110, 32, 0",                                  // 10 point 1 (first record)
        " 0, 0, 0, 10, 0, 0, 40000, 0, 0, 1, 1, 0, 0, 0",        // 11 point 1 (second record)
        " 30, 1, 0, 115, 34, 0",                                 // 12 point 2
        " 0, 0, 0, 15, 0, 0, 60000, 0, 0, 1, 1, 0, 0, 0",        // 13
        " 30, 2, 0, 60, 0, 9",                                   // 14 point 3
        " 0, 0, 1500, 700, 0, 20, 20000, 0, 0, 1, 1, 0, 0, 0",   // 15
        " 100, 2, 0, 62.5, 0, 9",                                // 16 point 4
        " 0, 0, 2500, 1000, 0, 20, 30000, 0, 0, 1, 1, 0, 0, 0",  // 17
        " 1",                                                    // 18 verification option
        " 2",                                                    // 19 number of depths
        " 20",                                                   // 20 depth 1
        " 40",                                                   // 21 depth 2
        " 2, 1.0",                                               // 22 loading
        " 0, 0, 0",                                              // 23 method options
        " 2, 0",                                                 // 24 section rows, mode
        " 0, 12",                                                // 25 section row 1
        " 55, 14",                                               // 26 section row 2
        " 0, 0",                                                 // 27 critical depth
        " 1",                                                    // 28 t-z multiplier option
        " 2",                                                    // 29 number of rows
        " 0, 1, 1",                                              // 30 t-z row 1
        " 50, 1.1, 0.9",                                         // 31 t-z row 2
        " 1",                                                    // 32 tip movement option
        " 3",                                                    // 33 number of movements
        " 0.1",                                                  // 34 movement 1
        " 0.5",                                                  // 35 movement 2
        " 1.0",                                                  // 36 movement 3
        " 1",                                                    // 37 tip curve option
        " 1.1, 0.9",                                             // 38 tip curve multipliers
    };
}

constexpr const char* kNames =
    "1.0\nBad input\nCatalogue\n0\npile.inp\npile.out\npile.gr\npile.cpt\n";
constexpr const char* kCpt = " 1, 3\n 10, 40000\n 30, 60000\n 50, 30000\n";

std::string join(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The files of one run. The names of a file that is replaced by a directory are in `directories`.
struct Job {
    std::string names = kNames;
    std::string input = join(valid_input());
    std::string cpt = kCpt;
    std::string answers;
    std::vector<std::string> directories;
};

Job input_job(const Lines& lines) {
    Job job;
    job.input = join(lines);
    return job;
}

// The input cut after its first n lines.
Job cut_after(std::size_t n) {
    Lines lines = valid_input();
    lines.resize(n);
    return input_job(lines);
}

// The input cut in the middle of line n, which keeps `kept` of its values.
Job cut_inside(std::size_t n, const std::string& kept) {
    Lines lines = valid_input();
    lines.resize(n);
    lines[n - 1] = kept;
    return input_job(lines);
}

// Lines of the input replaced: (line number, new text), the text may hold several lines.
Job with_lines(std::initializer_list<std::pair<std::size_t, std::string>> changes) {
    Lines lines = valid_input();
    for (const auto& [n, text] : changes) lines[n - 1] = text;
    return input_job(lines);
}

Job with_line(std::size_t n, const std::string& text) {
    return with_lines({{n, text}});
}

Job with_cpt(const std::string& cpt) {
    Job job;
    job.cpt = cpt;
    return job;
}

Job with_names(const std::string& names, const std::string& answers = "") {
    Job job;
    job.names = names;
    job.answers = answers;
    return job;
}

Job with_directory(const std::string& names, const std::string& directory) {
    Job job;
    job.names = names;
    job.directories = {directory};
    return job;
}

// Console and report texts, from the layouts of the banner, the proceeding notice and the stop
// message: 5X,73('='),... and /,/,9X,'COMPUTATION IS PROCEEDING........' and
// /,/,10X,'COMPUTATION STOPPED - ',A.
const std::string kBanner = "     " + std::string(73, '=') +
                            "\n\n"
                            "                      KORVA for Windows, Version 1.0         \n\n"
                            "                       A Program for Analyzing the Axial Capacity \n"
                            "                       and Short-term Settlement of Driven Piles \n"
                            "                                 under Axial Loading. \n\n"
                            "     " +
                            std::string(73, '=') + "\n\n\n";
const std::string kProceeding = "\n\n         COMPUTATION IS PROCEEDING........\n";
const std::string kInputPrompt = "\n\n       ENTER A FILE NAME FOR YOUR INPUT FILE.\n ENTER >\n";

std::string stopped(const std::string& message) {
    return "\n\n          COMPUTATION STOPPED - " + message + "\n";
}

struct BadInput {
    const char* fault;
    Job job;
    std::string console_before;  // what the console shows before the stop message
    std::string stop;            // the stop message, last on the console and in the report
    bool report_created = true;  // false: the run stops before it opens the report
};

// A reader's stop: after the banner, on the console and at the end of the report.
BadInput read_stop(const char* fault, Job job, const std::string& message) {
    return {fault, std::move(job), kBanner, stopped(message)};
}

// A stop at the start of the result section, after the input checks let the run proceed.
BadInput result_stop(const char* fault, Job job, const std::string& stop) {
    return {fault, std::move(job), kBanner + kProceeding, stop};
}

// A stop before the report is opened: the console alone shows it.
BadInput early_stop(const char* fault, Job job, const std::string& console_before,
                    const std::string& message) {
    return {fault, std::move(job), console_before, stopped(message), false};
}

std::string names_with(const std::string& input, const std::string& report, const std::string& plot,
                       const std::string& cpt) {
    return "1.0\nBad input\nCatalogue\n0\n" + input + "\n" + report + "\n" + plot + "\n" + cpt +
           "\n";
}

// The messages are the readers' own (src/input/input_file.hpp lists their forms); the expected
// line is the line of the valid input the row cuts or changes, counted by hand.
std::vector<BadInput> catalogue() {
    const std::string inp = "pile.inp:";
    const std::string cpt = "pile.cpt:";
    const std::string eof = ", found the end of the file";
    return {
        // Truncated at every record kind, one row per kind (the line after the last one is
        // missing), and three records cut short inside their line.
        read_stop("empty input data file", cut_after(0),
                  inp + "1: expected the project title" + eof),
        read_stop("no designer", cut_after(1), inp + "2: expected the designer" + eof),
        read_stop("no job number", cut_after(2), inp + "3: expected the job number" + eof),
        read_stop("no record 4", cut_after(3),
                  inp + "4: expected 4 integers for the units and counts record" + eof),
        read_stop("no record 5", cut_after(4),
                  inp + "5: expected 7 reals for the pile record" + eof),
        read_stop("record 5 cut after 3 values", cut_inside(5, " 0, 0, 24"),
                  inp + "5: expected 7 reals for the pile record, found 3"),
        read_stop("no record 6", cut_after(5),
                  inp + "6: expected 3 reals for the end section record" + eof),
        read_stop("no record 7", cut_after(6),
                  inp + "7: expected 7 values for the options record" + eof),
        read_stop("no record 8", cut_after(7),
                  inp + "8: expected 9 integers for the method flags record" + eof),
        read_stop("no record 9", cut_after(8),
                  inp + "9: expected 2 reals for the soil depth record" + eof),
        read_stop("no record 10.1", cut_after(9),
                  inp + "10: expected 6 reals for soil point 1 (first record)" + eof),
        read_stop("no record 11.1", cut_after(10),
                  inp + "11: expected 14 reals for soil point 1 (second record)" + eof),
        read_stop("record 11.2 cut after 6 values", cut_inside(13, " 0, 0, 0, 15, 0, 0"),
                  inp + "13: expected 14 reals for soil point 2 (second record), found 6"),
        read_stop("no record 10.4 (the last point)", cut_after(15),
                  inp + "16: expected 6 reals for soil point 4 (first record)" + eof),
        read_stop("no record 11.4", cut_after(16),
                  inp + "17: expected 14 reals for soil point 4 (second record)" + eof),
        read_stop("no record 12", cut_after(17),
                  inp + "18: expected an integer for the verification option" + eof),
        read_stop("no record 12a", cut_after(18),
                  inp + "19: expected an integer for the number of verification depths" + eof),
        read_stop("no record 12b.1", cut_after(19),
                  inp + "20: expected a real for verification depth 1" + eof),
        read_stop("no record 12b.2", cut_after(20),
                  inp + "21: expected a real for verification depth 2" + eof),
        read_stop("no record 13", cut_after(21),
                  inp + "22: expected 2 values for the loading record" + eof),
        read_stop("no record 14", cut_after(22),
                  inp + "23: expected 3 integers for the method options record" + eof),
        read_stop("no record 15", cut_after(23),
                  inp + "24: expected 2 integers for the section table record" + eof),
        read_stop("no record 15a.1", cut_after(24),
                  inp + "25: expected 2 reals for section row 1" + eof),
        read_stop("no record 15a.2", cut_after(25),
                  inp + "26: expected 2 reals for section row 2" + eof),
        read_stop("no record 16", cut_after(26),
                  inp + "27: expected 2 values for the critical depth record" + eof),
        read_stop("no record 17", cut_after(27),
                  inp + "28: expected an integer for the t-z multiplier option" + eof),
        read_stop("no record 17a", cut_after(28),
                  inp + "29: expected an integer for the number of t-z multiplier rows" + eof),
        read_stop("no record 17b.1", cut_after(29),
                  inp + "30: expected 3 reals for t-z multiplier row 1" + eof),
        read_stop("record 17b.2 cut after 2 values", cut_inside(31, " 50, 1.1"),
                  inp + "31: expected 3 reals for t-z multiplier row 2, found 2"),
        read_stop("no record 18", cut_after(31),
                  inp + "32: expected an integer for the tip movement option" + eof),
        read_stop("no record 18a", cut_after(32),
                  inp + "33: expected an integer for the number of tip movements" + eof),
        read_stop("no record 18b.1", cut_after(33),
                  inp + "34: expected a real for tip movement 1" + eof),
        read_stop("no record 18b.3", cut_after(35),
                  inp + "36: expected a real for tip movement 3" + eof),
        read_stop("no record 19", cut_after(36),
                  inp + "37: expected an integer for the tip curve option" + eof),
        read_stop("no record 19a", cut_after(37),
                  inp + "38: expected 2 reals for the tip curve multipliers record" + eof),
        read_stop("empty CPT data file", with_cpt(""),
                  cpt + "1: expected 2 integers for the CPT count record" + eof),
        read_stop("CPT count record without the count", with_cpt(" 1\n"),
                  cpt + "1: expected 2 integers for the CPT count record, found 1"),
        read_stop("CPT data file short of its last point",
                  with_cpt(" 1, 3\n 10, 40000\n 30, 60000\n"),
                  cpt + "4: expected 2 reals for CPT point 3" + eof),
        read_stop("CPT point cut after its depth", with_cpt(" 1, 3\n 10, 40000\n 30, 60000\n 50\n"),
                  cpt + "4: expected 2 reals for CPT point 3, found 1"),

        // Letters in numbers.
        read_stop("letters for a count", with_line(4, " 1, 5, four, 0"),
                  inp + "4: expected an integer for the number of soil points, found 'four'"),
        read_stop("letter O for zeros", with_line(5, " 0, 0, 24, 23, 29OOOOOO, 60, 5"),
                  inp + "5: expected a real for the modulus of elasticity, found '29OOOOOO'"),
        read_stop("a unit glued to a value", with_line(9, " 100ft, 0"),
                  inp + "9: expected a real for the soil profile depth, found '100ft'"),
        read_stop(
            "exponent without digits", with_line(14, " 30, 2, 0, 60, 0, 9e"),
            inp +
                "14: expected a real for the bearing capacity factor of soil point 3, found '9e'"),
        read_stop("decimal point in an integer", with_line(24, " 2.0, 0"),
                  inp + "24: expected an integer for the number of section rows, found '2.0'"),
        read_stop("letter in a t-z row", with_line(31, " 50, 1.1, O.9"),
                  inp + "31: expected a real for the movement multiplier of t-z multiplier row 2, "
                        "found 'O.9'"),
        read_stop("letter in a CPT point", with_cpt(" 1, 3\n 10, 40000\n 30, 6OOOO\n 50, 30000\n"),
                  cpt + "3: expected a real for the cone resistance of CPT point 2, found '6OOOO'"),

        // Values no computation can use: stopped after the depth check, before the run proceeds,
        // each naming the line of its record (5, 6, 7, 9, 10.i at 10/12/14/16, 13 at 22, 15 at
        // 24, 15a.j at 25/26).
        read_stop("pile type 9", with_line(7, " 0, 1, 9, 0, 1, 1, 0"),
                  inp + "7: the pile type is 9, expected 1 to 7"),
        read_stop("pile type 0 wins over a negative perimeter",
                  with_lines({{7, " 0, 1, 0, 0, 1, 1, 0"}, {5, " -1, 0, 24, 23, 29000000, 60, 5"}}),
                  inp + "7: the pile type is 0, expected 1 to 7"),
        read_stop("negative perimeter", with_line(5, " -1, 0, 24, 23, 29000000, 60, 5"),
                  inp + "5: the pile perimeter is -1, it must not be negative"),
        read_stop("outside diameter 0", with_line(5, " 0, 0, 0, 0, 29000000, 60, 5"),
                  inp + "5: the outside diameter is 0, expected a value greater than 0"),
        read_stop("batter of 90 degrees", with_line(6, " 0, 0, 90"),
                  inp + "6: the batter angle is 90 degrees, expected less than 90 in size"),
        read_stop("batter of -95 degrees", with_line(6, " 0, 0, -95"),
                  inp + "6: the batter angle is -95 degrees, expected less than 90 in size"),
        read_stop("soil type 1.5", with_line(12, " 30, 1.5, 0, 115, 34, 0"),
                  inp + "12: the soil type of soil point 2 is 1.5, expected 1 (sand), 2 (clay) or "
                        "3 (silt)"),
        read_stop("soil type 5", with_line(16, " 100, 5, 0, 62.5, 0, 9"),
                  inp + "16: the soil type of soil point 4 is 5, expected 1 (sand), 2 (clay) or "
                        "3 (silt)"),
        read_stop("soil points given bottom-up", with_line(14, " 20, 2, 0, 60, 0, 9"),
                  inp + "14: the depth of soil point 3 is 20, above the point before it at 30 "
                        "(points go down in order)"),
        read_stop("zero unit weight", with_line(10, " 0, 1, 0, 0, 32, 0"),
                  inp + "10: the effective unit weight of soil point 1 is 0, expected a value "
                        "greater than 0"),
        read_stop("friction angle of 90 degrees", with_line(12, " 30, 1, 0, 115, 90, 0"),
                  inp + "12: the friction angle of soil point 2 is 90, expected 0 up to less than "
                        "90 degrees"),
        read_stop("negative friction angle", with_line(10, " 0, 1, 0, 110, -1, 0"),
                  inp + "10: the friction angle of soil point 1 is -1, expected 0 up to less than "
                        "90 degrees"),
        read_stop("a soil point fault wins over the modulus",
                  with_lines({{12, " 30, 1, 0, 115, 100, 0"}, {5, " 0, 0, 24, 23, 0, 60, 5"}}),
                  inp + "12: the friction angle of soil point 2 is 100, expected 0 up to less than "
                        "90 degrees"),
        read_stop("modulus 0", with_line(5, " 0, 0, 24, 23, 0, 60, 5"),
                  inp + "5: the modulus of elasticity is 0, expected a value greater than 0"),
        read_stop("inside diameter equal to the outside one",
                  with_line(5, " 0, 0, 24, 24, 29000000, 60, 5"),
                  inp + "5: the cross-section area from the pile dimensions is 0, expected a value "
                        "greater than 0 (an inside diameter less than the outside one, or the tip "
                        "area of an H-pile)"),
        read_stop("H-pile without a tip area", with_line(7, " 0, 1, 6, 0, 1, 1, 0"),
                  inp + "5: the cross-section area from the pile dimensions is 0, expected a value "
                        "greater than 0 (an inside diameter less than the outside one, or the tip "
                        "area of an H-pile)"),
        read_stop("area given as 0", with_line(24, " 2, 1"),
                  inp + "9: the cross-section area is 0, expected a value greater than 0"),
        read_stop("section table mode without rows",
                  with_lines({{24, " 0, 2"}, {25, ""}, {26, ""}}),
                  inp + "24: the section area mode is 2 and no section rows are given, at least 1 "
                        "is needed"),
        read_stop("section rows out of order", with_lines({{24, " 2, 2"}, {26, " 0, 14"}}),
                  inp + "26: the distance of section row 2 is 0, expected more than the row "
                        "before (0)"),
        read_stop("negative section area", with_lines({{24, " 2, 2"}, {25, " 0, -12"}}),
                  inp + "25: the area of section row 1 is -12, expected a value greater than 0"),
        // 2 ft at the head less 2 x 60 ft x tan(1 degree) leaves no tip.
        read_stop("taper closing the tip", with_line(7, " 0, 1, 1, 1, 1, 1, 0"),
                  inp + "7: the taper angle is 1 degrees, which closes the pile above its tip"),
        read_stop("negative tension factor", with_line(22, " 2, -0.5"),
                  inp + "22: the tension factor is -0.5, it must not be negative"),
        read_stop("unit system 3", with_line(4, " 3, 5, 4, 0"),
                  inp + "4: the unit system is 3, expected 1 (English) or 2 (SI)"),

        // Lines without an end in sight, and paths longer than their field.
        read_stop("a 2 MiB line", with_line(5, std::string(2 << 20, ' ') + "0"),
                  inp + "5: expected 7 reals for the pile record, found a line longer than 1 MiB"),
        read_stop("an input that never ends",
                  with_names(names_with("/dev/zero", "pile.out", "pile.gr", "pile.cpt")),
                  "/dev/zero:1: expected the project title, found a line longer than 1 MiB"),
        read_stop("a CPT data file that never ends",
                  with_names(names_with("pile.inp", "pile.out", "pile.gr", "/dev/zero")),
                  "/dev/zero:1: expected 2 integers for the CPT count record, found a line longer "
                  "than 1 MiB"),
        early_stop("names.dat that never ends", with_names(std::string(2 << 20, 'x')), "",
                   "names.dat:1: expected the version label, found a line longer than 1 MiB"),
        early_stop("a report path longer than 255 characters",
                   with_names(names_with("pile.inp", std::string(300, 'r'), "pile.gr", "pile.cpt")),
                   "",
                   "names.dat:6: expected the path of the output report of at most 255 "
                   "characters, found a longer one"),
        early_stop("a console answer longer than 255 characters",
                   with_names("1.0\nBad input\nCatalogue\n0\n", std::string(256, 'i') + "\n"),
                   kInputPrompt,
                   "console: expected a name for the input file of at most 255 characters, found "
                   "a longer one"),

        // Counts beyond their maxima: refused before anything is stored past the storage.
        read_stop("81 soil points", with_line(4, " 1, 5, 81, 0"),
                  inp + "4: the number of soil points is 81, at most 80 are allowed"),
        read_stop("101 verification depths", with_line(19, " 101"),
                  inp + "19: the number of verification depths is 101, at most 100 are allowed"),
        read_stop("101 section rows", with_line(24, " 101, 0"),
                  inp + "24: the number of section rows is 101, at most 100 are allowed"),
        read_stop("101 t-z multiplier rows", with_line(29, " 101"),
                  inp + "29: the number of t-z multiplier rows is 101, at most 100 are allowed"),
        read_stop("21 tip movements", with_line(33, " 21"),
                  inp + "33: the number of tip movements is 21, at most 20 are allowed"),
        read_stop("1001 CPT points", with_cpt(" 1, 1001\n 10, 40000\n"),
                  cpt + "1: the number of CPT points is 1001, at most 1000 are allowed"),
        read_stop("a count beyond the integers", with_line(4, " 1, 5, 2147483648, 0"),
                  inp + "4: expected an integer for the number of soil points, found '2147483648'"),

        // Negative counts, and a profile without a single point.
        read_stop("-1 soil points", with_line(4, " 1, 5, -1, 0"),
                  inp + "4: the number of soil points is -1, it must not be negative"),
        read_stop("no soil point", with_line(4, " 1, 5, 0, 0"),
                  inp + "4: the number of soil points is 0, at least 1 is needed"),
        read_stop("-1 verification depths", with_line(19, " -1"),
                  inp + "19: the number of verification depths is -1, it must not be negative"),
        read_stop("-2 section rows", with_line(24, " -2, 0"),
                  inp + "24: the number of section rows is -2, it must not be negative"),
        read_stop("-1 t-z multiplier rows", with_line(29, " -1"),
                  inp + "29: the number of t-z multiplier rows is -1, it must not be negative"),
        read_stop("-1 tip movements", with_line(33, " -1"),
                  inp + "33: the number of tip movements is -1, it must not be negative"),
        read_stop("-1 CPT points", with_cpt(" 1, -1\n"),
                  cpt + "1: the number of CPT points is -1, it must not be negative"),

        // Texts of values that are not numbers, and numbers beyond the range of a double.
        read_stop("NaN pile length", with_line(5, " 0, 0, 24, 23, 29000000, NaN, 5"),
                  inp + "5: expected a real for the pile length, found 'NaN'"),
        read_stop("inf friction angle", with_line(12, " 30, 1, 0, 115, inf, 0"),
                  inp + "12: expected a real for the friction angle of soil point 2, found 'inf'"),
        read_stop(
            "-Infinity cone resistance", with_cpt(" 1, 1\n 10, -Infinity\n"),
            cpt + "2: expected a real for the cone resistance of CPT point 1, found '-Infinity'"),
        read_stop("1e999 tension factor", with_line(22, " 2, 1e999"),
                  inp + "22: expected a real for the tension factor, found '1e999'"),

        // Files that cannot be read or written.
        read_stop("the input data file is missing",
                  with_names(names_with("absent.inp", "pile.out", "pile.gr", "pile.cpt")),
                  "absent.inp: cannot open the input data file: No such file or directory"),
        read_stop("a directory in the place of the input data file",
                  with_directory(names_with("folder", "pile.out", "pile.gr", "pile.cpt"), "folder"),
                  "folder: cannot open the input data file: Is a directory"),
        read_stop("a directory in the place of the CPT data file",
                  with_directory(names_with("pile.inp", "pile.out", "pile.gr", "folder"), "folder"),
                  "folder: cannot open the CPT data file: Is a directory"),
        early_stop("report in a directory that does not exist",
                   with_names(names_with("pile.inp", "absent/pile.out", "pile.gr", "pile.cpt")),
                   kBanner,
                   "absent/pile.out: cannot create the output report: No such file or directory"),
        early_stop(
            "report path naming a directory",
            with_directory(names_with("pile.inp", "folder", "pile.gr", "pile.cpt"), "folder"),
            kBanner, "folder: cannot create the output report: Is a directory"),
        read_stop("plot data file in a directory that does not exist",
                  with_names(names_with("pile.inp", "pile.out", "absent/pile.gr", "pile.cpt")),
                  "absent/pile.gr: cannot create the plot data file: No such file or directory"),
        early_stop("report path naming the input data file",
                   with_names(names_with("pile.inp", "./pile.inp", "pile.gr", "pile.cpt")), kBanner,
                   "./pile.inp: the output report would replace the input data file"),
        early_stop("report path naming the control file",
                   with_names(names_with("pile.inp", "names.dat", "pile.gr", "pile.cpt")), kBanner,
                   "names.dat: the output report would replace the control file"),
        read_stop("plot path naming the CPT data file",
                  with_names(names_with("pile.inp", "pile.out", "pile.cpt", "pile.cpt")),
                  "pile.cpt: the plot data file would replace the CPT data file"),
        read_stop("plot path naming the report",
                  with_names(names_with("pile.inp", "pile.out", "pile.out", "pile.cpt")),
                  "pile.out: the plot data file would replace the output report"),

        // The control file.
        early_stop("names.dat of four lines and no console answers",
                   with_names("1.0\nBad input\nCatalogue\n0\n"), kInputPrompt,
                   "console: expected a name for the input file, found the end of the input"),
        early_stop("names.dat of four lines and a blank console answer",
                   with_names("1.0\nBad input\nCatalogue\n0\n", "  \n"), kInputPrompt,
                   "console: expected a name for the input file, found a blank line"),
        early_stop("blank report path in names.dat",
                   with_names(names_with("pile.inp", "", "pile.gr", "pile.cpt")), "",
                   "names.dat:6: expected the path of the output report, found a blank line"),
        early_stop("names.dat of three lines", with_names("1.0\nBad input\nCatalogue\n"), "",
                   "names.dat:4: expected an integer, found the end of the file"),

        // Values the readers take but the computation cannot use: stops at the start of the
        // result section, the report ending with the message.
        result_stop("length increment of 0", with_line(7, " 0, 0, 1, 0, 1, 1, 0"),
                    stopped("pile.inp: the increment of pile length must be greater than 0")),
        result_stop("negative length increment", with_line(7, " 0, -1, 1, 0, 1, 1, 0"),
                    stopped("pile.inp: the increment of pile length must be greater than 0")),
        // 100 ft / 0.1 ft = 1000 segments: the segment message with I4 showing 1000.
        result_stop("more than 500 segments", with_line(7, " 0, 0.1, 1, 0, 1, 1, 0"),
                    "\n\n YOUR NUMBERS OF SEGMENT 1000 IS LARGER THAN\n"
                    " DEFAULT VALUE 500. YOU MIGHT WANT TO CHANGE THE LENGTH OF \n"
                    " SEGMENT OR CONSULT VELMAR, INC. FOR CHANGING THE DEFAULT VALUE\n"),
        // 100 / 1e-300 segments saturate the count, which I4 cannot show.
        result_stop("a length increment of 1e-300", with_line(7, " 0, 1e-300, 1, 0, 1, 1, 0"),
                    "\n\n YOUR NUMBERS OF SEGMENT **** IS LARGER THAN\n"
                    " DEFAULT VALUE 500. YOU MIGHT WANT TO CHANGE THE LENGTH OF \n"
                    " SEGMENT OR CONSULT VELMAR, INC. FOR CHANGING THE DEFAULT VALUE\n"),
        // A pile battered 60 degrees: 120 ft along the pile reach 60 ft + 2 diameters, within the
        // 100 ft profile of 500 segments of 0.2 ft, yet need 120 / 0.2 + 1 = 601 penetrations.
        result_stop("a pile longer than 500 increments",
                    with_lines({{5, " 0, 0, 24, 23, 29000000, 120, 0"},
                                {6, " 0, 0, 60"},
                                {7, " 0, 0.2, 1, 0, 1, 1, 0"}}),
                    stopped("pile.inp: the embedded pile needs 601 penetrations of the length "
                            "increment, at most 500 are allowed")),
        // The pile, 0.4 ft below the ground with OD 1 in, needs 0.4 + 2/12 = 0.57 ft of soil;
        // the 0.6 ft profile has it, but holds no segment of 1 ft.
        result_stop("a profile shallower than one increment",
                    with_lines({{5, " 0, 0, 1, 0, 29000000, 0.5, 0.1"}, {9, " 0.6, 0"}}),
                    stopped("pile.inp: the soil profile depth is less than one increment of pile "
                            "length")),
        result_stop("a pile shorter than its stickup",
                    with_line(5, " 0, 0, 24, 23, 29000000, 5, 60"),
                    stopped("pile.inp: the pile length is less than the stickup length")),
    };
}

struct Outcome {
    int status = -1;
    std::string console;
    std::optional<std::string> report;
    std::optional<std::string> plot;
    bool inputs_kept = false;
};

std::optional<std::string> file_if_any(const fs::path& path) {
    if (!fs::is_regular_file(path)) return std::nullopt;
    return read_file(path);
}

Outcome run_job(const Job& job) {
    WorkDir work("bad-input");
    write_file(work.path() / "names.dat", job.names);
    write_file(work.path() / "pile.inp", job.input);
    write_file(work.path() / "pile.cpt", job.cpt);
    for (const std::string& directory : job.directories)
        fs::create_directory(work.path() / directory);
    const RunResult r = run_in(work.path(), job.answers);
    Outcome outcome{r.status, r.console, file_if_any(work.path() / "pile.out"),
                    file_if_any(work.path() / "pile.gr")};
    outcome.inputs_kept = read_file(work.path() / "names.dat") == job.names &&
                          read_file(work.path() / "pile.inp") == job.input &&
                          read_file(work.path() / "pile.cpt") == job.cpt;
    return outcome;
}

TEST(BadInput, TheValidInputCompletes) {
    const Outcome ok = run_job(Job{});
    EXPECT_EQ(ok.status, 0) << ok.console;
    EXPECT_EQ(ok.console.find("STOPPED"), std::string::npos) << ok.console;
    ASSERT_TRUE(ok.plot.has_value());
    EXPECT_FALSE(ok.plot->empty());
}

// Values the run takes as they are, however odd: each run completes, with plot data and no stop.
TEST(BadInput, ExtremeValuesThatTheRunTakesComplete) {
    const struct {
        const char* value;
        Job job;
    } rows[] = {
        {"the largest output interval", with_line(4, " 1, 2147483647, 4, 0")},
        {"a negative output interval", with_line(4, " 1, -5, 4, 0")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        const Outcome out = run_job(row.job);
        EXPECT_EQ(out.status, 0);
        EXPECT_EQ(out.console, kBanner + kProceeding);
        ASSERT_TRUE(out.plot.has_value());
        EXPECT_FALSE(out.plot->empty());
    }
}

TEST(BadInput, EveryFaultStopsWithOneMessageAndLeavesNoCompleteResult) {
    for (const BadInput& row : catalogue()) {
        SCOPED_TRACE(row.fault);
        const Outcome out = run_job(row.job);
        EXPECT_EQ(out.status, 1);
        EXPECT_EQ(out.console, row.console_before + row.stop);
        EXPECT_TRUE(!out.plot || out.plot->empty());
        ASSERT_EQ(out.report.has_value(), row.report_created);
        if (out.report) {
            EXPECT_TRUE(out.report->ends_with(row.stop)) << *out.report;
        }
        EXPECT_TRUE(out.inputs_kept);
    }
}

// Forgiving reads that still complete: tabs typed after the names of names.dat, and lines left
// after the last record (a value too many or too few shifts every later one), which the console
// names, the first one only.
TEST(BadInput, TabsAfterNamesAndUnreadLinesStillComplete) {
    const struct {
        const char* what;
        Job job;
        std::string warnings;
    } rows[] = {
        {"tabs after the names",
         with_names("1.0\t\nBad input\nCatalogue\n0\npile.inp\t\npile.out \t\npile.gr\t\t\n"
                    "pile.cpt\t\n"),
         ""},
        {"two lines after the last record", input_job([] {
             Lines lines = valid_input();
             lines.insert(lines.end(), {"", " 7", " 8"});
             return lines;
         }()),
         "\n WARNING - pile.inp:40: this line and any after it are not read (the last record ends "
         "before it)\n"},
        {"a CPT point beyond the count", with_cpt(std::string(kCpt) + " 70, 30000\n"),
         "\n WARNING - pile.cpt:5: this line and any after it are not read (the last record ends "
         "before it)\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const Outcome out = run_job(row.job);
        EXPECT_EQ(out.status, 0);
        EXPECT_EQ(out.console, kBanner + row.warnings + kProceeding);
        ASSERT_TRUE(out.plot.has_value());
        EXPECT_FALSE(out.plot->empty());
    }
}

// An output that cannot be written to the end (a full disk: /dev/full) fails the run, whatever
// the computation did; the console says which file and why, and a report that still can be
// written ends with the same line.
TEST(BadInput, AnOutputCutShortFailsTheRun) {
    const struct {
        const char* what;
        std::string names;
        std::string message;
        bool report_kept;
    } rows[] = {
        {"the report", names_with("pile.inp", "/dev/full", "pile.gr", "pile.cpt"),
         "/dev/full: the output report could not be written to the end: No space left on device",
         false},
        {"the plot data file", names_with("pile.inp", "pile.out", "/dev/full", "pile.cpt"),
         "/dev/full: the plot data file could not be written to the end: No space left on device",
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const Outcome out = run_job(with_names(row.names));
        EXPECT_EQ(out.status, 1);
        EXPECT_TRUE(out.console.ends_with(stopped(row.message))) << out.console;
        ASSERT_EQ(out.report.has_value(), row.report_kept);
        if (out.report) {
            EXPECT_TRUE(out.report->ends_with(stopped(row.message)));
        }
    }
}

#if !defined(_WIN32)
// A second run in a folder whose report another run is writing is refused before it writes a
// byte: the other run's file stays as it is.
TEST(BadInput, AReportBeingWrittenByAnotherRunIsLeftAlone) {
    WorkDir work("bad-input-lock");
    write_file(work.path() / "names.dat", kNames);
    write_file(work.path() / "pile.inp", join(valid_input()));
    write_file(work.path() / "pile.cpt", kCpt);
    write_file(work.path() / "pile.out", "the other run's report\n");
    const int other = ::open((work.path() / "pile.out").c_str(), O_WRONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    const RunResult refused = run_in(work.path());
    ::close(other);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.console,
              kBanner + stopped("pile.out: cannot create the output report: another run is "
                                "writing it"));
    EXPECT_EQ(read_file(work.path() / "pile.out"), "the other run's report\n");
    EXPECT_FALSE(fs::exists(work.path() / "pile.gr"));
    // Once the other run has let go, the run goes through.
    EXPECT_EQ(run_in(work.path()).status, 0);
}
#endif

// Inputs that once crashed the computation (found by fuzzing), kept in tests/fuzz/crashes/: the
// input data file, then after a line "#CPT" the CPT data file. Each must run to an end: an FHWA
// clay case of 1e300 (an integer conversion out of range), pile type 8 (beyond the columns of the
// wall friction chart), a profile whose first two points lie at one depth (division by 0), and
// a soil type of 1e+15 (captured for the result before the checks stop it: a conversion out of
// range).
TEST(BadInput, FaultReproducersRunToAnEnd) {
    const fs::path crashes = fs::path(KORVA_TEST_DATA_DIR) / "fuzz" / "crashes";
    for (const auto& entry : fs::directory_iterator(crashes)) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string bytes = read_file(entry.path());
        const std::string marker = "\n#CPT\n";
        const std::size_t at = bytes.find(marker);
        Job job;
        job.input = at == std::string::npos ? bytes : bytes.substr(0, at + 1);
        if (at != std::string::npos) job.cpt = bytes.substr(at + marker.size());
        const Outcome out = run_job(job);
        EXPECT_TRUE(out.status == 0 || out.status == 1) << out.status;
    }
}

// CRLF line ends and a UTF-8 byte-order mark in all three files of a reference job give the same
// console, report and plot data file as the job itself.
std::string with_crlf(const std::string& text) {
    std::string result;
    for (char c : text) {
        if (c == '\n') result += '\r';
        result += c;
    }
    return result;
}

std::string with_bom(const std::string& text) {
    return "\xEF\xBB\xBF" + text;
}

struct JobFiles {
    RunResult run;
    std::string report;
    std::string plot;
};

JobFiles run_reference(const fs::path& reference, std::string (*transform)(const std::string&)) {
    WorkDir work("bad-input-encoding");
    work.copy_files_from(reference);
    for (const auto& entry : fs::directory_iterator(work.path())) {
        write_file(entry.path(), transform(read_file(entry.path())));
    }
    JobFiles files;
    files.run = run_in(work.path());
    // The report and the plot data file are named on lines 6 and 7 of names.dat.
    std::istringstream names(read_file(reference / "names.dat"));
    std::string line;
    Lines lines;
    while (std::getline(names, line)) lines.push_back(line);
    files.report = read_file(work.path() / lines.at(5));
    files.plot = read_file(work.path() / lines.at(6));
    return files;
}

TEST(BadInput, CrlfLineEndsAndAByteOrderMarkReadAsThePlainFile) {
    const auto same = [](const std::string& text) { return text; };
    const auto crlf_and_bom = [](const std::string& text) { return with_bom(with_crlf(text)); };
    for (const char* reference :
         {"r1-open-pipe-english-cpt-methods", "r2-concrete-tension-si", "r6-too-shallow-stop"}) {
        SCOPED_TRACE(reference);
        const JobFiles plain = run_reference(kReference / reference, same);
        ASSERT_FALSE(plain.report.empty());
        for (auto transform : {&with_crlf, &with_bom,
                               static_cast<std::string (*)(const std::string&)>(crlf_and_bom)}) {
            const JobFiles other = run_reference(kReference / reference, transform);
            EXPECT_EQ(other.run.status, plain.run.status);
            EXPECT_EQ(other.run.console, plain.run.console);
            EXPECT_EQ(other.report, plain.report);
            EXPECT_EQ(other.plot, plain.plot);
        }
    }
}

}  // namespace
}  // namespace korva::testing
