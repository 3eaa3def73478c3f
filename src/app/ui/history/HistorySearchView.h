#pragma once

#include "app/ui/kit/PathActions.h"
#include "core/journal/Event.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace kestrune {

class AppModel;
class HistorySearchSession;
class Pasteboard;
class WorkspaceEmptyState;

// The content of the search panel: one field over all recorded history, up to 40 matching events
// newest first, the arrow keys to move, Return or a double click to open one, Escape to close.
// It neither hides the panel nor navigates: it calls `activate` and `dismiss`. Made afresh for
// every showing, so each starts with an empty query. Bound to the main thread.
class HistorySearchView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 580;
    static constexpr int panelHeight = 420;

    // `pasteboard` receives "Copy event"; it must outlive the view.
    HistorySearchView(AppModel& model, std::function<void(const Event&)> activate,
                      std::function<void()> dismiss, Pasteboard& pasteboard,
                      QWidget* parent = nullptr);
    ~HistorySearchView() override;

    HistorySearchSession& session() const { return *session_; }
    QLineEdit* searchField() const { return field_; }
    // The row widgets on show, in order.
    QList<QWidget*> rows() const;
    QLabel* footer() const { return footer_; }
    // What a result's context menu offers besides "Copy event": the path actions on `services`
    // (Show in File Manager, Preview, Copy Path) for an event with a path; none by default.
    void setPathActions(const std::optional<PathActionServices>& services) {
        // The services hold references: made anew, never assigned.
        pathActions_.reset();
        if (services) {
            pathActions_.emplace(*services);
        }
    }
    WorkspaceEmptyState* emptyState() const { return empty_; }
    // What the results area shows: 0 progress, 1 list, 2 empty state.
    int shownArea() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    // Lays the rows out in the results' order, keeping the rows of results still shown and making
    // at most `most` new ones; false while rows are still to be made.
    bool placeRows(std::size_t most);
    // Places the rows a hidden panel still lacks, a few each turn.
    void continueRows();
    // Paints a hidden panel off screen, then the rows that fill its height, a row a turn: its
    // first showing then finds the fonts loaded, their glyphs drawn and the symbols made, which
    // took it most of a frame.
    void warmUpNextRow();
    void paintOffScreen(QWidget& widget);
    void markSelection();
    void scrollToSelection();
    void showMenu(const Event& event, QPoint at);

    AppModel& model_;
    std::function<void(const Event&)> activate_;
    std::function<void()> dismiss_;
    Pasteboard& pasteboard_;
    std::optional<PathActionServices> pathActions_;
    std::unique_ptr<HistorySearchSession> session_;
    QLineEdit* field_ = nullptr;
    QStackedLayout* area_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    WorkspaceEmptyState* empty_ = nullptr;
    QLabel* footer_ = nullptr;
    // The results the rows are for, by id, and whether some of their rows are still to be made.
    std::vector<std::string> shownIds_;
    bool rowsPending_ = false;
    // How many rows have been painted off screen, and whether the next is on its way.
    int rowsWarmedUp_ = 0;
    int warmedHeight_ = 0;
    bool warmingUp_ = false;
};

} // namespace kestrune
