// The parser of the field notation (nX, 'text', Aw, A, Iw, Iw.m, Fw.d, Ew.d, /, n(...), n('c')):
// a layout's text becomes a list of field specs, and, when the layout allows it, a flat list of
// steps that a write walks without a group stack. The parser is constexpr so that the layouts
// written in the code are parsed when the program is compiled (report_writer.hpp); layouts put
// together at run time go through the same code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

namespace korva::detail {

// Limits of the notation as this writer accepts it: they keep every field inside fixed buffers.
inline constexpr int kMaxNumber = 99999;  // counts and widths
inline constexpr int kMaxDecimals = 255;  // d of F and E, m of I
inline constexpr int kMaxGroupDepth = 16;
inline constexpr std::size_t kMaxFlatSteps = 256;  // longer layouts are walked with their groups
inline constexpr std::size_t kMaxFlatLead = std::numeric_limits<std::uint32_t>::max();

constexpr std::size_t to_size(int n) {
    return static_cast<std::size_t>(n);
}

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

// What one step of a flat write does, chosen when the layout is parsed so that a write reaches
// the writer of each step through one jump: F and E fields of 1 to 4 decimals (nearly every
// number of a report) have writers of their own, the other value fields share the general ones.
enum class FlatStep : std::uint8_t {
    Literal,
    LineEnd,
    Text,
    Integer,
    Fixed,  // F with 0 or more than 4 decimals
    Fixed1,
    Fixed2,
    Fixed3,
    Fixed4,
    Exponent,  // E with more than 4 decimals
    Exponent1,
    Exponent2,
    Exponent3,
    Exponent4,
};

inline constexpr int kStepDecimals = 4;  // F and E steps with a writer of their own: 1 to 4

struct FieldSpec {
    FieldKind kind = FieldKind::Literal;
    int count = 1;     // repeat factor of a value descriptor or group, blanks of X, line ends of /
    int width = -1;    // field width (A without a width: -1)
    int decimals = 0;  // d of F and E, m of I
    std::uint32_t text_begin = 0;       // Literal, or a literal-only group written in one piece:
    std::uint32_t text_length = 0;      // the text inside the layout's text
    std::uint32_t partner = 0;          // GroupOpen: index of its GroupClose, and the reverse
    bool literal_only = false;          // GroupOpen of a group of literals only, e.g. 73('=')
    FlatStep step = FlatStep::Literal;  // in a flat list: what the step does
    std::uint32_t lead = 0;             // in a flat list: the blanks of nX before the field

    friend constexpr bool operator==(const FieldSpec&, const FieldSpec&) = default;
};

// A growing array with the few operations of std::vector the parser needs, written plainly:
// the compilers evaluate it at compile time in a fraction of the steps std::vector's growth
// takes (allocator traits, construct_at), and a file with many layout constants compiles that
// much faster. The parser's storage at run time too.
template <class T>
class GrowingArray {
  public:
    constexpr GrowingArray() = default;
    constexpr GrowingArray(const GrowingArray& other) { append(other.begin(), other.end()); }
    constexpr GrowingArray(GrowingArray&& other) noexcept
        : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
        other.data_ = nullptr;
        other.size_ = other.capacity_ = 0;
    }
    constexpr GrowingArray& operator=(GrowingArray other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        return *this;
    }
    constexpr ~GrowingArray() { delete[] data_; }

    constexpr void push_back(const T& value) {
        if (size_ == capacity_) grow(size_ + 1);
        data_[size_++] = value;
    }
    constexpr void append(const T* first, const T* last) {
        const auto n = static_cast<std::size_t>(last - first);
        if (size_ + n > capacity_) grow(size_ + n);
        for (std::size_t i = 0; i < n; ++i) data_[size_ + i] = first[i];
        size_ += n;
    }
    constexpr std::size_t size() const { return size_; }
    constexpr T& back() { return data_[size_ - 1]; }
    constexpr T& operator[](std::size_t i) { return data_[i]; }
    constexpr const T& operator[](std::size_t i) const { return data_[i]; }
    constexpr const T* data() const { return data_; }
    constexpr const T* begin() const { return data_; }
    constexpr const T* end() const { return data_ + size_; }

  private:
    constexpr void grow(std::size_t least) {
        std::size_t capacity = capacity_ < 16 ? 16 : 2 * capacity_;
        if (capacity < least) capacity = least;
        T* data = new T[capacity];
        for (std::size_t i = 0; i < size_; ++i) data[i] = data_[i];
        delete[] data_;
        data_ = data;
        capacity_ = capacity;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// What the parser makes of a layout's text.
struct LayoutParse {
    GrowingArray<FieldSpec> fields;
    GrowingArray<char> text;            // unquoted literal texts, referenced by the fields
    std::size_t reversion_start = 0;    // where the layout is taken again when values remain
    bool reversion_has_values = false;  // any A, I, F or E from reversion_start on
    // The same layout as one step per field when it has no groups other than literal ones and
    // no A without a width: repeats unrolled, the blanks of nX folded into the field that follows
    // (blanks that nothing follows on their line are gone). A write whose values fill exactly
    // its value fields walks this list instead: no group stack, no values running out, no
    // reversion, and the room of the whole line (flat_length characters at most) made once.
    GrowingArray<FieldSpec> flat;
    std::size_t flat_values = 0;  // value fields in flat
    std::size_t flat_length = 0;  // characters a write of flat produces at most, '\n's included
    bool is_flat = false;
    // A layout that does not parse: what was expected (error_what, error_detail) at the 0-based
    // position error_at of the text. error_what is empty when the layout parsed.
    std::string_view error_what;
    std::string_view error_detail;
    std::size_t error_at = 0;

    constexpr bool ok() const { return error_what.empty(); }
};

constexpr bool is_value_kind(FieldKind kind) {
    return kind == FieldKind::Text || kind == FieldKind::Integer || kind == FieldKind::Fixed ||
           kind == FieldKind::Exponent;
}

constexpr char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The parser: a small state machine over the layout's characters. Blanks outside quotes are
// not significant (as in Fortran, "I2 2" is I22).
class LayoutParser {
  public:
    constexpr explicit LayoutParser(std::string_view layout) : layout_(layout) {}

    constexpr LayoutParse run() {
        enum class State {
            ItemStart,   // after the start, a comma, a slash or an opening parenthesis
            Descriptor,  // after an optional repeat count: the descriptor letter or ( or /
            AfterItem,   // after a descriptor: a comma, a slash, a closing parenthesis or the end
        };
        State state = State::ItemStart;
        bool comma_pending = false;  // a comma was read and no item has followed yet
        bool after_slash = false;    // a comma may follow a slash, but need not
        int count = 1;
        while (result_.ok()) {
            skip_blanks();
            const bool at_end = pos_ == layout_.size();
            const char c = at_end ? '\0' : upper(layout_[pos_]);
            switch (state) {
                case State::ItemStart:
                    if (at_end || c == ')') {
                        if (comma_pending) fail("descriptor expected");
                        state = State::AfterItem;
                    } else if (c == ',' && after_slash) {
                        ++pos_;
                        after_slash = false;
                        comma_pending = true;
                    } else if (c == '\'' || c == '"') {
                        comma_pending = after_slash = false;
                        read_literal(c);
                        state = State::AfterItem;
                    } else {
                        comma_pending = after_slash = false;
                        count = 1;
                        if (is_digit(c)) read_positive(count, "repeat count");
                        state = State::Descriptor;
                    }
                    break;
                case State::Descriptor:
                    if (c == '/') {
                        ++pos_;
                        add(FieldKind::LineEnd, count);
                        state = State::ItemStart;
                        after_slash = true;
                    } else if (c == '(') {
                        ++pos_;
                        open_group(count);
                        state = State::ItemStart;
                    } else {
                        read_descriptor(c, count);
                        state = State::AfterItem;
                    }
                    break;
                case State::AfterItem:
                    if (at_end) {
                        if (open_group_count_ != 0) fail("')' missing");
                        return finish();
                    }
                    ++pos_;
                    if (c == ',') {
                        comma_pending = true;
                        state = State::ItemStart;
                    } else if (c == '/') {
                        add(FieldKind::LineEnd, 1);
                        after_slash = true;
                        state = State::ItemStart;
                    } else if (c == ')') {
                        close_group();
                    } else {
                        --pos_;
                        fail("',' expected");
                    }
                    break;
            }
        }
        return std::move(result_);
    }

  private:
    constexpr void fail(std::string_view what, std::string_view detail = {}) {
        if (!result_.ok()) return;
        result_.error_what = what;
        result_.error_detail = detail;
        result_.error_at = pos_;
    }

    constexpr void skip_blanks() {
        while (pos_ < layout_.size() && (layout_[pos_] == ' ' || layout_[pos_] == '\t')) ++pos_;
    }

    // Reads an unsigned number (blanks between digits ignored); false when there is none.
    constexpr bool read_number(int& value, std::string_view what) {
        skip_blanks();
        if (pos_ == layout_.size() || !is_digit(layout_[pos_])) return false;
        value = 0;
        while (pos_ < layout_.size() && (is_digit(layout_[pos_]) || layout_[pos_] == ' ')) {
            if (layout_[pos_] != ' ') value = value * 10 + (layout_[pos_] - '0');
            if (value > kMaxNumber) {
                fail(what, " too large");
                return false;
            }
            ++pos_;
        }
        return true;
    }

    constexpr bool read_positive(int& value, std::string_view what) {
        if (!read_number(value, what)) {
            fail(what, " expected");
            return false;
        }
        if (value == 0) fail(what, " must not be 0");
        return result_.ok();
    }

    constexpr FieldSpec& add(FieldKind kind, int count) {
        FieldSpec spec;
        spec.kind = kind;
        spec.count = count;
        result_.fields.push_back(spec);
        return result_.fields.back();
    }

    // 'text' or "text"; a doubled quote inside stands for one quote.
    constexpr void read_literal(char quote) {
        const std::size_t begin = result_.text.size();
        ++pos_;
        for (;;) {
            if (pos_ == layout_.size()) return fail("closing quote missing");
            const char c = layout_[pos_++];
            if (c == quote) {
                if (pos_ < layout_.size() && layout_[pos_] == quote) {
                    ++pos_;
                } else {
                    break;
                }
            }
            result_.text.push_back(c);
        }
        FieldSpec& spec = add(FieldKind::Literal, 1);
        spec.text_begin = static_cast<std::uint32_t>(begin);
        spec.text_length = static_cast<std::uint32_t>(result_.text.size() - begin);
    }

    constexpr void read_descriptor(char letter, int count) {
        ++pos_;
        int width = -1;
        int decimals = 0;
        switch (letter) {
            case 'X':
                add(FieldKind::Blanks, count);
                return;
            case 'A':
                if (read_number(width, "width") && width == 0) fail("width must not be 0");
                if (!result_.ok()) return;
                add(FieldKind::Text, count).width = width;
                return;
            case 'I':
            case 'F':
            case 'E': {
                if (!read_positive(width, "width")) return;
                skip_blanks();
                const bool has_point = pos_ < layout_.size() && layout_[pos_] == '.';
                if (has_point) {
                    ++pos_;
                    if (!read_number(decimals, "decimals")) {
                        return fail("decimals expected");
                    }
                    if (decimals > kMaxDecimals) return fail("decimals too large");
                } else if (letter == 'I') {
                    decimals = 1;
                } else {
                    return fail("'.' expected");
                }
                const FieldKind kind = letter == 'I'   ? FieldKind::Integer
                                       : letter == 'F' ? FieldKind::Fixed
                                                       : FieldKind::Exponent;
                FieldSpec& spec = add(kind, count);
                spec.width = width;
                spec.decimals = decimals;
                return;
            }
            default:
                --pos_;
                return fail("descriptor expected");
        }
    }

    constexpr void open_group(int count) {
        if (open_group_count_ == open_groups_.size()) return fail("groups nested too deep");
        if (open_group_count_ == 0) last_top_group_ = result_.fields.size();
        open_groups_[open_group_count_++] = static_cast<std::uint32_t>(result_.fields.size());
        add(FieldKind::GroupOpen, count);
    }

    constexpr void close_group() {
        if (open_group_count_ == 0) {
            --pos_;
            return fail("unmatched ')'");
        }
        const std::uint32_t open = open_groups_[--open_group_count_];
        const auto close = static_cast<std::uint32_t>(result_.fields.size());
        add(FieldKind::GroupClose, 1).partner = open;
        result_.fields[open].partner = close;
        mark_literal_only(open, close);
    }

    // Appends the text of a literal or of a literal-only group to `to`.
    constexpr void append_text_of(GrowingArray<char>& to, const FieldSpec& spec) const {
        const char* begin = result_.text.data() + spec.text_begin;
        to.append(begin, begin + spec.text_length);
    }

    // A group of literals only, such as 73('='), is expanded once here and written in one piece.
    constexpr void mark_literal_only(std::uint32_t open, std::uint32_t close) {
        GrowingArray<char> body;
        for (std::uint32_t i = open + 1; i < close; ++i) {
            const FieldSpec& inner = result_.fields[i];
            if (inner.kind == FieldKind::GroupOpen && inner.literal_only) {
                append_text_of(body, inner);
                i = inner.partner;
            } else if (inner.kind == FieldKind::Literal) {
                append_text_of(body, inner);
            } else {
                return;
            }
        }
        FieldSpec& spec = result_.fields[open];
        spec.literal_only = true;
        spec.text_begin = static_cast<std::uint32_t>(result_.text.size());
        for (int n = 0; n < spec.count; ++n) {
            result_.text.append(body.begin(), body.end());
        }
        spec.text_length = static_cast<std::uint32_t>(result_.text.size() - spec.text_begin);
    }

    constexpr LayoutParse finish() {
        result_.reversion_start = last_top_group_;
        for (std::size_t i = last_top_group_; i < result_.fields.size(); ++i) {
            if (is_value_kind(result_.fields[i].kind)) result_.reversion_has_values = true;
        }
        flatten();
        return std::move(result_);
    }

    static constexpr FlatStep flat_step(const FieldSpec& spec) {
        const bool own = spec.decimals >= 1 && spec.decimals <= kStepDecimals;
        const int offset = own ? spec.decimals : 0;
        switch (spec.kind) {
            case FieldKind::LineEnd:
                return FlatStep::LineEnd;
            case FieldKind::Text:
                return FlatStep::Text;
            case FieldKind::Integer:
                return FlatStep::Integer;
            case FieldKind::Fixed:
                return static_cast<FlatStep>(static_cast<int>(FlatStep::Fixed) + offset);
            case FieldKind::Exponent:
                return static_cast<FlatStep>(static_cast<int>(FlatStep::Exponent) + offset);
            default:
                return FlatStep::Literal;
        }
    }

    // The step list of LayoutParse::flat, when the layout has one.
    constexpr void flatten() {
        GrowingArray<FieldSpec> flat;
        std::size_t lead = 0;
        std::size_t length = 1;  // the line end of the write
        std::size_t values = 0;
        auto add_step = [&](FieldSpec step, std::size_t columns) {
            step.count = 1;
            step.lead = static_cast<std::uint32_t>(lead);
            step.step = flat_step(step);
            length += lead + columns;
            lead = 0;
            flat.push_back(step);
        };
        const GrowingArray<FieldSpec>& fields = result_.fields;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const FieldSpec& spec = fields[i];
            if (flat.size() + to_size(spec.count) > kMaxFlatSteps) return;
            switch (spec.kind) {
                case FieldKind::Blanks:
                    lead += to_size(spec.count);
                    if (lead > kMaxFlatLead) return;  // beyond a step's count of blanks
                    break;
                case FieldKind::GroupOpen:
                case FieldKind::Literal: {
                    if (spec.kind == FieldKind::GroupOpen) {
                        if (!spec.literal_only) return;
                        i = spec.partner;
                    }
                    // An empty literal writes nothing: its blanks wait for what follows.
                    if (spec.text_length == 0) break;
                    FieldSpec step = spec;
                    step.kind = FieldKind::Literal;
                    add_step(step, spec.text_length);
                    break;
                }
                case FieldKind::LineEnd:
                    for (int n = 0; n < spec.count; ++n) {
                        lead = 0;  // blanks before a line end never appear
                        add_step(spec, 1);
                    }
                    break;
                case FieldKind::Text:
                case FieldKind::Integer:
                case FieldKind::Fixed:
                case FieldKind::Exponent:
                    if (spec.width < 0) return;  // A: as wide as its value
                    for (int n = 0; n < spec.count; ++n) add_step(spec, to_size(spec.width));
                    values += to_size(spec.count);
                    break;
                case FieldKind::GroupClose:
                    return;
            }
        }
        result_.flat = std::move(flat);
        result_.flat_values = values;
        result_.flat_length = length;
        result_.is_flat = true;
    }

    std::string_view layout_;
    std::size_t pos_ = 0;
    LayoutParse result_;
    std::array<std::uint32_t, kMaxGroupDepth> open_groups_{};
    std::size_t open_group_count_ = 0;
    std::size_t last_top_group_ = 0;
};

}  // namespace korva::detail
