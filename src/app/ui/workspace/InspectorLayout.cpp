/*
 * Sizing and choice rules for the inspector, with text measurement passed in as a function so the
 * sums themselves need no font. preferredInspectorWidth gives what the content asks for, and
 * inspectorWidth fits that into the window. inspectorOverlays selects both the formula used there
 * and the sidebar's width, so the two switch at the same window width.
 */
#include "app/ui/workspace/InspectorLayout.h"

#include "app/ui/kit/Typography.h"
#include "core/journal/Event.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace kestrune {

TextWidth systemTextWidth() {
    return [](const std::string& text) {
        return QFontMetricsF(Typography::font(12)).horizontalAdvance(QString::fromStdString(text));
    };
}

double preferredInspectorWidth(bool folderInspectorActive, const std::optional<Event>& selected,
                               const TextWidth& textWidth) {
    if (folderInspectorActive) {
        // Room for the longest root name the folder setup gives beside its three size columns.
        return 600;
    }
    if (!selected) {
        return 360;
    }
    if (selected->memory && selected->memory->contentType == "Image") {
        return 480;
    }
    const double base = !selected->memory && !selected->changes.empty() ? 420 : 360;
    if (!selected->path) {
        return base;
    }
    // The 28 is added before rounding up: a text of 410.3 gives 439, which beats a base of 420,
    // while one of 500 is cut to 460.
    const double fitted = std::min(std::ceil(textWidth(*selected->path) + 28), 460.0);
    return std::max(fitted, base);
}

namespace {

constexpr int fullSidebar = 202;
constexpr int narrowSidebar = 176;
constexpr double leastContent = 380;
constexpr double leastInspector = 360;

} // namespace

bool inspectorOverlays(double windowWidth) {
    return windowWidth < fullSidebar + leastContent + leastInspector + 2;
}

int sidebarWidthIn(double windowWidth) {
    return inspectorOverlays(windowWidth) ? narrowSidebar : fullSidebar;
}

double inspectorWidth(double windowWidth, double preferred) {
    if (inspectorOverlays(windowWidth)) {
        // A window of 700 leaves 700 - 176 - 1 - 48 = 475, so a preferred 600 becomes 475; below
        // 225 the result is 0, not a negative width.
        return std::max(0.0, std::min(windowWidth - narrowSidebar - 1 - 48, preferred));
    }
    // A window of 1000 leaves 416: a preferred 600 becomes 416, a preferred 360 stays.
    return std::min(std::max(windowWidth - fullSidebar - leastContent - 2, leastInspector),
                    preferred);
}

InspectorContent inspectorContent(bool folderInspectorActive,
                                  const std::optional<Event>& selected) {
    if (folderInspectorActive) {
        return InspectorContent::folderInspector;
    }
    if (selected && selected->memory) {
        return InspectorContent::memoryRecord;
    }
    return selected ? InspectorContent::eventDetail : InspectorContent::overview;
}

} // namespace kestrune
