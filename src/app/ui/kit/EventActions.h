#pragma once

#include "core/journal/Event.h"

#include <string>
#include <vector>

namespace kestrune {

enum class EventAction { reveal, preview, copyPath, copyEvent };

struct EventActionItem {
    EventAction action;
    std::string title;
    bool operator==(const EventActionItem&) const = default;
};

// The path actions, in order: "Show in File Manager", "Preview", "Copy Path".
std::vector<EventActionItem> pathActionItems();
// The context menu of an event: the path actions when it has a path (not checked: the menu
// offers them also for an item that has gone), then "Copy event".
std::vector<EventActionItem> eventContextItems(const Event& event);
// What "Copy event" copies: the display title, a line feed and the display subtitle.
std::string copiedEventText(const Event& event);

} // namespace kestrune
