/*
 * Builds window-modal message boxes in the theme's look and gives them the kit's buttons.
 * makeAlert prepares the box: texts, keyboard, Quit action, background tint and symbol. The caller
 * then adds its commands through addAlertButton. The Quit action carries the object name "quit",
 * and quitActionOf finds it again by that name, so the two must stay the same.
 */
#include "app/ui/kit/Alert.h"

#include "app/platform/Icons.h"
#include "app/ui/kit/AdaptiveTint.h"
#include "app/ui/kit/ApplicationRequests.h"
#include "app/ui/kit/ModalKeyboard.h"
#include "app/ui/kit/PaletteWatch.h"
#include "app/ui/kit/SheetParts.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/Typography.h"

#include <QAction>
#include <QPushButton>

namespace kestrune {

QMessageBox* makeAlert(QMessageBox::Icon kind, const QString& title, const QString& text,
                       QWidget* parent) {
    auto* alert = new QMessageBox(parent);
    alert->setWindowModality(Qt::WindowModal);
    alert->setWindowTitle(title);
    alert->setTextFormat(Qt::PlainText);
    alert->setText(text);
    alert->setFont(Typography::body());
    alert->setAutoFillBackground(true);
    takeKeyboardWhileOpen(*alert);
    // The window under the alert takes no keys while it is open, so Quit is offered here too.
    offerQuit(*alert)->setObjectName(QStringLiteral("quit"));
    tint(*alert, QPalette::Window, Theme::canvas);
    // Warning and Critical share one symbol and colour; Information and Question share the other.
    const bool problem = kind == QMessageBox::Warning || kind == QMessageBox::Critical;
    const char* symbol = problem ? "exclamationmark.circle" : "info.circle";
    const Adaptive colour = problem ? Theme::storage : Theme::accent;
    // A pixmap holds fixed colours, so it is drawn anew for each palette; NoIcon leaves the box
    // without one.
    if (kind != QMessageBox::NoIcon) {
        whenPaletteChanges(*alert, [alert, symbol, colour] {
            alert->setIconPixmap(standardIcons().pixmap(symbol, colour.resolve(*alert), 40,
                                                        alert->devicePixelRatioF()));
        });
    }
    return alert;
}

QAction* quitActionOf(const QMessageBox& alert) {
    // Only direct children count, so an object of that name deeper inside the alert is not taken
    // for it.
    return alert.findChild<QAction*>(QStringLiteral("quit"), Qt::FindDirectChildrenOnly);
}

QPushButton* addAlertButton(QMessageBox& alert, const QString& title,
                            QMessageBox::ButtonRole role) {
    const bool confirms = role == QMessageBox::AcceptRole || role == QMessageBox::DestructiveRole ||
                          role == QMessageBox::YesRole;
    QPushButton* button =
        confirms ? SheetParts::actionButton(title, &alert) : SheetParts::button(title, &alert);
    alert.addButton(button, role);
    // Push buttons in a dialog are auto-default unless told otherwise, and Return would press the
    // focused one.
    button->setAutoDefault(false);
    return button;
}

} // namespace kestrune
