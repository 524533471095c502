/*
 * Reads the control file into a ControlFile: three text lines cut to their fields, a fourth that
 * must begin with an integer but is not kept, then four paths. Each line comes from
 * read_text_line, and every failure returns one text naming names.dat and the line that failed, or
 * the console. When the file ends among the paths, ask_for_paths takes over and reads the input,
 * report and plot names from the console instead.
 */
#include "input/control_file.hpp"

#include <charconv>
#include <istream>
#include <string_view>

#include "model/text_field.hpp"

namespace korva {
namespace {

// Every file error below names this file, whatever stream the caller passes in.
constexpr std::string_view kControlFileName = "names.dat";

std::string line_error(int line, std::string_view what) {
    return std::string(kControlFileName) + ":" + std::to_string(line) + ": " + std::string(what);
}

// Line 4 holds one integer, the first value of a free-format line.
bool first_value_is_integer(std::string_view line) {
    // The token runs from the first non-blank up to a blank, tab or comma. So "  12, 3" gives
    // "12", "1.5" fails because from_chars stops at the point, and a lone "+" leaves an empty
    // token that the final test rejects.
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return false;
    std::size_t end = line.find_first_of(" \t,", start);
    if (end == std::string_view::npos) end = line.size();
    std::string_view text = line.substr(start, end - start);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    long long value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size() && !text.empty();
}

// What stopped a line from being read: a read error of the stream is never the end of the file.
std::string_view found(LineRead read, const std::istream& in) {
    if (read == LineRead::TooLong) return "a line longer than 1 MiB";
    return in.bad() ? "a read error" : "the end of the file";
}

bool is_blank(std::string_view text) {
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

// The three names asked for; a run cannot go on without one of them, so the end of the console
// input or a blank answer ends it.
std::optional<std::string> ask_for_paths(ControlFile& control, const ShowPrompt& show_prompt,
                                         std::istream& console_in) {
    // Each prompt pairs the callback's tag with the field its answer fills, so the names are asked
    // in the fixed order input, report, plot.
    struct Prompt {
        PathPrompt which;
        std::string* field;
        std::string_view what;
    };
    const Prompt prompts[] = {
        {PathPrompt::input, &control.input_path, "the input file"},
        {PathPrompt::report, &control.report_path, "the output file"},
        {PathPrompt::plot, &control.plot_path, "the graphic data file"},
    };
    for (const Prompt& prompt : prompts) {
        if (show_prompt) show_prompt(prompt.which);
        std::string answer;
        const std::string expected = "console: expected a name for " + std::string(prompt.what);
        const LineRead read = read_text_line(console_in, answer);
        if (read == LineRead::End) return expected + ", found the end of the input";
        const std::string_view name = trim_trailing_blanks_and_tabs(answer);
        // Trailing blanks are trimmed before this test, so they never count toward kPathLength; a
        // line too long for read_text_line is refused the same way as an overlong name.
        if (read == LineRead::TooLong || name.size() > kPathLength) {
            return expected + " of at most " + std::to_string(kPathLength) +
                   " characters, found a longer one";
        }
        // A blank answer stops at once; names already taken from earlier answers stay in control.
        if (is_blank(name)) return expected + ", found a blank line";
        *prompt.field = fixed_field(name, kPathLength);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> read_control_file(std::istream& names, ControlFile& control,
                                             const ShowPrompt& show_prompt,
                                             std::istream& console_in) {
    // Lines are counted here because every error text carries the number of the line that failed.
    std::string line;
    struct TextLine {
        std::string* field;
        std::size_t length;
        std::string_view what;
    };
    const TextLine header[] = {
        {&control.version_label, kVersionLabelLength, "the version label"},
        {&control.header_line_1, kHeaderLineLength, "the first header line"},
        {&control.header_line_2, kHeaderLineLength, "the second header line"},
    };
    int line_number = 0;
    for (const TextLine& text : header) {
        ++line_number;
        const LineRead read = read_text_line(names, line);
        // A line that is too long and the end of the file both stop here; found separates them,
        // and a read error from the end.
        if (read != LineRead::Line) {
            return line_error(line_number, "expected " + std::string(text.what) + ", found " +
                                               std::string(found(read, names)));
        }
        // A UTF-8 byte order mark on the first line is dropped before the label is trimmed and cut
        // to its field.
        if (line_number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
        *text.field = fixed_field(trim_trailing_blanks_and_tabs(line), text.length);
    }
    ++line_number;
    if (const LineRead read = read_text_line(names, line); read != LineRead::Line) {
        return line_error(line_number,
                          "expected an integer, found " + std::string(found(read, names)));
    }
    if (!first_value_is_integer(line)) {
        return line_error(line_number,
                          "expected an integer, found '" + std::string(trim_trailing(line)) + "'");
    }

    // Lines 5 to 8; a blank CPT data file path means no cone data, the other three are needed.
    const TextLine paths[] = {
        {&control.input_path, kPathLength, "the path of the input data file"},
        {&control.report_path, kPathLength, "the path of the output report"},
        {&control.plot_path, kPathLength, "the path of the plot data file"},
        {&control.cpt_path, kPathLength, "the path of the CPT data file"},
    };
    for (const TextLine& path : paths) {
        ++line_number;
        const LineRead read = read_text_line(names, line);
        // A stream that went bad also reports End, so bad() is tested first; otherwise a read
        // error would look like a short file and start the prompts.
        if (read == LineRead::End && names.bad()) {
            return line_error(line_number,
                              "expected " + std::string(path.what) + ", found a read error");
        }
        if (read == LineRead::End) return ask_for_paths(control, show_prompt, console_in);
        // A path cut to its field would name another file, which the run could overwrite.
        const std::string_view name = trim_trailing_blanks_and_tabs(line);
        if (read == LineRead::TooLong || name.size() > path.length) {
            return line_error(line_number, "expected " + std::string(path.what) + " of at most " +
                                               std::to_string(path.length) +
                                               " characters, found a longer one");
        }
        *path.field = fixed_field(name, path.length);
    }
    for (int n = 0; n < 3; ++n) {
        if (is_blank(*paths[n].field)) {
            return line_error(5 + n,
                              "expected " + std::string(paths[n].what) + ", found a blank line");
        }
    }
    return std::nullopt;
}

}  // namespace korva
