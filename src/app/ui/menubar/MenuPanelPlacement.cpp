#include "app/ui/menubar/MenuPanelPlacement.h"

#include <algorithm>

namespace kestrune {

QPoint menuPanelPosition(const std::optional<QRect>& icon, QPoint pointer,
                         const std::vector<QRect>& availableAreas, QSize panel) {
    const QRect anchor = icon && icon->isValid() ? *icon : QRect(pointer, QSize(1, 1));
    QPoint place(anchor.left(), anchor.bottom() + 1);
    if (availableAreas.empty()) {
        return place;
    }
    // A tray icon sits in a panel outside the available area, so the nearest area is its screen.
    const QPoint centre = anchor.center();
    const auto distance = [&centre](const QRect& area) {
        const long dx = std::max({area.left() - centre.x(), 0, centre.x() - area.right()});
        const long dy = std::max({area.top() - centre.y(), 0, centre.y() - area.bottom()});
        return dx * dx + dy * dy;
    };
    const QRect area = *std::min_element(
        availableAreas.begin(), availableAreas.end(),
        [&](const QRect& a, const QRect& b) { return distance(a) < distance(b); });
    if (place.y() + panel.height() > area.bottom() + 1) {
        place.setY(anchor.top() - panel.height());
    }
    // A panel larger than the area keeps its top-left corner inside it.
    place.setX(std::max(area.left(), std::min(place.x(), area.right() + 1 - panel.width())));
    place.setY(std::max(area.top(), std::min(place.y(), area.bottom() + 1 - panel.height())));
    return place;
}

} // namespace kestrune
