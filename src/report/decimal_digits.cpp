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
// two digits at a time from a table of "00" to "99".
void put_padded(std::uint64_t n, int min_digits, Digits& out) {
    static constexpr char kPairs[] =
        "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243"
        "4445464748495051525354555657585960616263646566676869707172737475767778798081828384858687"
        "888990919293949596979899";
    std::size_t count = 1;
    for (std::uint64_t rest = n / 10; rest != 0; rest /= 10) ++count;
    const std::size_t size = std::max(count, static_cast<std::size_t>(min_digits));
    char* p = out.text.data() + size;
    while (n >= 100) {
        const auto pair = static_cast<std::size_t>(n % 100) * 2;
        n /= 100;
        *--p = kPairs[pair + 1];
        *--p = kPairs[pair];
    }
    if (n >= 10) {
        const auto pair = static_cast<std::size_t>(n) * 2;
        *--p = kPairs[pair + 1];
        *--p = kPairs[pair];
    } else {
        *--p = static_cast<char>('0' + n);
    }
    while (p != out.text.data()) *--p = '0';
    out.size = size;
}

// The quick path works in doubles: v = |x| x 10^k with an exact power of ten is one correctly
// rounded operation, and rounding is monotonic, so v lands on the same side of every representable
// boundary (a half, 10^(d-1), 10^d) as the exact value, or on the boundary itself. Where v lies on
// or close to a boundary the exact integer path decides instead (the margin is only caution).
constexpr std::array<double, 23> kExactPowers = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr double kBoundaryMargin = 0x1p-10;

// The nearest integer of v, when v is not near a half.
bool nearest_if_clear(double v, std::uint64_t& n) {
    if (!(v < 0x1p40)) return false;
    const auto truncated = static_cast<std::uint64_t>(v);  // floor: v is not negative
    const double fraction = v - static_cast<double>(truncated);
    const std::uint64_t whole = truncated;
    if (std::fabs(fraction - 0.5) <= kBoundaryMargin) return false;
    n = whole + (fraction > 0.5 ? 1u : 0u);
    return true;
}

double scaled(double magnitude, int k) {
    return k >= 0 ? magnitude * kExactPowers[static_cast<std::size_t>(k)]
                  : magnitude / kExactPowers[static_cast<std::size_t>(-k)];
}

}  // namespace

bool fixed_integer_quick(double magnitude, int decimals, std::uint64_t& n) {
    return decimals <= 22 && nearest_if_clear(scaled(magnitude, decimals), n);
}

bool exponent_integer_quick(double magnitude, int decimals, std::uint64_t& n, int& exponent) {
    if (decimals < 1 || decimals > 9) return false;
    const auto biased = static_cast<int>(std::bit_cast<std::uint64_t>(magnitude) >> 52);
    if (biased == 0) return false;  // subnormal
    // magnitude lies in [2^b, 2^(b+1)); log10 2 ~ 0.30103 gives the decimal exponent or one off.
    const int b = biased - 1023;
    // floor(b log10 2) as (b x 78913) / 2^18, exact for |b| < 1700; the shift rounds down.
    int e10 = ((b * 78913) >> 18) + 1;
    const double low = kExactPowers[static_cast<std::size_t>(decimals - 1)];
    const double high = kExactPowers[static_cast<std::size_t>(decimals)];
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int k = decimals - e10;
        if (k > 22 || k < -22) return false;
        const double v = scaled(magnitude, k);
        if (std::fabs(v - low) <= kBoundaryMargin || std::fabs(v - high) <= kBoundaryMargin) {
            return false;
        }
        if (v < low) {
            --e10;
        } else if (v > high) {
            ++e10;
        } else {
            if (!nearest_if_clear(v, n)) return false;
            if (n == static_cast<std::uint64_t>(high)) {  // rounded up to 1: 0.1 and e + 1
                n = static_cast<std::uint64_t>(low);
                ++e10;
            }
            exponent = e10;
            return true;
        }
    }
    return false;
}

namespace {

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

}  // namespace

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
