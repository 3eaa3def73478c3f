#pragma once

#include "app/model/HistorySearch.h"
#include "app/platform/GlobalShortcut.h"
#include "app/platform/Pasteboard.h"
#include "app/ui/history/HistorySearchView.h"
#include "app/ui/kit/PathActions.h"
#include "core/journal/Event.h"

#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace kestrune {

class AppModel;

// The one entry point into the whole history from anywhere: the global shortcut Ctrl+Shift+Space,
// the "Search History…" commands and the bus's ShowSearch bring up a small panel in front of
// every window. Opening an event there hands it to the model, hides the panel and brings the main
// window forward. One per run; bound to the main thread.
class HistorySearchController final : public HistorySearch {
    Q_OBJECT

public:
    // `shortcut` absent: the desktop's; `pasteboard` absent: the system's.
    explicit HistorySearchController(AppModel& model,
                                     std::unique_ptr<GlobalShortcut> shortcut = nullptr,
                                     std::unique_ptr<Pasteboard> pasteboard = nullptr);
    ~HistorySearchController() override;

    // Once per run: a second call, also after a failure, does nothing.
    void registerShortcut() override;
    bool shortcutAvailable() const override;
    void stop() override;
    // Makes the panel the first time, puts a fresh search into it, centres it on the screen under
    // the pointer and brings it to the front; on show already, the search starts over.
    void show() override;
    // Makes the panel, its window and the view of the next showing without showing them, so that
    // the first showing costs no more than a later one; nothing once the panel exists.
    void prepare();
    // Prepares the first time the event loop is idle after `delay`, when no person waits on it.
    void prepareWhenIdle(std::chrono::milliseconds delay);

    // Brings the main window forward; by default the application's request for it, which also
    // makes the window the first time.
    void setOpenMain(std::function<void()> openMain) { openMain_ = std::move(openMain); }
    // The path actions a result's context menu offers, from the next showing; none by default.
    void setPathActions(PathActionServices services) { pathActions_.emplace(services); }

    QWidget* panel() const { return panel_; }
    HistorySearchView* view() const { return view_; }

protected:
    // Ctrl+Shift+Space in one of the application's windows shows the panel and goes no further.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void open(const Event& event);
    void hidePanel();
    void makePanel();
    void makeView();

    AppModel& model_;
    std::unique_ptr<GlobalShortcut> shortcut_;
    std::unique_ptr<Pasteboard> pasteboard_;
    std::function<void()> openMain_;
    std::optional<PathActionServices> pathActions_;
    QPointer<QWidget> panel_;
    QPointer<HistorySearchView> view_;
    bool registered_ = false;
    // The view was made ahead of a showing and never shown: its query is still empty.
    bool viewUnshown_ = false;
};

} // namespace kestrune
