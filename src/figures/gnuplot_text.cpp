#include "figures/gnuplot_text.hpp"

#include <cstddef>

namespace korva::figures {
namespace {

// Length of the UTF-8 sequence that starts at text[i], or 0 when it is not a valid one (overlong
// forms, surrogates and code points above U+10FFFF included).
std::size_t utf8_length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned min_second = 0x80, max_second = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) min_second = 0xA0;
        if (lead == 0xED) max_second = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) min_second = 0x90;
        if (lead == 0xF4) max_second = 0x8F;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < min_second || byte(i + 1) > max_second) return 0;
    for (std::size_t k = i + 2; k < i + length; ++k) {
        if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
    }
    return length;
}

}  // namespace

std::string printable_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8_length(text, i);
        if (length == 0) {
            out.push_back('?');
            ++i;
        } else if (length == 1) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            out.push_back(c < 0x20 || c == 0x7F ? ' ' : text[i]);
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

namespace {

// A gnuplot string expression built from single-quoted runs joined by the concatenation
// operator, each apostrophe a double-quoted "'" of its own. gnuplot reads a literal that starts
// with a doubled quote ('''Pier 4'' east') as an empty string and a stray token, so the doubled
// quote is never used; "'" holds no backslash or backquote, which double quotes would interpret.
class Concatenation {
  public:
    void add(char c) {
        if (c == '\'') {
            close_run();
            separate();
            out_ += "\"'\"";
            return;
        }
        if (!open_) {
            separate();
            out_ += '\'';
            open_ = true;
        }
        out_.push_back(c);
    }
    std::string take() {
        close_run();
        return out_.empty() ? std::string("''") : std::move(out_);
    }

  private:
    void close_run() {
        if (open_) out_ += '\'';
        open_ = false;
    }
    void separate() {
        if (!out_.empty()) out_ += '.';
    }
    std::string out_;
    bool open_ = false;
};

}  // namespace

std::string gnuplot_label(std::string_view text) {
    const std::string clean = printable_text(text);
    Concatenation out;
    for (const char c : clean) {
        switch (c) {
            case '&':
            case '^':
            case '_':
            case '@':
            case '~':
            case '{':
            case '}':
            case '\\':
                out.add('\\');
                out.add(c);
                break;
            default:
                out.add(c);
        }
    }
    return out.take();
}

std::string gnuplot_path(std::string_view path) {
    Concatenation out;
    for (const char c : path) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return {};
        out.add(c);
    }
    return out.take();
}

}  // namespace korva::figures
