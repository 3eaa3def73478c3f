/*
 * Makes event histories of a given length, keeps them and their presentations for the life of the
 * process, and shows them in a list view. Events are stored per count and presentations per count
 * and hidden character, in static maps without a lock, so calls belong on one thread. A
 * HistoryEventList keeps a reference to its first presentation: rebuild filters that one, even
 * after show has put another one's rows in the view.
 */
#include "support/HistoryList.h"

#include "core/journal/TimelinePresenter.h"
#include "core/platform/Uuid.h"

#include <QCoreApplication>

#include <map>
#include <memory>
#include <utility>

namespace kestrune::bench {

namespace {

std::vector<Event>& historyEvents(int count) {
    static std::map<int, std::vector<Event>> made;
    // A std::map never moves its elements, so the returned reference stays valid when another
    // count is added later.
    std::vector<Event>& events = made[count];
    if (events.empty()) {
        const char* words[] = {"Editor",    "Terminal",       "Backup agent",  "Network link",
                               "Downloads", "Photos library", "System update", "Printer"};
        for (int i = 0; i < count; ++i) {
            Event event;
            // As a comparison names its events: the two snapshots' identifiers and an index.
            event.id = "7c9e6679-7425-40de-944b-e07fc1f90ae7-" + Uuid::random().text() + "-" +
                       std::to_string(i % 40);
            // The step is 400 × 86,400 / 22,000, about 1,571 seconds, so the events run from
            // newest to oldest and 22,000 of them span 400 days.
            event.timestamp = Date(800'000'000.0 - i * (400 * 86'400.0 / 22'000));
            event.title = std::string(words[i % 8]) + " changed " + std::to_string(i);
            event.subtitle = "/home/ada/Documents/project-" + std::to_string(i % 97) + "/report " +
                             std::to_string(i) + ".pdf";
            event.category = static_cast<EventCategory>(i % 8);
            event.symbol = "doc";
            events.push_back(std::move(event));
        }
    }
    return events;
}

} // namespace

const TimelinePresentation& historyPresentation(int count, char hidden) {
    // The presentation names the events where they are stored, so they stay with it.
    static std::map<std::pair<int, char>, std::unique_ptr<TimelinePresenter>> made;
    std::unique_ptr<TimelinePresenter>& kept = made[{count, hidden}];
    if (!kept) {
        kept = std::make_unique<TimelinePresenter>();
        kept->present(
            storedEvents(historyEvents(count)),
            [hidden](const Event& event) {
                // The null character is the default argument and means that nothing is hidden.
                return hidden == '\0' || event.title.find(hidden) == std::string::npos;
            },
            Date::distantPast(), Date::distantFuture(), std::nullopt, "");
    }
    return kept->presentation();
}

HistoryEventList::HistoryEventList(const TimelinePresentation& presentation,
                                   QListView::LayoutMode mode)
    : events(presentation), delegate(new EventRowDelegate(&view)) {
    view.setLayoutMode(mode);
    // This matters only in Batched mode; SinglePass lays out all rows at once.
    view.setBatchSize(200);
    view.setItemDelegate(delegate);
    delegate->setAddressesNameEvents(true);
    delegate->setEventCarryingRows(&rows);
    view.setModel(&rows);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.resize(700, 900);
    delegate->setRowWidth(700 - 2 * EventRowDelegate::sideInset);
}

void HistoryEventList::rebuild(char hidden) {
    // As the history list does: the texts under an id may have changed since.
    delegate->eventsChanged();
    rows.rebuild(events, [hidden](const Event& event) {
        return event.title.find(hidden) == std::string::npos;
    });
    view.doItemsLayout();
}

void HistoryEventList::show(const TimelinePresentation& presentation) {
    // As the history list: the rows go with the presentation they point into.
    rows.clear();
    rows.rebuild(presentation, [](const Event&) { return true; });
    view.doItemsLayout();
}

bool HistoryEventList::laidOut() {
    const int last = rows.rowCount() - 1;
    // An empty list counts as laid out. Rows are placed in order, so a valid rectangle for the
    // last one means that none is waiting.
    return last < 0 || view.visualRect(rows.index(last)).isValid();
}

void HistoryEventList::finishLayout() {
    while (!laidOut()) {
        QCoreApplication::processEvents();
    }
}

} // namespace kestrune::bench
