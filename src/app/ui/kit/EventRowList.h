#pragma once

class QAbstractItemModel;
class QListView;

namespace kestrune {

class EventRowDelegate;

// Sets up a list of event rows painted by `delegate`: no selection of its own (the model selects),
// rows laid out again in batches on a width change so their heights follow, pixel scrolling only
// where asked, hover tracking and no frame. The scroll bar policy is the caller's.
void setUpEventRowList(QListView& list, EventRowDelegate* delegate, QAbstractItemModel* rows);

} // namespace kestrune
