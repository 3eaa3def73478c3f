#pragma once

#include "app/ui/menubar/MenuContent.h"

#include <QFrame>

#include <optional>

namespace kestrune {

// The window of the tray panel: a popup that holds the menu content, opens at the tray icon (or
// the pointer) inside the screen's available area, and closes on a click outside, on Escape and
// when it loses activation. Main thread only.
class MenuBarPanel final : public QFrame {
    Q_OBJECT

public:
    MenuBarPanel(AppModel& model, MenuActions actions, QWidget* parent = nullptr);

    MenuContent& content() const { return *content_; }
    // Shows the panel under `icon` (the tray icon's place, where the tray reports one).
    void showAt(const std::optional<QRect>& icon);
    // Shows the panel with its top centred under `point` (the bottom centre of a top-bar item).
    void showUnder(QPoint point);

protected:
    bool event(QEvent* event) override;

private:
    MenuContent* content_;
};

} // namespace kestrune
