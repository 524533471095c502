/*
 * Checks read_control_file, which reads a names file of a version label, two header lines, an
 * integer and then the paths of the input, report, plot and CPT files into fixed-width fields of a
 * ControlFile. With all eight lines there are no prompts. A six-line file makes the reader ask for
 * the input, report and plot paths through the ShowPrompt callback, read the answers from the
 * console input, and leave the CPT path as it was. read() wires a console writer and the prompt
 * layouts around one call. Errors name names.dat and the line, and tell the end of the file apart
 * from a failing read.
 */
#include "input/control_file.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <utility>

#include "model/text_field.hpp"
#include "report/messages.hpp"
#include "report/report_writer.hpp"

namespace korva {
namespace {

// What one call leaves: the filled fields, the error message if any, and everything written to the
// console.
struct ControlRead {
    ControlFile control;
    std::optional<std::string> error;
    std::string console;
};

ControlRead read(const std::string& names_text, const std::string& answers = "") {
    std::istringstream names(names_text);
    std::istringstream console_in(answers);
    std::ostringstream console_out;
    ReportWriter console(console_out);
    ControlRead result;
    // The CPT path is filled with blanks first, so the six-line case can check that the reader
    // leaves it blank when no CPT line is read.
    result.control.cpt_path.assign(kPathLength, ' ');
    // The prompts as the run shows them.
    const ShowPrompt show = [&console](PathPrompt which) {
        console.write(which == PathPrompt::input    ? kInputPromptLayout
                      : which == PathPrompt::report ? kReportPromptLayout
                                                    : kPlotPromptLayout);
    };
    result.error = read_control_file(names, result.control, show, console_in);
    result.console = console_out.str();
    return result;
}

// Fields are padded with blanks to their fixed width, as the twelve-character "1.0         "
// shows, so the tests compare the text without that padding.
std::string trimmed(const std::string& field) {
    return std::string(trim_trailing(field));
}

TEST(ControlFile, EightLinesFillEveryFieldWithoutPrompts) {
    const ControlRead r = read("1.0\nFirst\nSecond\n3\npile.inp\npile.out\npile.gr\npile.cpt\n");
    ASSERT_FALSE(r.error);
    EXPECT_EQ(r.console, "");
    // The label "1.0" is padded to twelve characters, and the first header line keeps its full
    // kHeaderLineLength even though "First" is short.
    EXPECT_EQ(r.control.version_label, "1.0         ");
    EXPECT_EQ(r.control.header_line_1.size(), kHeaderLineLength);
    EXPECT_EQ(trimmed(r.control.header_line_2), "Second");
    EXPECT_EQ(trimmed(r.control.input_path), "pile.inp");
    EXPECT_EQ(trimmed(r.control.report_path), "pile.out");
    EXPECT_EQ(trimmed(r.control.plot_path), "pile.gr");
    EXPECT_EQ(trimmed(r.control.cpt_path), "pile.cpt");
}

TEST(ControlFile, SixLinesAskForTheThreeNamesAndLeaveTheCptPathBlank) {
    // The old.inp and old.out lines of the short file are not used: all three paths come from the
    // console answers, and each prompt appears once in order.
    const ControlRead r = read("1.0\nA\nB\n0\nold.inp\nold.out\n", "new.inp\nnew.out\nnew.gr\n");
    ASSERT_FALSE(r.error);
    EXPECT_EQ(trimmed(r.control.input_path), "new.inp");
    EXPECT_EQ(trimmed(r.control.report_path), "new.out");
    EXPECT_EQ(trimmed(r.control.plot_path), "new.gr");
    EXPECT_EQ(trimmed(r.control.cpt_path), "");
    EXPECT_EQ(r.console,
              "\n\n       ENTER A FILE NAME FOR YOUR INPUT FILE.\n ENTER >\n"
              "\n\n       ENTER A FILE NAME FOR YOUR OUTPUT FILE.\n ENTER >\n"
              "\n\n       ENTER A FILE NAME FOR YOUR GRAPHIC DATA FILE.\n ENTER >\n");
}

TEST(ControlFile, VersionLabelKeepsTwelveCharactersAndCrlfIsIgnored) {
    // The byte order mark and the carriage returns are dropped. The label is cut to its first
    // twelve characters, giving "Version 2024".
    const ControlRead r =
        read("\xEF\xBB\xBFVersion 2024 build 17\r\nA\r\nB\r\n1\r\na.inp\r\nb\r\nc\r\nd\r\n");
    ASSERT_FALSE(r.error);
    EXPECT_EQ(r.control.version_label, "Version 2024");
    EXPECT_EQ(trimmed(r.control.input_path), "a.inp");
}

TEST(ControlFile, MissingHeaderLinesAreErrorsNamingTheLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"", "names.dat:1: expected the version label, found the end of the file"},
        {"1.0\nA\n", "names.dat:3: expected the second header line, found the end of the file"},
        {"1.0\nA\nB\n", "names.dat:4: expected an integer, found the end of the file"},
        {"1.0\nA\nB\nx1\na\n", "names.dat:4: expected an integer, found 'x1'"},
    };
    for (const Case& c : cases) {
        const ControlRead r = read(c.text);
        ASSERT_TRUE(r.error) << c.text;
        EXPECT_EQ(*r.error, c.message);
    }
}

// A stream that gives its text, then fails as a lost device does.
class FailingNames : public std::streambuf {
  public:
    explicit FailingNames(std::string text) : text_(std::move(text)) {
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

  protected:
    int_type underflow() override { throw std::ios_base::failure("device lost"); }

  private:
    std::string text_;
};

TEST(ControlFile, AReadErrorIsNotTheEndOfTheFile) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"1.0\nA\n", "names.dat:3: expected the second header line, found a read error"},
        {"1.0\nA\nB\n", "names.dat:4: expected an integer, found a read error"},
        // Not the short names.dat that asks for the paths on the console.
        {"1.0\nA\nB\n4\nin.dat\n",
         "names.dat:6: expected the path of the output report, found a read error"},
    };
    for (const auto& c : cases) {
        FailingNames buffer(c.text);
        std::istream names(&buffer);
        ControlFile control;
        // The console answers are there so that a wrong switch to prompting would read them
        // instead of returning the expected error.
        std::istringstream console_in("a.inp\na.out\na.plt\n");
        const auto error = read_control_file(names, control, {}, console_in);
        ASSERT_TRUE(error) << c.text;
        EXPECT_EQ(*error, c.message);
    }
}

}  // namespace
}  // namespace korva
