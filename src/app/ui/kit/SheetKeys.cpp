/*
 * Filters the sheet's key presses and close events before the sheet sees them, and turns Escape
 * and Return into clicks on the given buttons. The buttons are held weakly, so one that is already
 * deleted counts as not pressable.
 */
#include "app/ui/kit/SheetKeys.h"

#include "app/ui/kit/Sheet.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>

namespace kestrune {

namespace {

bool pressable(const QAbstractButton* button) {
    // Also false when a parent of the button inside the window is hidden.
    return button && button->isEnabled() && button->isVisibleTo(button->window());
}

} // namespace

SheetKeys::SheetKeys(Sheet& sheet, QObject& owner, QAbstractButton* cancel,
                     QAbstractButton* confirm, std::function<bool()> dismissible)
    : QObject(&owner), cancel_(cancel), confirm_(confirm), dismissible_(std::move(dismissible)) {
    sheet.installEventFilter(this);
}

bool SheetKeys::eventFilter(QObject* watched, QEvent* event) {
    // Asked only for the events it decides: the sheet also gets events while its content, which
    // `dismissible_` reads, is being destroyed.
    const auto dismissible = [this] { return !dismissible_ || dismissible_(); };
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Enter carries KeypadModifier, so that one is let through; Shift+Return, for
        // example, goes on to the sheet.
        if (key->modifiers() & ~Qt::KeypadModifier) {
            return false;
        }
        if (key->key() == Qt::Key_Escape) {
            if (pressable(cancel_) && dismissible()) {
                cancel_->click();
            }
            // Consumed even when nothing was clicked, or QDialog would reject the sheet on Escape
            // itself.
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (pressable(confirm_)) {
                confirm_->click();
            }
            return true;
        }
    } else if (event->type() == QEvent::Close && !dismissible()) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kestrune
