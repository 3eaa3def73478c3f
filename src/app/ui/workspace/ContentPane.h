#pragma once

#include "app/platform/Icons.h"
#include "app/ui/kit/PathActions.h"
#include "app/ui/workspace/HistoryPaneState.h"
#include "app/ui/workspace/HostedViews.h"

#include <QWidget>

class QAbstractButton;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace kestrune {

class AppModel;
class HistoryListView;
class SearchField;
class StorageOverviewPane;
class WorkspaceEmptyState;
class WorkspaceViewState;

// The main window's middle column: the memory pane for the remembered destinations, else the
// history pane with its header, state content and summary bar. It keeps no state of its own and
// follows the model's published changes.
class ContentPane final : public QWidget {
    Q_OBJECT

public:
    ContentPane(AppModel& model, WorkspaceViewState& view, PathActionServices services,
                HostedViews hosted, QWidget* parent = nullptr,
                const Icons& icons = standardIcons());

    HistoryPaneState historyState() const { return state_; }
    bool showsMemory() const;
    HistoryListView* historyList() const { return list_; }
    SearchField* historySearch() const { return historySearch_; }
    SearchField* memorySearch() const { return memorySearch_; }
    QLabel* summary() const { return summary_; }
    QWidget* snapshotPicker() const { return picker_; }
    QWidget* historyTimeWindow() const { return historyTimeWindow_; }
    WorkspaceEmptyState* emptyState() const { return empty_; }
    // The Storage view's chart and "Grew the most", shown above its list.
    StorageOverviewPane* storageOverview() const { return storageOverview_; }

private:
    QWidget* buildHistoryPane();
    QWidget* buildMemoryPane();
    QWidget* buildSummaryBar();
    QWidget* buildSnapshotPicker();
    void refresh();
    void showEmptyState();

    AppModel& model_;
    WorkspaceViewState& view_;
    PathActionServices services_;
    HostedViews hosted_;
    const Icons& icons_;
    HistoryPaneState state_ = HistoryPaneState::empty;

    QStackedWidget* panes_ = nullptr;
    QWidget* historyPane_ = nullptr;
    QWidget* memoryPane_ = nullptr;
    QVBoxLayout* memoryLayout_ = nullptr;
    QWidget* memoryView_ = nullptr;
    SearchField* historySearch_ = nullptr;
    SearchField* memorySearch_ = nullptr;
    QWidget* historyTimeWindow_ = nullptr;
    QWidget* picker_ = nullptr;
    QAbstractButton* timelineMode_ = nullptr;
    QAbstractButton* statesMode_ = nullptr;
    QStackedWidget* states_ = nullptr;
    QWidget* comparing_ = nullptr;
    QWidget* noSnapshot_ = nullptr;
    QWidget* emptyHolder_ = nullptr;
    WorkspaceEmptyState* empty_ = nullptr;
    HistoryListView* list_ = nullptr;
    QLabel* summary_ = nullptr;
    StorageOverviewPane* storageOverview_ = nullptr;
};

} // namespace kestrune
