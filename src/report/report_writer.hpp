// Fixed-column output in the Fortran-style field notation (nX, 'text', Aw, A, Iw, Iw.m, Fw.d,
// Ew.d, /, n(...), n('c')). Every report, plot and console line of a run is written through
// ReportWriter with its layout string exactly as the output needs it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korva {

// One value of a write: a text, an integer or a real, only the member of its kind set (a row of
// reals builds one 24-byte value per field). Text values are views: they must outlive the write
// (temporaries in the argument list do).
struct FormatValue {
    enum class Kind : std::uint8_t { Text, Integer, Real };
    Kind kind;
    union {
        std::string_view text;
        std::int64_t integer;
        double real;
    };

    FormatValue(std::string_view t) : kind(Kind::Text), text(t) {}
    FormatValue(const std::string& t) : kind(Kind::Text), text(t) {}
    FormatValue(const char* t) : kind(Kind::Text), text(t) {}
    FormatValue(int i) : kind(Kind::Integer), integer(i) {}
    FormatValue(long i) : kind(Kind::Integer), integer(i) {}
    FormatValue(long long i) : kind(Kind::Integer), integer(i) {}
    FormatValue(double r) : kind(Kind::Real), real(r) {}
};

namespace detail {

// A layout parsed once into a flat list of field specs. Groups are bracketed by GroupOpen and
// GroupClose specs that point at each other, so a write walks the list with a small stack of
// repeat counters instead of recursing.
enum class FieldKind : std::uint8_t {
    Blanks,      // nX: moves n columns right (blanks appear only if something follows on the line)
    Literal,     // 'text'
    Text,        // Aw, or A when width < 0
    Integer,     // Iw.m (m = decimals)
    Fixed,       // Fw.d
    Exponent,    // Ew.d
    LineEnd,     // n/
    GroupOpen,   // n( ... the repeat is in count
    GroupClose,  // )
};

struct FieldSpec {
    FieldKind kind = FieldKind::Literal;
    int count = 1;     // repeat factor of a value descriptor or group, blanks of X, line ends of /
    int width = -1;    // field width (A without a width: -1)
    int decimals = 0;  // d of F and E, m of I
    std::uint32_t text_begin = 0;   // Literal, or a literal-only group written in one piece:
    std::uint32_t text_length = 0;  // the text inside ParsedLayout::text
    std::uint32_t partner = 0;      // GroupOpen: index of its GroupClose, and the reverse
    bool literal_only = false;      // GroupOpen of a group of literals only, e.g. 73('=')
    std::uint32_t lead = 0;         // in ParsedLayout::flat: the blanks of nX before the field
};

struct ParsedLayout {
    std::vector<FieldSpec> fields;
    std::string text;                   // unquoted literal texts, referenced by the fields
    std::size_t reversion_start = 0;    // where the layout is taken again when values remain
    bool reversion_has_values = false;  // any A, I, F or E from reversion_start on
    std::string error;                  // empty when the layout parsed
    // The same layout as one step per field when it has no groups other than literal ones and
    // no A without a width: repeats unrolled, the blanks of nX folded into the field that follows
    // (blanks that nothing follows on their line are gone). A write whose values fill exactly
    // its value fields walks this list instead: no group stack, no values running out, no
    // reversion, and the room of the whole line (flat_length characters at most) made once.
    std::vector<FieldSpec> flat;
    std::size_t flat_values = 0;  // value fields in flat
    std::size_t flat_length = 0;  // characters a write of flat produces at most, '\n's included
    bool is_flat = false;
};

ParsedLayout parse_layout(std::string_view layout);
// Appends the lines of one write ('\n' after each) to out.
void append_lines(std::string& out, const ParsedLayout& layout,
                  std::span<const FormatValue> values);
// The same into buffer from position `used` on, the buffer used as scratch space: it may be
// longer than what was written, and it is grown, never shrunk. Returns the new end.
std::size_t append_lines_at(std::string& buffer, std::size_t used, const ParsedLayout& layout,
                            std::span<const FormatValue> values);

struct LayoutHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept;
};

}  // namespace detail

// A layout parsed once for the whole process and never changed after: its writes need neither
// a parse nor a lookup. The rows a run writes thousands of times are constants of the table they
// belong to (`const Layout kRow{"..."}` at namespace scope, parsed when the library is loaded).
// A layout written in one place is written as `report.write("10X,'- ',A"_layout, {...})`: one
// constant per distinct text, parsed on its first use in the process (thread-safe), so that a
// run parses only what it writes and starting the program parses nothing. Layouts put together
// at run time are written by their text and parsed on their first use by a writer.
class Layout {
  public:
    explicit Layout(std::string_view text) : parsed_(detail::parse_layout(text)) {}
    const detail::ParsedLayout& parsed() const { return parsed_; }

  private:
    detail::ParsedLayout parsed_;
};

namespace detail {

// The text of a layout as a template argument: each distinct text instantiates operator""_layout
// anew, with a constant of its own.
template <std::size_t N>
struct LayoutText {
    std::array<char, N> chars{};
    constexpr LayoutText(const char (&text)[N]) {  // NOLINT: implicit, from the literal
        for (std::size_t i = 0; i < N; ++i) chars[i] = text[i];
    }
    constexpr std::string_view view() const { return {chars.data(), N - 1}; }
};

}  // namespace detail

template <detail::LayoutText Text>
const Layout& operator""_layout() {
    static const Layout layout{Text.view()};
    return layout;
}

// Formats one write: the lines a layout produces for the values, each ended by '\n'.
// A layout with no descriptors and no values gives one empty line.
std::string format_lines(std::string_view layout, std::span<const FormatValue> values);

// A single field, for tests and for callers that build text piecewise.
std::string format_fixed(double value, int width, int decimals);                // Fw.d
std::string format_exponent(double value, int width, int decimals);             // Ew.d
std::string format_integer(std::int64_t value, int width, int min_digits = 1);  // Iw, Iw.m

// Writes lines to one destination (report, plot data file or console). Line ends are always '\n'.
class ReportWriter {
  public:
    explicit ReportWriter(std::ostream& out) : out_(&out) {}
    // A copy has its own parsed layouts and writes each line at once; the recent-layout index
    // points into them, so it starts empty. A move keeps both (the parsed layouts do not move in
    // memory).
    ReportWriter(const ReportWriter& other)
        : out_(other.out_), layouts_(other.layouts_), line_buffer_() {}
    ReportWriter& operator=(const ReportWriter& other) {
        if (this != &other) {
            flush();
            out_ = other.out_;
            layouts_ = other.layouts_;
            recent_ = {};
            in_blocks_ = false;
        }
        return *this;
    }
    ReportWriter(ReportWriter&&) noexcept = default;
    ReportWriter& operator=(ReportWriter&&) noexcept = default;
    // Lines still held back are lost: whoever gives a writer blocks flushes it (set_stream).
    ~ReportWriter() = default;

    void write(std::string_view layout, std::initializer_list<FormatValue> values = {});
    void write(std::string_view layout, std::span<const FormatValue> values);
    void write(const Layout& layout, std::initializer_list<FormatValue> values = {});
    void write(const Layout& layout, std::span<const FormatValue> values);
    // List-directed integer record: every value right-justified in 12 columns on one line.
    void write_free_integers(std::initializer_list<std::int64_t> values);
    // One empty line.
    void write_empty();

    std::ostream& stream() {
        flush();
        return *out_;
    }
    // Sends the following lines to `out` (the lines held back go to the stream before); the
    // layouts parsed so far are kept. With `in_blocks` the lines are held back and handed to the
    // stream in blocks of kBlockSize, one call instead of one per write: for a file that only
    // this writer writes (the report, the plot data file), never for the console, whose lines
    // must appear between the prompts and the answers.
    void set_stream(std::ostream& out, bool in_blocks = false) {
        flush();
        out_ = &out;
        in_blocks_ = in_blocks;
    }
    // Hands the lines held back to the stream.
    void flush();
    // Drops the lines held back (their stream may be gone: a run that did not reach its end)
    // and sends the following lines, each at once, to `out`.
    void restart(std::ostream& out) {
        held_ = 0;
        out_ = &out;
        in_blocks_ = false;
    }

    static constexpr std::size_t kBlockSize = std::size_t{1} << 16;

  private:
    const detail::ParsedLayout& parsed(std::string_view layout);
    void put(std::string_view text);
    // The lines of one write end at `end` in line_buffer_: held back or handed on.
    void lines_written(std::size_t end);
    void append_held(std::string_view text);

    std::ostream* out_;
    // Layouts are parsed on their first use by this writer and kept, keyed by the layout text.
    std::unordered_map<std::string, detail::ParsedLayout, detail::LayoutHash, std::equal_to<>>
        layouts_;
    // Layouts written recently, by the address of their text (most are string literals): a hit
    // still compares the text, so a reused address never finds the wrong layout.
    struct RecentLayout {
        const char* address = nullptr;
        const std::string* text = nullptr;
        const detail::ParsedLayout* parsed = nullptr;
    };
    std::array<RecentLayout, 64> recent_{};
    // The lines being written, after those held back (the first held_ characters).
    std::string line_buffer_;
    std::size_t held_ = 0;
    bool in_blocks_ = false;
};

}  // namespace korva
