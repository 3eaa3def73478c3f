/*
 * Gathers the text a search reads in an event and filters lists of stored events by it. Folding a
 * list prepares the caseless texts once, taking over those of an earlier result whose serials are
 * known, so that later searches just compare. Texts and entries are tied together by position, so
 * a set of texts fits just the list it was folded from, in that order. Without prepared texts,
 * filtering compares each event directly.
 */
#include "core/journal/EventSearchTexts.h"

#include "core/history/HistorySearchMatch.h"
#include "core/journal/TimelinePresentation.h"
#include "core/memory/MemoryHistoryQuery.h"
#include "core/platform/Text.h"

#include <unordered_map>

namespace kestrune {

std::string eventSearchSource(const Event& event) {
    return eventSearchSource(event, {});
}

std::string eventSearchSource(const Event& event,
                              std::initializer_list<std::string_view> afterPath) {
    std::string text = event.displayTitle();
    // Only the length is kept: a view of the title taken here could dangle once the appends below
    // make `text` reallocate.
    const std::size_t titleSize = text.size();
    const auto add = [&text](std::string_view part) {
        text += ' ';
        text += part;
    };
    const std::string subtitle = event.displaySubtitle();
    add(subtitle);
    add(event.path.value_or(""));
    for (std::string_view part : afterPath) {
        add(part);
    }
    // The packages folded under a run's lead are found by their names too.
    for (const InstallationRecord& record : event.foldedInstallations) {
        add(record.name);
    }
    add(event.memory && event.memory->text ? *event.memory->text : "");
    add(event.memory && event.memory->appName ? *event.memory->appName : "");
    // Shown in another language, the event is still found by the English words it stores.
    if (event.title != std::string_view(text).substr(0, titleSize)) {
        add(event.title);
    }
    if (event.subtitle != subtitle) {
        add(event.subtitle);
    }
    return text;
}

EventSearchTexts EventSearchTexts::fold(const std::vector<StoredEvent>& entries,
                                        const EventSearchTexts* previous) {
    // Points into `previous`, which therefore has to stay alive and unchanged during this call. If
    // a serial occurs twice, the first entry is kept.
    std::unordered_map<std::uint64_t, const Texts*> known;
    if (previous) {
        known.reserve(previous->texts_.size());
        for (const Texts& texts : previous->texts_) {
            known.emplace(texts.serial, &texts);
        }
    }
    EventSearchTexts folded;
    folded.texts_.reserve(entries.size());
    for (const StoredEvent& entry : entries) {
        // Recorded before the shortcut below, because positions belong to this list and have to be
        // set anew even for texts that are taken over. The current size is the position the entry
        // is about to get; for a repeated record id the first position stays.
        if (const std::optional<MemoryRecord>& record = entry.event->memory) {
            folded.memoryPositions_.emplace(record->id, folded.texts_.size());
        }
        if (const auto found = known.find(entry.serial); found != known.end()) {
            // Copies the shared pointers, so both results use the same strings and nothing is
            // folded again.
            folded.texts_.push_back(*found->second);
            continue;
        }
        const Event& event = *entry.event;
        Texts texts{entry.serial,
                    std::make_shared<const std::string>(Text::caseless(eventSearchSource(event))),
                    nullptr, std::make_shared<const std::string>(historySearchText(event))};
        if (event.memory) {
            texts.memory = std::make_shared<const std::string>(
                Text::caseless(MemoryHistoryQuery::searchText(*event.memory)));
            texts.memorySignature = MemoryHistoryQuery::searchTextSignature(*event.memory);
            // Taken from the folded text, since it is tested against searches in folded form.
            texts.memoryBytes = TextBytes(*texts.memory);
        }
        folded.texts_.push_back(std::move(texts));
    }
    return folded;
}

std::shared_ptr<const std::string>
EventSearchTexts::memoryTextOf(std::string_view id,
                               MemoryHistoryQuery::SearchTextSignature signature) const {
    const auto found = memoryPositions_.find(id);
    // Another signature means the text was folded from different content than the caller holds, so
    // it counts as missing.
    if (found == memoryPositions_.end() || texts_[found->second].memorySignature != signature) {
        return nullptr;
    }
    return texts_[found->second].memory;
}

bool EventSearchTexts::eventMatches(std::size_t position, std::string_view foldedSearch) const {
    return Text::containsCaseless(*texts_.at(position).event, foldedSearch);
}

bool EventSearchTexts::memoryMatches(std::size_t position, std::string_view foldedSearch) const {
    const Texts& texts = texts_.at(position);
    // The byte test comes first because it is cheap: a search for "zebra" in a text without a "z"
    // is turned down without a scan. Passing it proves nothing yet, so the full comparison
    // decides.
    return texts.memory && texts.memoryBytes.mayContain(foldedSearch) &&
           Text::containsCaseless(*texts.memory, foldedSearch);
}

std::vector<StoredEvent> eventsMatching(const std::vector<StoredEvent>& entries,
                                        std::string_view search, const EventSearchTexts* texts) {
    if (search.empty()) {
        return entries;
    }
    return eventsMatching(entries, search, texts, [](std::size_t) { return true; });
}

std::vector<StoredEvent> eventsMatching(const std::vector<StoredEvent>& entries,
                                        std::string_view search, const EventSearchTexts* texts,
                                        FunctionRef<bool(std::size_t position)> considered) {
    // An empty search matches every event, but the positions still have to pass `considered`.
    if (search.empty()) {
        std::vector<StoredEvent> kept;
        for (std::size_t position = 0; position < entries.size(); ++position) {
            if (considered(position)) {
                kept.push_back(entries[position]);
            }
        }
        return kept;
    }
    std::vector<StoredEvent> matching;
    // Folded once for the whole loop, as eventMatches expects. The comparison without prepared
    // texts is given the search as it was typed.
    const std::string folded = Text::caseless(search);
    for (std::size_t position = 0; position < entries.size(); ++position) {
        if (!considered(position)) {
            continue;
        }
        const bool matches =
            texts ? texts->eventMatches(position, folded)
                  : TimelinePresentation::matchesSearch(*entries[position].event, search);
        if (matches) {
            matching.push_back(entries[position]);
        }
    }
    return matching;
}

} // namespace kestrune
