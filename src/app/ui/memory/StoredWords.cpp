#include "app/ui/memory/StoredWords.h"

#include "core/platform/Translate.h"

#include <unordered_map>

namespace kestrune {

const std::string& shownWord(std::string_view stored) {
    thread_local std::unordered_map<std::string, std::string> shown;
    const auto [entry, added] = shown.try_emplace(std::string(stored));
    // An empty text would look up the catalogue's header.
    if (added && !stored.empty()) {
        entry->second = translate(entry->first.c_str());
    }
    return entry->second;
}

} // namespace kestrune
