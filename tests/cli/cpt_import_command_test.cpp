// korva cpt import, run as the real executable: the CPT data file it writes from each format,
// its console lines, its exit status and what it leaves on disk when it fails; and an analysis
// of a bundled example with cone data it imported.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "input/cpt_file.hpp"
#include "support/work_dir.hpp"

namespace korva::testing {
namespace {

namespace fs = std::filesystem;

// Cone data inputs in every format that the tests import from in place, by absolute path, or copy
// into a work folder first.
const fs::path kData = fs::path(KORVA_TEST_DATA_DIR) / "cpt_import" / "data";
// The example folders sit beside the test data folder, one level up from KORVA_TEST_DATA_DIR, not
// inside it.
const fs::path kExamples = fs::path(KORVA_TEST_DATA_DIR).parent_path() / "examples";
// Stored plot files of the examples, used to show that an imported table changes the outcome of a
// run.
const fs::path kGolden = fs::path(KORVA_TEST_DATA_DIR) / "golden" / "examples";

// One finished command: its exit status and everything it wrote to each stream.
struct Command {
    // Stays -1 when the process did not exit on its own, for example when a signal killed it, so
    // no expected status can match.
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `korva ARGS` in `dir`; the arguments are given as the shell takes them.
Command korva(const fs::path& dir, const std::string& args) {
    // The folder and the executable are single-quoted, but args is spliced in raw, so the shell
    // expands it as typed. The failure table depends on this to build a file name with an ESC byte
    // through $(printf ...).
    const std::string line = "cd '" + dir.string() + "' && '" + std::string(KORVA_CLI_PATH) + "' " +
                             args + " >stdout.txt 2>stderr.txt";
    // On POSIX, std::system returns a raw wait status, not an exit code; the next line decodes it.
    const int raw = std::system(line.c_str());
    Command c;
    c.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    // Both streams are read back from the files the redirection made in dir.
    c.out = read_file(dir / "stdout.txt");
    c.err = read_file(dir / "stderr.txt");
    // The capture files are removed so that the next command in the same folder starts without
    // them and no test sees them as leftovers.
    fs::remove(dir / "stdout.txt");
    fs::remove(dir / "stderr.txt");
    return c;
}

// The input is copied beside the work folder's cwd, so without -o the output takes the default
// name cpt-01.cpt next to it.
TEST(CptImportCommand, GefByCorrectedDepthInEnglishUnitsBesideTheInput) {
    WorkDir work("cpt-import-gef");
    fs::copy_file(kData / "cpt-01.gef", work.path() / "cpt-01.gef");
    const Command c = korva(work.path(), "cpt import cpt-01.gef --depth corrected --units english");
    // The stderr text is streamed on failure so a broken run shows its own message.
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(c.err, "");
    EXPECT_EQ(c.out,
              "korva: cone test CPT-01 read from cpt-01.gef (GEF)\n"
              "  ground surface at    -1.250 m (datum 31000)\n"
              "  points read:            37\n"
              "  points dropped:          1  (1 missing a value, 0 negative)\n"
              "  points merged:           1  (1 at a repeated depth, 0 at a depth written the "
              "same)\n"
              "  points thinned:          0  (at most 1000 are kept)\n"
              "  points written:         35  to cpt-01.cpt (ft, psf)\n");
    // 36 lines are one header line plus the 35 points that the console reports as written (37
    // read, minus 1 dropped, minus 1 merged).
    const auto lines = lines_of(read_file(work.path() / "cpt-01.cpt"));
    ASSERT_EQ(lines.size(), 36u);
    // The header's second field is the point count and must agree with the data rows that follow.
    EXPECT_EQ(lines[0], "    1   35");
    // 2.000 MPa = 2 000 000 / 47.880259 psf; 17.465 m / 0.3048 = 57.2999 ft, 14.537 MPa.
    EXPECT_EQ(lines[1], "       0.000      41770.87");
    EXPECT_EQ(lines[35], "      57.300     303611.56");
    // The written file is read back by read_cpt_file. The test takes a false result as success and
    // expects 35 rows in ascending order.
    std::istringstream in(read_file(work.path() / "cpt-01.cpt"));
    auto model = std::make_unique<AnalysisModel>();
    ASSERT_FALSE(read_cpt_file(in, "cpt-01.cpt", *model));
    EXPECT_EQ(model->cpt_table_count, 35);
    EXPECT_TRUE(model->cpt_table_ascending);
}

// The input is named by absolute path and -o names the output, so the work folder holds nothing
// but the result.
TEST(CptImportCommand, AgsTestChosenByLocationAndNumberToANamedFile) {
    WorkDir work("cpt-import-ags");
    const Command c = korva(work.path(), "cpt import '" + (kData / "berth.ags").string() +
                                             "' --test CPT02/2 -o berth-2.cpt");
    // The stderr text is printed if the import fails.
    ASSERT_EQ(c.status, 0) << c.err;
    // SCPT_RES 3.2 + 1.1 z MN/m2 at z = 0, 0.5, ..., 4.5 m, in kPa.
    expect_same_file("berth-2.cpt",
                     "    1   10\n"
                     "       0.000       3200.00\n"
                     "       0.500       3750.00\n"
                     "       1.000       4300.00\n"
                     "       1.500       4850.00\n"
                     "       2.000       5400.00\n"
                     "       2.500       5950.00\n"
                     "       3.000       6500.00\n"
                     "       3.500       7050.00\n"
                     "       4.000       7600.00\n"
                     "       4.500       8150.00\n",
                     read_file(work.path() / "berth-2.cpt"));
    // Only parts of the console text are matched here, because the first line also names the
    // absolute path of the input.
    EXPECT_NE(c.out.find("korva: cone test CPT02/2 read from "), std::string::npos);
    EXPECT_NE(c.out.find("  ground surface at     2.400 m\n"), std::string::npos);
}

// One resistance value is missing in the BRO document, so that point is dropped and counted as
// "missing a value" rather than as negative.
TEST(CptImportCommand, BroDocumentWithAMissingResistance) {
    WorkDir work("cpt-import-bro");
    const Command c = korva(work.path(), "cpt import '" + (kData / "dispatch.xml").string() +
                                             "' --test CPT000000098765 -o bro.cpt");
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_NE(c.out.find("  points dropped:          1  (1 missing a value, 0 negative)\n"),
              std::string::npos)
        << c.out;
    const auto lines = lines_of(read_file(work.path() / "bro.cpt"));
    // One header line plus 19 points.
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[0], "    1   19");
    EXPECT_EQ(lines[19], "       7.600       8332.00");
}

// The test ID carries a raw ESC byte, which the console must print as the four characters \x1b.
TEST(CptImportCommand, DepthsWrittenAlikeMergedAndTheTestNameEscaped) {
    // 1.0000 and 1.0004 m both write as 1.000: one point at 2.5 MPa, counted on the console.
    WorkDir work("cpt-import-merge");
    // Four rows are read; 1.0000 and 1.0004 round to the same three-decimal depth, so their 2.0
    // and 3.0 MPa become one point at 2.5 MPa, written as 2500.00 kPa. That leaves 3 points.
    // Without options the units default to m and kPa and the output to m.cpt.
    write_file(work.path() / "m.gef",
               "#GEFID= 1, 1, 0\n#TESTID= M\x1b[31m1\n#COLUMN= 2\n#COLUMNINFO= 1, m, l, 1\n"
               "#COLUMNINFO= 2, MPa, qc, 2\n#EOH=\n0.5 1.0\n1.0000 2.0\n1.0004 3.0\n1.5 4.0\n");
    const Command c = korva(work.path(), "cpt import m.gef");
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(c.out,
              "korva: cone test M\\x1b[31m1 read from m.gef (GEF)\n"
              "  points read:             4\n"
              "  points dropped:          0  (0 missing a value, 0 negative)\n"
              "  points merged:           1  (0 at a repeated depth, 1 at a depth written the "
              "same)\n"
              "  points thinned:          0  (at most 1000 are kept)\n"
              "  points written:          3  to m.cpt (m, kPa)\n");
    expect_same_file("m.cpt",
                     "    1    3\n"
                     "       0.500       1000.00\n"
                     "       1.000       2500.00\n"
                     "       1.500       4000.00\n",
                     read_file(work.path() / "m.cpt"));
}

// '#2' is quoted for the shell and picks the second test in the document by position rather than
// by its ID.
TEST(CptImportCommand, BroTestChosenByPosition) {
    WorkDir work("cpt-import-bro-position");
    const Command c = korva(work.path(), "cpt import '" + (kData / "dispatch.xml").string() +
                                             "' --test '#2' -o second.cpt");
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_NE(c.out.find("korva: cone test CPT000000098766 read from "), std::string::npos);
    const auto lines = lines_of(read_file(work.path() / "second.cpt"));
    // One header line plus 8 points of the second test.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[8], "       3.500       7250.00");
}

TEST(CptImportCommand, GefAndBroXmlOfOneCptGiveTheSameCptDataFile) {
    // same-cpt.gef and same-cpt.xml hold one CPT (12 rows, a void cone resistance at 0.10 m,
    // a thin layer of 5.727 MPa at 0.06 m), each in its format's own way.
    WorkDir work("cpt-import-same");
    // Each of the four option sets must give byte-identical files from both formats. The same
    // folder is reused, and each pass overwrites gef.cpt and bro.cpt.
    for (const char* options :
         {"", "--depth corrected", "--units english", "--depth corrected --units english"}) {
        // The trace names the option set under test, so a failing pass can be told apart from the
        // others.
        SCOPED_TRACE(options);
        const std::string tail = std::string(" ") + options;
        const Command gef = korva(work.path(), "cpt import '" + (kData / "same-cpt.gef").string() +
                                                   "' -o gef.cpt" + tail);
        const Command bro = korva(work.path(), "cpt import '" + (kData / "same-cpt.xml").string() +
                                                   "' -o bro.cpt" + tail);
        ASSERT_EQ(gef.status, 0) << gef.err;
        ASSERT_EQ(bro.status, 0) << bro.err;
        expect_same_file("bro.cpt", read_file(work.path() / "gef.cpt"),
                         read_file(work.path() / "bro.cpt"));
    }
    // With corrected depth, 12 rows minus the void resistance at 0.10 m leave 11 points, which is
    // why no depth lies between 0.080 and 0.120.
    const Command c = korva(work.path(), "cpt import '" + (kData / "same-cpt.xml").string() +
                                             "' -o bro.cpt --depth corrected");
    ASSERT_EQ(c.status, 0) << c.err;
    expect_same_file("bro.cpt",
                     "    1   11\n"
                     "       0.000        812.00\n"
                     "       0.020        955.00\n"
                     "       0.040       1374.00\n"
                     "       0.060       5727.00\n"
                     "       0.080       2210.00\n"
                     "       0.120       1980.00\n"
                     "       0.139       1875.00\n"
                     "       0.159       2044.00\n"
                     "       0.179       2318.00\n"
                     "       0.199       2470.00\n"
                     "       0.219       2655.00\n",
                     read_file(work.path() / "bro.cpt"));
}

// The pushes are listed by start depth, not in file order: P1 at 10.0, P2 at 11.0, P3 at 11.3. P1
// has 4 rows, P2 has 3 and P3 has 4, so 11 rows are read.
TEST(CptImportCommand, AgsLocationWithItsPushesInDepthOrder) {
    // pushes.ags: BH-1 pushed three times (listed P3, P1, P2); 0.4 m not pushed between P1 and
    // P2; P2 and P3 overlap and both read 11.40 m (5.5 and 7.0 MN/m2: one point at 6.25).
    WorkDir work("cpt-import-pushes");
    fs::copy_file(kData / "pushes.ags", work.path() / "pushes.ags");
    const Command c = korva(work.path(), "cpt import pushes.ags --test BH-1");
    ASSERT_EQ(c.status, 0) << c.err;
    // The shared 11.40 m reading becomes (5.5 + 7.0) / 2 = 6.25 MN/m2, written as 6250.00 kPa; 11
    // rows minus 1 merged leave 10 points.
    EXPECT_EQ(c.out,
              "korva: cone test BH-1 read from pushes.ags (AGS4)\n"
              "  ground surface at   -12.500 m\n"
              "  push:      10.000 to     10.600 m  BH-1/P1 (     4 rows)\n"
              "  gap:       10.600 to     11.000 m (no push)\n"
              "  push:      11.000 to     11.400 m  BH-1/P2 (     3 rows)\n"
              "  push:      11.300 to     11.600 m  BH-1/P3 (     4 rows)\n"
              "  points read:            11\n"
              "  points dropped:          0  (0 missing a value, 0 negative)\n"
              "  points merged:           1  (1 at a repeated depth, 0 at a depth written the "
              "same)\n"
              "  points thinned:          0  (at most 1000 are kept)\n"
              "  points written:         10  to pushes.cpt (m, kPa)\n");
    expect_same_file("pushes.cpt",
                     "    1   10\n"
                     "      10.000       1000.00\n"
                     "      10.200       2000.00\n"
                     "      10.400       3000.00\n"
                     "      10.600       4000.00\n"
                     "      11.000       4500.00\n"
                     "      11.200       5000.00\n"
                     "      11.300       6000.00\n"
                     "      11.400       6250.00\n"
                     "      11.500       8000.00\n"
                     "      11.600       9000.00\n",
                     read_file(work.path() / "pushes.cpt"));
}

// Both console notes are matched by substring, so the other report lines stay free to change.
TEST(CptImportCommand, ConsoleSaysWhenDepthsWereNegatedOrThinned) {
    WorkDir work("cpt-import-console");
    fs::copy_file(kData / "negative-depths.gef", work.path() / "negative-depths.gef");
    const Command negative = korva(work.path(), "cpt import negative-depths.gef");
    ASSERT_EQ(negative.status, 0) << negative.err;
    EXPECT_NE(negative.out.find(
                  "  depths:           every one at or below zero, taken as absolute values\n"),
              std::string::npos)
        << negative.out;
    // 1500 rows 0.01 m apart: thinned by depth bins, the console names their width.
    std::string text =
        "#GEFID= 1, 1, 0\n#COLUMN= 2\n#COLUMNINFO= 1, m, l, 1\n#COLUMNINFO= 2, MPa, qc, 2\n"
        "#EOH=\n";
    // Row i writes depth i/100 with a two-digit fraction taken from 100 + i%100. For i = 1234 this
    // gives "12" + "." + "34" = 12.34 m. The resistance cycles from 1 to 7 MPa, and 1500 rows
    // exceed the 1000 that are kept.
    for (int i = 0; i < 1500; ++i) {
        text += std::to_string(i / 100) + "." + std::to_string(100 + i % 100).substr(1) + " " +
                std::to_string(1 + i % 7) + "\n";
    }
    write_file(work.path() / "long.gef", text);
    const Command thinned = korva(work.path(), "cpt import long.gef");
    ASSERT_EQ(thinned.status, 0) << thinned.err;
    // Only the start of the bin width is pinned, so its exact value can change.
    EXPECT_NE(thinned.out.find("(depth bins of 0.0"), std::string::npos) << thinned.out;
    EXPECT_NE(thinned.out.find(" m: the highest and the lowest cone resistance of each kept)\n"),
              std::string::npos)
        << thinned.out;
}

// Every failing command must leave stdout empty, leave kept.cpt as it was, and create no output.
TEST(CptImportCommand, FailuresWriteNothingAndSayWhy) {
    WorkDir work("cpt-import-fail");
    write_file(work.path() / "bad.gef",
               "#GEFID= 1, 1, 0\n#COLUMN= 2\n#COLUMNINFO= 1, m, l, 1\n#COLUMNINFO= 2, MPa, qc, 2\n"
               "#EOH=\n0.0 1.0\n0.1 1.1 7\n");
    // A previous output, checked after every row to show that a failure does not touch it.
    write_file(work.path() / "kept.cpt", "    1    0\n");
    write_file(work.path() / "huge.gef", "#GEFID= 1, 1, 0\n");
    // The file becomes 256 << 20 = 268,435,456 bytes plus one, one byte over the limit. Resizing
    // leaves it sparse, so little disk is used.
    fs::resize_file(work.path() / "huge.gef", (std::uintmax_t{256} << 20) + 1);
    write_file(work.path() / "long.gef", "#GEFID= 1, 1, 0\n#" + std::string(1 << 20, 'x') + "\n");
    // Both the file name and its first line hold control bytes, which the expected message shows
    // escaped.
    write_file(work.path() / "esc\x1b[2J.gef", "\x1b]0;title\x07\n");
    // Status 1 marks a file that could not be read or parsed; status 3 marks a usage error or an
    // output that cannot be written.
    const struct {
        std::string args;
        int status;
        std::string err;  // the first line of standard error
    } rows[] = {
        {"cpt import bad.gef -o kept.cpt", 1,
         "korva cpt import: bad.gef:7: expected 2 values in a data row, found 3"},
        {"cpt import missing.gef -o kept.cpt", 1,
         "korva cpt import: missing.gef: cannot open the file: No such file or directory"},
        {"cpt import . -o kept.cpt", 1, "korva cpt import: .: expected a file, found a directory"},
        // Refused at once: a file larger than 256 MiB (sparse here), a line longer than 1 MiB,
        // a device without line ends.
        {"cpt import huge.gef -o kept.cpt", 1,
         "korva cpt import: huge.gef: expected a file of at most 256 MiB, found a larger one"},
        {"cpt import long.gef -o kept.cpt", 1,
         "korva cpt import: long.gef:2: expected a line of at most 1 MiB, found a longer one"},
        {"cpt import /dev/zero -o kept.cpt", 1,
         "korva cpt import: /dev/zero:1: expected a line of at most 1 MiB, found a longer one"},
        // Control characters of the file and of its name are printed escaped.
        {"cpt import \"$(printf 'esc\\033[2J.gef')\" -o kept.cpt", 1,
         "korva cpt import: esc\\x1b[2J.gef:1: expected a GEF (#GEFID=), AGS4 (\"GROUP\") or "
         "BRO XML file, found '\\x1b]0;title\\x07'"},
        {"cpt import bad.gef --units metric", 3,
         "korva cpt import: --units takes si or english, not 'metric'"},
        {"cpt import bad.gef --fast", 3, "korva cpt import: unknown option '--fast'"},
        {"cpt import", 3, "korva cpt import: no cone data file given"},
        {"cpt import bad.gef -o", 3, "korva cpt import: -o needs a value"},
        {"cpt import kept.cpt", 3,
         "korva cpt import: the CPT data file kept.cpt would replace the cone data file; name "
         "another with -o"},
        {"cpt export bad.gef", 3,
         "usage: korva cpt import FILE [--test ID] [--units si|english] "
         "[--depth penetration|corrected] [-o OUT]"},
    };
    // The trace names each row, so a failure points to its arguments.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args);
        const Command c = korva(work.path(), row.args);
        EXPECT_EQ(c.status, row.status);
        // Only the first stderr line is compared, so more detail may follow it.
        EXPECT_EQ(lines_of(c.err).at(0), row.err);
        EXPECT_EQ(c.out, "");
        EXPECT_EQ(read_file(work.path() / "kept.cpt"), "    1    0\n");
        // bad.cpt is the name the import would take by default for bad.gef, so its absence shows
        // that even the rows without -o wrote nothing.
        EXPECT_FALSE(fs::exists(work.path() / "bad.cpt"));
    }
    // A CPT data file that cannot be created: status 3 and no file.
    fs::copy_file(kData / "cpt-01.gef", work.path() / "good.gef");
    // The input is good, so the only failure is the output folder, which does not exist.
    const Command c = korva(work.path(), "cpt import good.gef -o no-such-dir/good.cpt");
    EXPECT_EQ(c.status, 3);
    EXPECT_EQ(c.err,
              "korva cpt import: no-such-dir/good.cpt: cannot write the file (No such file or "
              "directory)\n");
    // The import does not create the missing folder.
    EXPECT_FALSE(fs::exists(work.path() / "no-such-dir"));
}

// The imported table takes the place of pile.cpt in the example folder that was copied in.
TEST(CptImportCommand, ExampleAnalysedWithImportedConeData) {
    // blow-count-cpt-english with the cone data of cpt-01.gef in place of its empty CPT data file:
    // the CPT-based methods take qc from the imported table (its soil points carry none), so
    // the run completes and its tables differ from the blow-count run.
    WorkDir work("cpt-import-example");
    work.copy_files_from(kExamples / "blow-count-cpt-english");
    // English units are requested so that the table matches the units of the example's input.
    const Command import = korva(work.path(), "cpt import '" + (kData / "cpt-01.gef").string() +
                                                  "' --units english -o pile.cpt");
    ASSERT_EQ(import.status, 0) << import.err;
    // "run ." runs the job that the copied example folder describes.
    const Command run = korva(work.path(), "run .");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::string report = read_file(work.path() / "pile.out");
    EXPECT_NE(report.find("IMPERIAL COLLEGE (MTD) METHOD"), std::string::npos);
    // Neither NaN nor Infinity may appear anywhere in the report.
    EXPECT_EQ(report.find("NaN"), std::string::npos);
    EXPECT_EQ(report.find("Infinity"), std::string::npos);
    // If the plot differed in no way from the golden blow-count plot, the imported cone data would
    // have had no effect on the results.
    EXPECT_NE(read_file(work.path() / "pile.plt"),
              read_file(kGolden / "blow-count-cpt-english" / "pile.plt"));
}

}  // namespace
}  // namespace korva::testing
