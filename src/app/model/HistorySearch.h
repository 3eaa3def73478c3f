#pragma once

#include <QObject>

#include <memory>

namespace kestrune {

class AppModel;

// What the delegate and the windows need of the history search: the global shortcut that shows
// its panel, the panel itself, and the stop at termination. Bound to the main thread.
class HistorySearch : public QObject {
    Q_OBJECT

public:
    HistorySearch() = default;
    ~HistorySearch() override = default;

    // Registers the global shortcut; a failure shows in shortcutAvailable().
    virtual void registerShortcut() = 0;
    virtual bool shortcutAvailable() const = 0;
    // Unregisters the shortcut and closes the panel.
    virtual void stop() = 0;
    // Shows the search panel with an empty query; nothing where there is no panel.
    virtual void show() {}

    // No panel and no shortcut.
    static std::unique_ptr<HistorySearch> unavailable(AppModel& model);

signals:
    void shortcutAvailableChanged();
};

} // namespace kestrune
