/*
 * Takes items from the front until `takeAt` gives null, freeing each item but leaving its widget
 * to the event loop.
 */
#include "app/ui/kit/LayoutRows.h"

#include <QLayout>
#include <QWidget>

namespace kestrune {

void removeRowsLater(QLayout& layout) {
    while (QLayoutItem* item = layout.takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace kestrune
