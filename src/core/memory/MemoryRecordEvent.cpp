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

std::string foregroundSubtitle(const std::optional<double>& duration, EventWording wording) {
    // Truncating first and then dividing gives the same minutes as truncating d / 60, without
    // the division rounding a value just below a whole minute up to it.
    const std::int64_t whole = wholeSeconds(duration.value_or(0));
    // TRANSLATORS: a time an application was in front, as "12m 5s in foreground".
    return fillIn(
        wording.translate("{minutes}m {seconds}s in foreground"),
        {{"minutes", std::to_string(whole / 60)}, {"seconds", std::to_string(whole % 60)}});
}

std::string fileSubtitle(const MemoryRecord& record, NameForm names, EventWording wording) {
    std::string subtitle = MemoryRecord::activity(record.kind, wording);
    if (record.path) {
        subtitle += separator;
        // The folder that holds the file: "/" for a file directly under the root, "" for a bare
        // name.
        subtitle += shownName(Paths::parent(*record.path), names);
    }
    return subtitle;
}

std::string clipboardSubtitle(const MemoryRecord& record, NameForm names, EventWording wording) {
    std::string subtitle;
    if (record.contentType) {
        subtitle = ClipboardRecording::shownContentType(*record.contentType, wording);
        subtitle += separator;
    }
    subtitle += record.appName || record.appID
                    ? shownName(ClipboardRecording::shownSource(record, wording), names)
                    : ClipboardRecording::shownSource(record, wording);
    return subtitle;
}

} // namespace

Event MemoryRecord::event() const {
    Event event;
    writeEvent(event);
    event.subtitle = eventSubtitle(NameForm::plain, EventWording::english());
    return event;
}

std::string MemoryRecord::eventTitle(NameForm names, EventWording wording) const {
    if (kind == Kind::clipboard && title == ClipboardRecording::copiedImageTitle) {
        return wording.translate(ClipboardRecording::copiedImageTitle);
    }
    return shownName(title, names);
}

std::string MemoryRecord::eventSubtitle(NameForm names, EventWording wording) const {
    switch (kind) {
    case Kind::fileOpened:
    case Kind::fileModified:
    case Kind::fileCreated:
    case Kind::downloaded:
        return fileSubtitle(*this, names, wording);
    case Kind::appLaunched:
    case Kind::appClosed:
        return activity(kind, wording);
    case Kind::appUsage:
        return foregroundSubtitle(duration, wording);
    case Kind::clipboard:
        return clipboardSubtitle(*this, names, wording);
    }
    return {};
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
