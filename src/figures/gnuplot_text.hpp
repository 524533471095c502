// Text that goes into a gnuplot script: every title and label that comes from the user's input
// passes through here before it is written between quotes.
//
// Two languages meet in such a label. The script language: a single-quoted string undergoes no
// backquote, macro or escape substitution, so anything but the quote itself stays inside it; an
// apostrophe goes in as a string of its own, "'", joined to its neighbours with the concatenation
// operator (a doubled quote at the start of a literal is not read as one quote); a line end would
// end the command, so control characters never get through. The enhanced-text markup of the
// terminals: ^ _ @ & ~ { } and the backslash are markup and are drawn literally only behind a
// backslash. Scripts declare UTF-8 (`set encoding utf8`), under which the svg terminal also
// writes the XML entities of & and <.
#pragma once

#include <string>
#include <string_view>

namespace korva::figures {

// `text` made safe to print: bytes that are not valid UTF-8 become '?', control characters
// become blanks, trailing blanks are cut.
std::string printable_text(std::string_view text);

// A gnuplot string expression (single-quoted literals, and "'" for each apostrophe, joined with
// `.`) that draws `text` literally in enhanced-text mode.
std::string gnuplot_label(std::string_view text);

// A gnuplot string expression, as above, for a file name or folder (no markup). Returns an empty
// string when the name holds a control character, which no gnuplot string can carry.
std::string gnuplot_path(std::string_view path);

}  // namespace korva::figures
