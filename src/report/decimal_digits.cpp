#include "report/decimal_digits.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace korva::detail {
namespace {

constexpr int kMaxFixedIntegerDigits = 40;

// n with at least min_digits digits (zeros in front), written from the last digit backwards,
// two digits at a time.
void put_padded(std::uint64_t n, int min_digits, Digits& out) {
    std::size_t count = 1;
    for (std::uint64_t rest = n / 10; rest != 0; rest /= 10) ++count;
    const std::size_t size = std::max(count, static_cast<std::size_t>(min_digits));
    char* p = out.text.data() + size;
    while (n >= 100) {
        const auto pair = static_cast<std::size_t>(n % 100) * 2;
        n /= 100;
        *--p = kDigitPairs[pair + 1];
        *--p = kDigitPairs[pair];
    }
    if (n >= 10) {
        const auto pair = static_cast<std::size_t>(n) * 2;
        *--p = kDigitPairs[pair + 1];
        *--p = kDigitPairs[pair];
    } else {
        *--p = static_cast<char>('0' + n);
    }
    while (p != out.text.data()) *--p = '0';
    out.size = size;
}

bool fixed_digits_quick(double magnitude, int decimals, Digits& digits) {
    std::uint64_t n = 0;
    if (!fixed_integer_quick(magnitude, decimals, n)) return false;
    put_padded(n, decimals + 1, digits);
    return true;
}

bool exponent_digits_quick(double magnitude, int decimals, Digits& mantissa, int& exponent) {
    std::uint64_t n = 0;
    if (!exponent_integer_quick(magnitude, decimals, n, exponent)) return false;
    put_padded(n, decimals, mantissa);
    return true;
}

#if defined(__SIZEOF_INT128__) && !defined(KORVA_NO_INT128)
// A value's significand and binary exponent: magnitude = m x 2^e with m odd.
struct Binary {
    std::uint64_t m;
    int e;
};

Binary decompose(double magnitude) {
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const auto biased = static_cast<int>(bits >> 52);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    int e = 0;
    if (biased == 0) {
        e = -1074;  // subnormal
    } else {
        m |= std::uint64_t{1} << 52;
        e = biased - 1075;
    }
    const int zeros = std::countr_zero(m);
    return {m >> zeros, e + zeros};
}

__extension__ typedef unsigned __int128 u128;

constexpr std::array<u128, 39> make_powers() {
    std::array<u128, 39> p{};
    p[0] = 1;
    for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10;
    return p;
}
constexpr std::array<u128, 39> kPow10 = make_powers();

int bit_length(u128 x) {
    const auto high = static_cast<std::uint64_t>(x >> 64);
    if (high != 0) return 128 - std::countl_zero(high);
    return 64 - std::countl_zero(static_cast<std::uint64_t>(x));
}

// floor(magnitude x 10^scale) and how the remainder compares with one half (-1, 0, +1),
// computed exactly in 128-bit integers. False when the numbers do not fit.
struct Scaled {
    std::uint64_t floor;
    int half;
};

bool scale_exactly(double magnitude, int scale, Scaled& out) {
    const Binary b = decompose(magnitude);
    u128 q = 0;
    int half = -1;
    if (scale >= 0) {
        if (scale > 22) return false;
        const u128 p = static_cast<u128>(b.m) * kPow10[static_cast<std::size_t>(scale)];
        if (b.e >= 0) {
            if (b.e + bit_length(p) > 127) return false;
            q = p << b.e;
        } else {
            const int shift = -b.e;
            if (shift > 126) return false;
            q = p >> shift;
            const u128 remainder = p & ((static_cast<u128>(1) << shift) - 1);
            const u128 one_half = static_cast<u128>(1) << (shift - 1);
            half = remainder < one_half ? -1 : remainder == one_half ? 0 : 1;
        }
    } else {
        const int k = -scale;
        if (k > 38) return false;
        u128 numerator = b.m;
        u128 divisor = kPow10[static_cast<std::size_t>(k)];
        if (b.e >= 0) {
            if (b.e > 73) return false;
            numerator <<= b.e;
        } else {
            if (bit_length(divisor) - b.e > 126) return false;
            divisor <<= -b.e;
        }
        q = numerator / divisor;
        const u128 twice = 2 * (numerator % divisor);
        half = twice < divisor ? -1 : twice == divisor ? 0 : 1;
    }
    if (q >> 64 != 0) return false;
    out = {static_cast<std::uint64_t>(q), half};
    return true;
}

std::uint64_t rounded(const Scaled& s) {
    return s.half > 0 || (s.half == 0 && (s.floor & 1u) != 0) ? s.floor + 1 : s.floor;
}

constexpr std::array<std::uint64_t, 20> kPow10u64 = [] {
    std::array<std::uint64_t, 20> p{};
    p[0] = 1;
    for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10;
    return p;
}();

bool fixed_digits_fast(double magnitude, int decimals, Digits& digits) {
    Scaled s{};
    if (decimals > 19 || !scale_exactly(magnitude, decimals, s)) return false;
    const std::uint64_t n = rounded(s);
    if (n < s.floor) return false;  // wrapped
    put_padded(n, decimals + 1, digits);
    return true;
}

bool exponent_digits_fast(double magnitude, int decimals, Digits& mantissa, int& exponent) {
    if (decimals > 18) return false;
    const std::uint64_t low = kPow10u64[static_cast<std::size_t>(decimals - 1)];
    const std::uint64_t high = kPow10u64[static_cast<std::size_t>(decimals)];
    // The exponent of 0.1 <= mantissa < 1, estimated from the binary exponent (log10 2 ~
    // 0.30103) and then corrected exactly below.
    int binary_exponent = 0;
    std::frexp(magnitude, &binary_exponent);
    int e10 = static_cast<int>(std::floor((binary_exponent - 1) * 0.30102999566398120)) + 1;
    Scaled s{};
    for (int attempt = 0;; ++attempt) {
        if (attempt > 4 || !scale_exactly(magnitude, decimals - e10, s)) return false;
        if (s.floor < low) {
            --e10;
        } else if (s.floor >= high) {
            ++e10;
        } else {
            break;
        }
    }
    std::uint64_t n = rounded(s);
    if (n == high) {  // a mantissa rounded up to 1 is 0.1 with the exponent raised
        n = low;
        ++e10;
    }
    put_padded(n, decimals, mantissa);
    exponent = e10;
    return true;
}
#else
bool fixed_digits_fast(double, int, Digits&) {
    return false;
}
bool exponent_digits_fast(double, int, Digits&, int&) {
    return false;
}
#endif

// a = high + low with each part of at most 26 significant bits (Veltkamp's split), so that the
// product of two parts is exact in doubles.
void split(double a, double& high, double& low) {
    const double t = 134217729.0 * a;  // 2^27 + 1
    high = t - (t - a);
    low = a - high;
}

}  // namespace

// The rounding error of v = fl(x p) is itself a double, and Dekker's product gives it exactly
// from the parts of x and p (this relies on -ffp-contract=off: no fused multiply-adds). With
// h = floor(v) + 1/2, v - h is exact (v is within the margin of h), so x p - h = (v - h) + error
// and its sign comes from one exact comparison: above h the product rounds up, below it down,
// and on it to the even neighbour.
std::int64_t nearest_of_exact_product(double x, double p, double v) {
    const auto below = static_cast<std::int64_t>(v);  // v is below 2^40
    const double above_half = v - (static_cast<double>(below) + 0.5);
    if (!(std::fabs(above_half) <= kBoundaryMargin)) return -1;
    double x_high = 0, x_low = 0, p_high = 0, p_low = 0;
    split(x, x_high, x_low);
    split(p, p_high, p_low);
    const double error = ((x_high * p_high - v) + x_high * p_low + x_low * p_high) + x_low * p_low;
    if (above_half > -error) return below + 1;
    if (above_half < -error) return below;
    return below + (below & 1);  // an exact half: to the even neighbour
}

bool fixed_digits_reference(double magnitude, int decimals, std::string& digits) {
    std::array<char, 320 + 256> buffer;
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                         std::chars_format::fixed, decimals);
    if (ec != std::errc{}) return false;
    digits.clear();
    for (const char* p = buffer.data(); p != end; ++p) {
        if (*p != '.') digits += *p;
    }
    return digits.size() <= static_cast<std::size_t>(kMaxFixedIntegerDigits + decimals);
}

void exponent_digits_reference(double magnitude, int decimals, std::string& mantissa,
                               int& exponent) {
    // d significant digits of the exact value: D.DDDe+XX; the mantissa 0.DDDD is ten times
    // smaller, so its exponent is one more.
    std::array<char, 16 + 256> buffer;
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                         std::chars_format::scientific, decimals - 1);
    (void)ec;
    mantissa.clear();
    const char* p = buffer.data();
    for (; *p != 'e'; ++p) {
        if (*p != '.') mantissa += *p;
    }
    ++p;
    const bool negative = *p == '-';
    ++p;
    int e = 0;
    for (; p != end; ++p) e = e * 10 + (*p - '0');
    exponent = (negative ? -e : e) + 1;
}

namespace {

void copy_into(const std::string& text, Digits& out) {
    out.size = std::min(text.size(), out.text.size());
    std::memcpy(out.text.data(), text.data(), out.size);
}

}  // namespace

bool fixed_digits(double magnitude, int decimals, Digits& digits) {
    if (magnitude == 0.0) {
        digits.size = static_cast<std::size_t>(decimals + 1);
        std::memset(digits.text.data(), '0', digits.size);
        return true;
    }
    if (fixed_digits_quick(magnitude, decimals, digits)) return true;
    if (fixed_digits_fast(magnitude, decimals, digits)) return true;
    std::string text;
    if (!fixed_digits_reference(magnitude, decimals, text)) return false;
    copy_into(text, digits);
    return true;
}

void exponent_digits(double magnitude, int decimals, Digits& mantissa, int& exponent) {
    if (exponent_digits_quick(magnitude, decimals, mantissa, exponent)) return;
    if (exponent_digits_fast(magnitude, decimals, mantissa, exponent)) return;
    std::string text;
    exponent_digits_reference(magnitude, decimals, text, exponent);
    copy_into(text, mantissa);
}

}  // namespace korva::detail
