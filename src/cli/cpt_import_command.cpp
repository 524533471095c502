/*
 * Implements `korva cpt`, whose one subcommand, import, reads one cone test from a cone data file
 * and writes it as a CPT data file. cpt_main checks the first word, then import_command parses the
 * rest with parse_cpt_import_arguments, picks the output path, reads the test through
 * import_cpt_file, writes the profile through write_profile and only then reports to the console
 * with report_import. Each step that fails writes one line prefixed "korva cpt import:" to err and
 * returns at once, so a failed read writes no file and a failed write prints no report.
 */
#include "cli/cpt_import_command.hpp"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>

#include "cpt_import/read_cpt.hpp"
#include "cpt_import/text_scan.hpp"
#include "files/whole_file.hpp"
#include "report/cpt_data_file.hpp"
#include "report/report_writer.hpp"

namespace korva::cli {

namespace fs = std::filesystem;
using cpt_import::DepthKind;
using cpt_import::UnitChoice;

namespace {

constexpr int kWritten = 0;
constexpr int kBadConeData = 1;
constexpr int kFrontEndFailure = 3;

// Printed to out for --help, and to err after every usage error and after a missing or unknown
// subcommand.
constexpr const char* kCptUsage =
    "usage: korva cpt import FILE [--test ID] [--units si|english] "
    "[--depth penetration|corrected] [-o OUT]\n"
    "  FILE   cone data of a GEF, AGS4 or BRO XML file\n"
    "  --test the test to take when FILE holds several (AGS4: LOCA_ID, all its pushes, or\n"
    "         LOCA_ID/SCPG_TESN, one push; BRO: broId, or '#2' for the second test)\n"
    "  --units si (m, kPa; the default) or english (ft, psf), as the input data file\n"
    "  --depth penetration (length of rods pushed; the default) or corrected (below surface)\n"
    "  -o     the CPT data file to write (default: FILE with the extension .cpt)\n";

// Called only for the four options parse_cpt_import_arguments recognises, so the else branch is
// reached only by a bad --units or --depth value and its message chooses between just those two;
// --test and -o take any value, and a repeated option replaces the earlier one.
bool take_option(const std::string& name, const std::string& value, CptImportArguments& a) {
    if (name == "--test") {
        a.options.test_id = value;
    } else if (name == "-o") {
        a.output = value;
    } else if (name == "--units" && (value == "si" || value == "english")) {
        a.units = value == "si" ? UnitChoice::Si : UnitChoice::English;
    } else if (name == "--depth" && (value == "penetration" || value == "corrected")) {
        a.options.depth = value == "corrected" ? DepthKind::Corrected : DepthKind::Penetration;
    } else {
        a.error = name + " takes " +
                  (name == "--units" ? "si or english" : "penetration or corrected") + ", not '" +
                  value + "'";
        return false;
    }
    return true;
}

// The CPT data file as text, written whole (files/whole_file.hpp): a temporary file beside the
// target renamed over it when complete. A failed write leaves the previous file as it was; a
// target that is not a regular file (a device, a FIFO, a folder, a symbolic link, /dev/stdout)
// is refused, never unlinked or truncated.
std::optional<std::string> write_profile(const fs::path& path,
                                         const cpt_import::ConeProfile& profile) {
    // The whole file is built in memory first, so nothing reaches the disk until its text is
    // complete.
    std::ostringstream text;
    ReportWriter writer(text);
    write_cpt_data_file(writer, profile.depth, profile.qc);
    return files::write_whole_file(path, std::move(text).str());
}

void report_import(std::ostream& console, const cpt_import::CptImport& result,
                   const std::string& input, const std::string& output) {
    const cpt_import::ConeProfile& p = result.profile;
    const bool english = p.units == UnitChoice::English;
    ReportWriter out(console);
    // Ids, names and the datum come from the input file and go through escaped before they are
    // printed.
    const std::string test =
        result.test.id.empty() ? "(unnamed)" : cpt_import::escaped(result.test.id);
    out.write("('korva: cone test ',A,' read from ',A,' (',A,')')"_layout,
              {test, input, cpt_import::format_name(result.format)});
    if (result.test.surface_level_m) {
        const std::string datum = result.test.datum.empty()
                                      ? ""
                                      : " (datum " + cpt_import::escaped(result.test.datum) + ")";
        out.write("('  ground surface at ',F9.3,' m',A)"_layout,
                  {*result.test.surface_level_m, datum});
    }
    const std::vector<cpt_import::Push>& pushes = result.test.pushes;
    for (std::size_t k = 0; k < pushes.size(); ++k) {
        // A push whose top lies below the previous push's bottom leaves a gap, reported between
        // them: bottom 12.000 and top 14.500 print "gap: 12.000 to 14.500 m"; pushes are taken in
        // their stored order.
        if (k > 0 && pushes[k].top_m > pushes[k - 1].bottom_m) {
            out.write("('  gap:   ',F10.3,' to ',F10.3,' m (no push)')"_layout,
                      {pushes[k - 1].bottom_m, pushes[k].top_m});
        }
        out.write("('  push:  ',F10.3,' to ',F10.3,' m  ',A,' (',I6,' rows)')"_layout,
                  {pushes[k].top_m, pushes[k].bottom_m, cpt_import::escaped(pushes[k].name),
                   pushes[k].rows});
    }
    if (p.depths_negated) {
        out.write(
            "('  depths:           every one at or below zero, taken as absolute values')"_layout);
    }
    const std::string dropped = std::to_string(p.dropped_missing) + " missing a value, " +
                                std::to_string(p.dropped_negative) + " negative";
    const std::string merged = std::to_string(p.merged) + " at a repeated depth, " +
                               std::to_string(p.merged_close) + " at a depth written the same";
    out.write("('  points read:      ',I8)"_layout, {p.rows_read});
    out.write("('  points dropped:   ',I8,'  (',A,')')"_layout,
              {p.dropped_missing + p.dropped_negative, dropped});
    out.write("('  points merged:    ',I8,'  (',A,')')"_layout,
              {p.merged + p.merged_close, merged});
    // With nothing thinned there is no bin width to give, so only the limit of 1000 points is
    // stated.
    if (p.thinned == 0) {
        out.write("('  points thinned:   ',I8,'  (at most 1000 are kept)')"_layout, {p.thinned});
    } else {
        char width[32];
        // The bin width with three decimals, in the unit of the chosen system: 0.02 prints as
        // "0.020 m".
        const auto end = std::to_chars(width, width + sizeof width, p.thin_bin_width,
                                       std::chars_format::fixed, 3)
                             .ptr;
        out.write(
            "('  points thinned:   ',I8,'  (depth bins of ',A,' ',A,"
            "': the highest and the lowest cone resistance of each kept)')"_layout,
            {p.thinned, std::string(width, end), english ? "ft" : "m"});
    }
    // The count written is the size of the profile's depth list after dropping, merging and
    // thinning, not rows_read.
    out.write("('  points written:   ',I8,'  to ',A,' (',A,')')"_layout,
              {static_cast<int>(p.depth.size()), output, english ? "ft, psf" : "m, kPa"});
}

int import_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const CptImportArguments a = parse_cpt_import_arguments(args);
    if (!a.error.empty()) {
        err << "korva cpt import: " << a.error << '\n' << kCptUsage;
        return kFrontEndFailure;
    }
    const fs::path input(a.input);
    // A copy of the input path with its extension replaced, so "site/A1.gef" becomes
    // "site/A1.cpt".
    const fs::path output =
        a.output.empty() ? fs::path(input).replace_extension(".cpt") : fs::path(a.output);
    std::error_code ec;
    // equivalent is true only when both paths exist and name the same file; a missing output sets
    // ec and gives false, so a new file passes, while "-o" naming the input itself is refused
    // before anything is read.
    if (fs::equivalent(input, output, ec)) {
        err << "korva cpt import: the CPT data file " << output.string()
            << " would replace the cone data file; name another with -o\n";
        return kFrontEndFailure;
    }
    cpt_import::CptImport result;
    // A returned error means the cone data could not be used and ends the command with
    // kBadConeData before any output file is touched.
    if (auto e = cpt_import::import_cpt_file(input, cpt_import::escaped(a.input), a.options,
                                             a.units, result)) {
        err << "korva cpt import: " << e->message << '\n';
        return kBadConeData;
    }
    if (auto problem = write_profile(output, result.profile)) {
        err << "korva cpt import: " << *problem << '\n';
        return kFrontEndFailure;
    }
    // The report comes last, so it is printed only once the file is in place.
    report_import(out, result, cpt_import::escaped(a.input), cpt_import::escaped(output.string()));
    return kWritten;
}

}  // namespace

CptImportArguments parse_cpt_import_arguments(const std::vector<std::string>& args) {
    CptImportArguments a;
    // Words are read left to right, and the first problem returns at once with its message.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--test" || arg == "--units" || arg == "--depth" || arg == "-o") {
            if (i + 1 >= args.size()) {
                a.error = arg + " needs a value";
                return a;
            }
            // ++i takes the next word as the value whatever it looks like, so "-o -x" writes to
            // "-x".
            if (!take_option(arg, args[++i], a)) return a;
        } else if (arg.size() > 1 && arg[0] == '-') {
            a.error = "unknown option '" + arg + "'";
            return a;
        } else if (a.input.empty()) {
            a.input = arg;
        } else {
            a.error = "one cone data file at a time, found '" + a.input + "' and '" + arg + "'";
            return a;
        }
    }
    if (a.input.empty()) a.error = "no cone data file given";
    return a;
}

int cpt_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Help is recognised only as the first word; "korva cpt import --help" reaches the parser and
    // is an unknown option.
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        out << kCptUsage;
        return kWritten;
    }
    if (args.empty() || args[0] != "import") {
        err << kCptUsage;
        return kFrontEndFailure;
    }
    try {
        // The words after "import" are passed on without it.
        return import_command({args.begin() + 1, args.end()}, out, err);
    } catch (const std::exception& e) {  // out of memory, a failing stream: no crash
        err << "korva cpt import: " << e.what() << '\n';
        return kFrontEndFailure;
    }
}

}  // namespace korva::cli
