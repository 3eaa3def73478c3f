#pragma once

#include "app/platform/Icons.h"
#include "app/ui/inspector/DetailRowView.h"
#include "app/ui/kit/PathActions.h"
#include "core/journal/Event.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <set>
#include <string>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace kestrune {

struct Snapshot;

// What a person changed in an inspector, carried over when it is made again for the same event.
struct EventDetailViewState {
    int scroll = 0;
    std::set<std::string> opened;
};

// The inspector of one event, in one scrolling column: header with the close button, symbol,
// title and subtitle, path with its actions, the context section, one block per change and the
// identifier with a copy button. The constructor builds the change blocks of the first screen, so
// a selection is painted in one frame; the rest come in short steps once that frame is shown,
// so an event with thousands of changes never holds the main thread up.
class EventDetail final : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        Event event;
        // The latest snapshot, read only while the constructor runs.
        const Snapshot* latest = nullptr;
        bool isStateComparison = false;
        std::function<void(FolderSize before, FolderSize after)> inspectFolder;
        std::function<void()> close;
        // Path actions and the copy of the identifier; absent, neither is offered.
        std::optional<PathActionServices> services;
    };

    explicit EventDetail(Inputs inputs, QWidget* parent = nullptr,
                         const Icons& icons = standardIcons());

    const Event& event() const { return event_; }
    QLabel* sectionTitle() const { return sectionTitle_; }
    QToolButton* closeButton() const { return close_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // True once every change block is built.
    bool isComplete() const { return next_ >= blocks_.size(); }

    EventDetailViewState viewState() const;
    // Opens the same groups and, once every block is built, scrolls to the same place.
    void restoreViewState(const EventDetailViewState& state);
    // Hides the inspector and deletes it in steps, a built step of change blocks a turn and the
    // rest last, so leaving an event of thousands of changes never holds the main thread up.
    // Nothing is deleted before the next turn: a click inside may be what replaced it.
    void dismiss();

signals:
    void completed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // One step: change blocks until `mostRows` rows or the step's time are made, at least one.
    void buildSome(int mostRows);
    void finish();
    void applyScroll();
    void dismantleSome();

    Event event_;
    std::function<void()> close_action_;
    std::optional<PathActionServices> services_;
    DetailRowContext context_;
    std::vector<DetailRows> blocks_;
    // The block the next step goes on with, and its first row not yet made.
    std::size_t next_ = 0;
    std::size_t nextRow_ = 0;
    bool dismissed_ = false;
    // The widgets of the steps built so far, in order.
    std::vector<QWidget*> batches_;
    std::optional<int> pendingScroll_;
    // Whether opening or closing a group gives up the place carried over.
    bool groupsWatched_ = false;
    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    QVBoxLayout* changes_;
    QLabel* sectionTitle_ = nullptr;
    QToolButton* close_ = nullptr;
};

} // namespace kestrune
