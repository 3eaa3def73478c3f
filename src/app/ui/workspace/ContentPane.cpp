/*
 * Builds the column's two panes, history and memory, and switches between them as the model's
 * workspace changes. The constructor connects the model's change signals to refresh(), which sets
 * the whole display anew from the model: the pane, the header's control, the list, the page shown
 * in its place and the summary. Input goes the other way: the picker's clicks change the model,
 * and focus changes and the coverage button go to the view state. The memory view exists only
 * while a memory destination is open.
 */
#include "app/ui/workspace/ContentPane.h"

#include "app/model/AppModel.h"
#include "app/platform/Translated.h"
#include "app/ui/kit/AdaptiveTint.h"
#include "app/ui/kit/Divider.h"
#include "app/ui/kit/EventContextMenu.h"
#include "app/ui/kit/SegmentedControl.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/kit/WorkspaceEmptyState.h"
#include "app/ui/storage/StorageOverviewPane.h"
#include "app/ui/workspace/HistoryListView.h"
#include "app/ui/workspace/SearchField.h"
#include "app/ui/workspace/WorkspaceViewState.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrune {

namespace {

QFrame* divider(QWidget* parent) {
    return dividerLine(QFrame::HLine, parent);
}

// The constructor makes the row the header's own layout. Both headers and the summary bar use it,
// so their contents share the same side margins of 12.
QHBoxLayout* headerRow(QWidget* header, int spacing) {
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(spacing);
    return row;
}

} // namespace

// The model, the view state and the icons are held by reference and must outlive the pane.
ContentPane::ContentPane(AppModel& model, WorkspaceViewState& view, PathActionServices services,
                         HostedViews hosted, QWidget* parent, const Icons& icons)
    : QWidget(parent), model_(model), view_(view), services_(services), hosted_(std::move(hosted)),
      icons_(icons), panes_(new QStackedWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panes_);
    // Both panes are built before any signal is connected, because refresh() uses their widgets
    // without checking for null.
    historyPane_ = buildHistoryPane();
    memoryPane_ = buildMemoryPane();
    panes_->addWidget(historyPane_);
    panes_->addWidget(memoryPane_);

    // The braced list has one element type, so a signal added here must have the same signature as
    // the others.
    for (auto signal : {&AppModel::presentationChanged, &AppModel::workspaceChanged,
                        &AppModel::isComparingChanged, &AppModel::activeBaselineIDChanged,
                        &AppModel::systemFiltersChanged, &AppModel::snapshotViewModeChanged,
                        &AppModel::navigationChanged}) {
        connect(&model_, signal, this, &ContentPane::refresh);
    }
    connect(list_, &HistoryListView::eventMenuRequested, this,
            [this](const Event& event, QPoint at) {
                EventContextMenu::popUp(event, services_, at, this);
            });
    // The first fill; without it the pane would show its unfilled start state until the model next
    // changed.
    refresh();
}

bool ContentPane::showsMemory() const {
    return panes_->currentWidget() == memoryPane_;
}

QWidget* ContentPane::buildHistoryPane() {
    auto* pane = new QWidget(this);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(pane);
    header->setFixedHeight(40);
    auto* row = headerRow(header, 8);
    historySearch_ = new SearchField(model_, header);
    row->addWidget(historySearch_, 1);
    // The picker and the time window share this place in the row; refresh() shows at most one of
    // them.
    picker_ = buildSnapshotPicker();
    row->addWidget(picker_);
    historyTimeWindow_ = hosted_.timeWindow(model_, header);
    row->addWidget(historyTimeWindow_);
    column->addWidget(header);
    column->addWidget(divider(pane));
    storageOverview_ = new StorageOverviewPane(model_, pane);
    // Hidden explicitly, since a child is otherwise shown along with its parent. While hidden, the
    // overview also puts off its charting and ranking until refresh() shows it for the storage
    // destination.
    storageOverview_->hide();
    column->addWidget(storageOverview_);

    // One page for each state that refresh() can choose. The stack takes the stretch below, so it
    // gets the height that the header, the overview and the summary bar leave.
    states_ = new QStackedWidget(pane);
    comparing_ = new QWidget(states_);
    auto* progress = new QVBoxLayout(comparing_);
    progress->addStretch(1);
    auto* bar = new QProgressBar(comparing_);
    // An empty range makes Qt show a busy bar, with no share of the work done.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(160);
    progress->addWidget(bar, 0, Qt::AlignHCenter);
    progress->addWidget(new QLabel(translated(comparingText), comparing_), 0, Qt::AlignHCenter);
    progress->addStretch(1);
    // Its texts do not depend on the model, so this page is built once, unlike the empty state.
    noSnapshot_ =
        new WorkspaceEmptyState("flag", translated(noSnapshotTitle), translated(noSnapshotDetail),
                                colourOf(tint(WorkspaceDestination::snapshots)), states_);
    // A lasting page for the empty state, whose widget showEmptyState() replaces inside it without
    // touching the stack.
    emptyHolder_ = new QWidget(states_);
    auto* emptyLayout = new QVBoxLayout(emptyHolder_);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    list_ = new HistoryListView(model_, states_);
    for (QWidget* state : {comparing_, noSnapshot_, emptyHolder_, static_cast<QWidget*>(list_)}) {
        states_->addWidget(state);
    }
    column->addWidget(states_, 1);
    column->addWidget(divider(pane));
    column->addWidget(buildSummaryBar());

    connect(historySearch_, &SearchField::searchFocusedChanged, &view_,
            &WorkspaceViewState::setSearchFocused);
    connect(list_, &HistoryListView::historyFocusedChanged, &view_,
            &WorkspaceViewState::setHistoryFocused);
    return pane;
}

QWidget* ContentPane::buildSnapshotPicker() {
    auto* picker = new SegmentedControl(this);
    picker->setAccessibleName(translated("Snapshot view"));
    picker->setFont(Typography::font(11));
    picker->setFixedSize(210, 24);
    const auto segment = [&](SnapshotViewMode mode, const QString& title) {
        QAbstractButton* button = picker->addSegment(title);
        // A click only sets the mode in the model. Its change signal brings refresh(), which
        // checks the matching segment, so a mode set elsewhere shows here too. The mode is
        // captured by value because the connection outlives this function.
        connect(button, &QAbstractButton::clicked, &model_,
                [this, mode] { model_.setSnapshotViewMode(mode); });
        return button;
    };
    timelineMode_ = segment(SnapshotViewMode::timeline, translated("Timeline"));
    statesMode_ = segment(SnapshotViewMode::states, translated("Compare States"));
    return picker;
}

// Builds the header alone. The layout is kept in a member because refresh() adds the memory view
// below the header when a memory destination is first opened.
QWidget* ContentPane::buildMemoryPane() {
    auto* pane = new QWidget(this);
    memoryLayout_ = new QVBoxLayout(pane);
    memoryLayout_->setContentsMargins(0, 0, 0, 0);
    memoryLayout_->setSpacing(0);
    auto* header = new QWidget(pane);
    header->setMinimumHeight(40);
    auto* row = headerRow(header, 6);
    memorySearch_ = new SearchField(model_, header);
    row->addWidget(memorySearch_, 1);
    row->addWidget(hosted_.timeWindow(model_, header));
    memoryLayout_->addWidget(header);
    memoryLayout_->addWidget(divider(pane));
    // Both search fields report to the same view state, so it need not know which pane is shown.
    connect(memorySearch_, &SearchField::searchFocusedChanged, &view_,
            &WorkspaceViewState::setSearchFocused);
    return pane;
}

QWidget* ContentPane::buildSummaryBar() {
    auto* bar = new QWidget(historyPane_);
    bar->setFixedHeight(28);
    auto* row = headerRow(bar, 6);
    // The bar's texts and the button's symbol are all secondary.
    tint(*bar, QPalette::WindowText, Theme::secondaryText);
    summary_ = new QLabel(bar);
    // Left to itself, a label guesses from the text whether it is rich text; this shows it as
    // written.
    summary_->setTextFormat(Qt::PlainText);
    summary_->setFont(Typography::font(10));
    row->addWidget(summary_);
    row->addStretch(1);
    auto* coverage = new QToolButton(bar);
    coverage->setObjectName("coverageButton");
    coverage->setText(translated(coverageTitle));
    setPlainToolTip(*coverage, translated(coverageToolTip));
    coverage->setAutoRaise(true);
    coverage->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    coverage->setIconSize(QSize(11, 11));
    coverage->setFont(Typography::font(10));
    // The button draws its text in the ButtonText role, which the bar's WindowText tint does not
    // cover.
    tint(*coverage, QPalette::ButtonText, Theme::secondaryText);
    keepSymbolIcon(*coverage, "info.circle", 11, icons_);
    row->addWidget(coverage);
    connect(coverage, &QToolButton::clicked, &view_, [this] { view_.setCoveragePresented(true); });
    return bar;
}

// Runs for every connected model signal, so it must be fit to repeat at any time. A memory
// destination returns early: the history widgets, state_ and the summary then keep what they last
// held until a history destination is opened.
void ContentPane::refresh() {
    const WorkspaceDestination destination = model_.workspace();
    if (isMemoryDestination(destination)) {
        // One view while the destination moves among the memory ones: it keeps its sort.
        if (!memoryView_) {
            memoryView_ = hosted_.memoryHistory(model_, destination, memoryPane_);
            memoryLayout_->addWidget(memoryView_, 1);
        }
        panes_->setCurrentWidget(memoryPane_);
        return;
    }
    if (memoryView_) {
        // Coming back makes a new one. Later: the view may be running the click that navigated.
        memoryLayout_->removeWidget(memoryView_);
        // The view stays a child of the memory pane until the event loop deletes it, and it no
        // longer has a place in the layout, so it is hidden at once.
        memoryView_->hide();
        memoryView_->deleteLater();
        // Cleared now, so that a return to a memory destination before the deletion makes a new
        // view instead of reusing the dying one.
        memoryView_ = nullptr;
    }
    panes_->setCurrentWidget(historyPane_);
    storageOverview_->setVisible(destination == WorkspaceDestination::storage);
    // Read once for both the header's control and the page below, so the two agree.
    const bool hasBaseline = model_.activeBaselineID().has_value();
    const HistoryHeaderControl control = historyHeaderControl(destination, hasBaseline);
    picker_->setVisible(control == HistoryHeaderControl::snapshotPicker);
    historyTimeWindow_->setVisible(control == HistoryHeaderControl::timeWindow);
    (model_.snapshotViewMode() == SnapshotViewMode::timeline ? timelineMode_ : statesMode_)
        ->setChecked(true);

    // The rebuild comes first, because the count read from the list's rows decides the page and
    // goes into the summary.
    list_->rebuild();
    const auto visible = static_cast<std::int64_t>(list_->rows().rows().visibleEvents.size());
    state_ = historyPaneState(model_.isComparing(), destination, hasBaseline, visible == 0);
    switch (state_) {
    case HistoryPaneState::comparing:
        states_->setCurrentWidget(comparing_);
        break;
    case HistoryPaneState::noSnapshot:
        states_->setCurrentWidget(noSnapshot_);
        break;
    case HistoryPaneState::empty:
        showEmptyState();
        states_->setCurrentWidget(emptyHolder_);
        break;
    case HistoryPaneState::list:
        states_->setCurrentWidget(list_);
        break;
    }
    // Set whichever page is shown; with no visible rows the text is made from a count of 0.
    summary_->setText(
        QString::fromStdString(historySummaryText(model_.isStateComparison(), visible)));
}

// Makes the empty state afresh on each refresh that ends in it, as its symbol, title, explanation
// and tint come from the model's present state. A pointer taken from emptyState() is therefore
// good only until the next such refresh. The widget also stays when another page is shown, so
// historyState(), not a non-null emptyState(), tells whether the pane is empty.
void ContentPane::showEmptyState() {
    // Null on the first call, which delete allows; later, Qt takes the deleted widget out of the
    // holder's layout by itself.
    delete empty_;
    const WorkspaceDestination destination = model_.workspace();
    empty_ = new WorkspaceEmptyState(std::string(symbol(destination)),
                                     QString::fromStdString(model_.emptyTimelineTitle()),
                                     QString::fromStdString(model_.emptyTimelineExplanation()),
                                     colourOf(tint(destination)), emptyHolder_);
    emptyHolder_->layout()->addWidget(empty_);
}

} // namespace kestrune
