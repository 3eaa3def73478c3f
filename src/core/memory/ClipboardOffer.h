#pragma once

#include "core/memory/ApplicationUnit.h"
#include "core/memory/MemoryRecord.h"
#include "core/platform/Bytes.h"
#include "core/platform/Clock.h"
#include "core/platform/Date.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// One content of the desktop clipboard as its reader saw it: every type (MIME target) the owner
// announced, the contents of those the reader fetched, and who copied it as the desktop said when
// the copy was announced. A content too large for the limits below is never fetched, so it is
// simply absent.
struct ClipboardOffer {
    // MIME types that stand for the clipboard's kinds of content.
    static constexpr std::string_view textType = "text/plain;charset=utf-8";
    static constexpr std::string_view uriListType = "text/uri-list";
    static constexpr std::string_view copiedFilesType = "x-special/gnome-copied-files";
    static constexpr std::string_view rtfType = "text/rtf";
    static constexpr std::string_view pngType = "image/png";
    static constexpr std::string_view tiffType = "image/tiff";
    // The writer's application ID, and the password managers' hint.
    static constexpr std::string_view sourceType = "org.nspasteboard.source";
    static constexpr std::string_view passwordHintType = "x-kde-passwordManagerHint";
    // Carried by what this program itself puts on the clipboard, so that it is not recorded.
    static constexpr std::string_view ownType = "application/x-kestrune-copy";

    // The most a text may hold to be recorded, and the most any other content may hold.
    static constexpr std::size_t maxTextBytes = 65'536;
    static constexpr std::size_t maxDataBytes = 1'000'000;

    // Which change of the clipboard this is; later changes have larger numbers.
    std::uint64_t change = 0;
    std::vector<std::string> types;
    std::map<std::string, Bytes, std::less<>> contents;
    // The application that made the copy, and the one in front, both as they were when the change
    // was announced, before any content was read. Either is unknown when nothing names it: only
    // the owner names a copy; the application in front may only keep it out.
    ApplicationNames owner;
    ApplicationNames active;

    const Bytes* content(std::string_view type) const;
    bool announces(std::string_view type) const;
};

// Turns one clipboard offer into the memory record it stands for, or into nothing.
namespace ClipboardRecording {

// True when a type asks clipboard histories to stay away: a marker, or a marker followed by ".".
bool excludesClipboard(const std::vector<std::string>& types);

// Asks an owner for the content of one target within a limit: nothing when it is refused, late,
// over the limit or cut short.
using ContentFetch = std::function<std::optional<Bytes>(std::string_view target, std::size_t limit)>;

// Fetches, through `fetch`, the contents of an offer whose types are known that the memory
// history uses: for each kind of content the first target announced for it (the owner's own
// names of the kind included), within that kind's limit, a plain text given as Latin-1 STRING
// made UTF-8, TIFF only without PNG, the writer's marker and the password hint. Nothing is
// fetched when a type asks histories to stay away or this program wrote the offer. Stops and
// says false as soon as `superseded` holds: a newer copy came.
bool fetchContents(ClipboardOffer& offer, const ContentFetch& fetch,
                   const std::function<bool()>& superseded);

// What the user chose about recording copies.
struct RecordingRules {
    // Whether an application ID or name is on the exclusion list.
    std::function<bool(const std::string&)> excluded;
    // Whether a copy that nothing names the source of is recorded.
    bool unidentified = false;
};

// Whether the rules keep an offer out, whatever its contents: when the writer, the owner or the
// application in front (by any of its names) is excluded, when nothing names the source and the
// rules leave such copies out, when a marker is present, or the password hint says "secret" or is
// announced but could not be read. The source is the application the owner names in the writer's
// marker, else the owner's application; the application in front may keep a copy out, never
// name it.
bool refuses(const ClipboardOffer& offer, const RecordingRules& rules);

// The clipboard record of an offer the rules do not refuse, named by its source; nothing also
// when no content fits the limits. A text that is not UTF-8 is repaired first, so the archive
// only ever holds UTF-8.
std::optional<MemoryRecord> record(const ClipboardOffer& offer, Date now,
                                   const RecordingRules& rules, const Clock& clock = systemClock());

// Shown where a clipboard item names its source and nothing named it.
inline constexpr const char* unknownApplication = translatable("Unknown application");
// The source a clipboard item shows: its application's name, else "Unknown application" in
// `wording`'s language.
std::string shownSource(const MemoryRecord& record, EventWording wording = EventWording::shown());
// The kind of content a clipboard item holds as the recorder stored it ("Text", "Image", ...), in
// `wording`'s language; a kind it does not know as it is.
std::string shownContentType(const std::string& contentType, EventWording wording);
// The title the recorder gives a copied image, which has no text of its own.
inline constexpr const char* copiedImageTitle = translatable("Copied image");

// The UTF-8 form of a Latin-1 text: what an owner gives for the X11 target STRING, by ICCCM.
Bytes utf8FromLatin1(const Bytes& latin1);

// Whether a new record repeats the newest stored clipboard item (same text, payload and type of
// content), so that copying the same thing twice records it once.
bool repeats(const MemoryRecord& record, const MemoryRecord* newest);

// The MIME type a stored record's content goes back to the clipboard as: records of older
// archives name the other platform's types.
std::string mimeType(std::string_view pasteboardType);

} // namespace ClipboardRecording

} // namespace kestrune
