#include "app/ui/kit/Sheet.h"

#include "app/ui/kit/AllowsQuitWhileOpen.h"
#include "app/ui/kit/ApplicationRequests.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>

namespace kestrune {

Sheet::Sheet(QWidget* parent) : QDialog(parent) {
    setWindowModality(Qt::WindowModal);
    // The window under the sheet takes no keys while it is open, so Quit is offered here too.
    auto* quit = new QAction(QStringLiteral("Quit Kestrune"), this);
    // Ctrl+Q, the Quit command's key on Linux desktops, named outright: the standard key list
    // is empty on platforms without a desktop theme.
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, &ApplicationRequests::shared(), &ApplicationRequests::quit);
    addAction(quit);
}

Sheet::~Sheet() {
    // The guards inside go after this destructor, when the sheet is no longer one; they let go
    // of it now.
    for (AllowsQuitWhileOpen* guard : findChildren<AllowsQuitWhileOpen*>()) {
        guard->restore();
    }
}

bool Sheet::anyPreventsQuit() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const auto* sheet = qobject_cast<const Sheet*>(window);
        if (sheet && sheet->isVisible() && sheet->preventsQuitWhileOpen()) {
            return true;
        }
    }
    return false;
}

void Sheet::closeEvent(QCloseEvent* event) {
    if (preventsQuitWhileOpen_ && isVisible() && !event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace kestrune
