#pragma once

#include "core/journal/EventWording.h"
#include "core/platform/Bytes.h"
#include "core/platform/Clock.h"
#include "core/platform/Date.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"
#include "core/platform/RawEnum.h"
#include "core/platform/SharedBytes.h"
#include "core/platform/ShownName.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

struct Event;

// One remembered item of the memory history: a file Spotlight reports as used, modified, created
// or downloaded, an application launch or quit, an older foreground-time entry, or a clipboard
// item. The JSON form is the same in the memory archive and inside a journal event.
struct MemoryRecord {
    enum class Kind {
        fileOpened,
        fileModified,
        fileCreated,
        downloaded,
        appLaunched,
        appClosed,
        // Older foreground-time records: still read, kept and shown, never created any more.
        appUsage,
        clipboard,
    };
    static constexpr std::array<Kind, 8> allKinds = {
        Kind::fileOpened,  Kind::fileModified, Kind::fileCreated, Kind::downloaded,
        Kind::appLaunched, Kind::appClosed,    Kind::appUsage,    Kind::clipboard};

    // File records carry fileID(kind, path, timestamp); all others a UUID text.
    std::string id;
    Kind kind = Kind::fileOpened;
    Date timestamp;
    std::string title;
    std::optional<std::string> path;
    std::optional<std::string> appName;
    std::optional<std::string> appID;
    std::optional<std::int64_t> bytes;
    std::optional<std::string> sourceURL;
    std::optional<double> duration;
    std::optional<std::string> contentType;
    std::optional<std::string> text;
    // Shared by copies of the record: an archive copy never copies clipboard contents.
    std::optional<SharedBytes> payload;
    std::optional<bool> payloadStored;
    std::optional<bool> textStored;
    std::optional<std::string> pasteboardType;
    bool pinned = false;
    std::optional<Date> lastOpened;
    Date observedAt;

    // A new application or clipboard record: a fresh UUID text as `id`, `observedAt` from the
    // clock, every other optional field absent and `pinned` false.
    static MemoryRecord make(Kind kind, Date timestamp, std::string title,
                             std::optional<std::string> path = std::nullopt,
                             std::optional<std::string> appName = std::nullopt,
                             std::optional<std::string> appID = std::nullopt,
                             const Clock& clock = systemClock());

    // The identity of a file record: the lower-case hex SHA-256 of "kind|path|seconds", the
    // seconds since 1970 as shortest decimal text with at least one fractional digit. Reading
    // the same Spotlight fact again therefore gives the same record.
    static std::string fileID(Kind kind, std::string_view path, Date date);

    static bool isFile(Kind kind);
    bool isFile() const { return isFile(kind); }
    // The one-word label of the kind: "Last used", "Modified", "Launched", ...; in English, as
    // filters name it, or in `wording`'s language.
    static std::string_view activity(Kind kind);
    std::string_view activity() const { return activity(kind); }
    static std::string activity(Kind kind, EventWording wording);
    // What the record does and does not establish, for the memory inspector, in the user's
    // language.
    std::string explanation() const;

    // The timeline event that shows this record. Its copy of the record leaves out `payload`.
    // Defined with the event conversion; include "core/journal/Event.h" to call it.
    Event event() const;
    // The same event but for its subtitle, which is left empty, written over `event` so that its
    // strings keep their storage: for a list that makes the events of many records in turn and
    // words their subtitles its own way.
    void writeEvent(Event& event) const;
    // The event's title and subtitle in `wording`'s language, the names in them in `names`' form.
    // The title is the record's own, but for the words the clipboard recorder writes as a title.
    std::string eventTitle(NameForm names, EventWording wording) const;
    std::string eventSubtitle(NameForm names, EventWording wording) const;

    static MemoryRecord decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const MemoryRecord&, const MemoryRecord&) = default;
};

template <> struct RawValues<MemoryRecord::Kind> {
    static constexpr std::pair<MemoryRecord::Kind, std::string_view> table[] = {
        {MemoryRecord::Kind::fileOpened, "fileOpened"},
        {MemoryRecord::Kind::fileModified, "fileModified"},
        {MemoryRecord::Kind::fileCreated, "fileCreated"},
        {MemoryRecord::Kind::downloaded, "downloaded"},
        {MemoryRecord::Kind::appLaunched, "appLaunched"},
        {MemoryRecord::Kind::appClosed, "appClosed"},
        {MemoryRecord::Kind::appUsage, "appUsage"},
        {MemoryRecord::Kind::clipboard, "clipboard"},
    };
};

} // namespace kestrune
