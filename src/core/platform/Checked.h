#pragma once

#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <ranges>
#include <utility>

// Saturating arithmetic on int64_t. Byte counts come from the file system and from files a person
// can edit; a sum of them must never overflow. A result beyond the range is clamped to the limit
// on the side of the true result.
namespace kestrune::Checked {

inline constexpr std::int64_t maximum = std::numeric_limits<std::int64_t>::max();
inline constexpr std::int64_t minimum = std::numeric_limits<std::int64_t>::min();

constexpr std::int64_t add(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (__builtin_add_overflow(a, b, &result)) {
        // Overflow needs both operands on the same side of zero.
        return a < 0 ? minimum : maximum;
    }
    return result;
}

constexpr std::int64_t sub(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (__builtin_sub_overflow(a, b, &result)) {
        // Overflow needs the operands on opposite sides; the result goes the way of `a`.
        return a < 0 ? minimum : maximum;
    }
    return result;
}

constexpr std::int64_t mul(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (__builtin_mul_overflow(a, b, &result)) {
        return (a < 0) != (b < 0) ? minimum : maximum;
    }
    return result;
}

// |value|, the most negative value saturating to the largest one.
constexpr std::int64_t abs(std::int64_t value) {
    if (value == minimum) {
        return maximum;
    }
    return value < 0 ? -value : value;
}

// The true sum of the projected elements, clamped once at the end. Clamping at every step would
// make the result depend on the order ({max, 1, -1} would give max - 1).
template <std::ranges::input_range Range, typename Projection = std::identity>
constexpr std::int64_t sum(Range&& range, Projection projection = {}) {
    // 128 bits cannot overflow from 64-bit addends before 2^63 elements.
    __extension__ using Wide = __int128;
    Wide total = 0;
    for (auto&& element : range) {
        total += static_cast<std::int64_t>(std::invoke(projection, element));
    }
    if (total > maximum) {
        return maximum;
    }
    if (total < minimum) {
        return minimum;
    }
    return static_cast<std::int64_t>(total);
}

} // namespace kestrune::Checked
