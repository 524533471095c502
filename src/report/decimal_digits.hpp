// Exact decimal digits of a double for the F and E fields: the exact binary value rounded to the
// nearest decimal, exact halves to even. A fast integer path covers the magnitudes a report
// holds; anything outside it goes through std::to_chars, which gives the same digits.
#pragma once

#include <array>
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

// The quick cases of the two conversions as integers, for a writer that places the digits
// itself: n = round(|value| x 10^decimals), or the mantissa's `decimals` digits as an integer
// with its exponent. Each is computed in doubles and is exact where it answers; false (a value
// close to a half or out of the quick range) sends the caller to fixed_digits or
// exponent_digits.
bool fixed_integer_quick(double magnitude, int decimals, std::uint64_t& n);
bool exponent_integer_quick(double magnitude, int decimals, std::uint64_t& n, int& exponent);

// The same two conversions through std::to_chars only (the reference the fast path is tested
// against).
bool fixed_digits_reference(double magnitude, int decimals, std::string& digits);
void exponent_digits_reference(double magnitude, int decimals, std::string& mantissa,
                               int& exponent);

}  // namespace korva::detail
