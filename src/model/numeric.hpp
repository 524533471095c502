// Shared numerics: the single-precision constant helper and the one interpolation helper that
// every digitised chart and table is read through.
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

namespace korva {

// The published constants of the methods were tabulated in single precision; a constant is its
// nearest float widened to double, so sp(0.7853975f) and never a retyped double literal.
constexpr double sp(float value) {
    return static_cast<double>(value);
}

// One point of a digitised chart or of a piecewise-linear table.
struct ChartPoint {
    double x;
    double y;
};

// Piecewise-linear reading of a chart whose x rises. Clamping rule: at or below the first point
// the first value, at or beyond the last point the last value. Between points the interval is the
// one whose upper point is the first with x_j >= x, and the value is
// y_(j-1) + (y_j - y_(j-1)) (x - x_(j-1)) / (x_j - x_(j-1)).
constexpr double interpolate(std::span<const ChartPoint> chart, double x) {
    assert(!chart.empty());
    if (x <= chart.front().x) return chart.front().y;
    if (x >= chart.back().x) return chart.back().y;
    std::size_t j = 1;
    while (chart[j].x < x) ++j;
    const ChartPoint& lo = chart[j - 1];
    const ChartPoint& hi = chart[j];
    return lo.y + (hi.y - lo.y) * (x - lo.x) / (hi.x - lo.x);
}

// A function of one argument that many calls take at the same argument (a ratio fixed for the
// run, a segment's value read by several methods), kept with the argument it was taken at and
// taken afresh when the argument differs in any bit: the same function of the same argument, so
// the same result to the last bit. One slot serves one function.
struct HeldValue {
    std::uint64_t argument_bits = 0;
    double value = 0.0;
    bool held = false;

    template <class Function>
    double at(double x, const Function& f) {
        const auto bits = std::bit_cast<std::uint64_t>(x);
        if (!held || bits != argument_bits) {
            value = f(x);
            argument_bits = bits;
            held = true;
        }
        return value;
    }
};

// HeldValue for a function of two arguments, returning two values (both arguments compared bit
// for bit).
struct HeldPair {
    std::uint64_t first_bits = 0;
    std::uint64_t second_bits = 0;
    double first_value = 0.0;
    double second_value = 0.0;
    bool held = false;

    // f(x, y, first_value, second_value) fills both values when (x, y) is not the held pair.
    template <class Function>
    void at(double x, double y, const Function& f) {
        const auto x_bits = std::bit_cast<std::uint64_t>(x);
        const auto y_bits = std::bit_cast<std::uint64_t>(y);
        if (!held || x_bits != first_bits || y_bits != second_bits) {
            f(x, y, first_value, second_value);
            first_bits = x_bits;
            second_bits = y_bits;
            held = true;
        }
    }
};

// True when the x of a chart strictly rises (used in static_asserts beside each chart).
constexpr bool rises(std::span<const ChartPoint> chart) {
    for (std::size_t j = 1; j < chart.size(); ++j) {
        if (!(chart[j - 1].x < chart[j].x)) return false;
    }
    return true;
}

}  // namespace korva

namespace korva {

// The integer part of a real, as a count: saturates instead of overflowing and gives 0 for a
// value that is not a number (a count is never taken from such a value on purpose).
constexpr int integer_part(double value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(value);
}

}  // namespace korva
