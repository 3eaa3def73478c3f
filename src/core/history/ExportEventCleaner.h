#pragma once

#include "core/journal/Event.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace kestrune {

// Turns one event at a time into the object that the history export writes: the event's JSON form
// with every date as ISO 8601 text, parsed back, without "id" and "symbol" at any depth, and,
// without private details, cleaned of the event's private values:
// - members that carry private data ("path", "program", "deviceName", "networkName",
//   "directFileSizes", "text", "payload", "sourceURL") are removed;
// - the texts of those members, the names of volumes and the memory record's title, text and
//   source URL are the event's private values, each replaced by "[Excluded]" wherever it occurs
//   in the event's other texts and in the names of size-breakdown entries, in one pass per text;
// - dates, enumeration values and digests are kept as they are: they hold no private text, and a
//   short private value (a one-letter device name) would otherwise rewrite them.
// Member names are sorted by code point at every depth. Private values of one event never touch
// another. Reuses its buffers across events; not for use from several threads at once.
class ExportEventCleaner {
public:
    // The members of the cleaned object that fill CSV columns 1 to 8, in column order.
    static constexpr std::array<std::string_view, 8> columnMembers = {
        "timestamp", "intervalStart", "category",   "title",
        "subtitle",  "path",          "identifier", "importance"};

    explicit ExportEventCleaner(bool includePrivateDetails);
    ~ExportEventCleaner();
    ExportEventCleaner(const ExportEventCleaner&) = delete;
    ExportEventCleaner& operator=(const ExportEventCleaner&) = delete;

    // Cleans one event. Throws EncodingError for a value with no JSON form (a number that is not
    // finite), and Error when the encoded event cannot be read back.
    void clean(const Event& event);

    // The last cleaned object as compact JSON, "/" not escaped.
    std::string_view json() const;
    // The last cleaned object's member columnMembers[index] when it is a text, else "".
    std::string_view column(std::size_t index) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace kestrune
