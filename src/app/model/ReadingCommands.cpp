/*
 * Builds the menu entries that change the listing text size and carries out the chosen one,
 * matching entry to action by position alone.
 */
#include "app/model/ReadingCommands.h"

#include "app/model/AppModel.h"
#include "core/platform/Translate.h"

namespace kestrune {

std::vector<ReadingCommands::Item> ReadingCommands::items() const {
    const std::int64_t size = model_.listingTextSize();
    const bool canIncrease = size < AppModel::maximumListingTextSize;
    // One item takes both increase keys: Ctrl+Shift+= is where keyboards put Ctrl++.
    return {
        {translate("Increase Listing Text"), {"Ctrl+=", "Ctrl+Shift+=", "Ctrl++"}, canIncrease},
        {translate("Decrease Listing Text"), {"Ctrl+-"}, size >= 14},
        {translate("Reset Listing Text Size"), {"Ctrl+0"}, true},
    };
}

// The cases follow the order of the list in items(), so inserting or moving an item there means
// renumbering here.
void ReadingCommands::trigger(std::size_t index) {
    switch (index) {
    case 0:
        model_.changeListingTextSize(1);
        break;
    case 1:
        model_.changeListingTextSize(-1);
        break;
    case 2:
        model_.setListingTextSize(AppModel::minimumListingTextSize);
        break;
    default:
        break;
    }
}

} // namespace kestrune
