#include "app/ui/kit/Sheet.h"

#include "app/ui/kit/AllowsQuitWhileOpen.h"

#include <QCloseEvent>

namespace kestrune {

Sheet::Sheet(QWidget* parent) : QDialog(parent) {
    setWindowModality(Qt::WindowModal);
}

Sheet::~Sheet() {
    // The guards inside go after this destructor, when the sheet is no longer one; they let go
    // of it now.
    for (AllowsQuitWhileOpen* guard : findChildren<AllowsQuitWhileOpen*>()) {
        guard->restore();
    }
}

void Sheet::closeEvent(QCloseEvent* event) {
    if (preventsQuitWhileOpen_ && isVisible() && !event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace kestrune
