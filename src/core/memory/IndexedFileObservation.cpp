/*
 * Turns one file-index reading into memory records, one for each of its dates that falls inside
 * the asked window. The web source is chosen first, because it decides whether the added date
 * counts as a download, and it is then copied into all the records. Choosing it relies on
 * urlScheme(), which checks the whole text before it looks for a scheme.
 */
#include "core/memory/IndexedFileObservation.h"

#include "core/platform/Paths.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace kestrune {

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isSchemeCharacter(char c) {
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// White space and control characters never appear in a URL, and neither do bytes that are not
// UTF-8.
bool isUrlText(std::string_view text) {
    // U8_NEXT takes 32-bit offsets, so a longer text would not survive the cast below.
    if (text.size() > INT32_MAX) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t offset = 0; offset < length;) {
        UChar32 c = 0;
        // Advances offset itself, which is why the loop has no increment, and makes c negative for
        // ill-formed bytes.
        U8_NEXT(bytes, offset, length, c);
        if (c < 0 || u_isUWhiteSpace(c) || u_charType(c) == U_CONTROL_CHAR) {
            return false;
        }
    }
    return true;
}

// The first origin whose scheme is exactly "https" or "http" (not the most secure one), unchanged.
std::optional<std::string> downloadSource(const std::vector<std::string>& origins) {
    for (const std::string& origin : origins) {
        const std::string_view scheme = urlScheme(origin);
        if (scheme == "https" || scheme == "http") {
            return origin;
        }
    }
    return std::nullopt;
}

} // namespace

// The result is a view into `text` and must not outlive it.
std::string_view urlScheme(std::string_view text) {
    if (!isUrlText(text)) {
        return {};
    }
    const std::size_t colon = text.find(':');
    // Empty text has no colon, so it stops here before text[0] is read.
    if (colon == std::string_view::npos || colon == 0 || !isAsciiLetter(text[0])) {
        return {};
    }
    const std::string_view scheme = text.substr(0, colon);
    // A colon further on does not make a scheme: "dir/a:b" fails on the slash, while "a+b:c" gives
    // "a+b".
    if (!std::all_of(scheme.begin(), scheme.end(), isSchemeCharacter)) {
        return {};
    }
    return scheme;
}

std::vector<MemoryRecord> IndexedFileObservation::records(Date after, Date observedAt) const {
    using Kind = MemoryRecord::Kind;
    const std::optional<std::string> source = downloadSource(origins);
    // The order here is the order of the result; without a web source the added date is dropped
    // like an absent one.
    const std::array<std::pair<Kind, std::optional<Date>>, 4> candidates = {{
        {Kind::fileOpened, used},
        {Kind::fileModified, modified},
        {Kind::fileCreated, created},
        {Kind::downloaded, source ? added : std::nullopt},
    }};
    std::vector<MemoryRecord> result;
    // With a window of 100 to 200, dates 100 and 200 give records and 99 does not.
    for (const auto& [kind, date] : candidates) {
        // Written so that a date that is not a number falls outside as well.
        if (!date || !(after <= *date && *date <= observedAt)) {
            continue;
        }
        // The ID takes the event's date, not observedAt, so a later reading with the same date can
        // replace the stored record in an upsert.
        result.push_back(MemoryRecord{.id = MemoryRecord::fileID(kind, path, *date),
                                      .kind = kind,
                                      .timestamp = *date,
                                      .title = Paths::lastComponent(path),
                                      .path = path,
                                      .bytes = bytes,
                                      .sourceURL = source,
                                      .lastOpened = used,
                                      .observedAt = observedAt});
    }
    return result;
}

} // namespace kestrune
