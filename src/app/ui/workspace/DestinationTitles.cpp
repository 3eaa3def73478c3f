#include "app/ui/workspace/DestinationTitles.h"

#include "core/platform/Translate.h"

namespace kestrune {

std::string shownTitle(WorkspaceDestination destination) { return displayTitle(destination); }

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
