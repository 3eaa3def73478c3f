/*
 * Offers the File menu's commands as plain data and runs them on the model. items gives titles and
 * shortcuts in menu order, enabled judges a command by the model's state at that moment, and
 * trigger asks enabled again before it acts, so a command drawn as available earlier is dropped if
 * it no longer is.
 */
#include "app/ui/scenes/AppCommands.h"

#include "app/model/AppModel.h"
#include "app/ui/kit/ApplicationRequests.h"
#include "core/platform/Translate.h"

namespace kestrune {

AppCommands::AppCommands(AppModel& model, std::function<void()> search)
    : model_(model), search_(std::move(search)) {}

std::vector<AppCommands::Item> AppCommands::items() const {
    std::vector<Item> items;
    if (search_) {
        items.push_back({Command::searchHistory, translate("Search History…"), ""});
    }
    items.push_back({Command::findInHistory, translate("Find in History"), "Ctrl+F"});
    items.push_back({Command::saveSnapshot, translate("Save Snapshot"), "Ctrl+Shift+S"});
    items.push_back({Command::exportHistory, translate("Export History…"), "Ctrl+Shift+E"});
    items.push_back({Command::checkForChanges, translate("Check for Changes"), "Ctrl+R"});
    return items;
}

// Capturing needs a model that is idle and allowed to record. Exporting needs at least one event
// on show, no comparison, and no export report already there.
bool AppCommands::enabled(Command command) const {
    switch (command) {
    case Command::searchHistory:
        return static_cast<bool>(search_);
    case Command::findInHistory:
        return true;
    case Command::saveSnapshot:
    case Command::checkForChanges:
        return !model_.busy() && model_.canRecord();
    case Command::exportHistory:
        return !model_.presentation().events.empty() && !model_.isComparing() &&
               !model_.exportReport();
    }
    return false;
}

void AppCommands::trigger(Command command) {
    if (!enabled(command)) {
        return;
    }
    switch (command) {
    case Command::searchHistory:
        search_();
        break;
    case Command::findInHistory:
        // The search field belongs to another part of the interface, so the wish goes out as a
        // signal on the shared ApplicationRequests object, without touching the model.
        emit ApplicationRequests::shared().focusSearch();
        break;
    case Command::saveSnapshot: {
        // Runs on after this handle goes; the model decides whether the sheet opens.
        QCoro::Task<> saving = model_.beginSavedSnapshot();
        break;
    }
    case Command::exportHistory: {
        QCoro::Task<> exporting = model_.beginExport();
        break;
    }
    case Command::checkForChanges: {
        QCoro::Task<> scanning = model_.scan(false);
        break;
    }
    }
}

} // namespace kestrune
