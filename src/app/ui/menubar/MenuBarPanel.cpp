#include "app/ui/menubar/MenuBarPanel.h"

#include "app/ui/kit/Typography.h"
#include "app/ui/menubar/MenuPanelPlacement.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace kestrune {

MenuBarPanel::MenuBarPanel(AppModel& model, MenuActions actions, QWidget* parent)
    : QFrame(parent, Qt::Popup) {
    setObjectName("menuPanel");
    setWindowTitle("Kestrune");
    setAccessibleName("Kestrune");
    setFont(Typography::body());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    content_ = new MenuContent(model, std::move(actions), this);
    layout->addWidget(content_);
}

void MenuBarPanel::showAt(const std::optional<QRect>& icon) {
    std::vector<QRect> areas;
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The primary screen first, for a place that lies on no screen.
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        areas.push_back(primary->availableGeometry());
    }
    for (QScreen* screen : screens) {
        if (screen != QGuiApplication::primaryScreen()) {
            areas.push_back(screen->availableGeometry());
        }
    }
    adjustSize();
    move(menuPanelPosition(icon, QCursor::pos(), areas, size()));
    show();
    raise();
    activateWindow();
}

void MenuBarPanel::showUnder(QPoint point) {
    adjustSize();
    // An item as wide as the panel, one pixel high, ending just above the point.
    showAt(QRect(point.x() - width() / 2, point.y() - 1, width(), 1));
}

bool MenuBarPanel::event(QEvent* event) {
    // A context menu opened from a row is a popup of its own and keeps the panel open.
    if (event->type() == QEvent::WindowDeactivate && isVisible()) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup || popup == this) {
            hide();
        }
    }
    return QFrame::event(event);
}

} // namespace kestrune
