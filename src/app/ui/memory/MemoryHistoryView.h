#pragma once

#include "app/model/WorkspaceDestination.h"
#include "app/platform/Icons.h"
#include "app/ui/kit/PathActions.h"
#include "app/ui/memory/MemoryHistoryRows.h"

#include <QAbstractListModel>
#include <QListView>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace kestrune {

class AppModel;
class ClipboardHistoryRow;
class ClipboardRowColumn;
class CompactChoiceMenu;
class EventRowDelegate;
class HistoryFilterChips;
class MemoryHistory;
class WorkspaceEmptyState;

// The file rows as the event row delegate draws them: a day header before each group that has a
// day, then the group's rows. Each row's event is made when it is first drawn.
class MemoryFileListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    explicit MemoryFileListModel(QObject* parent = nullptr);

    void rebuild(const std::vector<MemoryRowGroup>& groups, WorkspaceDestination destination,
                 std::string sort, Date now);
    void setSelectedId(std::optional<std::string> id);

    // The list row of the record with this id, or -1.
    int rowOf(std::string_view recordId) const;
    // The memory row at a list row; null for a header.
    const MemoryRow* memoryRowAt(int row) const;
    // The event the row shows; valid until the events of madeCount other rows are asked for.
    const Event* eventAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Entry {
        std::optional<MemoryRow> row; // none: a header
        std::string headerDate;
        std::string headerCount;
    };
    // The events of the rows last asked for, reused round the ring, each written over the one
    // before so that its strings keep their storage: the delegate reads an event only while it
    // measures or paints its row, and 10,000 events of their own would hold tens of megabytes for
    // rows off screen.
    struct Made {
        int row = -1;
        Event event;
    };
    static constexpr std::size_t madeCount = 64;

    std::vector<Entry> entries_;
    mutable std::vector<Made> made_;
    mutable std::vector<int> madeOfRow_;
    mutable std::size_t nextMade_ = 0;
    // Made by each rebuild.
    std::unique_ptr<icu::TimeZone> zone_;
    WorkspaceDestination destination_ = WorkspaceDestination::files;
    std::string sort_;
    std::optional<std::string> selectedId_;
};

// The list of the file destinations; keys and clicks go to the view.
class MemoryFileList final : public QListView {
    Q_OBJECT

public:
    explicit MemoryFileList(QWidget* parent = nullptr);

    MemoryFileListModel& rows() { return rows_; }
    EventRowDelegate& delegate() { return *delegate_; }
    void keyboardSearch(const QString&) override {}
    // Lays the rows out again for new rows: the first screen at once, the rest in batches.
    void relayout();
    void scrollToRow(int row);

signals:
    void rowClicked(int row);
    void rowDoubleClicked(int row);
    void rowMenuRequested(int row, QPoint globalPosition);
    // A key the list does not handle itself; accept it to keep it.
    void keyPressed(QKeyEvent* event);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void updateRowWidth();

    MemoryFileListModel rows_;
    EventRowDelegate* delegate_;
};

// The list pane of the remembered files, downloads and clipboard: chips with the sort menu or
// the clipboard switch, the rows or an empty state, and a footer. Its filter, sort and focus are
// its own; it keeps them while the workspace moves among the three destinations (the filter goes
// back to "All" at each move), and the selection lives in the model. Reads the archive; writes
// only the selection and the clipboard switch.
class MemoryHistoryView final : public QWidget {
    Q_OBJECT

public:
    // `services`: the path actions and previews; absent, rows offer none.
    MemoryHistoryView(AppModel& model, WorkspaceDestination destination,
                      std::optional<PathActionServices> services, QWidget* parent = nullptr,
                      const Icons& icons = standardIcons());

    WorkspaceDestination destination() const { return destination_; }
    void setDestination(WorkspaceDestination destination);
    const std::string& filter() const { return filter_; }
    void setFilter(std::string filter);
    const std::string& sort() const { return sort_; }
    void setSort(std::string sort);

    // The rows shown, in order; valid until the archive changes.
    const std::vector<MemoryRow>& rows() const { return rows_; }
    // Whether rows for a newer search are still to come; the shown ones stay until they do.
    bool rowsPending() const { return rowsPending_; }
    // Moves the selection by one row (+1 or −1), without wrapping, and scrolls to it.
    void moveSelection(int offset);
    // Return and Space; true when handled.
    bool activateSelection();
    bool previewSelection();

    HistoryFilterChips* chips() const { return chips_; }
    CompactChoiceMenu* sortMenu() const { return sortMenu_; }
    QCheckBox* recordClipboard() const { return recordClipboard_; }
    MemoryFileList* fileList() const { return fileList_; }
    QScrollArea* clipboardList() const { return clipList_; }
    // The clipboard rows made so far: those near the view, in order.
    std::vector<ClipboardHistoryRow*> clipboardRows() const;
    WorkspaceEmptyState* emptyState() const { return empty_; }
    QWidget* shownContent() const;
    QLabel* footer() const { return footer_; }
    QLabel* failureLine() const { return failure_; }
    // Why new clips are not kept (every place is pinned); shown with the clipboard list only.
    QLabel* clipboardNote() const { return note_; }
    bool historyFocused() const { return historyFocused_; }

signals:
    // New rows are shown.
    void rowsShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildHeader(QVBoxLayout& column);
    void buildLists(QVBoxLayout& column);
    void buildFooter(QVBoxLayout& column);
    void connectFileList();
    void followModel();
    void refreshHeader();
    void refreshState();
    // The rows of the current query at once.
    void refreshRows();
    // The rows of a new search, scanned on the pool; those shown stay until they come.
    void searchRows();
    MemoryRowsQuery currentQuery() const;
    void archiveChanged();
    void showRows(ScannedMemoryRows scanned);
    void showClipboardRows();
    void selectionChanged();
    void select(const MemoryRow& row);
    std::optional<std::string> selectedRecordId() const;
    void scrollToRecord(const std::string& id);
    void requestScroll();
    bool handleKey(QKeyEvent* event);
    void setHistoryFocused(bool focused);
    void preview(const std::string& path);

    AppModel& model_;
    MemoryHistory& memory_;
    std::optional<PathActionServices> services_;
    const Icons& icons_;
    WorkspaceDestination destination_;
    std::string filter_ = "All";
    std::string sort_{toRaw(FileHistorySort::latestActivity)};
    bool historyFocused_ = false;
    // The archive the rows point into, kept until the rows of a newer one are shown.
    std::shared_ptr<const std::vector<MemoryRecord>> records_;
    std::shared_ptr<MemoryRowsIndex> index_ = std::make_shared<MemoryRowsIndex>();
    // Archive changes with more new search texts than this fold them on the background pool.
    static constexpr std::size_t foldedAside = 256;
    std::uint64_t indexGeneration_ = 0;
    bool indexFolding_ = false;
    std::vector<MemoryRow> rows_;
    // Raised by every refresh of the rows: a scan of an older query or archive is dropped.
    std::uint64_t rowsGeneration_ = 0;
    bool rowsPending_ = false;
    // The day the shown rows' headers were named on.
    Date rowsDay_;
    std::uint64_t scrollGeneration_ = 0;

    QWidget* header_ = nullptr;
    HistoryFilterChips* chips_ = nullptr;
    CompactChoiceMenu* sortMenu_ = nullptr;
    QCheckBox* recordClipboard_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* emptyHolder_ = nullptr;
    WorkspaceEmptyState* empty_ = nullptr;
    std::string emptyTexts_;
    MemoryFileList* fileList_ = nullptr;
    QScrollArea* clipList_ = nullptr;
    ClipboardRowColumn* clipRows_ = nullptr;
    QLabel* failure_ = nullptr;
    QLabel* footer_ = nullptr;
    QLabel* note_ = nullptr;
};

} // namespace kestrune
