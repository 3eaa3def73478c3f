#include "core/history/HistorySearchMatch.h"

#include "core/journal/EventCategory.h"
#include "core/platform/Text.h"

namespace kestrune {

namespace {

// How many texts a scan reads between two looks at its cancel flag.
constexpr std::size_t cancelCheckInterval = 256;

} // namespace

std::string historySearchText(const Event& event) {
    std::string text = event.displayTitle();
    const auto add = [&text](std::string_view part) {
        text += ' ';
        text += part;
    };
    add(event.displaySubtitle());
    add(event.path.value_or(""));
    add(toRaw(event.category));
    // The category is shown under another name on this platform; both find it.
    const std::string_view shown = displayName(event.category);
    if (shown != toRaw(event.category)) {
        add(shown);
    }
    add(event.memory && event.memory->text ? *event.memory->text : "");
    add(event.memory && event.memory->appName ? *event.memory->appName : "");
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
