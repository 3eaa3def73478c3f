#pragma once

#include "core/platform/Date.h"

#include <QtGlobal>

#include <string>

#include <unicode/timezone.h>

namespace kestrune {

// The time column of the compact event row: the short time for an event of today in `zone`,
// else month and day; its tool tip is the complete date with the short time.
struct CompactEventTime {
    std::string text;
    std::string toolTip;
    bool operator==(const CompactEventTime&) const = default;
};
CompactEventTime compactEventTime(Date timestamp, Date now, const icu::TimeZone& zone);

// The time column's width: 59 points scaled; the symbol's frame stays 20.
inline constexpr qreal compactTimeColumnWidth(qreal scale) {
    return 59 * scale;
}

} // namespace kestrune
