#include "app/ui/inspector/EventDetail.h"

#include "app/platform/Pasteboard.h"
#include "app/platform/Translated.h"
#include "app/ui/inspector/ChangeDetails.h"
#include "app/ui/inspector/EventContext.h"
#include "app/ui/inspector/InspectorCloseButton.h"
#include "app/ui/kit/ActionButton.h"
#include "app/ui/kit/AdaptiveTint.h"
#include "app/ui/kit/CachedColumnLayout.h"
#include "app/ui/kit/DisclosureGroup.h"
#include "app/ui/kit/Divider.h"
#include "app/ui/kit/EventSymbol.h"
#include "app/ui/kit/EventTint.h"
#include "app/ui/kit/InspectorField.h"
#include "app/ui/kit/InspectorPathActions.h"
#include "app/ui/kit/ScrollColumnFit.h"
#include "app/ui/kit/SelectableText.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/kit/Typography.h"
#include "core/journal/ShownTitles.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <span>
#include <utility>

namespace kestrune {

namespace {

// The event's symbol at 23 px in its category's tint, on a 38 px tile of the same tint.
class SymbolTile final : public QWidget {
public:
    SymbolTile(const Event& event, const Icons& icons, QWidget* parent)
        : QWidget(parent), event_(event), icons_(icons) {
        setFixedSize(38, 38);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = eventTint(event_.category).resolve(*this);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(tile, withOpacity(colour, 0.16));
        paintEventSymbol(painter, QRectF(rect()), event_, colour, 23, icons_);
    }

private:
    const Event& event_;
    const Icons& icons_;
};

// Building stops for a turn of the event loop once a step has taken this long, or has made this
// many rows: showing and laying out the rows of a step on screen takes several times longer than
// making them, and happens in the turn after it, which must fit in a frame too.
constexpr qint64 stepMilliseconds = 4;
constexpr int rowsPerStep = 40;
// The constructor's step makes the first screen's rows only, shown in the selection's own frame;
// the next steps start a frame later, once that frame is painted.
constexpr int firstStepRows = 24;
constexpr std::chrono::milliseconds afterFirstFrame{20};

} // namespace

EventDetail::EventDetail(Inputs inputs, QWidget* parent, const Icons& icons)
    : QWidget(parent), event_(std::move(inputs.event)), close_action_(std::move(inputs.close)),
      services_(inputs.services) {
    // The background is painted (paintEvent), never set in the palette: a palette of its own would
    // be resolved again by every widget made inside, and an event makes hundreds of them.
    setAttribute(Qt::WA_OpaquePaintEvent);
    scroll_ = new QScrollArea(this);
    scroll_->setFocusPolicy(Qt::NoFocus);
    column_ = new QWidget;
    context_.icons = &icons;
    if (inputs.inspectFolder) {
        context_.inspectFolder = [action = std::move(inputs.inspectFolder)](
                                     const FolderSize& before, const FolderSize& after) {
            action(before, after);
        };
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    column_->setAutoFillBackground(false);
    // The column grows at its end as steps come: what is already painted above stays.
    column_->setAttribute(Qt::WA_StaticContents);

    auto* column = new QVBoxLayout(column_);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(14);
    // Placed while empty: the area sizes what it is given at once, and the rows below should be
    // laid out once, when the inspector is shown, not here as well.
    scroll_->setWidget(column_);
    keepScrollColumnFitted(*scroll_);
    QScrollBar* bar = scroll_->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this] {
        if (isComplete()) {
            applyScroll();
        }
    });
    // The person scrolled: the place carried over gives way.
    connect(bar, &QScrollBar::actionTriggered, this, [this] { pendingScroll_.reset(); });

    auto* header = new QHBoxLayout;
    sectionTitle_ =
        plainLabel(QString::fromStdString(EventContext::sectionTitle(inputs.isStateComparison)),
                   tracked(Typography::font(10, QFont::DemiBold), 0.5), column_);
    tint(*sectionTitle_, QPalette::WindowText, Theme::secondaryText);
    header->addWidget(sectionTitle_);
    header->addStretch(1);
    close_ = inspectorCloseButton(translated("Close details"), close_action_, column_, icons);
    header->addWidget(close_);
    column->addLayout(header);

    column->addWidget(new SymbolTile(event_, icons, column_));

    auto* titles = new QVBoxLayout;
    titles->setSpacing(8);
    titles->addWidget(plainLabel(QString::fromStdString(displayTitle(event_, NameForm::isolated)),
                                 Typography::sheetTitle(), column_));
    QLabel* subtitle =
        plainLabel(QString::fromStdString(event_.displaySubtitle()), Typography::body(), column_);
    makeSelectableOnDemand(*subtitle);
    tint(*subtitle, QPalette::WindowText, Theme::secondaryText);
    titles->addWidget(subtitle);
    column->addLayout(titles);
    column->addWidget(dividerLine(QFrame::HLine, column_));

    if (event_.path) {
        auto* block = new QVBoxLayout;
        block->setSpacing(10);
        addDetailRows(*block, {DetailRow::field(EventContext::pathTitle(event_), *event_.path)},
                      context_, column_);
        if (services_) {
            auto* actions = new InspectorPathActions(*services_, {}, column_, icons);
            actions->setPath(*event_.path);
            block->addWidget(actions, 0, Qt::AlignLeft);
        }
        column->addLayout(block);
    }

    addDetailRows(*column, EventContext::rows(event_, inputs.isStateComparison), context_, column_);

    // Rows are worked out now, while the snapshot is at hand; their widgets come in steps.
    blocks_.reserve(event_.changes.size());
    for (const Change& change : event_.changes) {
        blocks_.push_back(changeDetails(change, event_, inputs.latest));
    }
    changes_ = new QVBoxLayout;
    changes_->setContentsMargins(0, 0, 0, 0);
    changes_->setSpacing(14);
    column->addLayout(changes_);

    if (event_.identifier) {
        addDetailRows(*column, {DetailRow::field(translate("Identifier"), *event_.identifier)},
                      context_, column_);
        if (services_) {
            auto* copy = new ActionButton(translated("Copy identifier"), column_);
            connect(copy, &ActionButton::clicked, this,
                    [this] { services_->pasteboard.copyText(*event_.identifier); });
            column->addWidget(copy, 0, Qt::AlignLeft);
        }
    }
    column->addStretch(1);
    buildSome(firstStepRows);
}

void EventDetail::buildSome(int mostRows) {
    if (dismissed_) {
        return;
    }
    if (isComplete()) {
        finish();
        return;
    }
    QElapsedTimer step;
    step.start();
    // One widget per step: the column then lays out a few batches, not every row it holds.
    auto* batch = new QWidget(column_);
    auto* rows = new CachedColumnLayout(batch);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(14);
    // A step makes at least one row; a block longer than a step (an item's hundreds of settings)
    // goes on in the next one.
    do {
        if (isComplete()) {
            break;
        }
        const DetailRows& block = blocks_[next_];
        const std::size_t room = static_cast<std::size_t>(std::max(1, mostRows - rows->count()));
        const std::size_t end = std::min(block.size(), nextRow_ + room);
        DetailRowContext context = context_;
        context.keyPrefix = std::to_string(next_) + "/";
        addDetailRows(*rows, std::span(block).subspan(nextRow_, end - nextRow_), context, batch);
        nextRow_ = end;
        if (nextRow_ == block.size()) {
            ++next_;
            nextRow_ = 0;
        }
    } while (step.elapsed() < stepMilliseconds && rows->count() < mostRows);
    // Counted by the column while it waits to be shown (the turn after this one), so that the
    // column is fitted to it now: shown into a column too short, it squeezed every batch above
    // it, and the fit after the show stretched them all again.
    QSizePolicy policy = batch->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    batch->setSizePolicy(policy);
    changes_->addWidget(batch);
    batches_.push_back(batch);
    if (scroll_->isVisible()) {
        // Tall enough for the batch before it is shown: showing it lays the column out.
        fitScrollColumn(*scroll_);
    }
    if (isComplete()) {
        finish();
        return;
    }
    QTimer::singleShot(batches_.size() == 1 ? afterFirstFrame : std::chrono::milliseconds(0), this,
                       [this] { buildSome(rowsPerStep); });
}

void EventDetail::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), Theme::detailBackground.resolve(*this));
}

void EventDetail::finish() {
    applyScroll();
    emit completed();
}

void EventDetail::applyScroll() {
    if (!pendingScroll_) {
        return;
    }
    if (scroll_->isVisible()) {
        fitScrollColumn(*scroll_);
    }
    QScrollBar* bar = scroll_->verticalScrollBar();
    bar->setValue(*pendingScroll_);
    // Until the area has laid the column out (it may not even be shown yet, and the rows of the
    // last steps show in the turns after them) the range is short of the place: each growth of the
    // range moves on towards it until it is reached, or until the person scrolls or opens a group.
    if (bar->maximum() >= *pendingScroll_) {
        pendingScroll_.reset();
        return;
    }
    if (!groupsWatched_) {
        groupsWatched_ = true;
        for (auto* group : column_->findChildren<DisclosureGroup*>()) {
            connect(group, &DisclosureGroup::expandedChanged, this,
                    [this] { pendingScroll_.reset(); });
        }
    }
}

void EventDetail::dismiss() {
    if (std::exchange(dismissed_, true)) {
        return;
    }
    hide();
    QTimer::singleShot(0, this, [this] { dismantleSome(); });
}

void EventDetail::dismantleSome() {
    if (batches_.empty()) {
        deleteLater();
        return;
    }
    // The newest step first: the column above it need not move.
    delete batches_.back();
    batches_.pop_back();
    QTimer::singleShot(0, this, [this] { dismantleSome(); });
}

EventDetailViewState EventDetail::viewState() const {
    return {pendingScroll_.value_or(scroll_->verticalScrollBar()->value()), *context_.opened};
}

void EventDetail::restoreViewState(const EventDetailViewState& state) {
    // Groups already made follow the set now; those still to come read it as they are made.
    *context_.opened = state.opened;
    for (auto* group : column_->findChildren<DisclosureGroup*>()) {
        group->setExpanded(
            state.opened.contains(group->property(groupKeyProperty).toString().toStdString()));
    }
    pendingScroll_ = state.scroll;
    if (isComplete()) {
        applyScroll();
    }
}

} // namespace kestrune
