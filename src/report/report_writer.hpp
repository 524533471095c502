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

#include "report/layout_parser.hpp"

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

// A parsed layout as a write reads it: its field specs, literal texts and flat steps, as views
// of storage kept elsewhere. The layouts written in the code are constants made when the program
// is compiled (`"..."_layout` below); a layout put together at run time is parsed by the writer
// that writes it and kept there (detail::ParsedLayout). Both are written by the same code.
struct Layout {
    std::span<const detail::FieldSpec> fields;
    std::string_view text;                    // unquoted literal texts, referenced by the fields
    std::span<const detail::FieldSpec> flat;  // see detail::LayoutParse::flat
    std::size_t reversion_start = 0;
    std::size_t flat_values = 0;
    std::size_t flat_length = 0;
    bool reversion_has_values = false;
    bool is_flat = false;
    std::string_view error;  // empty when the layout parsed
};

namespace detail {

// A layout parsed at run time, with its storage and its error message.
struct ParsedLayout {
    LayoutParse parse;
    std::string error;  // empty when the layout parsed

    Layout view() const {
        return {parse.fields,
                std::string_view(parse.text.data(), parse.text.size()),
                parse.flat,
                parse.reversion_start,
                parse.flat_values,
                parse.flat_length,
                parse.reversion_has_values,
                parse.is_flat,
                error};
    }
};

ParsedLayout parse_layout(std::string_view layout);
// Appends the lines of one write ('\n' after each) to out.
void append_lines(std::string& out, const Layout& layout, std::span<const FormatValue> values);
// The same into buffer from position `used` on, the buffer used as scratch space: it may be
// longer than what was written, and it is grown, never shrunk. Returns the new end.
std::size_t append_lines_at(std::string& buffer, std::size_t used, const Layout& layout,
                            std::span<const FormatValue> values);

struct LayoutHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept;
};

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

// Called only while a layout constant is made, when its text does not parse: not constexpr, so
// the constant cannot be made and the build stops, the compiler's message showing the text.
// Declared only: the functions below run in constant initialisers alone.
void layout_constant_does_not_parse();

// The sizes and the scalars of a constant's parse: a first parse sizes the arrays that a second
// parse fills (the parser's vectors cannot outlive the compilation).
struct ConstantLayoutShape {
    std::size_t fields = 0;
    std::size_t text = 0;
    std::size_t flat = 0;
    Layout scalars;  // the members of Layout other than its views
};

constexpr LayoutParse parse_constant(std::string_view text) {
    LayoutParse parse = LayoutParser(text).run();
    if (!parse.ok()) layout_constant_does_not_parse();
    return parse;
}

constexpr ConstantLayoutShape constant_shape(std::string_view text) {
    const LayoutParse parse = parse_constant(text);
    ConstantLayoutShape shape{parse.fields.size(), parse.text.size(), parse.flat.size(), {}};
    shape.scalars.reversion_start = parse.reversion_start;
    shape.scalars.flat_values = parse.flat_values;
    shape.scalars.flat_length = parse.flat_length;
    shape.scalars.reversion_has_values = parse.reversion_has_values;
    shape.scalars.is_flat = parse.is_flat;
    return shape;
}

template <std::size_t Fields, std::size_t Text, std::size_t Flat>
struct ConstantLayoutArrays {
    std::array<FieldSpec, Fields> fields{};
    std::array<char, Text> text{};
    std::array<FieldSpec, Flat> flat{};
};

template <std::size_t Fields, std::size_t Text, std::size_t Flat>
constexpr ConstantLayoutArrays<Fields, Text, Flat> constant_arrays(std::string_view text) {
    const LayoutParse parse = parse_constant(text);
    ConstantLayoutArrays<Fields, Text, Flat> arrays;
    for (std::size_t i = 0; i < Fields; ++i) arrays.fields[i] = parse.fields[i];
    for (std::size_t i = 0; i < Text; ++i) arrays.text[i] = parse.text[i];
    for (std::size_t i = 0; i < Flat; ++i) arrays.flat[i] = parse.flat[i];
    return arrays;
}

// The constant of one layout text: constant-initialised data in the program's image, so a
// write of it needs no parse, no allocation and no initialisation guard.
template <LayoutText Text>
struct ConstantLayout {
    static constexpr ConstantLayoutShape shape = constant_shape(Text.view());
    static constexpr ConstantLayoutArrays<shape.fields, shape.text, shape.flat> arrays =
        constant_arrays<shape.fields, shape.text, shape.flat>(Text.view());
    static constexpr Layout layout{arrays.fields,
                                   std::string_view(arrays.text.data(), arrays.text.size()),
                                   arrays.flat,
                                   shape.scalars.reversion_start,
                                   shape.scalars.flat_values,
                                   shape.scalars.flat_length,
                                   shape.scalars.reversion_has_values,
                                   shape.scalars.is_flat,
                                   {}};
};

}  // namespace detail

// A layout written in the code: `report.write("10X,'- ',A"_layout, {...})`, or a named constant
// of the table it belongs to, `constexpr const Layout& kRow = "11X,F7.2,..."_layout;`. The text
// is parsed when the program is compiled (a text that does not parse stops the build); each
// distinct text is one constant, whichever file names it.
template <detail::LayoutText Text>
constexpr const Layout& operator""_layout() {
    return detail::ConstantLayout<Text>::layout;
}

// Formats one write: the lines a layout produces for the values, each ended by '\n'.
// A layout with no descriptors and no values gives one empty line.
std::string format_lines(std::string_view layout, std::span<const FormatValue> values);
std::string format_lines(const Layout& layout, std::span<const FormatValue> values);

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
