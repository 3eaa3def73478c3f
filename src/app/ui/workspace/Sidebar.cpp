/*
 * Builds the window's left column once and then keeps it in step with the model. The constructor
 * stacks a scrolling list over a bottom part, connects refresh to the model's signals and runs it
 * once. A refresh turns the model's current state into plain row values through sidebarRows, hands
 * them to the row widgets and then fits the column's width, since new titles or counts can need
 * more room. Clicks go the other way: they change the model or call the navigation function, and
 * the rows' new look comes back through refresh. refresh uses widgets made by buildList and
 * buildBottom, so both must have run first.
 */
#include "app/ui/workspace/Sidebar.h"

#include "app/model/AppModel.h"
#include "app/model/ModelSignals.h"
#include "app/platform/Translated.h"
#include "app/ui/kit/AdaptiveTint.h"
#include "app/ui/kit/ApplicationRequests.h"
#include "app/ui/kit/CompactToolbarButton.h"
#include "app/ui/kit/Divider.h"
#include "app/ui/kit/ElidingLabel.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/SymbolView.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/workspace/SidebarRowButtons.h"
#include "app/ui/workspace/SidebarScanStatus.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrune {

namespace {

// Plain text is set explicitly because a QLabel otherwise guesses the format, and a text that
// looks like markup would be shown as rich text.
QLabel* secondaryLabel(const QString& text, qreal size, QFont::Weight weight, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Typography::font(size, weight));
    tint(*label, QPalette::WindowText, Theme::secondaryText);
    return label;
}

} // namespace

Sidebar::Sidebar(AppModel& model, std::function<void(WorkspaceDestination)> navigate,
                 QWidget* parent, const Icons& icons)
    : QWidget(parent), model_(model), navigate_(std::move(navigate)), icons_(icons) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The stretch of 1 gives the list all spare height, so the bottom part stays at the window's
    // lower edge at its own height.
    column->addWidget(buildList(), 1);
    column->addWidget(buildBottom());

    // Connected only once both parts exist, because refresh reaches into their widgets without
    // null checks.
    connectBusyChanges(model_, this, &Sidebar::refresh,
                       {&AppModel::workspaceChanged, &AppModel::systemFiltersChanged,
                        &AppModel::sidebarCountsChanged, &AppModel::journalChanged,
                        &AppModel::activeBaselineIDChanged, &AppModel::recordingModeChanged});
    refresh();
}

QWidget* Sidebar::buildList() {
    auto* scroll = new QScrollArea(this);
    list_ = scroll;
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The column's gradient shows through.
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(10, 12, 10, 12);
    list->setSpacing(18);

    for (const DestinationGroup& group : destinationGroups()) {
        auto* block = new QVBoxLayout;
        block->setSpacing(3);
        auto* heading = secondaryLabel(QString::fromStdString(groupHeading(group.title)), 10,
                                       QFont::DemiBold, content);
        heading->setContentsMargins(8, 0, 8, 3);
        block->addWidget(heading);
        for (WorkspaceDestination destination : group.destinations) {
            auto* row = new DestinationRowButton(content, icons_);
            // Kept by destination, so that refresh can hand each row its new values without
            // building the list again.
            destinationRows_[destination] = row;
            block->addWidget(row);
            // The destination is captured by value, as the loop variable is gone by the time of a
            // click. A system filter is switched in the model and leaves navigation alone; any
            // other destination goes through the window's navigation.
            connect(row, &QAbstractButton::clicked, this, [this, destination] {
                if (isSystemFilter(destination)) {
                    model_.toggleSystemFilter(destination);
                } else {
                    navigate_(destination);
                }
                refresh();
            });
        }
        list->addLayout(block);
    }

    auto* snapshots = new QVBoxLayout;
    snapshots->setSpacing(4);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(8, 0, 0, 0);
    header->addWidget(secondaryLabel(translated("SNAPSHOTS"), 10, QFont::DemiBold, content));
    header->addStretch(1);
    save_ = new CompactToolbarButton(QString(), "plus",
                                     {fixedColour(0xFFFFFF), Theme::snapshotControl, true, false},
                                     content, icons_);
    setPlainToolTip(*save_, translated("Save a new snapshot"));
    // The button has a symbol but an empty text, so a screen reader has only this name to read.
    save_->setAccessibleName(translated("Save snapshot"));
    connect(save_, &QAbstractButton::clicked, this, [this] {
        // Runs on by itself; the model checks again whether a snapshot may be saved.
        QCoro::Task<> saving = model_.beginSavedSnapshot();
    });
    header->addWidget(save_);
    snapshots->addLayout(header);
    // The rows get a layout of their own between the header and the empty note, so
    // refreshSnapshots can append a row without working out its position.
    snapshotsLayout_ = new QVBoxLayout;
    snapshotsLayout_->setSpacing(4);
    snapshots->addLayout(snapshotsLayout_);
    noSnapshots_ = secondaryLabel(translated("No saved snapshots"), 11, QFont::Normal, content);
    noSnapshots_->setContentsMargins(8, 8, 8, 8);
    snapshots->addWidget(noSnapshots_);
    list->addLayout(snapshots);
    list->addStretch(1);

    scroll->setWidget(content);
    // After setWidget, which turns the content's filling on.
    content->setAutoFillBackground(false);
    return scroll;
}

QWidget* Sidebar::buildBottom() {
    auto* bottom = new QWidget(this);
    auto* column = new QVBoxLayout(bottom);
    column->setContentsMargins(12, 12, 12, 12);
    // The status keeps its own gap below it, so that it takes no room while it shows nothing.
    column->setSpacing(0);
    status_ = new SidebarScanStatus(model_.scanProgress(), bottom);
    column->addWidget(status_);
    column->addWidget(dividerLine(QFrame::HLine, bottom));
    column->addSpacing(SidebarScanStatus::gapBelow);

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(7);
    nameRow->addWidget(new SymbolView("desktopcomputer", 13, Theme::accent, bottom, icons_));
    auto* name = new ElidingLabel(bottom);
    name->setTextFormat(Qt::PlainText);
    name->setFont(Typography::font(11));
    // With the Ignored policy the name's length asks for no width: the name takes what the symbol
    // and the gear leave over and is shortened to fit.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name_ = name;
    nameRow->addWidget(name_, 1);
    gear_ = new QToolButton(bottom);
    gear_->setAutoRaise(true);
    keepSymbolIcon(*gear_, "gearshape", 13, icons_);
    setPlainToolTip(*gear_, translated("Settings"));
    gear_->setAccessibleName(translated("Settings"));
    connect(gear_, &QToolButton::clicked, this,
            [] { emit ApplicationRequests::shared().openSettings(); });
    nameRow->addWidget(gear_);
    column->addLayout(nameRow);
    return bottom;
}

void Sidebar::setComputerName(const QString& name) {
    // The cast holds because buildBottom assigns an ElidingLabel to name_, which the header
    // declares as a plain QLabel. Whoever changes the widget there must change this line too.
    static_cast<ElidingLabel*>(name_)->setFullText(name);
}

// Returns null for a destination that has no row. The pointer stays owned by the widget tree.
DestinationRowButton* Sidebar::destinationRow(WorkspaceDestination destination) const {
    const auto found = destinationRows_.find(destination);
    return found == destinationRows_.end() ? nullptr : found->second;
}

void Sidebar::refresh() {
    // The values follow the field order of SidebarInputs; the last two are both bools, so swapping
    // them would still compile. The baselines go in by address and are read only during this call,
    // as the resulting rows hold their own copies.
    rows_ = sidebarRows({model_.workspace(), model_.systemFilters(), model_.sidebarCounts(),
                         &model_.journal().baselines, model_.activeBaselineID(), model_.busy(),
                         model_.canRecord()});
    for (const DestinationRowGroup& group : rows_.groups) {
        for (const DestinationRow& row : group.rows) {
            // at() throws for an unknown destination. That cannot come up while buildList and
            // sidebarRows both walk destinationGroups(), so a row added to one must be added to
            // the other.
            destinationRows_.at(row.destination)->setRow(row);
        }
    }
    refreshSnapshots();
    save_->setEnabled(rows_.saveEnabled);
    status_->setActive(model_.isScanning() || model_.isPreparingSnapshot());
    // Comes last because the least width is measured from the titles and counts just set.
    fitWidth();
}

void Sidebar::setPreferredWidth(int width) {
    // Kept so that later refreshes can fit again. With a preferred width of 220, a list needing
    // 236 and a scroll bar of 14, the column becomes 250; once the list needs only 190, it returns
    // to 220.
    preferredWidth_ = width;
    fitWidth();
}

void Sidebar::fitWidth() {
    // The list's least width with room kept for its scroll bar, which a short window shows.
    const int least =
        list_->widget()->minimumSizeHint().width() + list_->verticalScrollBar()->sizeHint().width();
    const int width = std::max(preferredWidth_, least);
    // setFixedWidth sets both limits, so both are compared; a refresh that needs no other width
    // leaves the geometry alone.
    if (minimumWidth() != width || maximumWidth() != width) {
        setFixedWidth(width);
    }
}

// Row widgets are reused by position and not tied to one snapshot: going from three snapshots to
// five adds two widgets and then gives all five their values anew. After the two loops both lists
// have the same length, which keeps the indexing below in range.
void Sidebar::refreshSnapshots() {
    while (snapshotRows_.size() > rows_.snapshots.size()) {
        // Later: this row may be the one whose click is running now.
        snapshotRows_.back()->hide();
        snapshotRows_.back()->deleteLater();
        snapshotRows_.pop_back();
    }
    while (snapshotRows_.size() < rows_.snapshots.size()) {
        auto* row = new SnapshotRowButton(noSnapshots_->parentWidget(), icons_);
        // The ID is read from the row at the time of the click, because the same widget may show
        // another snapshot by then.
        connect(row, &QAbstractButton::clicked, this, [this, row] {
            model_.openSnapshot(row->row().id);
            refresh();
        });
        snapshotsLayout_->addWidget(row);
        snapshotRows_.push_back(row);
    }
    for (std::size_t index = 0; index < snapshotRows_.size(); ++index) {
        snapshotRows_[index]->setRow(rows_.snapshots[index]);
    }
    noSnapshots_->setVisible(rows_.snapshots.empty());
}

} // namespace kestrune
