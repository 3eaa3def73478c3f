#pragma once

#include "core/journal/StoredEvent.h"
#include "core/memory/MemoryHistoryQuery.h"
#include "core/platform/FunctionRef.h"
#include "core/platform/TextBytes.h"
#include "core/platform/TextHash.h"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrune {

// What a workspace search reads in an event: its display title, display subtitle, path, the names
// of its folded installations, memory text and memory application name, joined by single spaces
// (absent ones empty), then its stored title and subtitle where they differ from the shown ones.
std::string eventSearchSource(const Event& event);
// The same with more parts after the path.
std::string eventSearchSource(const Event& event,
                              std::initializer_list<std::string_view> afterPath);

// The folded search texts of a list of stored events, in its order: what a search of the
// workspace and the history search panel compare, so that a keystroke or the panel's showing
// compares without folding tens of thousands of texts.
// Immutable once folded; any thread. The texts go with serials, and equal serials name equal
// events, so folding a later list takes over the texts of the serials it already knows.
class EventSearchTexts {
public:
    EventSearchTexts() = default;

    // The texts of `entries`, taking those of `previous` for the serials it holds.
    static EventSearchTexts fold(const std::vector<StoredEvent>& entries,
                                 const EventSearchTexts* previous = nullptr);

    std::size_t size() const { return texts_.size(); }

    // Whether the event at `position` contains the search, given in its Text::caseless form, as
    // TimelinePresentation::keeps compares it.
    bool eventMatches(std::size_t position, std::string_view foldedSearch) const;
    // Whether the memory record of the event at `position` contains the search, given in its
    // Text::caseless form, as MemoryHistoryQuery::matches compares it; false without a record.
    bool memoryMatches(std::size_t position, std::string_view foldedSearch) const;
    // The folded memory text of the event at `position`, as memoryMatches compares it, shared;
    // null without a record.
    const std::shared_ptr<const std::string>& memoryText(std::size_t position) const {
        return texts_.at(position).memory;
    }
    // The folded memory text of the record of `id` when its search text has `signature`, what a
    // memory view takes over rather than fold the text again; null when there is none (the
    // archive may be newer than the events). Reads neither text.
    std::shared_ptr<const std::string>
    memoryTextOf(std::string_view id, MemoryHistoryQuery::SearchTextSignature signature) const;
    // The history search's text of the event at `position` (historySearchText), shared.
    const std::shared_ptr<const std::string>& historyText(std::size_t position) const {
        return texts_.at(position).history;
    }

private:
    struct Texts {
        std::uint64_t serial = 0;
        std::shared_ptr<const std::string> event;
        // Only for events with a memory record.
        std::shared_ptr<const std::string> memory;
        // What the history search panel compares.
        std::shared_ptr<const std::string> history;
        // What `memory` was folded from.
        MemoryHistoryQuery::SearchTextSignature memorySignature;
        // The bytes of `memory`: a copied text of tens of kilobytes is passed over at every
        // keystroke that holds a letter it lacks.
        TextBytes memoryBytes;
    };

    std::vector<Texts> texts_;
    // Where the event of each memory record lies, by the record's id.
    std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> memoryPositions_;
};

// The entries whose events contain `search`, ignoring case, as TimelinePresentation::keeps
// compares it, in their order. `texts`, when given, must be the texts of `entries`.
std::vector<StoredEvent> eventsMatching(const std::vector<StoredEvent>& entries,
                                        std::string_view search, const EventSearchTexts* texts);
// The same among the positions `considered` accepts; the others are left out unread.
std::vector<StoredEvent> eventsMatching(const std::vector<StoredEvent>& entries,
                                        std::string_view search, const EventSearchTexts* texts,
                                        FunctionRef<bool(std::size_t position)> considered);

} // namespace kestrune
