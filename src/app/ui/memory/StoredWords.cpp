#include "app/ui/memory/StoredWords.h"

#include "core/platform/Translate.h"

#include <unordered_map>

namespace kestrune {

namespace {

// The words records keep, marked here for the catalogue.
constexpr const char* storedWords[] = {
    // A record's activity.
    translatable("Last used"), translatable("Modified"), translatable("Created"),
    translatable("Downloaded"), translatable("Launched"), translatable("Closed"),
    translatable("Foreground"), translatable("Copied"),
    // A copy's content type.
    translatable("Text"), translatable("URL"), translatable("Image"), translatable("File"),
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

} // namespace kestrune
