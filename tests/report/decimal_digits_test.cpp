// The fast integer path of the decimal conversion must give exactly the digits of the
// std::to_chars path (exact value, halves to even) that the gfortran table checks.
#include "report/decimal_digits.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace korva::detail {
namespace {

std::vector<double> sample_values() {
    std::vector<double> values;
    std::mt19937_64 random(20240305);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> decade(-14, 22);
    for (int i = 0; i < 60000; ++i) values.push_back(unit(random) * std::pow(10.0, decade(random)));
    // Decimal halves, exact and one unit in the last place either side.
    for (int d = 0; d <= 6; ++d) {
        for (int k = 0; k < 2000; ++k) {
            const double half = (static_cast<double>(k) + 0.5) / std::pow(10.0, d);
            values.insert(values.end(),
                          {half, std::nextafter(half, 0.0), std::nextafter(half, 1e300)});
        }
    }
    // Values whose scaled form lies within a few units in the last place of a half, where a
    // conversion in doubles alone could round the wrong way.
    std::uniform_int_distribution<int> whole(0, 99999);
    std::uniform_int_distribution<int> offset(-64, 64);
    for (int i = 0; i < 40000; ++i) {
        const int d = i % 5;
        const double v = whole(random) + 0.5 + offset(random) * 0x1p-40;
        double x = v / std::pow(10.0, d);
        for (int step = offset(random) % 3; step != 0; step += step > 0 ? -1 : 1) {
            x = std::nextafter(x, step > 0 ? 1e300 : 0.0);
        }
        values.push_back(x);
    }
    // Powers of ten and their neighbours (the exponent boundaries of E fields).
    for (int e = -20; e <= 25; ++e) {
        const double p = std::pow(10.0, e);
        values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300),
                                     0.99995 * p, 0.999949999 * p, 9.9995 * p});
    }
    // E mantissas of 1 to 4 and 9 digits at their decimal halves and at the carry into the next
    // exponent (0.99..95 x 10^e), in every decade of the quick range and a little beyond, with
    // their neighbouring doubles: the quick path scales by an inexact power of ten there.
    for (int d : {1, 2, 3, 4, 9}) {
        const double low = std::pow(10.0, d - 1);
        for (int e = -26; e <= 26; ++e) {
            const double scale = std::pow(10.0, e - d);
            for (const double m : {low, low + 0.5, 2 * low + 0.5, 10 * low - 0.5, 10 * low - 1.5}) {
                double x = m * scale;
                for (int step = 0; step < 2; ++step) x = std::nextafter(x, 0.0);
                for (int step = 0; step < 5; ++step) {
                    values.push_back(x);
                    x = std::nextafter(x, 1e300);
                }
            }
        }
    }
    // Arbitrary bit patterns of finite positive doubles, tiny and huge included.
    std::uniform_int_distribution<std::uint64_t> bits(1, 0x7FEFFFFFFFFFFFFFull);
    for (int i = 0; i < 20000; ++i) values.push_back(std::bit_cast<double>(bits(random)));
    return values;
}

TEST(DecimalDigits, FastFixedDigitsEqualTheReference) {
    Digits fast;
    std::string reference;
    for (double v : sample_values()) {
        for (int d : {0, 1, 2, 3, 4, 6}) {
            if (v >= 1e38) continue;  // F fields that wide are asterisks before converting
            const bool ok = fixed_digits(v, d, fast);
            const bool ok_reference = fixed_digits_reference(v, d, reference);
            ASSERT_EQ(ok, ok_reference) << v << " F." << d;
            if (ok) {
                ASSERT_EQ(fast.view(), reference) << std::hexfloat << v << " F." << d;
            }
        }
    }
}

TEST(DecimalDigits, FastExponentDigitsEqualTheReference) {
    Digits fast;
    std::string reference;
    int e_fast = 0, e_reference = 0;
    for (double v : sample_values()) {
        for (int d : {1, 2, 3, 4, 5, 8}) {
            exponent_digits(v, d, fast, e_fast);
            exponent_digits_reference(v, d, reference, e_reference);
            ASSERT_EQ(fast.view(), reference) << std::hexfloat << v << " E." << d;
            ASSERT_EQ(e_fast, e_reference) << std::hexfloat << v << " E." << d;
        }
    }
}

// The writer's quick paths take the rounded integer straight from these two: where they answer,
// it must be the reference's digits read as one integer (and the same exponent).
TEST(DecimalDigits, QuickIntegersEqualTheReferenceDigits) {
    std::string reference;
    std::size_t answered = 0;
    for (double v : sample_values()) {
        for (int d : {0, 1, 2, 3, 4, 6, 9}) {
            std::uint64_t n = 0;
            if (v < 1e38 && fixed_integer_quick(v, d, n)) {
                ++answered;
                ASSERT_TRUE(fixed_digits_reference(v, d, reference));
                ASSERT_EQ(n, std::stoull(reference)) << std::hexfloat << v << " F." << d;
            }
            int exponent = 0;
            int e_reference = 0;
            if (d > 0 && exponent_integer_quick(v, d, n, exponent)) {
                ++answered;
                exponent_digits_reference(v, d, reference, e_reference);
                ASSERT_EQ(std::to_string(n), reference) << std::hexfloat << v << " E." << d;
                ASSERT_EQ(exponent, e_reference) << std::hexfloat << v << " E." << d;
            }
        }
    }
    EXPECT_GT(answered, 500000u);  // the quick paths do answer for most values
}

}  // namespace
}  // namespace korva::detail
