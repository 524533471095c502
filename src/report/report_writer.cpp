// Report writer: layouts in the field notation are parsed once into field specs, then a write
// walks the specs, one writer per descriptor kind. A layout without groups is also kept as a flat
// list of fields, which a write whose values fill it exactly (every table row) takes instead.
//
// The output follows the record structure of formatted Fortran output, byte for byte as gfortran
// writes it:
// - every / ends a record, and so does the end of a write; a write is one or more lines;
// - nX moves the column: its blanks appear only when something is written after them on the same
//   line, so trailing X blanks never reach the file;
// - values run out at the first value descriptor without a value (what precedes it is written);
// - values left at the end of the layout start a new line at the last top-level group (or at the
//   beginning when there is none);
// - reals are rounded from their exact binary value to the nearest decimal, exact halves to even,
//   and a negative value keeps its minus sign when it rounds to zero (-0.00).
#include "report/report_writer.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <streambuf>
#include <system_error>

#include "report/decimal_digits.hpp"

namespace korva {
namespace detail {
namespace {

// Every field writer below writes at p: `lead` blanks (those of the nX before the field), then
// the field's columns, and returns the end of the field. The caller provides room for the lead,
// the field and kSlack more bytes: a writer may store up to kSlack bytes past the field's end
// (fixed-size copies, no calls), into bytes that what follows overwrites or that lie past the
// end of the write. A field of no columns writes nothing and returns p, leaving its lead to
// whatever follows.
constexpr std::size_t kSlack = 32;

// n blanks at p (and, when n is small, blanks up to p + kSlack).
void put_blanks(char* p, std::size_t n) {
    if (n <= kSlack) {
        std::memset(p, ' ', kSlack);  // a fixed size: two stores, no call
    } else if (n <= 2 * kSlack) {
        std::memset(p, ' ', 2 * kSlack);
    } else {
        std::memset(p, ' ', n);
    }
}

// `length` characters right-justified in `width` columns (length <= width).
char* put_right(char* p, std::size_t lead, std::size_t width, const char* text,
                std::size_t length) {
    if (width == 0) return p;
    const std::size_t blanks = lead + width - length;
    put_blanks(p, blanks);
    std::memcpy(p + blanks, text, length);
    return p + lead + width;
}

// A number built backwards in a local buffer, its text ending at `end` with kSlack readable
// bytes after it, right-justified in `width` columns; copied in one fixed-size step.
char* put_number(char* p, std::size_t lead, std::size_t width, const char* end,
                 std::size_t length) {
    assert(length <= kSlack && length <= width);
    const std::size_t blanks = lead + width - length;
    put_blanks(p, blanks);
    std::memcpy(p + blanks, end - length, kSlack);
    return p + lead + width;
}

char* put_asterisks(char* p, std::size_t lead, int width) {
    if (width <= 0) return p;
    std::memset(p, ' ', lead);
    std::memset(p + lead, '*', to_size(width));
    return p + lead + to_size(width);
}

// Infinity and NaN as gfortran writes them: the long word when it fits, else the short one.
char* put_non_finite(char* p, std::size_t lead, double value, int width) {
    std::string_view text;
    if (std::isnan(value)) {
        text = "NaN";
    } else if (std::signbit(value)) {
        text = width >= 9 ? "-Infinity" : "-Inf";
    } else {
        text = width >= 8 ? "Infinity" : "Inf";
    }
    if (text.size() > to_size(width)) return put_asterisks(p, lead, width);
    return put_right(p, lead, to_size(width), text.data(), text.size());
}

// The digits of n (at least one) written backwards ending at q; returns their start. Written for
// 32-bit n as well: nearly every field's integer fits, and its divisions by 100 are shorter.
template <class Uint>
char* put_digits_backwards(char* q, Uint n) {
    while (n >= 100) {
        q -= 2;
        std::memcpy(q, &kDigitPairs[2 * (n % 100)], 2);
        n /= 100;
    }
    if (n >= 10) {
        q -= 2;
        std::memcpy(q, &kDigitPairs[2 * n], 2);
    } else {
        *--q = static_cast<char>('0' + n);
    }
    return q;
}

// The integer part of an F field (at least one digit) written backwards ending at q: inline up
// to four digits (nearly every field's), the loop above beyond.
[[gnu::always_inline]] inline char* put_integer_part_backwards(char* q, std::uint32_t n) {
    if (n >= 10000) return put_digits_backwards(q, n);
    if (n >= 100) {
        const std::uint32_t high = n / 100;
        q -= 2;
        std::memcpy(q, &kDigitPairs[2 * (n - 100 * high)], 2);
        n = high;
    }
    if (n >= 10) {
        q -= 2;
        std::memcpy(q, &kDigitPairs[2 * n], 2);
    } else {
        *--q = static_cast<char>('0' + n);
    }
    return q;
}

// The last `count` digits of n written backwards ending at q (zeros where n has none); n keeps
// what is left in front of them.
template <class Uint>
char* put_low_digits_backwards(char* q, Uint& n, int count) {
    for (; count >= 2; count -= 2) {
        q -= 2;
        std::memcpy(q, &kDigitPairs[2 * (n % 100)], 2);
        n /= 100;
    }
    if (count == 1) {
        *--q = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    return q;
}

// The digits of n with a point before the last d, written backwards ending at `end`.
template <class Uint>
char* put_point_digits_backwards(char* end, Uint n, int decimals, bool& zero_integer_part) {
    char* q = put_low_digits_backwards(end, n, decimals);
    *--q = '.';
    zero_integer_part = n == 0;
    return put_digits_backwards(q, n);
}

// The D digits of low < 10^D written backwards ending at q, the count known when compiled (the
// decimals of nearly every field): no loop, and divisions by constants are multiplications.
template <int D>
char* put_digits_backwards_exactly(char* q, std::uint32_t low) {
    if constexpr (D >= 2) {
        q -= 2;
        std::memcpy(q, &kDigitPairs[2 * (low % 100)], 2);
        return put_digits_backwards_exactly<D - 2>(q, low / 100);
    } else if constexpr (D == 1) {
        *--q = static_cast<char>('0' + low);
    }
    return q;
}

constexpr std::uint32_t power_of_ten(int d) {
    return d == 0 ? 1 : 10 * power_of_ten(d - 1);
}

// The same as put_point_digits_backwards for a 32-bit n and D decimals known when compiled.
template <int D>
char* put_point_digits_exactly(char* end, std::uint32_t n, bool& zero_integer_part) {
    const std::uint32_t high = n / power_of_ten(D);
    char* q = put_digits_backwards_exactly<D>(end, n - high * power_of_ten(D));
    *--q = '.';
    zero_integer_part = high == 0;
    return put_digits_backwards(q, high);
}

char* put_point_digits_32(char* end, std::uint32_t n, int decimals, bool& zero_integer_part) {
    switch (decimals) {
        case 1:
            return put_point_digits_exactly<1>(end, n, zero_integer_part);
        case 2:
            return put_point_digits_exactly<2>(end, n, zero_integer_part);
        case 3:
            return put_point_digits_exactly<3>(end, n, zero_integer_part);
        case 4:
            return put_point_digits_exactly<4>(end, n, zero_integer_part);
        default:
            return put_point_digits_backwards(end, n, decimals, zero_integer_part);
    }
}

// The writers of F and E fields are inlined into the flat write's loop (gnu::always_inline):
// nine in ten fields of a run are one of the two, and a call costs a fifth of a field.
// Fw.d from n = round(|value| x 10^d), the quick case of nearly every field: the d decimals
// from the end of the text backwards, the point, then the integer part.
[[gnu::always_inline]] inline char* put_fixed_integer(char* p, std::size_t lead, int width,
                                                      int decimals, std::uint64_t n,
                                                      bool negative) {
    // 13 digits of n below 2^40, 22 decimals at most, the point and a sign, then the slack
    std::array<char, 40 + kSlack> buffer;
    char* const end = buffer.data() + 40;
    bool zero_integer_part = false;
    char* q =
        n <= std::numeric_limits<std::uint32_t>::max()
            ? put_point_digits_32(end, static_cast<std::uint32_t>(n), decimals, zero_integer_part)
            : put_point_digits_backwards(end, n, decimals, zero_integer_part);
    std::size_t length = static_cast<std::size_t>(end - q) + (negative ? 1 : 0);
    // A zero integer part is optional when the field is too narrow, unless no digit would remain.
    if (length > to_size(width) && decimals > 0 && zero_integer_part) {
        ++q;
        --length;
    }
    if (length > to_size(width)) return put_asterisks(p, lead, width);
    if (negative) *--q = '-';
    return put_number(p, lead, to_size(width), end, length);
}

// Fw.d outside the quick case: large values, many decimals, values close to a half, infinities
// and NaN; the exact digits come from decimal_digits.hpp.
char* put_fixed_exact(char* p, std::size_t lead, int width, int decimals, double value) {
    if (decimals < 0 || decimals > kMaxDecimals) return put_asterisks(p, lead, width);
    if (!std::isfinite(value)) return put_non_finite(p, lead, value, width);
    const double magnitude = std::fabs(value);
    // At least width + 1 integer digits can never fit: skip converting a huge value.
    if (to_size(width) < kExactPowers.size() && magnitude >= kExactPowers[to_size(width)]) {
        return put_asterisks(p, lead, width);
    }
    Digits digits;
    if (!fixed_digits(magnitude, decimals, digits)) return put_asterisks(p, lead, width);
    const std::size_t fraction_length = to_size(decimals);
    const std::string_view all = digits.view();
    std::string_view integer_part = all.substr(0, all.size() - fraction_length);
    const std::string_view fraction = all.substr(all.size() - fraction_length);
    const std::size_t sign_length = std::signbit(value) ? 1 : 0;
    std::size_t length = sign_length + integer_part.size() + 1 + fraction_length;
    // A zero integer part is optional when the field is too narrow, unless no digit would remain.
    if (length > to_size(width) && integer_part == "0" && decimals > 0) {
        integer_part = {};
        --length;
    }
    if (length > to_size(width)) return put_asterisks(p, lead, width);
    const std::size_t blanks = lead + to_size(width) - length;
    std::memset(p, ' ', blanks);
    char* q = p + blanks;
    if (sign_length != 0) *q++ = '-';
    q = std::copy(integer_part.begin(), integer_part.end(), q);
    *q++ = '.';
    std::copy(fraction.begin(), fraction.end(), q);
    return p + lead + to_size(width);
}

// Fw.d: the exact value rounded to d decimals, right-justified.
[[gnu::always_inline]] inline char* put_fixed(char* p, std::size_t lead, int width, int decimals,
                                              double value) {
    if (width <= 0) return p;
    if (std::uint64_t n = 0; fixed_integer_quick(std::fabs(value), decimals, n)) {
        return put_fixed_integer(p, lead, width, decimals, n, std::signbit(value));
    }
    return put_fixed_exact(p, lead, width, decimals, value);
}

// Ew.d from the mantissa's d digits as the integer n and an exponent of at most two digits,
// written backwards as in put_fixed_integer: exponent, mantissa digits, point, the optional 0
// and the sign.
[[gnu::always_inline]] inline char* put_exponent_integer(char* p, std::size_t lead, int width,
                                                         int decimals, std::uint64_t n,
                                                         int exponent, bool negative) {
    // 9 digits at most on this path, the point, 0, sign, E+ee, then the slack of the copy
    std::array<char, 24 + kSlack> buffer;
    char* const end = buffer.data() + 24;
    const auto exponent_magnitude = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
    assert(exponent_magnitude <= 99);
    char* q = end - 2;
    std::memcpy(q, &kDigitPairs[2 * exponent_magnitude], 2);
    *--q = exponent < 0 ? '-' : '+';
    *--q = 'E';
    assert(n < 1000000000u);  // at most 9 digits on this path
    auto mantissa = static_cast<std::uint32_t>(n);
    switch (decimals) {  // the mantissa has exactly `decimals` digits
        case 3:
            q = put_digits_backwards_exactly<3>(q, mantissa);
            break;
        case 4:
            q = put_digits_backwards_exactly<4>(q, mantissa);
            break;
        default:
            q = put_low_digits_backwards(q, mantissa, decimals);
            break;
    }
    *--q = '.';
    std::size_t length = static_cast<std::size_t>(end - q) + (negative ? 1 : 0);
    if (length < to_size(width)) {  // the leading 0 when it fits
        *--q = '0';
        ++length;
    }
    if (length > to_size(width)) return put_asterisks(p, lead, width);
    if (negative) *--q = '-';
    return put_number(p, lead, to_size(width), end, length);
}

// Ew.d outside the quick case: many decimals, values close to a boundary, exponents beyond the
// quick range, infinities and NaN.
char* put_exponent_exact(char* p, std::size_t lead, int width, int decimals, double value) {
    if (decimals <= 0 || decimals > kMaxDecimals) return put_asterisks(p, lead, width);
    if (!std::isfinite(value)) return put_non_finite(p, lead, value, width);
    Digits mantissa;
    int exponent = 0;
    if (value == 0.0) {  // zero has mantissa 0 and exponent 0
        mantissa.size = to_size(decimals);
        std::fill_n(mantissa.text.begin(), mantissa.size, '0');
    } else {
        exponent_digits(std::fabs(value), decimals, mantissa, exponent);
    }
    const int exponent_magnitude = std::abs(exponent);
    if (exponent_magnitude > 999) return put_asterisks(p, lead, width);
    const std::size_t sign_length = std::signbit(value) ? 1 : 0;
    const std::size_t exponent_length = 4;  // E+ee or +eee
    std::size_t length = sign_length + 2 + to_size(decimals) + exponent_length;
    bool leading_zero = true;
    if (length > to_size(width)) {
        leading_zero = false;
        --length;
    }
    if (length > to_size(width)) return put_asterisks(p, lead, width);
    const std::size_t blanks = lead + to_size(width) - length;
    std::memset(p, ' ', blanks);
    char* q = p + blanks;
    if (sign_length != 0) *q++ = '-';
    if (leading_zero) *q++ = '0';
    *q++ = '.';
    q = std::copy_n(mantissa.text.data(), mantissa.size, q);
    if (exponent_magnitude <= 99) *q++ = 'E';
    *q++ = exponent < 0 ? '-' : '+';
    if (exponent_magnitude > 99) *q++ = static_cast<char>('0' + exponent_magnitude / 100);
    *q++ = static_cast<char>('0' + exponent_magnitude / 10 % 10);
    *q = static_cast<char>('0' + exponent_magnitude % 10);
    return p + lead + to_size(width);
}

// Ew.d: 0.d1d2..dd, then E+ee, or +eee without the letter beyond two exponent digits.
[[gnu::always_inline]] inline char* put_exponent(char* p, std::size_t lead, int width, int decimals,
                                                 double value) {
    if (width <= 0) return p;
    std::uint64_t n = 0;
    int exponent = 0;
    if (value == 0.0 ? decimals >= 1 && decimals <= 9
                     : exponent_integer_quick(std::fabs(value), decimals, n, exponent)) {
        return put_exponent_integer(p, lead, width, decimals, n, exponent, std::signbit(value));
    }
    return put_exponent_exact(p, lead, width, decimals, value);
}

// The two writers above out of line, for the steps that have no writer of their own and for
// the rare values the step writers below leave to them.
[[gnu::noinline]] char* put_fixed_general(char* p, std::size_t lead, int width, int decimals,
                                          double value) {
    return put_fixed(p, lead, width, decimals, value);
}

[[gnu::noinline]] char* put_exponent_general(char* p, std::size_t lead, int width, int decimals,
                                             double value) {
    return put_exponent(p, lead, width, decimals, value);
}

// The number steps of a flat write with 1 to 4 decimals (every F and E field of a report) have
// writers of their own, reached from write_flat's one switch on the step, chosen when the layout
// was parsed (FlatStep): the decimals are
// constants, so the scaling, the split at the point and the digit pairs need no loop and no
// division, and the text goes straight to the field's place: blanks over the whole field in
// fixed-size stores, then the characters from the field's end backwards. Anything they do not
// cover (a field too narrow for the whole number, large values, values close to a half that the
// exact product does not settle) goes to the general writers.
// For n = round(|value| x 10^D) below 2^32: n fits c columns (those of a field without its sign)
// when n < kFitLimits<D>[min(c, 12)]: its digits and the point take c columns when n < 10^(c-1)
// and a digit of the integer part fits (c >= D + 2); eleven columns take every such n.
template <int D>
constexpr std::array<std::uint32_t, 13> kFitLimits = [] {
    std::array<std::uint32_t, 13> limits{};
    std::uint64_t power = 1;  // 10^(c-1)
    for (std::size_t c = 1; c < limits.size(); ++c, power *= 10) {
        limits[c] =
            c < D + 2 ? 0 : static_cast<std::uint32_t>(std::min<std::uint64_t>(power, 0xFFFFFFFF));
    }
    return limits;
}();

// Fw.D for a real of a flat step (a parsed F field is at least one column wide).
template <int D>
[[gnu::always_inline]] inline char* put_fixed_step(char* p, std::size_t lead, int width,
                                                   double value) {
    static_assert(D >= 1 && D <= kStepDecimals);
    assert(width >= 1);
    const double scaled = std::fabs(value) * kExactPowers[D];
    std::uint64_t n = 0;
    if (!(scaled < 0x1p32 - 1) || !nearest_below_2_40_if_clear(scaled, n)) {  // n: 32 bits
        return put_fixed_general(p, lead, width, D, value);
    }
    const auto n32 = static_cast<std::uint32_t>(n);
    const bool negative = std::signbit(value);
    // A negative value (rarely written) leaves one column less to its digits.
    const unsigned columns = std::min(static_cast<unsigned>(width), 12u);
    if (!(n32 < kFitLimits<D>[columns]) || (negative && !(n32 < kFitLimits<D>[columns - 1]))) {
        return put_fixed_general(p, lead, width, D, value);  // without its 0, or asterisks
    }
    const std::uint32_t high = n32 / power_of_ten(D);
    char* const end = p + lead + to_size(width);
    put_blanks(p, lead + to_size(width));
    char* q = put_digits_backwards_exactly<D>(end, n32 - high * power_of_ten(D));
    *--q = '.';
    q = put_integer_part_backwards(q, high);
    if (negative) q[-1] = '-';
    return end;
}

// Ew.D for a real of a flat step: 0.DDD, E and the sign and two digits of the exponent.
template <int D>
[[gnu::always_inline]] inline char* put_exponent_step(char* p, std::size_t lead, int width,
                                                      double value) {
    static_assert(D >= 1 && D <= kStepDecimals);
    const double magnitude = std::fabs(value);
    const bool negative = std::signbit(value);
    std::uint64_t n = 0;
    int exponent = 0;
    // Narrower: without the 0, or asterisks (the sign looked at only when the width is close).
    if (width < D + 7 && width < D + 6 + (negative ? 1 : 0)) {
        return put_exponent_general(p, lead, width, D, value);
    }
    if (!exponent_integer_quick(magnitude, D, n, exponent)) {
        if (magnitude != 0.0) return put_exponent_general(p, lead, width, D, value);
        n = 0;  // a zero is 0.000E+00
        exponent = 0;
    }
    char* const end = p + lead + to_size(width);
    put_blanks(p, lead + to_size(width));
    // |exponent| <= 23 on the quick path
    const auto exponent_magnitude = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
    std::memcpy(end - 4, exponent < 0 ? "E-" : "E+", 2);
    std::memcpy(end - 2, &kDigitPairs[2 * exponent_magnitude], 2);
    char* const digits = put_digits_backwards_exactly<D>(end - 4, static_cast<std::uint32_t>(n));
    std::memcpy(digits - 2, "0.", 2);
    if (negative) digits[-3] = '-';
    return end;
}

// Iw.m: at least m digits (none at all for a zero with m = 0).
char* put_integer(char* p, std::size_t lead, int width, int min_digits, std::int64_t value) {
    if (width <= 0) return p;
    if (min_digits < 0 || min_digits > kMaxDecimals) return put_asterisks(p, lead, width);
    const bool negative = value < 0;
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::array<char, 24> digits;
    std::size_t digit_count = 0;
    if (magnitude != 0 || min_digits > 0) {
        const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), magnitude);
        digit_count = static_cast<std::size_t>(result.ptr - digits.data());
    }
    const std::size_t zeros =
        to_size(min_digits) > digit_count ? to_size(min_digits) - digit_count : 0;
    const std::size_t length = (negative ? 1 : 0) + zeros + digit_count;
    if (length > to_size(width)) return put_asterisks(p, lead, width);
    const std::size_t blanks = lead + to_size(width) - length;
    std::memset(p, ' ', blanks);
    char* q = p + blanks;
    if (negative) *q++ = '-';
    q = std::fill_n(q, zeros, '0');
    std::copy_n(digits.data(), digit_count, q);
    return p + lead + to_size(width);
}

// Aw: the first w characters of a longer text, a shorter one right-justified; A (width < 0):
// the whole text.
char* put_text(char* p, std::size_t lead, int width, std::string_view text) {
    if (width < 0) return put_right(p, lead, text.size(), text.data(), text.size());
    const std::size_t length = std::min(text.size(), to_size(width));
    return put_right(p, lead, to_size(width), text.data(), length);
}

std::string_view text_of(const Layout& layout, const FieldSpec& spec) {
    return layout.text.substr(spec.text_begin, spec.text_length);
}

// The columns a value takes under its descriptor (asterisks of A for a value of another kind).
std::size_t field_width(const FieldSpec& spec, const FormatValue& value) {
    if (spec.width >= 0) return to_size(spec.width);
    return value.kind == FormatValue::Kind::Text ? value.text.size() : 1;
}

// One value under one value descriptor. A value of the wrong kind for its descriptor is a
// caller's mistake; it shows as a field of asterisks (an integer under F or E is converted).
char* put_value(char* p, std::size_t lead, const FieldSpec& spec, const FormatValue& value) {
    switch (spec.kind) {
        case FieldKind::Fixed:
        case FieldKind::Exponent: {
            if (value.kind == FormatValue::Kind::Text) return put_asterisks(p, lead, spec.width);
            const double real = value.kind == FormatValue::Kind::Real
                                    ? value.real
                                    : static_cast<double>(value.integer);
            if (spec.kind == FieldKind::Fixed) {
                return put_fixed(p, lead, spec.width, spec.decimals, real);
            }
            return put_exponent(p, lead, spec.width, spec.decimals, real);
        }
        case FieldKind::Integer:
            if (value.kind != FormatValue::Kind::Integer) {
                return put_asterisks(p, lead, spec.width);
            }
            return put_integer(p, lead, spec.width, spec.decimals, value.integer);
        case FieldKind::Text:
            if (value.kind != FormatValue::Kind::Text) {
                return put_asterisks(p, lead, spec.width < 0 ? 1 : spec.width);
            }
            return put_text(p, lead, spec.width, value.text);
        default:
            return p;
    }
}

// The characters of a write, placed in a string used as a plain buffer: it grows in large steps
// and only its first used() characters count, so a field is written with plain stores instead of
// string appends. Blanks of nX wait until something follows them on the line.
class LineSink {
  public:
    LineSink(std::string& buffer, std::size_t used) : buffer_(buffer), used_(used) {}

    void blanks(int count) { pending_blanks_ += to_size(count); }
    // Writes one field of `width` columns with `put(p, lead)`, a field writer as above.
    template <class Put>
    void field(std::size_t width, Put put) {
        char* const p = room(pending_blanks_ + width + kSlack);
        char* const end = put(p, pending_blanks_);
        if (end != p) {
            used_ = static_cast<std::size_t>(end - buffer_.data());
            pending_blanks_ = 0;
        }
    }
    void put(std::string_view text) {
        field(text.size(), [&](char* p, std::size_t lead) {
            return put_right(p, lead, text.size(), text.data(), text.size());
        });
    }
    void value(const FieldSpec& spec, const FormatValue& v) {
        field(field_width(spec, v),
              [&](char* p, std::size_t lead) { return put_value(p, lead, spec, v); });
    }
    void end_line() {
        pending_blanks_ = 0;
        *room(1) = '\n';
        ++used_;
    }
    std::size_t used() const { return used_; }

  private:
    char* room(std::size_t n) {
        if (buffer_.size() - used_ < n)
            buffer_.resize(std::max(used_ + n, 2 * buffer_.size() + 256));
        return buffer_.data() + used_;
    }

    std::string& buffer_;
    std::size_t used_;
    std::size_t pending_blanks_ = 0;
};

}  // namespace

ParsedLayout parse_layout(std::string_view layout) {
    ParsedLayout parsed{LayoutParser(layout).run(), {}};
    const LayoutParse& parse = parsed.parse;
    if (!parse.ok()) {
        parsed.error = "bad layout \"" + std::string(layout) + "\" at column " +
                       std::to_string(parse.error_at + 1) + ": " + std::string(parse.error_what) +
                       std::string(parse.error_detail);
    }
    return parsed;
}

namespace {

void write_lines(LineSink& sink, const Layout& layout, std::span<const FormatValue> values) {
    if (!layout.error.empty()) {
        sink.put("*** ");
        sink.put(layout.error);
        sink.end_line();
        return;
    }
    struct ActiveGroup {
        std::size_t open;
        int repeats_left;
    };
    std::array<ActiveGroup, kMaxGroupDepth> groups;  // entries 0..depth-1 are set before use
    std::size_t depth = 0;
    std::size_t next_value = 0;
    std::size_t pos = 0;
    const std::span<const FieldSpec> fields = layout.fields;
    for (;;) {
        if (pos == fields.size()) {
            // Values left: a new line from the last top-level group. A layout with no value
            // descriptors there could never take them; they are dropped.
            if (next_value == values.size() || !layout.reversion_has_values) break;
            sink.end_line();
            pos = layout.reversion_start;
            depth = 0;
            continue;
        }
        const FieldSpec& spec = fields[pos];
        switch (spec.kind) {
            case FieldKind::Blanks:
                sink.blanks(spec.count);
                break;
            case FieldKind::Literal:
                sink.put(text_of(layout, spec));
                break;
            case FieldKind::LineEnd:
                for (int n = 0; n < spec.count; ++n) sink.end_line();
                break;
            case FieldKind::GroupOpen:
                if (spec.literal_only) {
                    sink.put(text_of(layout, spec));
                    pos = spec.partner;
                } else {
                    groups[depth++] = {pos, spec.count};
                }
                break;
            case FieldKind::GroupClose:
                if (--groups[depth - 1].repeats_left > 0) {
                    pos = groups[depth - 1].open;
                } else {
                    --depth;
                }
                break;
            case FieldKind::Text:
            case FieldKind::Integer:
            case FieldKind::Fixed:
            case FieldKind::Exponent:
                for (int n = 0; n < spec.count; ++n) {
                    if (next_value == values.size()) {
                        sink.end_line();
                        return;
                    }
                    sink.value(spec, values[next_value++]);
                }
                break;
        }
        ++pos;
    }
    sink.end_line();
}

// One value under an F or E step of a flat write: a real reaches the writer of the step's
// decimals (D = 0: the general writer of any decimals).
template <FieldKind Kind, int D>
[[gnu::always_inline]] inline char* put_number_step(char* p, const FieldSpec& step,
                                                    const FormatValue& value) {
    if (value.kind != FormatValue::Kind::Real) return put_value(p, step.lead, step, value);
    if constexpr (Kind == FieldKind::Fixed && D == 0) {
        return put_fixed_general(p, step.lead, step.width, step.decimals, value.real);
    } else if constexpr (Kind == FieldKind::Fixed) {
        return put_fixed_step<D>(p, step.lead, step.width, value.real);
    } else if constexpr (D == 0) {
        return put_exponent_general(p, step.lead, step.width, step.decimals, value.real);
    } else {
        return put_exponent_step<D>(p, step.lead, step.width, value.real);
    }
}

// n characters from s to d (no overlap), the short ones (nearly every text of a table) in two
// fixed-size copies that overlap in the middle instead of a call.
[[gnu::always_inline]] inline void copy_short(char* d, const char* s, std::size_t n) {
    if (n >= 8) {
        if (n > 16) {
            std::memcpy(d, s, n);
            return;
        }
        std::uint64_t head;
        std::uint64_t tail;
        std::memcpy(&head, s, 8);
        std::memcpy(&tail, s + n - 8, 8);
        std::memcpy(d, &head, 8);
        std::memcpy(d + n - 8, &tail, 8);
    } else if (n >= 4) {
        std::uint32_t head;
        std::uint32_t tail;
        std::memcpy(&head, s, 4);
        std::memcpy(&tail, s + n - 4, 4);
        std::memcpy(d, &head, 4);
        std::memcpy(d + n - 4, &tail, 4);
    } else if (n > 0) {
        d[0] = s[0];
        d[n / 2] = s[n / 2];
        d[n - 1] = s[n - 1];
    }
}

// One value under an Aw step of a flat write (Aw as put_text writes it; a parsed A field is at
// least one column wide).
[[gnu::always_inline]] inline char* put_text_step(char* p, const FieldSpec& step,
                                                  const FormatValue& value) {
    if (value.kind != FormatValue::Kind::Text) return put_value(p, step.lead, step, value);
    assert(step.width >= 1);
    const std::size_t width = to_size(step.width);
    const std::size_t length = std::min(value.text.size(), width);
    const std::size_t blanks = step.lead + width - length;
    put_blanks(p, blanks);
    copy_short(p + blanks, value.text.data(), length);
    return p + step.lead + width;
}

// One value under an Iw step of a flat write: an integer below 2^32 in magnitude with m <= 1
// written as put_integer writes it, its digits built backwards and copied in one fixed-size step.
[[gnu::always_inline]] inline char* put_integer_step(char* p, const FieldSpec& step,
                                                     const FormatValue& value) {
    if (value.kind != FormatValue::Kind::Integer || step.decimals > 1) {
        return put_value(p, step.lead, step, value);
    }
    const bool negative = value.integer < 0;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value.integer)
                                             : static_cast<std::uint64_t>(value.integer);
    if (magnitude > std::numeric_limits<std::uint32_t>::max() ||
        (magnitude == 0 && step.decimals == 0)) {
        return put_value(p, step.lead, step, value);
    }
    std::array<char, 12 + kSlack> buffer;  // ten digits and the sign, then the slack
    char* const end = buffer.data() + 12;
    char* q = put_digits_backwards(end, static_cast<std::uint32_t>(magnitude));
    if (negative) *--q = '-';
    const auto length = static_cast<std::size_t>(end - q);
    if (length > to_size(step.width)) return put_value(p, step.lead, step, value);  // asterisks
    return put_number(p, step.lead, to_size(step.width), end, length);
}

// A write of a flat layout whose values fill its value fields: one step per field, the room of
// the whole write made once.
std::size_t write_flat(std::string& buffer, std::size_t used, const Layout& layout,
                       std::span<const FormatValue> values) {
    const std::size_t needed = used + layout.flat_length + kSlack;
    if (buffer.size() < needed) buffer.resize(std::max(needed, 2 * buffer.size() + 256));
    char* const begin = buffer.data();
    char* p = begin + used;
    const FormatValue* value = values.data();
    for (const FieldSpec& step : layout.flat) {
        switch (step.step) {
            case FlatStep::Literal:
                p = put_right(p, step.lead, step.text_length, layout.text.data() + step.text_begin,
                              step.text_length);
                break;
            case FlatStep::LineEnd:
                *p++ = '\n';
                break;
            case FlatStep::Fixed:
                p = put_number_step<FieldKind::Fixed, 0>(p, step, *value++);
                break;
            case FlatStep::Fixed1:
                p = put_number_step<FieldKind::Fixed, 1>(p, step, *value++);
                break;
            case FlatStep::Fixed2:
                p = put_number_step<FieldKind::Fixed, 2>(p, step, *value++);
                break;
            case FlatStep::Fixed3:
                p = put_number_step<FieldKind::Fixed, 3>(p, step, *value++);
                break;
            case FlatStep::Fixed4:
                p = put_number_step<FieldKind::Fixed, 4>(p, step, *value++);
                break;
            case FlatStep::Exponent:
                p = put_number_step<FieldKind::Exponent, 0>(p, step, *value++);
                break;
            case FlatStep::Exponent1:
                p = put_number_step<FieldKind::Exponent, 1>(p, step, *value++);
                break;
            case FlatStep::Exponent2:
                p = put_number_step<FieldKind::Exponent, 2>(p, step, *value++);
                break;
            case FlatStep::Exponent3:
                p = put_number_step<FieldKind::Exponent, 3>(p, step, *value++);
                break;
            case FlatStep::Exponent4:
                p = put_number_step<FieldKind::Exponent, 4>(p, step, *value++);
                break;
            case FlatStep::Text:
                p = put_text_step(p, step, *value++);
                break;
            case FlatStep::Integer:
                p = put_integer_step(p, step, *value++);
                break;
            default:  // every step is one of the above: the jump needs no range check
                __builtin_unreachable();
        }
    }
    *p++ = '\n';
    return static_cast<std::size_t>(p - begin);
}

}  // namespace

std::size_t append_lines_at(std::string& buffer, std::size_t used, const Layout& layout,
                            std::span<const FormatValue> values) {
    if (layout.is_flat && values.size() == layout.flat_values) {
        return write_flat(buffer, used, layout, values);
    }
    LineSink sink(buffer, used);
    write_lines(sink, layout, values);
    return sink.used();
}

void append_lines(std::string& out, const Layout& layout, std::span<const FormatValue> values) {
    out.resize(append_lines_at(out, out.size(), layout, values));
}

std::size_t LayoutHash::operator()(std::string_view s) const noexcept {
    return std::hash<std::string_view>{}(s);
}

}  // namespace detail

std::string format_lines(std::string_view layout, std::span<const FormatValue> values) {
    std::string out;
    detail::append_lines(out, detail::parse_layout(layout).view(), values);
    return out;
}

std::string format_lines(const Layout& layout, std::span<const FormatValue> values) {
    std::string out;
    detail::append_lines(out, layout, values);
    return out;
}

std::string format_fixed(double value, int width, int decimals) {
    std::string out;
    detail::LineSink sink(out, 0);
    sink.field(width < 0 ? 0 : static_cast<std::size_t>(width), [&](char* p, std::size_t lead) {
        return detail::put_fixed(p, lead, width, decimals, value);
    });
    out.resize(sink.used());
    return out;
}

std::string format_exponent(double value, int width, int decimals) {
    std::string out;
    detail::LineSink sink(out, 0);
    sink.field(width < 0 ? 0 : static_cast<std::size_t>(width), [&](char* p, std::size_t lead) {
        return detail::put_exponent(p, lead, width, decimals, value);
    });
    out.resize(sink.used());
    return out;
}

std::string format_integer(std::int64_t value, int width, int min_digits) {
    std::string out;
    detail::LineSink sink(out, 0);
    sink.field(width < 0 ? 0 : static_cast<std::size_t>(width), [&](char* p, std::size_t lead) {
        return detail::put_integer(p, lead, width, min_digits, value);
    });
    out.resize(sink.used());
    return out;
}

// Straight to the stream's buffer (the lines need no formatting of the stream's own); a short
// write marks the stream bad, as its write would.
void ReportWriter::put(std::string_view text) {
    std::streambuf* buffer = out_->rdbuf();
    const auto size = static_cast<std::streamsize>(text.size());
    if (buffer == nullptr || buffer->sputn(text.data(), size) != size) {
        out_->setstate(std::ios::badbit);
    }
}

const detail::ParsedLayout& ReportWriter::parsed(std::string_view layout) {
    const auto slot = (reinterpret_cast<std::uintptr_t>(layout.data()) >> 3) % recent_.size();
    RecentLayout& recent = recent_[slot];
    if (recent.address == layout.data() && recent.text != nullptr && *recent.text == layout) {
        return *recent.parsed;
    }
    auto found = layouts_.find(layout);
    if (found == layouts_.end()) {
        found = layouts_.emplace(std::string(layout), detail::parse_layout(layout)).first;
    }
    recent = {layout.data(), &found->first, &found->second};
    return found->second;
}

void ReportWriter::write(std::string_view layout, std::initializer_list<FormatValue> values) {
    write(layout, std::span<const FormatValue>(values.begin(), values.size()));
}

void ReportWriter::lines_written(std::size_t end) {
    if (in_blocks_ && end < kBlockSize) {
        held_ = end;
        return;
    }
    held_ = 0;
    put(std::string_view(line_buffer_).substr(0, end));
}

void ReportWriter::flush() {
    if (held_ == 0) return;
    const std::size_t end = held_;
    held_ = 0;
    put(std::string_view(line_buffer_).substr(0, end));
}

void ReportWriter::write(std::string_view layout, std::span<const FormatValue> values) {
    // The buffer keeps its size from write to write; only its characters up to the end of this
    // write count.
    lines_written(detail::append_lines_at(line_buffer_, held_, parsed(layout).view(), values));
}

void ReportWriter::write(const Layout& layout, std::initializer_list<FormatValue> values) {
    write(layout, std::span<const FormatValue>(values.begin(), values.size()));
}

void ReportWriter::write(const Layout& layout, std::span<const FormatValue> values) {
    lines_written(detail::append_lines_at(line_buffer_, held_, layout, values));
}

void ReportWriter::write_free_integers(std::initializer_list<std::int64_t> values) {
    // List-directed style: each integer right-justified in 12 columns, at least one blank before.
    constexpr std::size_t kColumns = 12;
    std::string line;
    for (const std::int64_t value : values) {
        std::array<char, 24> digits;
        const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
        const auto length = static_cast<std::size_t>(result.ptr - digits.data());
        line.append(length < kColumns ? kColumns - length : 1, ' ');
        line.append(digits.data(), length);
    }
    line += '\n';
    append_held(line);
}

void ReportWriter::write_empty() {
    append_held("\n");
}

// After the lines held back, in the buffer used as scratch space (grown, never shrunk).
void ReportWriter::append_held(std::string_view text) {
    if (line_buffer_.size() < held_ + text.size()) line_buffer_.resize(held_ + text.size());
    std::memcpy(line_buffer_.data() + held_, text.data(), text.size());
    lines_written(held_ + text.size());
}

}  // namespace korva
