/*
 * Checks whether the bytes of a finished figure form a whole picture of the requested format, and
 * rewrites SVG text so that "]]>" never stands in its character data. figure_fault rejects empty
 * content first, then dispatches by format: SVG goes to svg_fault, which either parses the whole
 * document with libexpat and looks at its root element or, built without libexpat, only looks for
 * an opening <svg and a closing </svg>. PNG and PDF are judged by their fixed opening bytes and
 * closing markers alone. svg_without_cdata_close walks the text once, copying markup as it stands
 * and escaping only a stray "]]>".
 */
#include "figures/figure_check.hpp"

#include <algorithm>
#include <cstddef>

#if KORVA_HAVE_EXPAT
#include <expat.h>
#endif

namespace korva::figures {
namespace {

// Callers keep `at` within the text; a match cut short by the end of `text` compares unequal and
// gives false.
bool starts_with_at(std::string_view text, std::size_t at, std::string_view what) {
    return text.compare(at, what.size(), what) == 0;
}

// The end of `content` with trailing blanks and line ends left out.
std::string_view trimmed_end(std::string_view content) {
    // Text made only of blanks gives npos and so an empty view, which ends with neither marker.
    const std::size_t last = content.find_last_not_of(" \t\r\n");
    return last == std::string_view::npos ? std::string_view() : content.substr(0, last + 1);
}

#if KORVA_HAVE_EXPAT
// Filled by the start-element handler through the parser's user data.
struct Root {
    bool seen = false;
    bool svg = false;
};

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char**) {
    Root& root = *static_cast<Root*>(data);
    // Only the first element, the root, decides; every later one is nested inside it.
    if (root.seen) return;
    root.seen = true;
    root.svg = std::string_view(name) == "svg";
}

std::optional<std::string> svg_fault(std::string_view content) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    // Reported as the figure's fault, like a parse error.
    if (parser == nullptr) return std::string("no memory to read it");
    Root root;
    XML_SetUserData(parser, &root);
    XML_SetStartElementHandler(parser, on_start);
    std::optional<std::string> fault;
    // Fed in 1 MiB pieces so each length fits the int that XML_Parse takes; the piece that reaches
    // the end is flagged final, so expat reports a document cut short, such as an unclosed
    // element.
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    std::size_t at = 0;
    for (;;) {
        const std::size_t n = std::min(kChunk, content.size() - at);
        const bool last = at + n == content.size();
        if (XML_Parse(parser, content.data() + at, static_cast<int>(n), last ? 1 : 0) !=
            XML_STATUS_OK) {
            // The reason names expat's error and the line where parsing stopped.
            fault = std::string("not well-formed XML: ") +
                    XML_ErrorString(XML_GetErrorCode(parser)) + " at line " +
                    std::to_string(XML_GetCurrentLineNumber(parser));
            break;
        }
        at += n;
        if (last) break;
    }
    XML_ParserFree(parser);
    // A well-formed document whose root is another element still fails.
    if (!fault && !root.svg) fault = "its root element is not <svg>";
    return fault;
}
#else
// Without libexpat: the document must open an <svg> element and end by closing it.
std::optional<std::string> svg_fault(std::string_view content) {
    // Any "<svg" counts, even inside a comment; this check is coarser than the parsing one.
    if (content.find("<svg") == std::string_view::npos) return std::string("no <svg> element");
    if (!trimmed_end(content).ends_with("</svg>"))
        return std::string("it does not end with </svg>");
    return std::nullopt;
}
#endif

}  // namespace

std::optional<std::string> figure_fault(std::string_view content, Format format) {
    // Checked first, so no format check runs on nothing.
    if (content.empty()) return std::string("the file is empty");
    switch (format) {
        case Format::svg:
            return svg_fault(content);
        case Format::png: {
            static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
            // The last chunk: length 0, type IEND, its CRC.
            static constexpr std::string_view kEnd("\0\0\0\0IEND\xae\x42\x60\x82", 12);
            if (!content.starts_with(kSignature)) return std::string("no PNG signature");
            // At least 20 bytes, so the signature and the closing chunk are separate bytes of the
            // file.
            if (content.size() < kSignature.size() + kEnd.size() || !content.ends_with(kEnd))
                return std::string("the PNG ends before its IEND chunk (cut short)");
            return std::nullopt;
        }
        case Format::pdf:
            if (!content.starts_with("%PDF-")) return std::string("no PDF signature");
            // Blanks and line ends after %%EOF are allowed.
            if (!trimmed_end(content).ends_with("%%EOF"))
                return std::string("the PDF does not end with %%EOF (cut short)");
            return std::nullopt;
    }
    // Reached only by a Format value outside the three cases, which then passes.
    return std::nullopt;
}

std::string svg_without_cdata_close(std::string_view svg) {
    std::string out;
    // The result is at least as long as the input; each escape adds three characters.
    out.reserve(svg.size());
    std::size_t i = 0;
    // Copies up to and including the first `close` at or after `from` (or to the end).
    const auto copy_through = [&](std::size_t from, std::string_view close) {
        const std::size_t end = svg.find(close, from);
        // A comment, CDATA section or instruction left unclosed is copied to the end as it is.
        const std::size_t stop = end == std::string_view::npos ? svg.size() : end + close.size();
        out.append(svg.substr(i, stop - i));
        i = stop;
    };
    while (i < svg.size()) {
        const char c = svg[i];
        if (c == '<') {
            // Comments are matched before the general tag case, so quotes and '>' inside them are
            // not scanned as a tag.
            if (starts_with_at(svg, i, "<!--")) {
                copy_through(i + 4, "-->");
            } else if (starts_with_at(svg, i, "<![CDATA[")) {
                copy_through(i + 9, "]]>");
            } else if (starts_with_at(svg, i, "<?")) {
                copy_through(i + 2, "?>");
            } else {
                // A tag or a declaration: up to its '>' outside quotes and an internal subset.
                std::size_t k = i + 1;
                char quote = 0;
                // Counts '[' so the '>' of declarations inside a DOCTYPE's internal subset does
                // not end the DOCTYPE.
                int brackets = 0;
                for (; k < svg.size(); ++k) {
                    const char d = svg[k];
                    if (quote != 0) {
                        if (d == quote) quote = 0;
                    } else if (d == '"' || d == '\'') {
                        quote = d;
                    } else if (d == '[') {
                        ++brackets;
                    } else if (d == ']' && brackets > 0) {
                        --brackets;
                    } else if (d == '>' && brackets == 0) {
                        break;
                    }
                }
                // An unclosed tag ends the loop at the end of the text; the copy is clipped there.
                const std::size_t stop = std::min(k + 1, svg.size());
                out.append(svg.substr(i, stop - i));
                i = stop;
            }
        } else if (c == ']' && starts_with_at(svg, i, "]]>")) {
            // Only text outside markup gets here: a label "a]]>b" becomes "a]]&gt;b".
            out += "]]&gt;";
            i += 3;
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

}  // namespace korva::figures
