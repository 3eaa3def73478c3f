/*
 * Builds, labels and serialises one memory record. Application and clipboard records start in the
 * factory with a random identity, while file records take a hash of their own facts, so that
 * reading a fact twice does not make two identities. The kind drives the rest: it decides whether
 * a record counts as a file, which short label it gets and which longer explanation is shown for
 * it. Reading and writing JSON use one set of keys, which has to stay the same on both sides.
 */
#include "core/memory/MemoryRecord.h"

#include "core/platform/Sha256.h"
#include "core/platform/Uuid.h"

#include <algorithm>

namespace kestrune {

MemoryRecord MemoryRecord::make(Kind kind, Date timestamp, std::string title,
                                std::optional<std::string> path, std::optional<std::string> appName,
                                std::optional<std::string> appID, const Clock& clock) {
    MemoryRecord record;
    // The id is random, so two calls with equal arguments give records that compare unequal;
    // recognising a repeated application or clipboard event cannot rest on it.
    record.id = Uuid::random().text();
    record.kind = kind;
    record.timestamp = timestamp;
    // The strings arrive by value and are moved on, so a caller that passes temporaries pays for
    // no extra copy.
    record.title = std::move(title);
    record.path = std::move(path);
    record.appName = std::move(appName);
    record.appID = std::move(appID);
    // Kept apart from `timestamp`, which the caller supplies: something that happened at 10:00 and
    // is recorded at 10:05 keeps both times.
    record.observedAt = clock.now();
    return record;
}

// For a download of /home/a/b.pdf at 12.5 seconds the hashed text is
// "downloaded|/home/a/b.pdf|12.5". A bar inside the path cannot make two different facts read
// alike, because neither the kind's name nor the number contains one. Changing the kind names, the
// separator or the number format changes the id of every file record, so stored records would no
// longer match a new reading of the same fact.
std::string MemoryRecord::fileID(Kind kind, std::string_view path, Date date) {
    std::string text(toRaw(kind));
    text += '|';
    text += path;
    text += '|';
    // The time is part of the identity: one file modified at 100 and again at 100.5 seconds gives
    // two ids, from "100.0" and "100.5".
    text += shortestDecimal(date.unixSeconds());
    return sha256Hex(text);
}

bool MemoryRecord::isFile(Kind kind) {
    switch (kind) {
    case Kind::fileOpened:
    case Kind::fileModified:
    case Kind::fileCreated:
    // A download counts as a file too; these are the same four kinds whose event subtitle names
    // the containing folder.
    case Kind::downloaded:
        return true;
    case Kind::appLaunched:
    case Kind::appClosed:
    case Kind::appUsage:
    case Kind::clipboard:
        return false;
    }
    // Reached only by a value outside the enumerators. With no default case above, a compiler that
    // checks switches over enums can point out a newly added kind.
    return false;
}

// The views point at string literals, so they stay valid for the whole run and callers may keep
// them.
std::string_view MemoryRecord::activity(Kind kind) {
    switch (kind) {
    case Kind::fileOpened:
        return "Last used";
    case Kind::fileModified:
        return "Modified";
    case Kind::fileCreated:
        return "Created";
    case Kind::downloaded:
        return "Downloaded";
    case Kind::appLaunched:
        return "Launched";
    case Kind::appClosed:
        return "Closed";
    case Kind::appUsage:
        return "Foreground";
    case Kind::clipboard:
        return "Copied";
    }
    return {};
}

// Repeats the words of the plain overload as translation keys. A word changed in only one of the
// two makes the English filter name and the event subtitle disagree.
std::string MemoryRecord::activity(Kind kind, EventWording wording) {
    switch (kind) {
    case Kind::fileOpened:
        return wording.translate("Last used");
    case Kind::fileModified:
        return wording.translate("Modified");
    case Kind::fileCreated:
        return wording.translate("Created");
    case Kind::downloaded:
        return wording.translate("Downloaded");
    case Kind::appLaunched:
        return wording.translate("Launched");
    case Kind::appClosed:
        return wording.translate("Closed");
    case Kind::appUsage:
        return wording.translate("Foreground");
    case Kind::clipboard:
        return wording.translate("Copied");
    }
    return {};
}

// Takes no wording argument, unlike the labels: the text goes through the free `translate`, so it
// does not follow the language chosen for an event.
std::string MemoryRecord::explanation() const {
    switch (kind) {
    case Kind::fileOpened:
        return translate(
            "Last-used metadata from the desktop's recent-files list. It may be delayed or "
            "unavailable and does not "
            "identify which application opened the file.");
    case Kind::fileModified:
    case Kind::fileCreated:
        // Files at the top of the download folder count too, whether or not the list names
        // them.
        return translate(
            "Metadata from the desktop's recent-files list and the download folder, not a "
            "complete filesystem audit. Listed files only; times may precede Kestrune's "
            "observation.");
    case Kind::downloaded:
        // A download is seen in the download folder (its arrival and the origin the browser
        // stored); only its later use comes from the recent-files list.
        return translate(
            "Download metadata read from the download folder; the last use comes from the "
            "desktop's recent-files list. A last-used date is not proof of reading a document. "
            "Missing metadata is unknown.");
    case Kind::appLaunched:
        return translate(
            "Observed system application launch notification while Kestrune was recording.");
    case Kind::appClosed:
        return translate("Observed system application termination notification while Kestrune was "
                         "recording. Closing a window alone does not quit the application.");
    case Kind::appUsage:
        return translate(
            "Legacy foreground-time record. Kestrune no longer collects foreground sessions.");
    case Kind::clipboard:
        return translate(
            "Captured after clipboard history was enabled. Source is the frontmost application "
            "at capture time and may differ from the writer. Sensitive marked items and "
            "excluded apps are skipped.");
    }
    return {};
}

MemoryRecord MemoryRecord::decode(JsonValue& value) {
    MemoryRecord r;
    // Each key is bound to the member it fills, and the keys match those in `encode` one for one.
    // A member added to only one of the two is lost when a record is written and read back.
    value.readObject(field("id", r.id), field("kind", r.kind), field("timestamp", r.timestamp),
                     field("title", r.title), field("path", r.path), field("appName", r.appName),
                     field("appID", r.appID), field("bytes", r.bytes),
                     field("sourceURL", r.sourceURL), field("duration", r.duration),
                     field("contentType", r.contentType), field("text", r.text),
                     field("payload", r.payload), field("payloadStored", r.payloadStored),
                     field("textStored", r.textStored), field("pasteboardType", r.pasteboardType),
                     field("pinned", r.pinned), field("lastOpened", r.lastOpened),
                     field("observedAt", r.observedAt));
    return r;
}

void MemoryRecord::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("id", id);
    writer.field("kind", kind);
    writer.field("timestamp", timestamp);
    writer.field("title", title);
    writer.field("path", path);
    writer.field("appName", appName);
    writer.field("appID", appID);
    writer.field("bytes", bytes);
    writer.field("sourceURL", sourceURL);
    writer.field("duration", duration);
    writer.field("contentType", contentType);
    writer.field("text", text);
    // A record carried by a timeline event has had its payload cleared by `writeEvent`, while
    // `payloadStored` and `text` keep their values, so an empty payload here does not mean that
    // the clipboard item had none.
    writer.field("payload", payload);
    writer.field("payloadStored", payloadStored);
    writer.field("textStored", textStored);
    writer.field("pasteboardType", pasteboardType);
    writer.field("pinned", pinned);
    writer.field("lastOpened", lastOpened);
    writer.field("observedAt", observedAt);
    writer.endObject();
}

} // namespace kestrune
