#pragma once

#include "core/platform/Date.h"
#include "core/platform/Translate.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// Where the storage chart puts its points, as plain values: the span a range shows, the point
// of each size at each date, the point nearest the pointer, the marks of the axes. Widget-free.
namespace kestrune::StorageChart {

struct Point {
    Date date;
    std::int64_t bytes = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

enum class Range { week, month, year, all };

// The titles are English, shown through translate().
inline constexpr std::array<std::pair<Range, const char*>, 4> ranges = {{
    {Range::week, translatable("Week")},
    {Range::month, translatable("Month")},
    {Range::year, translatable("Year")},
    {Range::all, translatable("All")},
}};

// The plot's rectangle in pixels; y grows downwards.
struct Area {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

// What the plot spans: dates from start to end, sizes from low to high.
struct Scale {
    Date start;
    Date end;
    std::int64_t low = 0;
    std::int64_t high = 0;
    // The round size between two marks of the size axis.
    std::int64_t step = 1;
    friend bool operator==(const Scale&, const Scale&) = default;
};

// Where a range that ends at `end` begins; the distant past for all.
Date rangeStart(Date end, Range range);

// The span of a range ending at the newest point (all: from the oldest), and sizes from a round
// step below the smallest shown to one above the largest. Points must be in date order.
Scale scaleFor(const std::vector<Point>& points, Range range);

// The points from the scale's start on: [first, end) of `points`.
std::pair<std::size_t, std::size_t> shown(const std::vector<Point>& points, const Scale& scale);

struct Pixel {
    double x = 0;
    double y = 0;
    friend bool operator==(const Pixel&, const Pixel&) = default;
};

Pixel pixelOf(const Point& point, const Scale& scale, const Area& area);

// The shown point whose x lies nearest `x` (the earlier one of two as near); none when nothing is
// shown.
std::optional<std::size_t> nearestPoint(const std::vector<Point>& points, const Scale& scale,
                                        const Area& area, double x);

// The sizes the size axis marks: from low to high, a step apart.
std::vector<std::int64_t> sizeMarks(const Scale& scale);

// `count` dates spread evenly over the span, its ends included.
std::vector<Date> dateMarks(const Scale& scale, int count);

} // namespace kestrune::StorageChart
