#pragma once

#include "core/journal/Event.h"
#include "core/journal/EventCategory.h"
#include "core/platform/RawEnum.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrune {

// One destination of the main window. The raw value is the destination's title and its identity.
enum class WorkspaceDestination {
    timeline,
    files,
    downloads,
    clipboard,
    applications,
    storage,
    folderSizes,
    background,
    macActivity,
    devices,
    network,
    snapshots,
};

template <> struct RawValues<WorkspaceDestination> {
    static constexpr std::pair<WorkspaceDestination, std::string_view> table[] = {
        {WorkspaceDestination::timeline, "Timeline"},
        {WorkspaceDestination::files, "Recent Files"},
        {WorkspaceDestination::downloads, "Downloads"},
        {WorkspaceDestination::clipboard, "Clipboard"},
        {WorkspaceDestination::applications, "Applications"},
        {WorkspaceDestination::storage, "Storage"},
        {WorkspaceDestination::folderSizes, "Folder Sizes"},
        {WorkspaceDestination::background, "Background"},
        {WorkspaceDestination::macActivity, "Mac Activity"},
        {WorkspaceDestination::devices, "Devices"},
        {WorkspaceDestination::network, "Networking"},
        {WorkspaceDestination::snapshots, "Snapshots"},
    };
};

// Every destination in declaration order.
inline constexpr std::array<WorkspaceDestination, 12> allWorkspaceDestinations = {
    WorkspaceDestination::timeline,     WorkspaceDestination::files,
    WorkspaceDestination::downloads,    WorkspaceDestination::clipboard,
    WorkspaceDestination::applications, WorkspaceDestination::storage,
    WorkspaceDestination::folderSizes,  WorkspaceDestination::background,
    WorkspaceDestination::macActivity,  WorkspaceDestination::devices,
    WorkspaceDestination::network,      WorkspaceDestination::snapshots};

// The theme colour a destination is tinted with.
enum class DestinationTint { accent, activity, applications, storage, background, networking };

// The title shown in the sidebar, in the user's language: the raw value's words, except that the
// computer's own activity is not named after another make of computer.
std::string displayTitle(WorkspaceDestination destination);
// The symbol name drawn beside the title.
std::string_view symbol(WorkspaceDestination destination);
DestinationTint tint(WorkspaceDestination destination);
// The event category the destination stands for, if any.
std::optional<EventCategory> category(WorkspaceDestination destination);
// The remembered files, downloads and clipboard: shown by the memory history's view, every other
// destination by the history list.
bool isMemoryDestination(WorkspaceDestination destination);
// Selecting a system filter filters the timeline instead of opening a page of its own.
bool isSystemFilter(WorkspaceDestination destination);
// Whether the event belongs to the destination's list.
bool includes(WorkspaceDestination destination, const Event& event);
// A volume, display or Bluetooth-device record, whatever its category.
bool isDeviceActivity(const Event& event);

// One titled group of the sidebar.
struct DestinationGroup {
    // In the user's language.
    std::string title;
    std::vector<WorkspaceDestination> destinations;
};

// The sidebar's groups in order; the saved snapshots belong to none.
const std::vector<DestinationGroup>& destinationGroups();

} // namespace kestrune
