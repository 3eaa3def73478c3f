/*
 * An invisible widget that turns off a Sheet's quit prevention while it sits in that sheet. The
 * constructor and each ParentChange event run configure, which saves the sheet's setting in
 * previous_ before clearing it.
 */
#include "app/ui/kit/AllowsQuitWhileOpen.h"

#include "app/ui/kit/Sheet.h"

#include <QEvent>

namespace kestrune {

AllowsQuitWhileOpen::AllowsQuitWhileOpen(QWidget* parent) : QWidget(parent) {
    setFixedSize(0, 0);
    setVisible(false);
    configure();
}

AllowsQuitWhileOpen::~AllowsQuitWhileOpen() {
    restore();
}

void AllowsQuitWhileOpen::restore() {
    if (configured_) {
        configured_->setPreventsQuitWhileOpen(previous_);
    }
    configured_ = nullptr;
}

bool AllowsQuitWhileOpen::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        configure();
    }
    return QWidget::event(event);
}

void AllowsQuitWhileOpen::configure() {
    // Restoring comes first: previous_ still belongs to the earlier sheet and is overwritten
    // below.
    restore();
    auto* sheet = parentWidget() ? qobject_cast<Sheet*>(window()) : nullptr;
    if (sheet) {
        configured_ = sheet;
        previous_ = sheet->preventsQuitWhileOpen();
        sheet->setPreventsQuitWhileOpen(false);
    }
}

} // namespace kestrune
