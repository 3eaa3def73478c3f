// The conversion of a memory record into the timeline event that shows it.

#include "core/journal/Event.h"
#include "core/memory/ClipboardOffer.h"
#include "core/memory/MemoryRecord.h"
#include "core/platform/Paths.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace kestrune {

namespace {

constexpr std::string_view separator = " · ";

// Whole seconds toward zero. Stored durations come from older files a person could edit: a value
// that is negative or not a number reads as 0, and one beyond the integer range as its limit.
std::int64_t wholeSeconds(double seconds) {
    if (!(seconds > 0)) {
        return 0;
    }
    if (seconds >= 9223372036854775808.0) { // 2^63
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(seconds);
}

std::string foregroundSubtitle(const std::optional<double>& duration) {
    // Truncating first and then dividing gives the same minutes as truncating d / 60, without
    // the division rounding a value just below a whole minute up to it.
    const std::int64_t whole = wholeSeconds(duration.value_or(0));
    return std::to_string(whole / 60) + "m " + std::to_string(whole % 60) + "s in foreground";
}

std::string fileSubtitle(const MemoryRecord& record) {
    std::string subtitle(record.activity());
    if (record.path) {
        subtitle += separator;
        // The folder that holds the file: "/" for a file directly under the root, "" for a bare
        // name.
        subtitle += Paths::parent(*record.path);
    }
    return subtitle;
}

std::string clipboardSubtitle(const MemoryRecord& record) {
    std::string subtitle;
    if (record.contentType) {
        subtitle = *record.contentType;
    }
    if (record.contentType) {
        subtitle += separator;
    }
    subtitle += ClipboardRecording::shownSource(record);
    return subtitle;
}

std::string eventSubtitle(const MemoryRecord& record) {
    using Kind = MemoryRecord::Kind;
    switch (record.kind) {
    case Kind::fileOpened:
    case Kind::fileModified:
    case Kind::fileCreated:
    case Kind::downloaded:
        return fileSubtitle(record);
    case Kind::appLaunched:
        return "Launched";
    case Kind::appClosed:
        return "Closed";
    case Kind::appUsage:
        return foregroundSubtitle(record.duration);
    case Kind::clipboard:
        return clipboardSubtitle(record);
    }
    return {};
}

} // namespace

Event MemoryRecord::event() const {
    Event event;
    writeEvent(event);
    event.subtitle = eventSubtitle(*this);
    return event;
}

void MemoryRecord::writeEvent(Event& event) const {
    // Assigned field by field, so that the strings keep the storage they have.
    event.id.assign("memory-").append(id);
    event.timestamp = timestamp;
    event.intervalStart = timestamp;
    event.title = title;
    event.subtitle.clear();
    event.importance = Importance::routine;
    event.changes.clear();
    event.path = path;
    event.identifier.reset();
    event.appID = appID;
    switch (kind) {
    case Kind::fileOpened:
        event.category = EventCategory::files;
        event.symbol = "doc";
        break;
    case Kind::fileModified:
        event.category = EventCategory::files;
        event.symbol = "pencil";
        break;
    case Kind::fileCreated:
        event.category = EventCategory::files;
        event.symbol = "doc.badge.plus";
        break;
    case Kind::downloaded:
        event.category = EventCategory::downloads;
        event.symbol = "arrow.down.to.line";
        break;
    case Kind::appLaunched:
        event.category = EventCategory::applications;
        event.symbol = "play";
        break;
    case Kind::appClosed:
        event.category = EventCategory::applications;
        event.symbol = "stop";
        break;
    case Kind::appUsage:
        event.category = EventCategory::applications;
        event.symbol = "clock";
        break;
    case Kind::clipboard:
        event.category = EventCategory::clipboard;
        event.symbol = "clipboard";
        break;
    }
    event.applicationSizeBefore.reset();
    event.applicationSizeAfter.reset();
    event.volumeContext.reset();
    event.removedApplicationSize.reset();
    event.installationRecord.reset();
    event.systemActivity.reset();
    event.observationGap.reset();
    // The timeline never carries clipboard payloads; the text stays.
    event.memory = *this;
    event.memory->payload.reset();
}

} // namespace kestrune
