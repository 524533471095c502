// Exact decimal digits of a double for the F and E fields: the exact binary value rounded to the
// nearest decimal, exact halves to even. A fast integer path covers the magnitudes a report
// holds; anything outside it goes through std::to_chars, which gives the same digits.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace korva::detail {

// Decimal digits written into a fixed buffer (large enough for any double with 255 decimals).
struct Digits {
    std::array<char, 600> text;
    std::size_t size = 0;
    std::string_view view() const { return {text.data(), size}; }
};

// The digits of round(|value| x 10^decimals) with at least decimals + 1 digits (leading zeros
// added), so the last `decimals` digits are the fraction. False when the value has more than
// 40 integer digits (the caller writes asterisks).
bool fixed_digits(double magnitude, int decimals, Digits& digits);

// The `decimals` significant digits of the mantissa 0.DDD and its exponent, for a finite
// magnitude > 0.
void exponent_digits(double magnitude, int decimals, Digits& mantissa, int& exponent);

// The two-digit groups "00" to "99", for writing digits two at a time: the pair of n < 100
// starts at kDigitPairs[2 n].
inline constexpr char kDigitPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243"
    "4445464748495051525354555657585960616263646566676869707172737475767778798081828384858687"
    "888990919293949596979899";

// The quick cases of the two conversions as integers, for a writer that places the digits
// itself: n = round(|value| x 10^decimals), or the mantissa's `decimals` digits as an integer
// with its exponent. Each is computed in doubles and is exact where it answers; false (a value
// close to a half or out of the quick range, infinities and NaN) sends the caller to
// fixed_digits or exponent_digits. Inline: nearly every number field of a report takes them.
//
// Fixed: v = |x| x 10^d with an exact power of ten is one correctly rounded operation, and
// rounding is monotonic, so v lands on the same side of every half (representable below 2^40) as
// the exact value, or on the half itself; where v lies on or close to a half the exact product's
// rounding error decides (nearest_of_exact_product; the margin is only caution there). The
// exponent case argues with an error bound instead (see exponent_integer_quick).
inline constexpr std::array<double, 23> kExactPowers = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr double kBoundaryMargin = 0x1p-10;

// 10^-22 to 10^22 as the nearest doubles, for a first guess of a decimal exponent only.
inline constexpr int kGuessPowerRange = 22;
inline constexpr std::array<double, 2 * kGuessPowerRange + 1> kGuessPowers = {
    1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11,
    1e-10, 1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,
    1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,
    1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22};

// 10^-32 to 10^32 as the nearest doubles (each within 2^-53 of the power, relatively): the
// scale of an E field's mantissa, one multiplication whatever the sign of the exponent.
inline constexpr int kScalePowerRange = 32;
inline constexpr std::array<double, 2 * kScalePowerRange + 1> kScalePowers = {
    1e-32, 1e-31, 1e-30, 1e-29, 1e-28, 1e-27, 1e-26, 1e-25, 1e-24, 1e-23, 1e-22, 1e-21, 1e-20,
    1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9,  1e-8,  1e-7,
    1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,   1e4,   1e5,   1e6,
    1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,  1e14,  1e15,  1e16,  1e17,  1e18,  1e19,
    1e20,  1e21,  1e22,  1e23,  1e24,  1e25,  1e26,  1e27,  1e28,  1e29,  1e30,  1e31,  1e32};

// The nearest integer of v in [0, 2^40), when v is at least the margin away from a half. Below
// 2^40, v + 0.5 and v - n are exact, so n = floor(v + 0.5) is a plain truncation, and
// |v - n| < 1/2 - margin both proves n the nearest integer and keeps v off the half.
inline bool nearest_below_2_40_if_clear(double v, std::uint64_t& n) {
    // Signed conversions: one instruction each way, where unsigned 64-bit ones take a branch.
    const auto nearest = static_cast<std::int64_t>(v + 0.5);  // floor: v is not negative
    if (!(std::fabs(v - static_cast<double>(nearest)) < 0.5 - kBoundaryMargin)) return false;
    n = static_cast<std::uint64_t>(nearest);
    return true;
}

// The same for any v >= 0 (false for NaN and anything >= 2^40).
inline bool nearest_if_clear(double v, std::uint64_t& n) {
    return v < 0x1p40 && nearest_below_2_40_if_clear(v, n);
}

// For v = fl(x p), p an exact power of ten, v below 2^40 and close to a half: the nearest integer
// of the exact product x p, halves to even, decided exactly; -1 when v is not that close. Out of
// line (about one field in two hundred comes here), and by value, so that the caller's integer
// stays in a register.
std::int64_t nearest_of_exact_product(double x, double p, double v);

inline bool nearest_of_exact_product(double x, double p, double v, std::uint64_t& n) {
    const std::int64_t nearest = nearest_of_exact_product(x, p, v);
    if (nearest < 0) return false;
    n = static_cast<std::uint64_t>(nearest);
    return true;
}

inline bool fixed_integer_quick(double magnitude, int decimals, std::uint64_t& n) {
    if (static_cast<unsigned>(decimals) > 22) return false;
    const double power = kExactPowers[static_cast<std::size_t>(decimals)];
    const double v = magnitude * power;
    return nearest_if_clear(v, n) ||
           (v < 0x1p40 && nearest_of_exact_product(magnitude, power, v, n));
}

// The mantissa 0.DDD (d = `decimals` digits) of magnitude x = 0.DDD x 10^e as the integer DDD.
//
// The decimal exponent e (10^(e-1) <= x < 10^e) is guessed from the binary one and corrected by
// one comparison with the nearest double of 10^e, so that y = x 10^(d-e) lies in
// [10^(d-1) (1 - 2^-53), 10^d (1 + 2^-53)). The scaled value v = x * fl(10^(d-e)) carries two
// roundings: |v - y| <= y (2^-52 + 2^-106) < 2^30 x 2^-51 = 2^-21 for d <= 9, far below the
// margin of 2^-10. So when |v - n| < 1/2 - margin for an integer n, then |y - n| < 1/2: n is the
// nearest integer of y and y is no half. The ends of the range need no test of their own: a y
// just below 10^(d-1) (its decade is e - 1) gives n = 10^(d-1), and rounded in its own decade
// (10 y within 2^-20 of 10^d) it also carries to 0.100..0 x 10^e; a y at or just past 10^d
// gives n = 10^d, the carry to 0.100..0 x 10^(e+1) that y rounded in its own decade gives too.
inline bool exponent_integer_quick(double magnitude, int decimals, std::uint64_t& n,
                                   int& exponent) {
    if (decimals < 1 || decimals > 9) return false;
    const auto biased = static_cast<int>(std::bit_cast<std::uint64_t>(magnitude) >> 52);
    if (biased == 0) return false;  // subnormal
    // magnitude lies in [2^b, 2^(b+1)); log10 2 ~ 0.30103 gives the decimal exponent or one off.
    const int b = biased - 1023;
    // floor(b log10 2) as (b x 78913) / 2^18, exact for |b| < 1700; the shift rounds down.
    int e10 = ((b * 78913) >> 18) + 1;
    if (e10 < -kGuessPowerRange || e10 > kGuessPowerRange) return false;
    // 10^e10 may lie inside [2^b, 2^(b+1)).
    if (magnitude >= kGuessPowers[static_cast<std::size_t>(e10 + kGuessPowerRange)]) ++e10;
    const int k = decimals - e10;
    const double power = kScalePowers[static_cast<std::size_t>(k + kScalePowerRange)];
    const double v = magnitude * power;  // below 10^9 + 1 (see above)
    // Close to a half, an exact power (one rounding) lets the exact product decide.
    if (!nearest_below_2_40_if_clear(v, n) &&
        !(k >= 0 && k <= 22 && nearest_of_exact_product(magnitude, power, v, n))) {
        return false;
    }
    if (n == static_cast<std::uint64_t>(static_cast<std::int64_t>(
                 kExactPowers[static_cast<std::size_t>(decimals)]))) {  // 0.100..0 x 10^(e+1)
        n /= 10;
        ++e10;
    }
    exponent = e10;
    return true;
}

// The same two conversions through std::to_chars only (the reference the fast path is tested
// against).
bool fixed_digits_reference(double magnitude, int decimals, std::string& digits);
void exponent_digits_reference(double magnitude, int decimals, std::string& mantissa,
                               int& exponent);

}  // namespace korva::detail
