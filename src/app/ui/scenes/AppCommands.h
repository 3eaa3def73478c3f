#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kestrune {

class AppModel;

// The commands of the File menu. A plain presenter: the menu shows items() and calls trigger();
// enablement is read from the model each time the menu is shown or a shortcut is pressed.
class AppCommands {
public:
    enum class Command {
        searchHistory,
        findInHistory,
        saveSnapshot,
        exportHistory,
        checkForChanges
    };

    struct Item {
        Command command;
        std::string title;
        // In QKeySequence's portable text form; empty for none.
        std::string shortcut;
        friend bool operator==(const Item&, const Item&) = default;
    };

    // `search` absent: there is no search panel, and "Search History…" is left out.
    AppCommands(AppModel& model, std::function<void()> search);

    std::vector<Item> items() const;
    bool enabled(Command command) const;
    // Runs the command; the two capture commands start the model's work and return at once.
    void trigger(Command command);

private:
    AppModel& model_;
    std::function<void()> search_;
};

} // namespace kestrune
