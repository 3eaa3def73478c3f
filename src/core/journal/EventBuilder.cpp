/*
 * Turns the differences between two snapshots into timeline events in successive passes. Each
 * change first gets an event with default fields, and a visitor then fills in what its kind of
 * change needs, looking up sizes and owning applications in both snapshots. If the captures lie
 * close enough together, launch items found inside an application bundle are folded into that
 * application's event. Events left without changes are dropped after that, and the titles and
 * subtitles are written last, so that they are made from the final list of changes.
 */
#include "core/journal/EventBuilder.h"

#include "core/journal/ChangeTexts.h"
#include "core/journal/DiffEngine.h"
#include "core/journal/PackageApplications.h"
#include "core/platform/RawEnum.h"

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace kestrune {

namespace {

// Path and bundle identifier must both match, so a different application at the same path does not
// lend its size. The first match counts, and a snapshot without storage records gives nothing.
std::optional<StorageMeasurementRecord> sizeRecord(const Snapshot& snapshot,
                                                   const Application& app) {
    if (!snapshot.applicationStorage) {
        return std::nullopt;
    }
    for (const StorageMeasurementRecord& record : snapshot.applicationStorage->records) {
        if (record.item->path == app.path && record.item->identifier == app.bundleID) {
            return record;
        }
    }
    return std::nullopt;
}

// The last size measured of the bundle as it was: the record must describe the same application.
std::optional<StorageMeasurementRecord> lastMeasurement(const Snapshot& snapshot,
                                                        const Application& app) {
    if (!snapshot.applicationStorage) {
        return std::nullopt;
    }
    for (const StorageMeasurementRecord& record : snapshot.applicationStorage->records) {
        // Checks the identifier of the item that was actually measured, where sizeRecord checks
        // that of the item the record is listed for. Records without bytes are passed over, so a
        // result here has a size.
        if (record.item->path == app.path && record.measuredItem &&
            (*record.measuredItem)->identifier == app.bundleID && record.bytes) {
            return record;
        }
    }
    return std::nullopt;
}

// Visitor over the payload of a change. It relies on build having set the defaults (applications,
// prominent, the timestamps of the two snapshots), so an overload writes just what differs from
// them. The visited change lies inside `event_.changes`, so no overload may alter that list while
// it still reads its argument.
class Completion {
public:
    Completion(const Snapshot& from, const Snapshot& to, Event& event)
        : from_(from), to_(to), event_(event) {}

    // False when the change makes no event.
    bool operator()(const Change::ApplicationInstalled& c) {
        appFields(c.application);
        event_.symbol = "plus.app";
        return true;
    }

    bool operator()(const Change::ApplicationRemoved& c) {
        const Application& app = c.application;
        appFields(app);
        event_.symbol = "minus.circle";
        // Looked up in the earlier snapshot, the one in which the application was still present.
        event_.removedApplicationSize = lastMeasurement(from_, app);
        return true;
    }

    bool operator()(const Change::ApplicationUpdated& c) {
        // Path and identifier come from the later state, and the size before is searched with them
        // too. An update that changes either one therefore finds no earlier size under the old
        // values.
        appFields(c.after);
        event_.symbol = "arrow.triangle.2.circlepath";
        return true;
    }

    bool operator()(const Change::OperatingSystemChanged&) {
        event_.category = EventCategory::system;
        event_.symbol = "desktopcomputer";
        return true;
    }

    bool operator()(const Change::BackgroundAdded& c) {
        backgroundFields(c.item);
        event_.title = "New background item";
        if (c.item.associatedAppID) {
            // An identifier that matches no application in either snapshot falls through to the
            // item's own title below.
            if (const Application* owner = application(*c.item.associatedAppID)) {
                event_.title = owner->name + ": new background item";
                return true;
            }
        }
        // Without an owning application, an item with a title of its own (an autostart entry's
        // Name) is named by it.
        if (const std::string* title = c.item.title()) {
            event_.title = *title + ": new background item";
        }
        return true;
    }

    bool operator()(const Change::BackgroundRemoved& c) {
        backgroundFields(c.item);
        event_.importance = Importance::routine;
        return true;
    }

    bool operator()(const Change::BackgroundChanged& c) {
        backgroundFields(c.after);
        return true;
    }

    bool operator()(const Change::FolderSizeChanged& c) {
        const FolderSize& before = c.before;
        const FolderSize& after = c.after;
        event_.category = EventCategory::storage;
        // A folder may have been measured at another moment than its capture, so the interval runs
        // between the two measurements where they are known and falls back to the snapshot's time
        // on either side separately.
        event_.intervalStart = before.measuredAt.value_or(from_.timestamp);
        event_.timestamp = after.measuredAt.value_or(to_.timestamp);
        event_.path = after.path;
        event_.symbol = "folder";
        // Shrinking is routine at first; the two checks below can raise it again, so they have to
        // come after this assignment.
        event_.importance =
            after.bytes < before.bytes ? Importance::routine : Importance::prominent;

        // A small total can hide large movements. If one child loses 600 MB while another gains
        // 400 MB, the folder shrinks by just 200 MB, yet the 600 MB passes the child threshold and
        // the event becomes prominent.
        if (DiffEngine::isContentsChange(before, after)) {
            event_.importance = Importance::prominent;
        }

        if (after.isTrash()) {
            event_.symbol = "trash";
            // Going from 12 items to 0 is prominent although the size fell; going from 12 to 3
            // stays routine. An unknown count on either side does not qualify as emptying.
            if (after.itemCount == 0 && before.itemCount.has_value() && *before.itemCount > 0) {
                event_.importance = Importance::prominent;
            }
        }
        return true;
    }

    bool operator()(const Change::FreeDiskSpaceChanged& c) {
        event_.category = EventCategory::storage;
        // The later capture's context is preferred; the earlier one stands in when the later has
        // none.
        event_.volumeContext = to_.volumeContext ? to_.volumeContext : from_.volumeContext;
        event_.symbol = "internaldrive";
        // A gain in free space is routine, a loss is prominent.
        event_.importance = c.after > c.before ? Importance::routine : Importance::prominent;
        return true;
    }

    bool operator()(const Change::TrashBecameEmpty& c) {
        event_.category = EventCategory::storage;
        event_.path = c.path;
        event_.symbol = "trash";
        return true;
    }

    bool operator()(const Change::MetadataChanged& c) {
        // With neither side present there is nothing to describe, and the next line would
        // dereference an empty value. Returning false makes build discard the event.
        if (!c.before && !c.after) {
            return false;
        }
        // A removed entry has no later state, so it is described by its earlier one.
        const ObservedMetadata& entry = c.after ? *c.after : *c.before;
        event_.path = entry.path;
        switch (entry.kind) {
        case ObservedMetadata::Kind::package: {
            // A library's change is the system's, not an application's.
            event_.category = packageEventCategory(c, from_, to_);
            event_.symbol = "shippingbox";
            break;
        }
        case ObservedMetadata::Kind::configuration:
            event_.category = EventCategory::system;
            event_.symbol = "doc.text";
            break;
        case ObservedMetadata::Kind::diagnostic:
            event_.category = EventCategory::system;
            event_.symbol = "doc.text.magnifyingglass";
            break;
        }
        return true;
    }

private:
    // Leaves the category alone, since build has already set it to applications. Both sizes are
    // searched under the same path and identifier, and either may stay empty.
    void appFields(const Application& app) {
        event_.path = app.path;
        event_.identifier = app.bundleID;
        event_.appID = app.bundleID;
        event_.applicationSizeBefore = sizeRecord(from_, app);
        event_.applicationSizeAfter = sizeRecord(to_, app);
    }

    // `appID` is the owning application's identifier, not the item's own; mergeInBundleItems
    // compares it with the `appID` of application events.
    void backgroundFields(const BackgroundItem& item) {
        event_.category = EventCategory::background;
        event_.path = item.path;
        event_.identifier = item.identifier;
        event_.appID = item.associatedAppID;
        event_.symbol = "gearshape.2";
    }

    // The later snapshot's applications first, then the earlier one's.
    const Application* application(const std::string& bundleID) const {
        // Searching both snapshots lets an application that is present in just one of them still
        // give its name. The returned pointer leads into that snapshot.
        for (const Snapshot* snapshot : {&to_, &from_}) {
            for (const Application& app : snapshot->applications) {
                if (app.bundleID == bundleID) {
                    return &app;
                }
            }
        }
        return nullptr;
    }

    const Snapshot& from_;
    const Snapshot& to_;
    Event& event_;
};

// An added launch item whose executable lies inside an application bundle.
const BackgroundItem* addedInsideBundle(const Event& event) {
    // The test for an empty list also rejects an item whose changes were already folded away, and
    // it must precede front(). The returned pointer leads into the event's first change and is
    // valid until that list is altered.
    if (event.category != EventCategory::background || event.changes.empty()) {
        return nullptr;
    }
    const auto* added = event.changes.front().as<Change::BackgroundAdded>();
    if (!added || added->item.association != EventBuilder::insideBundleAssociation ||
        !added->item.program) {
        return nullptr;
    }
    return &added->item;
}

// Folds each launch item added inside a bundle into the event of that application. An item's
// changes move once: its event is left empty and is dropped afterwards.
void mergeInBundleItems(std::vector<Event>& events) {
    // Holds indexes into `events`, so events may be emptied while folding but not erased or
    // reordered.
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (addedInsideBundle(events[i])) {
            candidates.push_back(i);
        }
    }
    if (candidates.empty()) {
        return;
    }
    for (Event& application : events) {
        if (application.category != EventCategory::applications || !application.path) {
            continue;
        }
        // The trailing slash keeps the match to whole path components: "/opt/Foo.app/" is a prefix
        // of "/opt/Foo.app/bin/run" but not of "/opt/Foo.app2/run".
        const std::string bundlePrefix = *application.path + "/";
        for (const std::size_t index : candidates) {
            Event& item = events[index];
            const BackgroundItem* added = addedInsideBundle(item);
            // The item is examined again for each application because an earlier one may have
            // taken its changes; the first matching application keeps them. `added` must not be
            // used once the changes are moved below.
            if (!added || item.appID != application.appID ||
                !added->program->starts_with(bundlePrefix)) {
                continue;
            }
            std::vector<Change> moved = std::move(item.changes);
            // The empty list marks the item as spent: addedInsideBundle rejects it from now on,
            // and build erases its event.
            item.changes.clear();
            // Appended at the end, so the application's own change stays first.
            application.changes.insert(application.changes.end(),
                                       std::make_move_iterator(moved.begin()),
                                       std::make_move_iterator(moved.end()));
        }
    }
}

} // namespace

std::vector<Event> EventBuilder::build(const Snapshot& from, const Snapshot& to) {
    std::vector<Change> changes = DiffEngine::compare(from, to);
    std::vector<Event> events;
    if (changes.empty()) {
        return events;
    }
    const std::string idPrefix = from.id.text() + "-" + to.id.text() + "-";
    events.reserve(changes.size());
    for (std::size_t index = 0; index < changes.size(); ++index) {
        Event event;
        event.id = idPrefix + std::to_string(index);
        event.timestamp = to.timestamp;
        event.intervalStart = from.timestamp;
        event.category = EventCategory::applications;
        event.importance = Importance::prominent;
        // The change goes into the event before the visit, which reads it from there;
        // `changes[index]` is in a moved-from state afterwards.
        event.changes.push_back(std::move(changes[index]));
        if (std::visit(Completion(from, to, event), event.changes.front().payload)) {
            events.push_back(std::move(event));
        }
    }

    // The limit is inclusive: captures exactly 3600 seconds apart are still merged, while at 3601
    // the launch items keep events of their own.
    if (to.timestamp.secondsSince(from.timestamp) <= mergeWindow) {
        mergeInBundleItems(events);
    }

    // Erasing waits until folding is over, because the candidate indexes would no longer fit a
    // shortened list.
    std::erase_if(events, [](const Event& event) { return event.changes.empty(); });
    // Stored in English, whatever language the program runs in.
    for (Event& event : events) {
        event.title = changeTitle(event, NameForm::plain, EventWording::english());
        event.subtitle = changeSubtitle(event, NameForm::plain, EventWording::english());
    }
    return events;
}

} // namespace kestrune
