#pragma once

#include <QMessageBox>

class QAction;
class QPushButton;
class QString;
class QWidget;

namespace kestrune {

// A message box in the kit's look rather than Qt's: the kit's symbol of its kind in the kind's
// colour, plain texts in the body font on the canvas colour, modal to `parent`'s window alone.
// Open it with open(); its commands come from addAlertButton. It takes the keyboard when it opens
// (takeKeyboardWhileOpen) and, since the window under it takes no keys, the Quit command's key
// (quitActionOf).
QMessageBox* makeAlert(QMessageBox::Icon kind, const QString& title, const QString& text,
                       QWidget* parent);

// The alert's own Quit command, a request to quit the application.
QAction* quitActionOf(const QMessageBox& alert);

// Adds a command to `alert`: the confirming ones (accept, destructive) as the kit's action button,
// the others as its plain push button. Return presses none by focus; the default button decides.
QPushButton* addAlertButton(QMessageBox& alert, const QString& title, QMessageBox::ButtonRole role);

} // namespace kestrune
