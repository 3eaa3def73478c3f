#pragma once

#include "app/ui/kit/EventRowDelegate.h"
#include "app/ui/workspace/HistoryListModel.h"
#include "core/journal/TimelinePresentation.h"

#include <QListView>

namespace kestrune::bench {

// The history list's events: `count` of them, one every 400 / 22,000 days going back from one
// fixed date, with eight kinds of titles, file paths as subtitles and identifiers as long as a
// comparison's; without those whose title holds `hidden`, as a search presents the same stored
// events. Made once per count.
const TimelinePresentation& historyPresentation(int count, char hidden = '\0');

// The history list as the workspace sets it up, 700 × 900 px, showing `presentation`.
struct HistoryEventList {
    const TimelinePresentation& events;
    HistoryListModel rows;
    QListView view;
    EventRowDelegate* delegate;

    explicit HistoryEventList(const TimelinePresentation& presentation,
                              QListView::LayoutMode mode = QListView::SinglePass);
    // Flattens the events without those whose title holds `hidden`, and lays the rows out.
    void rebuild(char hidden);
    // Shows another presentation of the same stored events, as after a search keystroke: the
    // history list has its delegate compare the rows' texts again only when the events changed.
    void show(const TimelinePresentation& presentation);
    bool laidOut();
    // Runs the later batches of a batched layout.
    void finishLayout();
};

} // namespace kestrune::bench
