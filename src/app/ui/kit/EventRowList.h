#pragma once

class QAbstractItemModel;
class QEvent;
class QListView;

namespace kestrune {

class EventRowDelegate;

// Sets up a list of event rows painted by `delegate`: no selection of its own (the model selects),
// rows laid out again in batches on a width change so their heights follow, pixel scrolling only
// where asked, hover tracking and no frame. The scroll bar policy is the caller's.
void setUpEventRowList(QListView& list, EventRowDelegate* delegate, QAbstractItemModel* rows);

// Whether `event`, sent to such a list's viewport, is the pointer entering or leaving it. The item
// view repaints the row under the pointer for it; the list's viewportEvent takes it there, so that
// the viewport does not also repaint itself whole, as a widget with hover tracking does: a window
// shown under the pointer repainted every row of the list.
bool pointerCrossesRowList(const QEvent& event);

} // namespace kestrune
