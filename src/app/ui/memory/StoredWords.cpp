#include "app/ui/memory/StoredWords.h"

#include "core/platform/Translate.h"

#include <map>
#include <unordered_map>

namespace kestrune {

namespace {

// The words records keep for a copy's content type, marked here for the catalogue.
constexpr const char* storedWords[] = {translatable("Text"),      translatable("URL"),
                                       translatable("Image"),     translatable("File"),
                                       translatable("Rich Text"), translatable("Color")};

} // namespace

std::string shownWord(std::string_view stored) {
    // Looked up once, after the catalogues are chosen at start.
    static const std::unordered_map<std::string_view, std::string> shown = [] {
        std::unordered_map<std::string_view, std::string> made;
        for (const char* word : storedWords) {
            made.emplace(word, translate(word));
        }
        return made;
    }();
    const auto found = shown.find(stored);
    return found != shown.end() ? found->second : std::string(stored);
}

const std::string& shownActivity(MemoryRecord::Kind kind) {
    // Made once for every kind, as for the words above; lists show it on each of their rows.
    static const std::map<MemoryRecord::Kind, std::string> shown = [] {
        std::map<MemoryRecord::Kind, std::string> made;
        for (const auto& [each, raw] : RawValues<MemoryRecord::Kind>::table) {
            made.emplace(each, MemoryRecord::activity(each, EventWording::shown()));
        }
        return made;
    }();
    return shown.at(kind);
}

} // namespace kestrune
