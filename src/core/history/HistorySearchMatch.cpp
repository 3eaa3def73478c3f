#include "core/history/HistorySearchMatch.h"

#include "core/journal/EventCategory.h"
#include "core/journal/EventSearchTexts.h"
#include "core/platform/Text.h"

namespace kestrune {

namespace {

// How many texts a scan reads between two looks at its cancel flag.
constexpr std::size_t cancelCheckInterval = 256;

} // namespace

std::string historySearchText(const Event& event) {
    // The category is shown under another name on this platform, and in the user's language;
    // each finds it.
    const std::string_view raw = toRaw(event.category);
    const std::string_view shown = displayName(event.category);
    const std::string translated = translatedName(event.category);
    std::string text;
    if (translated != shown) {
        text = shown != raw ? eventSearchSource(event, {raw, shown, translated})
                            : eventSearchSource(event, {raw, translated});
    } else {
        text =
            shown != raw ? eventSearchSource(event, {raw, shown}) : eventSearchSource(event, {raw});
    }
    return Text::caseless(text);
}

std::optional<std::vector<std::size_t>> matchHistory(const HistorySearchTexts& texts,
                                                     std::string_view query, std::size_t limit,
                                                     const std::atomic<bool>& cancelled) {
    const std::string needle = Text::caseless(Text::trimmed(query));
    std::vector<std::size_t> matches;
    for (std::size_t index = 0; index < texts.size() && matches.size() < limit; ++index) {
        if (index % cancelCheckInterval == 0 && cancelled.load(std::memory_order_relaxed)) {
            return std::nullopt;
        }
        if (Text::containsCaseless(*texts[index], needle)) {
            matches.push_back(index);
        }
    }
    return matches;
}

} // namespace kestrune
