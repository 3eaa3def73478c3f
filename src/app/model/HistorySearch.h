#pragma once

#include <memory>

namespace kestrune {

class AppModel;

// What the delegate needs of the history search: the global shortcut that shows its panel, and
// the stop at termination. Bound to the main thread.
class HistorySearch {
public:
    HistorySearch() = default;
    virtual ~HistorySearch() = default;
    HistorySearch(const HistorySearch&) = delete;
    HistorySearch& operator=(const HistorySearch&) = delete;

    // Registers the global shortcut; a failure shows in shortcutAvailable().
    virtual void registerShortcut() = 0;
    virtual bool shortcutAvailable() const = 0;
    // Unregisters the shortcut and closes the panel.
    virtual void stop() = 0;

    // Until the search panel exists: no shortcut is registered, so none is available.
    static std::unique_ptr<HistorySearch> unavailable(AppModel& model);
};

} // namespace kestrune
