#pragma once

#include "app/platform/Appearance.h"

#include <QColor>
#include <QPalette>

#include <cstdint>
#include <optional>

class QWidget;

namespace kestrune {

// A colour with one value for light windows and one for dark ones (0xRRGGBB, sRGB, opaque),
// resolved each time it is painted, so a window that changes appearance repaints in the other
// value. A fixed colour has the same value in both.
struct Adaptive {
    std::uint32_t light;
    std::uint32_t dark;

    QColor resolve(ColorScheme scheme) const;
    // For the application's appearance (see schemeOf).
    QColor resolve(const QWidget& widget) const;

    bool operator==(const Adaptive&) const = default;
};

constexpr Adaptive fixedColour(std::uint32_t rgb) {
    return {rgb, rgb};
}

// A palette is dark when its window colour is; the application's palette comes from Theme, so
// this is the appearance the window is drawn in.
ColorScheme schemeOf(const QPalette& palette);
// The application's appearance, which every widget is drawn in.
ColorScheme schemeOf(const QWidget& widget);

// The one palette every window draws with.
namespace Theme {

inline constexpr Adaptive secondaryText{0x505563, 0xC5CBDA};
inline constexpr Adaptive rangeBackground{0xF0E8FC, 0x382649};
inline constexpr Adaptive rangeForeground{0x602BAA, 0xFFFFFF};
inline constexpr Adaptive exportBackground{0xE8F1FF, 0x203B60};
inline constexpr Adaptive exportForeground{0x245BDB, 0xC5DEFF};
inline constexpr Adaptive actionBackground = fixedColour(0x245BDB);
inline constexpr Adaptive actionHover = fixedColour(0x1D4FC5);
inline constexpr Adaptive actionPressed = fixedColour(0x183FA0);
inline constexpr Adaptive sectionHeading{0x000000, 0xFFFFFF};
inline constexpr Adaptive accent{0x245BDB, 0x8DBAFF};
inline constexpr Adaptive checkNowBackground{0xDDF3E5, 0x1D4936};
inline constexpr Adaptive checkNowForeground{0x16663D, 0xE4FFEE};
inline constexpr Adaptive snapshotControl = fixedColour(0x7437CC);
inline constexpr Adaptive control = fixedColour(0x245BDB);
inline constexpr Adaptive applications{0x245BDB, 0x8DBAFF};
inline constexpr Adaptive background{0x7437CC, 0xC4A0FF};
inline constexpr Adaptive networking{0xB21C79, 0xF5A0D5};
inline constexpr Adaptive activity{0x167044, 0x75DBA5};
inline constexpr Adaptive storageButtonBackground{0xFFF0E5, 0x48291E};
inline constexpr Adaptive storage{0xB84223, 0xFFAF8D};
inline constexpr Adaptive detailBackground{0xFFFFFF, 0x151C2E};
inline constexpr Adaptive canvas{0xFFFFFF, 0x121623};
inline constexpr Adaptive sidebarTop{0xFFFFFF, 0x1B2643};
inline constexpr Adaptive sidebarBottom{0xFFFFFF, 0x251E39};

// The desktop's standard hues named by the views.
inline constexpr Adaptive systemIndigo{0x5856D6, 0x5E5CE6};
inline constexpr Adaptive systemYellow{0xFFCC00, 0xFFD60A};
inline constexpr Adaptive systemOrange{0xFF9500, 0xFF9F0A};

// The colour of a signed byte delta: secondary text when there is none or it is zero, activity
// when it grew, red when it shrank.
Adaptive sizeChange(std::optional<std::int64_t> delta);

// The application palette for one appearance, built on the theme's canvas and text colours.
QPalette palette(ColorScheme scheme);

} // namespace Theme

// `colour` with its alpha multiplied by `opacity`.
QColor withOpacity(QColor colour, qreal opacity);

} // namespace kestrune
