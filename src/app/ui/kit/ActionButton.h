#pragma once

#include "app/platform/Icons.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/Theme.h"

#include <QPushButton>

#include <string>

namespace kestrune {

struct ActionButtonLook {
    Adaptive fill;
    qreal opacity;

    bool operator==(const ActionButtonLook&) const = default;
};

// Pressed shows the pressed fill whether hovered or not; the hover fill needs the button enabled.
ActionButtonLook actionButtonLook(ButtonState state);

// The filled blue button of a sheet's or inspector's main action: a white label in the action
// font, 10 px of inset at the sides and 4 at top and bottom, in a rounded rectangle that takes the
// clicks. The label may lead with a symbol.
class ActionButton final : public KitButton {
    Q_OBJECT

public:
    explicit ActionButton(const QString& title, QWidget* parent = nullptr);

    // The symbol drawn before the title, in white; none by default.
    void setSymbol(std::string name, const Icons& icons = standardIcons());
    const std::string& symbol() const { return symbol_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    const Icons* icons_ = nullptr;
};

// The same look on a push button, for sheets whose keys need a push button's default (SheetKeys);
// Return does not press it by focus.
class ActionPushButton final : public QPushButton {
    Q_OBJECT

public:
    explicit ActionPushButton(const QString& title, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool hovered_ = false;
};

} // namespace kestrune
