/*
 * Shows a search as a field, a list of result rows and a footer, and turns typing, arrow keys,
 * Enter and clicks into calls on its session. The session answers with its changed signal, and
 * refresh then picks the page to show, places the rows, and marks and scrolls to the selection.
 * Rows are kept by event id from one result to the next. While the view is hidden, timers make the
 * rows a few at a time and then paint them off screen, so that less is left to do when it is
 * shown.
 */
#include "app/ui/history/HistorySearchView.h"

#include "app/model/AppModel.h"
#include "app/platform/Pasteboard.h"
#include "app/platform/Translated.h"
#include "app/ui/history/HistorySearchSession.h"
#include "app/ui/history/SearchResultRow.h"
#include "app/ui/kit/AccessibleFactory.h"
#include "app/ui/kit/AdaptiveTint.h"
#include "app/ui/kit/Divider.h"
#include "app/ui/kit/EventActions.h"
#include "app/ui/kit/EventContextMenu.h"
#include "app/ui/kit/SymbolView.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/kit/WorkspaceEmptyState.h"
#include "core/platform/Clock.h"

#include <QAccessibleWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <unordered_map>

#include <unicode/timezone.h>

namespace kestrune {

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

QLabel* smallText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Typography::font(10));
    tint(*label, QPalette::WindowText, Theme::secondaryText);
    return label;
}

// Assistive tools meet the panel as a dialog over whatever window was in front.
class PanelAccessible final : public QAccessibleWidget {
public:
    explicit PanelAccessible(HistorySearchView& view)
        : QAccessibleWidget(&view, QAccessible::Dialog) {}
};

} // namespace

HistorySearchView::HistorySearchView(AppModel& model, std::function<void(const Event&)> activate,
                                     std::function<void()> dismiss, Pasteboard& pasteboard,
                                     QWidget* parent)
    : QWidget(parent), model_(model), activate_(std::move(activate)), dismiss_(std::move(dismiss)),
      pasteboard_(pasteboard), session_(std::make_unique<HistorySearchSession>(model)) {
    useAccessibleInterface<HistorySearchView, PanelAccessible>();
    setObjectName("historySearch");
    setAccessibleName(translated("Search Kestrune"));
    resize(panelWidth, panelHeight);
    Typography::setListingTextScale(*this, double(model_.listingTextSize()) / 13.0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 16, 16, 16);
    searchRow->setSpacing(10);
    searchRow->addWidget(new SymbolView("magnifyingglass", 18, Theme::accent, this));
    field_ = new QLineEdit(this);
    field_->setFrame(false);
    field_->setPlaceholderText(translated("Search Kestrune…"));
    field_->setAccessibleName(translated("Search history"));
    field_->setFont(Typography::font(18));
    field_->installEventFilter(this);
    searchRow->addWidget(field_, 1);
    auto* close = new QPushButton(translated("Esc to close"), this);
    close->setFlat(true);
    close->setFont(Typography::font(10));
    tint(*close, QPalette::ButtonText, Theme::secondaryText);
    setPlainToolTip(*close, translated("Dismiss search"));
    close->setFocusPolicy(Qt::NoFocus);
    connect(close, &QPushButton::clicked, this, [this] { dismiss_(); });
    searchRow->addWidget(close);
    layout->addLayout(searchRow);
    layout->addWidget(dividerLine(QFrame::HLine, this));

    auto* area = new QWidget(this);
    area_ = new QStackedLayout(area);
    auto* progressPage = new QWidget(area);
    auto* progressLayout = new QVBoxLayout(progressPage);
    auto* progress = new QProgressBar(progressPage);
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumWidth(160);
    progressLayout->addWidget(progress, 0, Qt::AlignCenter);
    // refresh picks these pages by number, so the order of adding counts: 0 progress, 1 list, 2
    // empty state.
    area_->addWidget(progressPage);
    scroll_ = new QScrollArea(area);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    // With the bar always there, the width left for the rows does not depend on how many there
    // are.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_ = new QWidget(scroll_);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(8, 8, 8, 8);
    listLayout_->setSpacing(3);
    // The stretch stays last: placeRows inserts rows ahead of it, and rows() skips it because its
    // item has no widget.
    listLayout_->addStretch();
    scroll_->setWidget(list_);
    area_->addWidget(scroll_);
    empty_ = new WorkspaceEmptyState(
        "magnifyingglass", qt(session_->emptyTitle()),
        translated("Search recorded changes, application events, paths, and system activity."),
        Theme::accent, area);
    area_->addWidget(empty_);
    layout->addWidget(area, 1);
    layout->addWidget(dividerLine(QFrame::HLine, this));

    auto* footerRow = new QHBoxLayout;
    footerRow->setContentsMargins(10, 10, 10, 10);
    footer_ = smallText(qt(session_->footerText()), this);
    footerRow->addWidget(footer_);
    footerRow->addStretch();
    footerRow->addWidget(smallText(translated("↑↓ select   ↵ open"), this));
    layout->addLayout(footerRow);

    connect(field_, &QLineEdit::textChanged, this,
            [this](const QString& text) { session_->setQuery(text.toStdString()); });
    connect(field_, &QLineEdit::returnPressed, this, [this] { session_->openSelected(); });
    connect(session_.get(), &HistorySearchSession::changed, this, &HistorySearchView::refresh);
    connect(session_.get(), &HistorySearchSession::openRequested, this,
            [this](const Event& event) { activate_(event); });
    // The session began its first search in its constructor, before changed was connected, so its
    // state is read here once.
    refresh();
}

HistorySearchView::~HistorySearchView() = default;

QList<QWidget*> HistorySearchView::rows() const {
    QList<QWidget*> found;
    for (int index = 0; index < listLayout_->count(); ++index) {
        if (QWidget* widget = listLayout_->itemAt(index)->widget()) {
            found.append(widget);
        }
    }
    return found;
}

int HistorySearchView::shownArea() const {
    return area_->currentIndex();
}

void HistorySearchView::refresh() {
    footer_->setText(qt(session_->footerText()));
    empty_->titleLabel()->setText(qt(session_->emptyTitle()));
    if (session_->searching()) {
        // The rows stay as they are behind the progress page, and rows still pending wait for the
        // refresh at the end of the search.
        area_->setCurrentIndex(0);
        return;
    }
    std::vector<std::string> ids;
    for (const Event& event : session_->results()) {
        ids.push_back(event.id);
    }
    // A mere change of selection leaves the ids equal, so finished rows are not placed again, only
    // marked.
    if (ids != shownIds_) {
        shownIds_ = std::move(ids);
        rowsPending_ = true;
    }
    if (rowsPending_) {
        // A panel made ahead follows every change of the history while hidden: making all its
        // rows at once would hold the main thread for a frame or more after each capture.
        constexpr std::size_t rowsPerHiddenTurn = 8;
        // Forty new results take one pass on show, but five passes of eight while hidden, each
        // after the first from a timer.
        rowsPending_ = !placeRows(isVisible() ? shownIds_.size() : rowsPerHiddenTurn);
        if (rowsPending_) {
            QTimer::singleShot(0, this, &HistorySearchView::continueRows);
        }
    }
    // Warm-up waits until all rows are made, and warmingUp_ keeps it to one chain of timers
    // however often refresh runs.
    if (!rowsPending_ && !warmingUp_ && !isVisible()) {
        warmingUp_ = true;
        QTimer::singleShot(0, this, &HistorySearchView::warmUpNextRow);
    }
    area_->setCurrentIndex(session_->results().empty() ? 2 : 1);
    markSelection();
    scrollToSelection();
}

void HistorySearchView::continueRows() {
    if (rowsPending_) {
        refresh();
    }
}

void HistorySearchView::warmUpNextRow() {
    const QList<QWidget*> made = rows();
    // Stops once the view is on show, the rows run out or the painted ones fill the panel's
    // height. refresh sets neither counter back, so later results go on from where this ended, and
    // a filled height ends warm-up for this view. With a height of 400, say, rows of 60 would end
    // it after seven.
    if (isVisible() || rowsWarmedUp_ >= made.size() || warmedHeight_ >= panelHeight) {
        warmingUp_ = false;
        return;
    }
    if (rowsWarmedUp_ == 0) {
        // The panel's own fonts and symbols: the field, its placeholder, the footer.
        paintOffScreen(*this);
    }
    // At the width the shown list gives it, so that its texts wrap and are drawn as they will be:
    // a hidden panel's rows are not laid out yet.
    QWidget* row = made[rowsWarmedUp_++];
    const QMargins margins = listLayout_->contentsMargins();
    // The list's side margins of 8 come off: a viewport 600 wide gives rows of 584.
    const int width = scroll_->viewport()->width() - margins.left() - margins.right();
    if (width > 0) {
        row->resize(width, row->heightForWidth(width));
        if (QLayout* layout = row->layout()) {
            layout->activate();
        }
    }
    warmedHeight_ += row->height();
    paintOffScreen(*row);
    QTimer::singleShot(0, this, &HistorySearchView::warmUpNextRow);
}

void HistorySearchView::paintOffScreen(QWidget& widget) {
    const qreal ratio = devicePixelRatioF();
    // The image is thrown away; what counts is that fonts and symbols are drawn once at the
    // screen's scale. At a ratio of 2 a row of 584 by 60 takes 1168 by 120 pixels, and setting the
    // ratio on the image keeps the painting in the widget's own units.
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    widget.render(&image);
}

void HistorySearchView::markSelection() {
    for (QWidget* widget : rows()) {
        auto* row = static_cast<SearchResultRow*>(widget);
        row->setSelected(session_->selection() == row->id());
    }
}

// Walks the results in order, takes the row already made for an id or makes at most `most` new
// ones, and deletes the rows left over. From rows A, B, C and results B, D, A it moves B to the
// front, makes D, finds A in place and deletes C. With no new row allowed, D is left out and A
// follows B directly; the false returned tells refresh to arrange a later pass, which puts D
// between them.
bool HistorySearchView::placeRows(std::size_t most) {
    std::unordered_map<std::string, QWidget*> made;
    for (QWidget* row : rows()) {
        made.emplace(static_cast<SearchResultRow*>(row)->id(), row);
    }
    thread_local const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    const Date now = SystemClock().now();
    bool complete = true;
    int position = 0;
    for (const Event& event : session_->results()) {
        QWidget* row = nullptr;
        if (const auto found = made.find(event.id); found != made.end()) {
            row = found->second;
            made.erase(found);
        } else if (most > 0) {
            --most;
            // Both callbacks keep copies, since event refers into the session's results, which the
            // next finished search replaces.
            const std::string id = event.id;
            row = new SearchResultRow(
                event, now, *zone,
                [this, id](bool open) {
                    // This runs refresh while the row is still handling its click; the row
                    // survives because its id is still among the results.
                    session_->select(id);
                    field_->setFocus();
                    if (open) {
                        session_->openSelected();
                    }
                },
                [this, event](QPoint at) { showMenu(event, at); }, list_);
            if (!isVisible()) {
                // Measured now, a few rows a turn, rather than all of them in the turn that
                // shows the panel: the row keeps what it measured.
                row->sizeHint();
            }
        } else {
            complete = false;
            continue;
        }
        // A new row has index -1 and is inserted too; a row already in place is left alone, which
        // spares the layout the work.
        if (listLayout_->indexOf(row) != position) {
            listLayout_->removeWidget(row);
            listLayout_->insertWidget(position, row);
        }
        ++position;
    }
    for (const auto& [id, row] : made) {
        delete row;
    }
    return complete;
}

void HistorySearchView::showMenu(const Event& event, QPoint at) {
    // The same menu as the event's row in the main window, where the path actions are at hand.
    if (pathActions_) {
        EventContextMenu::popUp(event, *pathActions_, at, this);
        return;
    }
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(translated("Copy event"), this,
                    [this, event] { pasteboard_.copyText(copiedEventText(event)); });
    menu->popup(at);
}

void HistorySearchView::scrollToSelection() {
    // Goes by the rows' own marks, so markSelection has to run first. The row is the timer's
    // context: if it is deleted before the timer fires, the scroll is dropped.
    for (QWidget* widget : rows()) {
        if (static_cast<SearchResultRow*>(widget)->selected()) {
            // The layout places new rows on the next pass; scroll once it has.
            QTimer::singleShot(0, widget,
                               [this, widget] { scroll_->ensureWidgetVisible(widget, 0, 0); });
            return;
        }
    }
}

bool HistorySearchView::eventFilter(QObject* watched, QEvent* event) {
    // Up and Down move the selection while the field keeps the focus; taken here, they never reach
    // it.
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            session_->moveSelection(key == Qt::Key_Down ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HistorySearchView::keyPressEvent(QKeyEvent* event) {
    // Escape from anywhere in the view: the keys its children leave come here.
    if (event->key() == Qt::Key_Escape) {
        dismiss_();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HistorySearchView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::canvas.resolve(*this));
}

void HistorySearchView::showEvent(QShowEvent* event) {
    // The widget already counts as visible here, so unless a search is running the rows still to
    // be made are placed in one pass, and a running warm-up stops at its next turn.
    QWidget::showEvent(event);
    // Shown before a hidden panel made all its rows: the rest now, in this turn.
    continueRows();
    // After the panel has become the active window.
    QTimer::singleShot(0, field_, [this] { field_->setFocus(); });
}

} // namespace kestrune
