#include "app/ui/workspace/DestinationTitles.h"

#include "core/platform/Translate.h"

namespace kestrune {

std::string shownTitle(WorkspaceDestination destination) {
    using D = WorkspaceDestination;
    switch (destination) {
    case D::timeline:
        return translate("Timeline");
    case D::files:
        return translate("Recent Files");
    case D::downloads:
        return translate("Downloads");
    case D::clipboard:
        return translateInContext("destination", "Clipboard");
    case D::applications:
        return translate("Applications");
    case D::storage:
        return translateInContext("destination", "Storage");
    case D::folderSizes:
        return translate("Folder Sizes");
    case D::background:
        return translateInContext("destination", "Background");
    case D::macActivity:
        return translate("System Activity");
    case D::devices:
        return translate("Devices");
    case D::network:
        return translate("Networking");
    case D::snapshots:
        return translate("Snapshots");
    }
    return std::string(displayTitle(destination));
}

std::string shownGroupTitle(std::string_view title) {
    // The groups' titles, as the model names them.
    for (const char* group : {translatable("Your Computer"), translatable("Activity")}) {
        if (title == group) {
            return translate(group);
        }
    }
    return std::string(title);
}

} // namespace kestrune
