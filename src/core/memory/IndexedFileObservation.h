#pragma once

#include "core/memory/MemoryRecord.h"
#include "core/platform/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// One file-index reading of one file: its dates, where it came from and its size.
struct IndexedFileObservation {
    std::string path;
    // When the file was last used.
    std::optional<Date> used;
    // When its content last changed.
    std::optional<Date> modified;
    std::optional<Date> created;
    // When it was added to its folder, for example by a download.
    std::optional<Date> added;
    // The addresses the file came from, in the index's order.
    std::vector<std::string> origins;
    std::optional<std::int64_t> bytes;

    // The file records this reading proves whose dates lie in [after, observedAt], both bounds
    // included: at most one each of fileOpened, fileModified, fileCreated and downloaded, in that
    // order. A download needs a web source among the origins. Every record carries the source
    // and the last-used date of the reading.
    std::vector<MemoryRecord> records(Date after, Date observedAt) const;

    friend bool operator==(const IndexedFileObservation&, const IndexedFileObservation&) = default;
};

// The scheme of a URL text: the RFC 3986 scheme characters before the first ":". Empty when the
// text has none or does not parse as a URL: it holds white space or control characters (Unicode
// ones included) or bytes that are not UTF-8.
std::string_view urlScheme(std::string_view text);

} // namespace kestrune
