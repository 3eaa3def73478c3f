#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kestrune {

struct Event;

// The width of a line of text in the window's 12 px system font.
using TextWidth = std::function<double(const std::string& text)>;
TextWidth systemTextWidth();

// The width the inspector's content asks for: 600 for the folder inspector, 360 with nothing
// selected, 480 for an image from the memory history (content type exactly "Image"), else a base
// of 420 (a change without a memory record) or 360 that a path widens to fit, up to 460.
double preferredInspectorWidth(bool folderInspectorActive, const std::optional<Event>& selected,
                               const TextWidth& textWidth);

// The inspector's width in a window `windowWidth` wide: the sidebar (202), at least 380 for the
// content and the two dividers come first; never below 360 nor above what it prefers. Over the
// content (inspectorOverlays), it leaves 48 of the content in view.
double inspectorWidth(double windowWidth, double preferred);

// Whether, in a window `windowWidth` wide, the inspector lies over the content's trailing part
// instead of beside it: below the room of the full sidebar, 380 for the content, the inspector's
// least 360 and the dividers (944).
bool inspectorOverlays(double windowWidth);
// The sidebar's width: 202, and 176 where the inspector overlays.
int sidebarWidthIn(double windowWidth);

// What the inspector shows; the first that holds wins.
enum class InspectorContent { folderInspector, memoryRecord, eventDetail, overview };
InspectorContent inspectorContent(bool folderInspectorActive, const std::optional<Event>& selected);

} // namespace kestrune
