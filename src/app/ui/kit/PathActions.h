#pragma once

#include "app/ui/kit/EventActions.h"

#include <string>

namespace kestrune {

class Pasteboard;
class PreviewPanel;
class Workspace;

// The services the path and event actions hand their work to.
struct PathActionServices {
    Workspace& workspace;
    Pasteboard& pasteboard;
    PreviewPanel& preview;
};

// Runs one path action at once and reports nothing.
void runPathAction(EventAction action, const std::string& path, PathActionServices& services);
// Runs one item of an event's context menu.
void runEventAction(EventAction action, const Event& event, PathActionServices& services);

} // namespace kestrune
