#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

namespace kestrune {

// Where the tray panel's top-left corner goes: under the tray icon where the tray reports its
// place, else under the pointer; on the screen whose available area lies nearest that place (the
// first of equally near ones), flipped above it when it would run past the bottom of the screen's
// available area, and kept inside that area.
QPoint menuPanelPosition(const std::optional<QRect>& icon, QPoint pointer,
                         const std::vector<QRect>& availableAreas, QSize panel);

} // namespace kestrune
