/*
 * Lays out the tray panel's content and keeps it in step with the app model. The constructor
 * builds the fixed parts once; rebuildRows replaces the event and clip rows from a snapshot in
 * rows_, and refreshStatus updates the recording line. Model changes rebuild the rows at once
 * while the content is visible; otherwise they set stale_, and the work waits until it is shown or
 * a key needs the rows. A click on a row and the Enter key do the same: they hand the item to the
 * model or to a callback in actions_ and hide the panel.
 */
#include "app/ui/menubar/MenuContent.h"

#include "app/model/AppModel.h"
#include "app/model/WorkspaceDestination.h"
#include "app/platform/Translated.h"
#include "app/storage/StorageHistoryService.h"
#include "app/ui/kit/AdaptiveTint.h"
#include "app/ui/kit/BrandIcon.h"
#include "app/ui/kit/CompactEventRow.h"
#include "app/ui/kit/CompactToolbarButton.h"
#include "app/ui/kit/Divider.h"
#include "app/ui/kit/EventContextMenu.h"
#include "app/ui/kit/Formats.h"
#include "app/ui/kit/HoverRowButton.h"
#include "app/ui/kit/LayoutRows.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/SymbolView.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/memory/ClipboardActions.h"
#include "app/ui/menubar/MenuPanelRows.h"
#include "app/ui/menubar/RecordingControls.h"
#include "core/platform/Clock.h"
#include "core/storage/StorageGrowth.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <unicode/timezone.h>

namespace kestrune {

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// A row's place in the panel: under it, the keyboard selection's soft accent fill.
class SelectableRow final : public QWidget {
public:
    SelectableRow(qreal radius, QWidget* parent) : QWidget(parent), radius_(radius) {
        // eventRow and clipRow reach this layout through layout() to put their button in it, so it
        // has to exist from the start.
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

    bool isSelected() const { return selected_; }
    void setSelected(bool selected) {
        // refreshSelection calls this on each row at every step; only a row whose state changes is
        // repainted.
        if (selected != selected_) {
            selected_ = selected;
            update();
        }
    }

protected:
    // The row's button is a child and is painted after this, so the fill lies beneath its content.
    void paintEvent(QPaintEvent*) override {
        if (!selected_) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), radius_, radius_);
        painter.fillPath(shape, withOpacity(Theme::accent.resolve(*this), 0.12));
    }

private:
    qreal radius_;
    bool selected_ = false;
};

// The status line's dot: the activity colour while recording, the accent while paused.
class StatusDot final : public QWidget {
public:
    explicit StatusDot(QWidget* parent) : QWidget(parent) { setFixedSize(5, 5); }

    void setRecording(bool recording) {
        recording_ = recording;
        update();
    }
    bool recording() const { return recording_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush((recording_ ? Theme::activity : Theme::accent).resolve(*this));
        painter.drawEllipse(QRectF(rect()));
    }

private:
    // Holds only until the constructor's refreshStatus sets the real state.
    bool recording_ = true;
};

// Plain text is forced because a QLabel otherwise guesses the format, and a clip title with markup
// in it would be rendered instead of shown as written.
QLabel* label(const QString& text, QFont font, Adaptive colour, QWidget* parent) {
    auto* made = new QLabel(text, parent);
    made->setTextFormat(Qt::PlainText);
    made->setFont(font);
    tint(*made, QPalette::WindowText, colour);
    return made;
}

// A borderless text button: "View all", "Quit".
QPushButton* textButton(const QString& text, qreal pixels, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setFont(Typography::font(pixels));
    // Taking no focus on a click leaves it with the content, which handles the arrow keys.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    tint(*button, QPalette::ButtonText, Theme::accent);
    return button;
}

// A horizontal row without insets of its own.
QHBoxLayout* rowLayout(QWidget& row, int spacing) {
    // Installs itself on the row, which then owns it; callers only add to it.
    auto* layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

// clock may be null, and then rows measure time against systemClock. model, icons and clock are
// not owned and must outlive the content. The callbacks in actions may be empty, so each is tested
// before it is called.
MenuContent::MenuContent(AppModel& model, MenuActions actions, QWidget* parent, const Icons& icons,
                         const Clock* clock)
    : QWidget(parent), model_(model), actions_(std::move(actions)), icons_(icons), clock_(clock) {
    setObjectName("menuContent");
    // It takes the arrow keys for its rows; assistive tools name it by what it lists.
    setAccessibleName(translated("Recent activity"));
    setFocusPolicy(Qt::StrongFocus);
    // Fixed, so that only the height follows the rows and long titles have to give way.
    setFixedWidth(panelWidth);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(0);

    stack->addWidget(header());
    stack->addSpacing(8);
    stack->addWidget(statusLine());
    // The measured folders' growth over the week before the newest capture.
    auto* storage = label(QString(), Typography::font(11), Theme::secondaryText, this);
    storage->setObjectName("storageLine");
    storage->setContentsMargins(10, 2, 0, 0);
    stack->addWidget(storage);
    // Runs once now and again at each historyChanged. Without captures, or when totalGrowth has no
    // figure, the line is hidden. The comparison starts 7 * 86400 = 604800 seconds before the last
    // capture, not before the present, so the figure does not drift while no new capture arrives.
    const auto refreshStorage = [this, storage] {
        const auto history = storageHistoryOf(model_).history();
        const std::optional<std::int64_t> growth =
            history->captures.empty()
                ? std::nullopt
                : totalGrowth(*history, history->captures.back().date.addingSeconds(-7 * 86400.0));
        storage->setVisible(growth.has_value());
        if (growth) {
            storage->setText(qt(storageLineText(*growth)));
        }
    };
    // With the label as context the connection ends when the label goes, so the lambda cannot
    // write to a deleted widget.
    connect(&storageHistoryOf(model_), &StorageHistoryService::historyChanged, storage,
            refreshStorage);
    refreshStorage();
    stack->addSpacing(12);
    stack->addWidget(dividerLine(QFrame::HLine, this));
    stack->addSpacing(12);

    stack->addWidget(sectionHeading(translated("RECENT ACTIVITY"), "viewAllEvents",
                                    [this] { navigateAndOpen(WorkspaceDestination::timeline); }));
    stack->addSpacing(6);
    emptyEvents_ = label(translated("Recorded changes will appear here after an observation."),
                         Typography::font(11), Theme::secondaryText, this);
    emptyEvents_->setObjectName("noRecentEvents");
    emptyEvents_->setWordWrap(true);
    emptyEvents_->setContentsMargins(0, 12, 0, 12);
    stack->addWidget(emptyEvents_);
    // Left empty here, as is clipRows_ below; rebuildRows fills both.
    eventRows_ = new QVBoxLayout;
    eventRows_->setSpacing(0);
    stack->addLayout(eventRows_);

    // One widget around the divider, heading and rows lets rebuildRows hide the whole section in
    // one call, leaving no gap.
    clipSection_ = new QWidget(this);
    clipSection_->setObjectName("clipboardSection");
    auto* clips = new QVBoxLayout(clipSection_);
    clips->setContentsMargins(0, 0, 0, 0);
    clips->setSpacing(0);
    clips->addSpacing(8);
    clips->addWidget(dividerLine(QFrame::HLine, clipSection_));
    clips->addSpacing(8);
    clips->addWidget(sectionHeading(translated("CLIPBOARD"), "viewAllClips",
                                    [this] { navigateAndOpen(WorkspaceDestination::clipboard); }));
    clipRows_ = new QVBoxLayout;
    clipRows_->setSpacing(0);
    clips->addLayout(clipRows_);
    stack->addWidget(clipSection_);

    stack->addSpacing(10);
    stack->addWidget(dividerLine(QFrame::HLine, this));
    stack->addSpacing(10);
    stack->addWidget(actionsGrid());
    stack->addSpacing(10);
    stack->addWidget(dividerLine(QFrame::HLine, this));
    stack->addSpacing(8);
    stack->addWidget(footer());

    // The three signals must have the same signature to stand in one list.
    for (auto signal : {&AppModel::recordingModeChanged, &AppModel::isScanningChanged,
                        &AppModel::loadedChanged}) {
        connect(&model_, signal, this, &MenuContent::refreshStatus);
    }
    // Changes to the rows go through modelChanged, which can put them off; the status above is
    // updated at once, even while hidden.
    connect(&model_, &AppModel::historyRevisionChanged, this, &MenuContent::modelChanged);
    connect(&model_, &AppModel::memoryStateChanged, this, &MenuContent::modelChanged);
    connect(&model_.memory(), &MemoryHistory::changed, this, &MenuContent::modelChanged);
    // Both calls come last because they write to widgets and layouts made above.
    refreshStatus();
    rebuildRows();
}

QWidget* MenuContent::header() {
    auto* row = new QWidget(this);
    QHBoxLayout* layout = rowLayout(*row, 8);
    layout->addWidget(new BrandIcon(22, row, icons_));
    layout->addWidget(
        label("Kestrune", Typography::font(13, QFont::DemiBold), Theme::sectionHeading, row));
    layout->addStretch();
    auto* search = new QToolButton(row);
    search->setObjectName("headerSearch");
    search->setAutoRaise(true);
    search->setFocusPolicy(Qt::NoFocus);
    // TRANSLATORS: name the keys as your desktop does.
    setPlainToolTip(*search, translated("Search history · Ctrl+Shift+Space"));
    search->setAccessibleName(translated("Search history"));
    keepSymbolIcon(*search, "magnifyingglass", 14, icons_);
    // Decided once: without a search callback the button stays disabled, like its counterpart in
    // the grid.
    search->setEnabled(bool(actions_.search));
    connect(search, &QToolButton::clicked, this, &MenuContent::search);
    layout->addWidget(search);
    return row;
}

// The dot and the text get their real values from refreshStatus, which casts statusDot_ back to
// StatusDot; no other type may be stored there.
QWidget* MenuContent::statusLine() {
    auto* row = new QWidget(this);
    QHBoxLayout* layout = rowLayout(*row, 5);
    statusDot_ = new StatusDot(row);
    layout->addWidget(statusDot_, 0, Qt::AlignVCenter);
    status_ = label(QString(), Typography::font(11), Theme::secondaryText, row);
    status_->setObjectName("recordingStatus");
    layout->addWidget(status_);
    layout->addStretch();
    return row;
}

// Both headings carry the same "View all" text, so `name` tells their buttons apart. viewAll moves
// into the connection, which keeps it while the button lives.
QWidget* MenuContent::sectionHeading(const QString& title, const QString& name,
                                     std::function<void()> viewAll) {
    auto* row = new QWidget(this);
    QHBoxLayout* layout = rowLayout(*row, 6);
    layout->addWidget(
        label(title, Typography::font(10, QFont::DemiBold), Theme::secondaryText, row));
    layout->addStretch();
    QPushButton* all = textButton(translated("View all"), 10, row);
    all->setObjectName(name);
    connect(all, &QPushButton::clicked, this, std::move(viewAll));
    layout->addWidget(all);
    return row;
}

QWidget* MenuContent::actionsGrid() {
    auto* grid = new QWidget(this);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(6);
    layout->setVerticalSpacing(6);
    // Equal stretch shares the width evenly between the two columns.
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    // Gives the three plain buttons one style. It captures by reference and so must not outlive
    // this method.
    const auto cell = [&](const QString& title, std::string symbol, Adaptive foreground,
                          Adaptive background, const QString& name) {
        auto* button = new CompactToolbarButton(title, std::move(symbol),
                                                {foreground, background, true, true}, grid, icons_);
        button->setObjectName(name);
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    CompactToolbarButton* search =
        cell(translated("Search History…"), "magnifyingglass", Theme::rangeForeground,
             Theme::rangeBackground, "searchHistory");
    search->setEnabled(bool(actions_.search));
    connect(search, &QAbstractButton::clicked, this, &MenuContent::search);
    CompactToolbarButton* timeline =
        cell(translated("Open Timeline"), "clock", Theme::exportForeground, Theme::exportBackground,
             "openTimeline");
    connect(timeline, &QAbstractButton::clicked, this,
            [this] { navigateAndOpen(WorkspaceDestination::timeline); });
    // Not made by cell, since it wraps a button of its own; the focus rule is therefore set on
    // that inner button separately.
    auto* recording = new RecordingControls(
        model_, {Theme::storage, Theme::storageButtonBackground, true, true}, grid, icons_);
    recording->button().setFocusPolicy(Qt::NoFocus);
    CompactToolbarButton* open =
        cell(translated("Open Kestrune"), "macwindow", Theme::checkNowForeground,
             Theme::checkNowBackground, "openKestrune");
    connect(open, &QAbstractButton::clicked, this, &MenuContent::openMain);
    layout->addWidget(search, 0, 0);
    layout->addWidget(timeline, 0, 1);
    layout->addWidget(recording, 1, 0);
    layout->addWidget(open, 1, 1);
    return grid;
}

QWidget* MenuContent::footer() {
    auto* row = new QWidget(this);
    QHBoxLayout* layout = rowLayout(*row, 6);
    layout->addWidget(label(translated("History stays on your computer"), Typography::font(10),
                            Theme::secondaryText, row));
    layout->addStretch();
    QPushButton* quit = textButton(translated("Quit"), 10, row);
    quit->setObjectName("quit");
    // Quitting does not hide the panel first, unlike search and opening the main window.
    connect(quit, &QPushButton::clicked, this, [this] {
        if (actions_.quit) {
            actions_.quit();
        }
    });
    layout->addWidget(quit);
    return row;
}

QWidget* MenuContent::eventRow(const Event& event) {
    auto* place = new SelectableRow(4, this);
    auto* button = new HoverRowButton(place);
    button->setFocusPolicy(Qt::NoFocus);
    // Made with the thread's first event row and shared by later ones, which saves a new zone per
    // row.
    thread_local const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    const Date now = clock_ ? clock_->now() : systemClock().now();
    button->setContent(new CompactEventRow(event, now, *zone, button, icons_));
    place->layout()->addWidget(button);
    // The handler holds a copy of the event, because the reference can point into rows_, which
    // rebuildRows overwrites. The model gets the event before the main window is opened.
    connect(button, &QAbstractButton::clicked, this, [this, event] {
        model_.openEvent(event);
        openMain();
    });
    // Without path actions no menu is offered, so the handler can rely on the value being there.
    if (actions_.pathActions) {
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(button, &QWidget::customContextMenuRequested, this,
                [this, button, event](QPoint at) {
                    // The signal gives the place in the button's coordinates, while a popup needs
                    // it on the screen.
                    EventContextMenu::popUp(event, *actions_.pathActions, button->mapToGlobal(at),
                                            this);
                });
    }
    return place;
}

// Unlike an event row, a click here does not open the main window: it copies the clip again and
// hides the panel. The way to the main window is the context menu.
QWidget* MenuContent::clipRow(const MemoryRecord& record) {
    auto* place = new SelectableRow(0, this);
    auto* button = new HoverRowButton(place);
    button->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(button);
    QHBoxLayout* layout = rowLayout(*content, 6);
    layout->setContentsMargins(0, 5, 0, 5);
    auto* symbol = new SymbolView(record.pinned ? "pin.fill" : "clipboard", 11, Theme::accent,
                                  content, icons_);
    symbol->setObjectName(record.pinned ? "pinned" : "unpinned");
    layout->addWidget(symbol);
    QLabel* title = label(QString(), Typography::font(11), Theme::sectionHeading, content);
    title->setObjectName("clipTitle");
    title->setMinimumWidth(0);
    // Ignoring the width hint, with a minimum of 0, lets a long title be clipped to the space that
    // is left instead of pushing the age out of the fixed panel width.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Folds line breaks and runs of blanks into single spaces, so that a title of several lines
    // stays one line high: "a\n  b" becomes "a b".
    const QString text = qt(record.title).simplified();
    title->setText(text);
    setPlainToolTip(*title, text);
    layout->addWidget(title, 1);
    // The age is worked out now and stays as written until the next rebuild.
    const Date now = clock_ ? clock_->now() : systemClock().now();
    layout->addWidget(label(qt(Formats::relativeDate(record.timestamp, now)), Typography::font(9),
                            Theme::secondaryText, content));
    button->setContent(content);
    place->layout()->addWidget(button);
    connect(button, &QAbstractButton::clicked, this, [this, record] {
        if (actions_.copyAgain) {
            actions_.copyAgain(record);
        }
        closePanel();
    });
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(button, &QWidget::customContextMenuRequested, this, [this, button, record](QPoint at) {
        // popup returns at once, so the menu lives on the heap and deletes itself on closing;
        // otherwise one more would pile up under this widget at each right click.
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        addClipboardActions(*menu, model_.memory(), record);
        connect(menu->addAction(translated("Show in Kestrune")), &QAction::triggered, this,
                [this, record] {
                    // The model opens events, so the clip is turned into one first.
                    model_.openEvent(record.event());
                    openMain();
                });
        menu->popup(button->mapToGlobal(at));
    });
    return place;
}

// Null for an id that has no row at present. Clips are found under their clipRowId, and the
// pointer is good only until the next rebuildRows.
QWidget* MenuContent::row(const std::string& id) const {
    const auto found = rowsById_.find(id);
    return found != rowsById_.end() ? found->second : nullptr;
}

// However many changes come in while hidden, they cost one rebuild, done by showEvent or by the
// next key that needs the rows.
void MenuContent::modelChanged() {
    if (isVisible()) {
        rebuildRows();
    } else {
        stale_ = true;
    }
}

void MenuContent::rebuildRows() {
    stale_ = false;
    // Taken once per rebuild; the rows, the empty note, the clip section and the keyboard steps
    // all read this snapshot and so agree with each other.
    rows_ = menuPanelRows(model_);
    removeRowsLater(*eventRows_);
    removeRowsLater(*clipRows_);
    // The old widgets are on their way out, and refreshSelection would write to a pointer left
    // here.
    rowsById_.clear();
    for (const Event& event : rows_.events) {
        QWidget* made = eventRow(event);
        eventRows_->addWidget(made);
        rowsById_[event.id] = made;
    }
    emptyEvents_->setVisible(rows_.events.empty());
    if (rows_.clipsShown()) {
        for (const MemoryRecord& record : rows_.clips) {
            QWidget* made = clipRow(record);
            clipRows_->addWidget(made);
            // Events and clips share the map. keyboardSelection_ has to hold an id in the form
            // used as key here, or the row is not highlighted.
            rowsById_[clipRowId(record)] = made;
        }
    }
    clipSection_->setVisible(rows_.clipsShown());
    // The selection is kept by id, not by widget, so it carries over to the new row of the same
    // item; if that item is gone, no row is highlighted.
    refreshSelection();
    // Comes after the rows and the visibility are settled, so a panel on screen takes its new
    // height at once. It is skipped when the content is its own window or the panel is not
    // showing.
    if (window() != this && window()->isVisible()) {
        window()->adjustSize();
    }
}

void MenuContent::refreshStatus() {
    static_cast<StatusDot*>(statusDot_)->setRecording(model_.canRecord());
    status_->setText(qt(model_.recordingStatus()));
}

void MenuContent::refreshSelection() {
    for (const auto& [id, place] : rowsById_) {
        // The cast holds because only eventRow and clipRow supply the map's widgets, and both
        // return a SelectableRow.
        static_cast<SelectableRow*>(place)->setSelected(keyboardSelection_ == id);
    }
}

// delta is 1 for down and -1 for up. A stale list is rebuilt first, so that the step is counted
// over current items.
void MenuContent::moveSelection(int delta) {
    if (stale_) {
        rebuildRows();
    }
    keyboardSelection_ = movedSelection(selectableRows(rows_), keyboardSelection_, delta);
    refreshSelection();
}

// Returns false when the target is neither a clip nor an event, and keyPressEvent then passes the
// key on. The target is a value of its own and stays valid if openEvent causes rows_ to be
// replaced.
bool MenuContent::activateSelection() {
    if (stale_) {
        rebuildRows();
    }
    const MenuReturnTarget target = returnTarget(rows_, keyboardSelection_);
    if (const auto* record = std::get_if<MemoryRecord>(&target)) {
        if (actions_.copyAgain) {
            actions_.copyAgain(*record);
        }
        closePanel();
        return true;
    }
    if (const auto* event = std::get_if<Event>(&target)) {
        const Event opened = *event;
        model_.openEvent(opened);
        openMain();
        return true;
    }
    return false;
}

void MenuContent::closePanel() {
    // Hides the window around the content, not the content itself; without such a window nothing
    // happens.
    if (QWidget* panel = window(); panel != this) {
        panel->hide();
    }
}

void MenuContent::openMain() {
    // The popup goes first, so that it does not lie over the main window or hold on to the input.
    closePanel();
    if (actions_.openMain) {
        actions_.openMain();
    }
}

void MenuContent::search() {
    closePanel();
    if (actions_.search) {
        actions_.search();
    }
}

void MenuContent::navigateAndOpen(WorkspaceDestination destination) {
    // Navigation comes before opening, so the model already has the destination when the window is
    // asked for.
    model_.navigate(destination, true);
    openMain();
}

// Keys dealt with here return without the base call and stay accepted. Others, and Enter with
// nothing to activate, go to QWidget, which ignores them so that the parent can have them.
void MenuContent::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Down:
        moveSelection(1);
        return;
    case Qt::Key_Up:
        moveSelection(-1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (activateSelection()) {
            return;
        }
        break;
    case Qt::Key_Escape:
        closePanel();
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void MenuContent::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Catches up on changes that came while hidden, before the user can step through the rows.
    if (stale_) {
        rebuildRows();
    }
    // Without the focus the arrow keys would not arrive here; the buttons made in this class
    // refuse it.
    setFocus(Qt::PopupFocusReason);
}

void MenuContent::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::canvas.resolve(*this));
}

} // namespace kestrune
