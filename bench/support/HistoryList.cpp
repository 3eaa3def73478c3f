#include "support/HistoryList.h"

#include <QCoreApplication>

#include <map>
#include <memory>

namespace kestrune::bench {

const TimelinePresentation& historyPresentation(int count) {
    // The presentation names the events where they are stored, so they stay with it.
    struct Made {
        std::vector<Event> events;
        TimelinePresentation presentation;
    };
    static std::map<int, std::unique_ptr<Made>> made;
    std::unique_ptr<Made>& kept = made[count];
    if (!kept) {
        kept = std::make_unique<Made>();
        std::vector<Event>& events = kept->events;
        const char* words[] = {"Editor",    "Terminal",       "Backup agent",  "Network link",
                               "Downloads", "Photos library", "System update", "Printer"};
        for (int i = 0; i < count; ++i) {
            Event event;
            event.id = "event-" + std::to_string(i);
            event.timestamp = Date(800'000'000.0 - i * (400 * 86'400.0 / 22'000));
            event.title = std::string(words[i % 8]) + " changed " + std::to_string(i);
            event.subtitle = "/home/ada/Documents/project-" + std::to_string(i % 97) + "/report " +
                             std::to_string(i) + ".pdf";
            event.category = static_cast<EventCategory>(i % 8);
            event.symbol = "doc";
            events.push_back(std::move(event));
        }
        kept->presentation = TimelinePresentation::build(
            events, Date::distantPast(), Date::distantFuture(), std::nullopt, std::nullopt, "");
    }
    return kept->presentation;
}

HistoryEventList::HistoryEventList(const TimelinePresentation& presentation,
                                   QListView::LayoutMode mode)
    : events(presentation), delegate(new EventRowDelegate(&view)) {
    view.setLayoutMode(mode);
    view.setBatchSize(200);
    view.setItemDelegate(delegate);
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

bool HistoryEventList::laidOut() {
    const int last = rows.rowCount() - 1;
    return last < 0 || view.visualRect(rows.index(last)).isValid();
}

void HistoryEventList::finishLayout() {
    while (!laidOut()) {
        QCoreApplication::processEvents();
    }
}

} // namespace kestrune::bench
