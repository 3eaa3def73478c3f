/*
 * Keeps one child view in step with the model's selection and the workspace's view state. Signals
 * connected in the constructor lead to refresh, which picks the kind of content, compares it with
 * what is shown, and either keeps the view or replaces it with one from the hosted makers or
 * buildOverview. The overview has a second, cheaper path: while it is shown and still due, journal
 * and history changes are gathered into one later turn, which rewrites its values in place when it
 * can.
 */
#include "app/ui/workspace/InspectorPane.h"

#include "app/model/AppModel.h"
#include "app/model/MemoryHistory.h"
#include "app/platform/Translated.h"
#include "app/ui/inspector/EventDetail.h"
#include "app/ui/inspector/FolderInspectorView.h"
#include "app/ui/kit/AdaptiveTint.h"
#include "app/ui/kit/Divider.h"
#include "app/ui/kit/Formats.h"
#include "app/ui/kit/InspectorField.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/SymbolView.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/workspace/DestinationTitles.h"
#include "app/ui/workspace/HistoryPaneState.h"
#include "app/ui/workspace/WorkspaceViewState.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace kestrune {

namespace {

QFrame* divider(QWidget* parent) {
    return dividerLine(QFrame::HLine, parent);
}

QLabel* secondary(const QString& text, const QFont& font, QWidget* parent) {
    QLabel* label = plainLabel(text, font, parent);
    tint(*label, QPalette::WindowText, Theme::secondaryText);
    return label;
}

} // namespace

InspectorPane::InspectorPane(AppModel& model, WorkspaceViewState& view, HostedViews hosted,
                             QWidget* parent, const Icons& icons,
                             std::optional<PathActionServices> paths)
    : QWidget(parent), model_(model), view_(view), hosted_(std::move(hosted)), icons_(icons),
      layout_(new QVBoxLayout(this)), paths_(paths) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // Makes a handler that forces a rebuild when the content on show is one of the kinds, and
    // otherwise still refreshes, since the same signal may call for another kind. The kinds are
    // copied into a vector because the array behind an initializer_list does not outlive this
    // call.
    const auto rebuildWhen = [this](std::initializer_list<InspectorContent> kinds) {
        return [this, kinds = std::vector<InspectorContent>(kinds)] {
            const bool concerned = std::find(kinds.begin(), kinds.end(), content_) != kinds.end();
            refresh(concerned);
        };
    };
    // No force is needed: the flag changes which kind is due, and refresh notices that by itself.
    connect(&view_, &WorkspaceViewState::folderInspectorActiveChanged, this,
            [this] { refresh(false); });
    // The folder inspector keeps its comparison and opened rows across events.
    connect(&view_, &WorkspaceViewState::folderEventChanged, this, [this] {
        // The cast fails for a view that is not a FolderInspectorView, as a replaced maker may
        // give; such a view is made again instead.
        auto* folders = qobject_cast<FolderInspectorView*>(shown_);
        if (content_ == InspectorContent::folderInspector && folders) {
            folders->setEventComparison(view_.folderEvent());
        } else {
            refresh(content_ == InspectorContent::folderInspector);
        }
    });
    connect(&model_, &AppModel::selectedChanged, this,
            rebuildWhen({InspectorContent::eventDetail}));
    for (auto signal : {&AppModel::snapshotViewModeChanged, &AppModel::activeBaselineIDChanged}) {
        connect(&model_, signal, this,
                rebuildWhen({InspectorContent::eventDetail, InspectorContent::overview}));
    }
    connect(&model_, &AppModel::workspaceChanged, this, rebuildWhen({InspectorContent::overview}));
    // A capture changes the journal, then the history, in the turn that also lays the list out:
    // made at each, the overview cost that turn twice what it costs once in the next.
    const auto overviewLater = [this](bool detailToo) {
        return [this, detailToo] {
            // Deferred only while the overview is shown and still due. When another kind is due,
            // refresh switches to it at once.
            if (content_ == InspectorContent::overview &&
                inspectorContent(view_.folderInspectorActive(), model_.selected()) ==
                    InspectorContent::overview) {
                refreshOverviewLater();
            } else {
                refresh(detailToo && content_ == InspectorContent::eventDetail);
            }
        };
    };
    connect(&model_, &AppModel::journalChanged, this, overviewLater(true));
    connect(&model_, &AppModel::historyRevisionChanged, this, overviewLater(false));
    refresh(true);
}

void InspectorPane::refresh(bool force) {
    const std::optional<Event>& selected = model_.selected();
    const InspectorContent content = inspectorContent(view_.folderInspectorActive(), selected);
    // A shown memory record that was deleted or expired takes its selection with it; its pane
    // stays and says "No longer retained" until something else is selected.
    if (content == InspectorContent::overview && content_ == InspectorContent::memoryRecord &&
        shown_ && shownId_ && view_.inspectorVisible()) {
        const std::vector<MemoryRecord>& records = model_.memory().records();
        // The shown record is gone, so the overview that is due is held off. If the record still
        // exists, only the selection was cleared, and the overview takes its place.
        if (std::none_of(records.begin(), records.end(),
                         [this](const MemoryRecord& record) { return record.id == *shownId_; })) {
            return;
        }
    }
    // Stays empty for the folder inspector and the overview, so two of the same kind compare equal
    // below.
    std::optional<std::string> id;
    if (content == InspectorContent::memoryRecord) {
        id = selected->memory->id;
    } else if (content == InspectorContent::eventDetail) {
        id = selected->id;
    }
    const bool same = shown_ && content == content_ && id == shownId_;
    std::optional<EventDetailViewState> carried;
    if (same && content == InspectorContent::eventDetail) {
        // The same event keeps its detail, with what the person opened and where they scrolled,
        // unless what the detail shows changed.
        const Snapshot* latest = model_.latest();
        // Event, comparison mode and latest snapshot must all match. Force is not consulted here,
        // so even a forced refresh keeps an unchanged detail. With no snapshot both then and now,
        // the two empty optionals are equal.
        if (shownEvent_ == selected && shownComparison_ == model_.isStateComparison() &&
            shownLatest_ == (latest ? std::optional(latest->id) : std::nullopt)) {
            return;
        }
        if (auto* detail = qobject_cast<EventDetail*>(shown_)) {
            carried = detail->viewState();
        }
    } else if (!force && same) {
        return;
    }
    content_ = content;
    shownId_ = id;
    if (auto* detail = qobject_cast<EventDetail*>(shown_)) {
        // In steps: an event of thousands of changes goes without holding the window up.
        detail->dismiss();
    } else if (shown_) {
        // Later: the old content may be running the click that replaced it.
        shown_->hide();
        // A hidden widget takes no room in the layout, so the old view can stay in it beside the
        // new one until the event loop deletes it.
        shown_->deleteLater();
    }
    switch (content) {
    case InspectorContent::folderInspector:
        shown_ = hosted_.folderInspector(
            model_, view_.folderEvent(),
            {[this] { view_.showAllFolders(); }, [this] { view_.closeFolders(); }}, this);
        break;
    case InspectorContent::memoryRecord:
        shown_ = hosted_.memoryInspector(
            model_, *id, [this] { closeSelection(); }, this);
        break;
    case InspectorContent::eventDetail: {
        // A copy, since selected refers to the model's own value and the folder callback below may
        // run after the selection has moved on.
        const Event event = *selected;
        const Snapshot* latest = model_.latest();
        shownEvent_ = event;
        shownComparison_ = model_.isStateComparison();
        shownLatest_ = latest ? std::optional(latest->id) : std::nullopt;
        // The callbacks capture this pane, and the paths pointer leads to its own member, or is
        // null when no path services were given.
        shown_ = hosted_.eventDetail(model_, event,
                                     {[this, event](FolderSize before, FolderSize after) {
                                          view_.inspectFolder(event, std::move(before),
                                                              std::move(after));
                                      },
                                      [this] { closeSelection(); }, paths_ ? &*paths_ : nullptr},
                                     this);
        // Carried state exists only when the same event is made again; another event starts with a
        // fresh detail.
        if (auto* detail = qobject_cast<EventDetail*>(shown_); detail && carried) {
            detail->restoreViewState(*carried);
        }
        break;
    }
    case InspectorContent::overview:
        shown_ = buildOverview();
        break;
    }
    layout_->addWidget(shown_);
}

void InspectorPane::refreshOverviewLater() {
    // The first call finds false, sets the flag and starts the timer; further calls before it
    // fires find true and add nothing, so ten journal changes cost one update.
    if (std::exchange(overviewPending_, true)) {
        return;
    }
    // A zero delay runs this from the event loop, after the present handler has returned. With the
    // pane as context, the call is dropped if the pane is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work, so a change arriving during it can schedule another round.
        overviewPending_ = false;
        // In place where it can be: a new overview is shown a turn later, and showing a widget
        // under the pointer asks the display server where the pointer is.
        if (content_ == InspectorContent::overview && !updateOverview()) {
            refresh(true);
        }
    });
}

// Serves as the close callback of both the memory inspector and the event detail; replacing the
// view is left to refresh.
void InspectorPane::closeSelection() {
    model_.setSelected(std::nullopt);
    view_.closeSelection();
}

InspectorPane::OverviewFields InspectorPane::overviewFields() const {
    const auto count = static_cast<std::int64_t>(model_.historyEventCount());
    const Snapshot* latest = model_.latest();
    const auto baselines = static_cast<std::int64_t>(model_.journal().baselines.size());
    // The order matters: buildOverview and updateOverview pair these entries with overviewValues_
    // by position. The plural form is chosen from the plain number while the grouped text fills
    // the placeholder, so in English 1 reads "1 recorded event".
    return {{
        // Every kind and every time, where the list beside it counts only what it shows.
        {translate("Whole history"),
         // TRANSLATORS: {count} is a number with the locale's grouping, as "1,204".
         fillIn(translatePlural("{count} recorded event", "{count} recorded events",
                                static_cast<unsigned long long>(count)),
                {{"count", Formats::groupedInteger(count)}})},
        {translate("Latest observation"),
         latest ? Formats::abbreviatedDateTime(latest->timestamp) : translate("Not yet observed")},
        {translate("Saved snapshots"), Formats::groupedInteger(baselines)},
    }};
}

bool InspectorPane::updateOverview() {
    // The field pointers may be used only while the overview is shown, as the fields are its
    // children and go with it. Another destination needs another symbol and title, which are not
    // kept for updating, so that is refused too.
    if (content_ != InspectorContent::overview || shown_ == nullptr ||
        overviewDestination_ != model_.workspace()) {
        return false;
    }
    const OverviewFields fields = overviewFields();
    for (std::size_t at = 0; at < fields.size(); ++at) {
        overviewValues_[at]->setValue(QString::fromStdString(fields[at].second));
    }
    return true;
}

// Called by refresh, which puts the result into the layout. The widgets made here belong to the
// overview, so deleting it removes them as well.
QWidget* InspectorPane::buildOverview() {
    auto* overview = new QWidget(this);
    overview->setAutoFillBackground(true);
    tint(*overview, QPalette::Window, Theme::detailBackground);
    auto* column = new QVBoxLayout(overview);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->addWidget(
        secondary(translated("CONTEXT"), Typography::font(10, QFont::DemiBold), overview));
    header->addStretch(1);
    auto* hide = new QToolButton(overview);
    hide->setAutoRaise(true);
    keepSymbolIcon(*hide, "xmark", 12, icons_);
    setPlainToolTip(*hide, translated("Hide inspector"));
    hide->setAccessibleName(translated("Hide inspector"));
    connect(hide, &QToolButton::clicked, &view_, [this] { view_.hideInspector(); });
    header->addWidget(hide);
    column->addLayout(header);

    const WorkspaceDestination destination = model_.workspace();
    column->addWidget(new SymbolView(std::string(symbol(destination)), 24,
                                     colourOf(tint(destination)), overview, icons_));
    column->addWidget(plainLabel(QString::fromStdString(shownTitle(destination)),
                                 Typography::font(18, QFont::DemiBold), overview));
    column->addWidget(divider(overview));

    const OverviewFields fields = overviewFields();
    for (std::size_t at = 0; at < fields.size(); ++at) {
        // Overwrites the pointers into the earlier overview, which may still be waiting for
        // deletion, so later updates reach the new one.
        overviewValues_[at] =
            new InspectorField(QString::fromStdString(fields[at].first),
                               QString::fromStdString(fields[at].second), false, overview);
        column->addWidget(overviewValues_[at]);
    }
    overviewDestination_ = destination;
    column->addWidget(divider(overview));
    column->addWidget(secondary(
        translated("Select an event to inspect its source, observation interval, and details."),
        Typography::font(12), overview));
    column->addWidget(secondary(translated("History is stored locally. Changes between "
                                           "observations are not exact activity timestamps."),
                                Typography::font(11), overview));
    // Takes up the spare height, which keeps the coverage button at the bottom.
    column->addStretch(1);
    auto* coverage = new QToolButton(overview);
    coverage->setText(translated("Observation coverage…"));
    coverage->setAutoRaise(true);
    coverage->setCursor(Qt::PointingHandCursor);
    tint(*coverage, QPalette::ButtonText, Theme::accent);
    connect(coverage, &QToolButton::clicked, &view_, [this] { view_.setCoveragePresented(true); });
    column->addWidget(coverage, 0, Qt::AlignLeft);
    return overview;
}

} // namespace kestrune
