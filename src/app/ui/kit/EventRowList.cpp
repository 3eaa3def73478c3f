/*
 * Configures a list view whose rows a delegate paints, and picks out the hover events its viewport
 * has to treat specially.
 */
#include "app/ui/kit/EventRowList.h"

#include "app/ui/kit/EventRowDelegate.h"

#include <QEvent>
#include <QListView>

namespace kestrune {

void setUpEventRowList(QListView& list, EventRowDelegate* delegate, QAbstractItemModel* rows) {
    // The view takes ownership of neither the delegate nor the model, so both must be kept alive
    // elsewhere while the list uses them.
    list.setItemDelegate(delegate);
    list.setModel(rows);
    list.setSelectionMode(QAbstractItemView::NoSelection);
    list.setEditTriggers(QAbstractItemView::NoEditTriggers);
    list.setResizeMode(QListView::Adjust);
    list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list.setLayoutMode(QListView::Batched);
    list.setBatchSize(100);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.setMouseTracking(true);
    // Makes Qt send the viewport the HoverEnter and HoverLeave events that pointerCrossesRowList
    // tests for.
    list.viewport()->setAttribute(Qt::WA_Hover);
    list.setAutoScroll(false);
    list.setFrameShape(QFrame::NoFrame);
    list.setFocusPolicy(Qt::StrongFocus);
    list.setContextMenuPolicy(Qt::NoContextMenu);
}

bool pointerCrossesRowList(const QEvent& event) {
    return event.type() == QEvent::HoverEnter || event.type() == QEvent::HoverLeave;
}

} // namespace kestrune
