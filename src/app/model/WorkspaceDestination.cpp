/*
 * Gives each workspace destination its title, symbol, tint, category and place in the sidebar, and
 * decides which events belong to it. A single table, traits(), answers the simple lookups.
 * includes() has its own rules for the timeline, system activity, devices and snapshots, and falls
 * back on the table's category for the rest, so a category changed there also changes which events
 * are shown and counted.
 */
#include "app/model/WorkspaceDestination.h"
#include "core/platform/Translate.h"

namespace kestrune {

namespace {

struct DestinationTraits {
    // Points at string literals, so the view that symbol() returns stays valid after this struct
    // is gone.
    std::string_view symbol;
    DestinationTint tint;
    std::optional<EventCategory> category;
    bool systemFilter;
};

DestinationTraits traits(WorkspaceDestination destination) {
    using D = WorkspaceDestination;
    using T = DestinationTint;
    using C = EventCategory;
    // There is no default case, which lets compilers warn when an enumerator is added without a
    // row. The return below the switch serves values outside the enumeration.
    switch (destination) {
    case D::timeline:
        return {"clock", T::accent, std::nullopt, false};
    case D::files:
        return {"doc.on.doc", T::accent, C::files, false};
    case D::downloads:
        return {"arrow.down.to.line", T::activity, C::downloads, false};
    case D::clipboard:
        return {"clipboard", T::accent, C::clipboard, false};
    case D::applications:
        return {"square.stack.3d.up", T::applications, C::applications, true};
    case D::storage:
        return {"internaldrive", T::storage, C::storage, true};
    // Shares the category of storage, so includes() gives both the same events, but it can't serve
    // as a system filter.
    case D::folderSizes:
        return {"folder", T::storage, C::storage, false};
    case D::background:
        return {"gearshape.2", T::background, C::background, true};
    case D::macActivity:
        return {"moon.zzz", T::activity, C::system, true};
    // Has no category because its events are told by the kind of their system activity, in
    // isDeviceActivity.
    case D::devices:
        return {"externaldrive", T::accent, std::nullopt, true};
    case D::network:
        return {"network", T::networking, C::networking, true};
    case D::snapshots:
        return {"flag", T::background, std::nullopt, false};
    }
    return {"clock", T::accent, std::nullopt, false};
}

} // namespace

std::string displayTitle(WorkspaceDestination destination) {
    using D = WorkspaceDestination;
    switch (destination) {
    case D::timeline:
        return translate("Timeline");
    case D::files:
        return translate("Recent Files");
    case D::downloads:
        return translate("Downloads");
    case D::clipboard:
        return translate("Clipboard");
    case D::applications:
        return translate("Applications");
    case D::storage:
        return translateInContext("view", "Storage");
    case D::folderSizes:
        return translate("Folder Sizes");
    case D::background:
        return translateInContext("view", "Background");
    case D::macActivity:
        return translate("System Activity");
    case D::devices:
        return translate("Devices");
    case D::network:
        return translate("Networking");
    case D::snapshots:
        return translate("Snapshots");
    }
    // Reached only by a value that matches no case; the raw name stands in for a title.
    return std::string(toRaw(destination));
}

std::string_view symbol(WorkspaceDestination destination) {
    return traits(destination).symbol;
}

DestinationTint tint(WorkspaceDestination destination) {
    return traits(destination).tint;
}

std::optional<EventCategory> category(WorkspaceDestination destination) {
    return traits(destination).category;
}

bool isMemoryDestination(WorkspaceDestination destination) {
    return destination == WorkspaceDestination::files ||
           destination == WorkspaceDestination::downloads ||
           destination == WorkspaceDestination::clipboard;
}

bool isSystemFilter(WorkspaceDestination destination) {
    return traits(destination).systemFilter;
}

// Goes by the activity record alone and ignores the event's category.
bool isDeviceActivity(const Event& event) {
    if (!event.systemActivity) {
        return false;
    }
    const auto kind = event.systemActivity->kind;
    return kind == SystemActivity::Kind::volumeChanged ||
           kind == SystemActivity::Kind::displayChanged ||
           kind == SystemActivity::Kind::bluetoothChanged;
}

bool includes(WorkspaceDestination destination, const Event& event) {
    using D = WorkspaceDestination;
    switch (destination) {
    case D::timeline:
        // Ordinary events pass, but of those with a memory record only application launches and
        // closings do.
        return !event.memory || event.memory->kind == MemoryRecord::Kind::appLaunched ||
               event.memory->kind == MemoryRecord::Kind::appClosed;
    case D::macActivity:
        // Keeps system activity and devices apart: a volumeChanged event of the system category
        // shows under devices and not here.
        return event.category == EventCategory::system && !isDeviceActivity(event);
    case D::devices:
        return isDeviceActivity(event);
    case D::snapshots:
        return true;
    default:
        // The destinations that get here all have a category. One without would match nothing,
        // since an empty optional equals no category.
        return event.category == category(destination);
    }
}

const std::vector<DestinationGroup>& destinationGroups() {
    using D = WorkspaceDestination;
    // Built at the first call and kept, so the titles are translated once and don't follow a later
    // change of language. Snapshots are in neither group.
    static const std::vector<DestinationGroup> groups = {
        {translate("Your Computer"),
         {D::timeline, D::applications, D::storage, D::background, D::macActivity, D::devices,
          D::network, D::folderSizes}},
        {translateInContext("sidebar group", "Activity"), {D::files, D::downloads, D::clipboard}},
    };
    return groups;
}

} // namespace kestrune
