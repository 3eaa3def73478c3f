/*
 * Turns dated sizes into plot coordinates and axis marks, with no state of its own. scaleFor()
 * comes first: it fixes the span of dates and rounded sizes that the other functions take. The
 * points must be in date order, because shown() and nearestPoint() search them by halving.
 */
#include "app/ui/storage/StorageChartGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrune::StorageChart {

namespace {

constexpr double day = 86400;

// Months and years are fixed lengths, not calendar ones. The zero for all goes unused, as
// rangeStart() handles that case itself.
double seconds(Range range) {
    switch (range) {
    case Range::week:
        return 7 * day;
    case Range::month:
        return 30 * day;
    case Range::year:
        return 365 * day;
    case Range::all:
        break;
    }
    return 0;
}

// A step of 1, 2 or 5 times a power of ten, at least `rough`.
std::int64_t roundStep(double rough) {
    // Written as a negation so that NaN also gives 1, as do zero and negative values, which have
    // no usable logarithm.
    if (!(rough > 1)) {
        return 1;
    }
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // For 225 the power is 100; 100 and 200 are too small, so the step is 500. For 700 only the
    // factor 10 is enough, giving 1000.
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= rough) {
            // The cap is applied before the cast, because converting a double outside the
            // integer's range is undefined.
            return static_cast<std::int64_t>(
                std::min(factor * power, static_cast<double>(std::numeric_limits<std::int64_t>::max() / 4)));
        }
    }
    return static_cast<std::int64_t>(10 * power);
}

constexpr int sizeIntervals = 4;

} // namespace

Date rangeStart(Date end, Range range) {
    return range == Range::all ? Date::distantPast() : end.addingSeconds(-seconds(range));
}

Scale scaleFor(const std::vector<Point>& points, Range range) {
    if (points.empty()) {
        return {};
    }
    Scale scale;
    scale.end = points.back().date;
    scale.start = range == Range::all ? points.front().date : rangeStart(scale.end, range);
    // Only the all range gets here, also when several points share one date.
    if (!(scale.start < scale.end)) {
        // One point: a day before it, so that it stands at the right edge.
        scale.start = scale.end.addingSeconds(-day);
    }
    const auto [first, last] = shown(points, scale);
    std::int64_t smallest = std::numeric_limits<std::int64_t>::max();
    std::int64_t largest = 0;
    for (std::size_t index = first; index < last; ++index) {
        smallest = std::min(smallest, points[index].bytes);
        largest = std::max(largest, points[index].bytes);
    }
    smallest = std::min(smallest, largest);
    // Sizes 1030 to 1930 differ by 900, a quarter is 225, so the step is 500 and the axis runs
    // from 1000 to 2000. Taking at least a hundredth of the largest size keeps a tiny change from
    // filling the whole height.
    const std::int64_t step =
        roundStep(static_cast<double>(std::max<std::int64_t>(largest - smallest, largest / 100)) /
                  sizeIntervals);
    scale.step = step;
    if (smallest == largest) {
        // One size throughout: a step below and above it, so that the line runs through the middle.
        scale.low = std::max<std::int64_t>(0, (smallest / step - 1) * step);
        scale.high = (largest / step + 1) * step;
        return scale;
    }
    scale.low = smallest / step * step;
    scale.high = largest / step * step + (largest % step == 0 ? 0 : step);
    return scale;
}

std::pair<std::size_t, std::size_t> shown(const std::vector<Point>& points, const Scale& scale) {
    const auto first = std::ranges::lower_bound(points, scale.start, {}, &Point::date);
    // A point exactly at the start is included. There is no upper cut, since scaleFor() ends the
    // scale at the newest point.
    return {static_cast<std::size_t>(first - points.begin()), points.size()};
}

Pixel pixelOf(const Point& point, const Scale& scale, const Area& area) {
    const double span = scale.end.secondsSince(scale.start);
    const double along = span > 0 ? point.date.secondsSince(scale.start) / span : 1;
    // Each size is converted before subtracting, so the difference cannot overflow an integer. On
    // a scale from 1000 to 2000, size 1250 lies a quarter of the way up, so y is three quarters
    // down the area.
    const double range = static_cast<double>(scale.high) - static_cast<double>(scale.low);
    const double up =
        range > 0 ? (static_cast<double>(point.bytes) - static_cast<double>(scale.low)) / range : 0;
    return {area.left + along * area.width, area.top + (1 - up) * area.height};
}

std::optional<std::size_t> nearestPoint(const std::vector<Point>& points, const Scale& scale,
                                        const Area& area, double x) {
    const auto [first, last] = shown(points, scale);
    if (first == last) {
        return std::nullopt;
    }
    // The date under the pointer; points are in date order, so the nearest is beside it.
    const double span = scale.end.secondsSince(scale.start);
    const double along = area.width > 0 ? (x - area.left) / area.width : 1;
    const Date date = scale.start.addingSeconds(along * span);
    const auto begin = points.begin() + static_cast<std::ptrdiff_t>(first);
    const auto end = points.begin() + static_cast<std::ptrdiff_t>(last);
    const auto after = std::lower_bound(begin, end, date,
                                        [](const Point& point, Date d) { return point.date < d; });
    // A pointer left of the plot ends here with the first shown point; one beyond the right edge
    // gets the last.
    if (after == begin) {
        return first;
    }
    if (after == end) {
        return last - 1;
    }
    const auto before = after - 1;
    const double toBefore = std::abs(pixelOf(*before, scale, area).x - x);
    const double toAfter = std::abs(pixelOf(*after, scale, area).x - x);
    // The strict comparison gives a tie to the earlier point.
    return static_cast<std::size_t>((toAfter < toBefore ? after : before) - points.begin());
}

std::vector<std::int64_t> sizeMarks(const Scale& scale) {
    std::vector<std::int64_t> marks;
    // A step of at least 1 makes the loop advance, and the limit of 12 bounds the marks for a
    // scale not built by scaleFor().
    const std::int64_t step = std::max<std::int64_t>(1, scale.step);
    for (std::int64_t mark = scale.low; mark <= scale.high && marks.size() < 12; mark += step) {
        marks.push_back(mark);
        // Checked before the loop adds the step, as signed overflow is undefined.
        if (mark > std::numeric_limits<std::int64_t>::max() - step) {
            break;
        }
    }
    return marks;
}

std::vector<Date> dateMarks(const Scale& scale, int count) {
    std::vector<Date> marks;
    // A single mark has no gap to divide the span by, so the end stands alone.
    if (count < 2) {
        marks.push_back(scale.end);
        return marks;
    }
    const double span = scale.end.secondsSince(scale.start);
    for (int index = 0; index < count; ++index) {
        // Five marks over seven days leave four gaps of 1.75 days each.
        marks.push_back(scale.start.addingSeconds(span * index / (count - 1)));
    }
    return marks;
}

} // namespace kestrune::StorageChart
