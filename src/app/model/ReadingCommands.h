#pragma once

#include <string>
#include <vector>

namespace kestrune {

class AppModel;

// The listing-text commands of the View menu. A plain presenter: the menu shows items() and calls
// trigger() with an item's index; the items' enablement follows the model's text size, so the
// menu rebuilds them when listingTextSizeChanged fires.
class ReadingCommands {
public:
    struct Item {
        std::string title;
        // In QKeySequence's portable text form, the first the one the menu shows.
        std::vector<std::string> shortcuts;
        bool enabled = true;
        friend bool operator==(const Item&, const Item&) = default;
    };

    explicit ReadingCommands(AppModel& model) : model_(model) {}

    std::vector<Item> items() const;
    // Runs the item's action; an index out of range does nothing.
    void trigger(std::size_t index);

private:
    AppModel& model_;
};

} // namespace kestrune
