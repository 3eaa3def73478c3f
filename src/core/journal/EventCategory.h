#pragma once

#include "core/platform/RawEnum.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace kestrune {

// The list an event belongs to. Raw values are at the same time the display names and the JSON
// form ("Background items" with a lower-case "items").
enum class EventCategory {
    applications,
    background,
    storage,
    system,
    networking,
    files,
    downloads,
    clipboard,
};

template <> struct RawValues<EventCategory> {
    static constexpr std::pair<EventCategory, std::string_view> table[] = {
        {EventCategory::applications, "Applications"},
        {EventCategory::background, "Background items"},
        {EventCategory::storage, "Storage"},
        {EventCategory::system, "Mac Activity"},
        {EventCategory::networking, "Networking"},
        {EventCategory::files, "Recent Files"},
        {EventCategory::downloads, "Downloads"},
        {EventCategory::clipboard, "Clipboard"},
    };
};

// The name shown for a category: its raw value, except that the stored "Mac Activity" is shown
// as "System Activity" on this platform.
constexpr std::string_view displayName(EventCategory category) {
    return category == EventCategory::system ? "System Activity" : toRaw(category);
}

// displayName() in the user's language.
std::string translatedName(EventCategory category);

// Every category in declaration order.
inline constexpr std::array<EventCategory, 8> allEventCategories = {
    EventCategory::applications, EventCategory::background, EventCategory::storage,
    EventCategory::system,       EventCategory::networking, EventCategory::files,
    EventCategory::downloads,    EventCategory::clipboard};

} // namespace kestrune
