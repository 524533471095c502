/*
 * Flattens a layout's formatted lines into one line of message text.
 */
#include "report/messages.hpp"

namespace korva {

std::string message_text(const Layout& layout, std::span<const FormatValue> values) {
    const std::string lines = format_lines(layout, values);
    std::string text;
    bool blank = false;
    // blank is set only after a character, so leading blanks vanish; it is used only before the
    // next character, so trailing ones do too.
    for (char c : lines) {
        if (c == ' ' || c == '\n') {
            blank = !text.empty();
            continue;
        }
        if (blank) text += ' ';
        blank = false;
        text += c;
    }
    return text;
}

std::string message_text(const Layout& layout, std::initializer_list<FormatValue> values) {
    return message_text(layout, std::span<const FormatValue>(values.begin(), values.size()));
}

}  // namespace korva
