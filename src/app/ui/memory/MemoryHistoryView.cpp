/*
 * Keeps a list pane in step with the history archive and the model. A change of archive, filter,
 * sort, search or destination leads to a scan of the archive snapshot and its search index;
 * showRows hands the result to the file list or the clipboard column, and refreshState then picks
 * the visible page and its texts. Search scans and large index folds run on the background pool,
 * where generation counters drop overtaken results. Selection runs the other way: clicks and keys
 * write it to the model, whose signal marks the row. Rows point into the snapshot, so snapshot,
 * index and rows move together.
 */
#include "app/ui/memory/MemoryHistoryView.h"

#include "app/model/AppModel.h"
#include "app/model/MemoryHistory.h"
#include "app/platform/BackgroundWork.h"
#include "app/platform/Translated.h"
#include "app/ui/kit/AdaptiveTint.h"
#include "app/ui/kit/CompactChoiceMenu.h"
#include "app/ui/kit/DestinationColour.h"
#include "app/ui/kit/Divider.h"
#include "app/ui/kit/EventRowDelegate.h"
#include "app/ui/kit/EventRowList.h"
#include "app/ui/kit/PreviewPanel.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/kit/WorkspaceEmptyState.h"
#include "app/ui/memory/ClipboardHistoryRow.h"
#include "app/ui/memory/ClipboardRowColumn.h"
#include "app/ui/memory/HistoryFilterChips.h"
#include "core/platform/Text.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace kestrune {

namespace {

// ICU hands over a heap object that the caller must delete, so it goes straight into a unique_ptr.
std::unique_ptr<icu::TimeZone> currentZone() {
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
}

// The order's title in the reader's language; its raw value is what is kept.
std::string sortTitle(FileHistorySort sort) {
    switch (sort) {
    case FileHistorySort::latestActivity:
        return translate("Latest activity");
    case FileHistorySort::recentlyUsed:
        return translate("Recently used");
    case FileHistorySort::name:
        return translateInContext("sort order", "Name");
    case FileHistorySort::largestFirst:
        return translate("Largest first");
    }
    // Reached only by a value outside the cases above. With no default case, a compiler can still
    // warn when a new order lacks a title.
    return std::string(toRaw(sort));
}

// Each option pairs the raw value, the form sort_ holds, with the title the reader sees, so a
// change of language leaves the kept order alone.
std::vector<ChoiceOption> sortOptions() {
    std::vector<ChoiceOption> options;
    for (FileHistorySort sort : allFileHistorySorts) {
        options.emplace_back(std::string(toRaw(sort)), sortTitle(sort));
    }
    return options;
}

} // namespace

// --- the file rows -------------------------------------------------------------------------------

MemoryFileListModel::MemoryFileListModel(QObject* parent) : QAbstractListModel(parent) {}

// Flattens the groups into one list in which headers take rows of their own: a group with a day
// and 3 rows, then one without a day and 2 rows, gives 1 + 3 + 2 = 6 entries. Everything changes
// between beginResetModel and endResetModel, so attached views drop their old indexes.
void MemoryFileListModel::rebuild(const std::vector<MemoryRowGroup>& groups,
                                  WorkspaceDestination destination, std::string sort, Date now) {
    beginResetModel();
    entries_.clear();
    // The made events stay allocated for reuse but no longer belong to a row. Without the -1,
    // eventAt would later clear the mark of an old row number in the new, perhaps shorter, list.
    for (Made& made : made_) {
        made.row = -1;
    }
    destination_ = destination;
    sort_ = std::move(sort);
    // One zone for every row of this rebuild: making one is costly.
    zone_ = currentZone();
    // Counted first, headers included, so the entries are allocated once.
    std::size_t count = 0;
    for (const MemoryRowGroup& group : groups) {
        count += group.rows.size() + (group.day ? 1 : 0);
    }
    entries_.reserve(count);
    for (const MemoryRowGroup& group : groups) {
        if (group.day) {
            entries_.push_back({std::nullopt,
                                Text::uppercased(memoryDayLabel(*group.day, now, *zone_)),
                                std::to_string(group.rows.size())});
        }
        for (const MemoryRow& row : group.rows) {
            entries_.push_back({row, {}, {}});
        }
    }
    // Runs parallel to entries_: -1 means that no event has been made for the row. It has to fit
    // the new list before endResetModel, since views may ask for data from then on.
    madeOfRow_.assign(entries_.size(), -1);
    endResetModel();
}

// Repaints at most two rows, the one that loses the mark and the one that gains it. An id that is
// not in the list is kept all the same and marks its record if a later rebuild brings it in.
void MemoryFileListModel::setSelectedId(std::optional<std::string> id) {
    if (id == selectedId_) {
        return;
    }
    // The old id has to outlive the assignment, or its row could not be found and would stay drawn
    // as selected.
    const std::optional<std::string> previous = std::exchange(selectedId_, std::move(id));
    for (const std::optional<std::string>* changed :
         {&previous, static_cast<const std::optional<std::string>*>(&selectedId_)}) {
        if (*changed) {
            if (const int row = rowOf(**changed); row >= 0) {
                emit dataChanged(index(row), index(row), {EventRowRole::selected});
            }
        }
    }
}

// The result counts headers too: in a list that opens with a day header, the first record is at
// row 1. It is therefore not an index into the view's rows_.
int MemoryFileListModel::rowOf(std::string_view recordId) const {
    // A scan, as in the history list: a rebuild looks up an id or two, and hashing every id for a
    // map costs more.
    for (std::size_t row = 0; row < entries_.size(); ++row) {
        if (entries_[row].row && entries_[row].row->record->id == recordId) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

// Takes any row number. The mouse handlers pass on what indexAt gives, which is -1 over empty
// space, and get null as they do for a header.
const MemoryRow* MemoryFileListModel::memoryRowAt(int row) const {
    if (row < 0 || row >= rowCount()) {
        return nullptr;
    }
    const Entry& entry = entries_[static_cast<std::size_t>(row)];
    return entry.row ? &*entry.row : nullptr;
}

// Makes the event on first demand in a ring of madeCount slots, with madeOfRow_ leading from a row
// to its slot. Once 64 slots are in use, the next row without an event takes over the slot at
// nextMade_; the row that held it is marked -1 and is written afresh when next asked for. A
// rebuild must have run before, as it makes zone_, but without one there are no rows to ask about.
const Event* MemoryFileListModel::eventAt(int row) const {
    const MemoryRow* memoryRow = memoryRowAt(row);
    if (!memoryRow) {
        return nullptr;
    }
    // A reference, so that setting the slot below also records it for the row. madeOfRow_ is not
    // resized in this method, so the reference holds while made_ grows.
    int& slot = madeOfRow_[static_cast<std::size_t>(row)];
    if (slot < 0) {
        if (made_.size() < madeCount) {
            made_.emplace_back();
            slot = static_cast<int>(made_.size() - 1);
        } else {
            slot = static_cast<int>(nextMade_);
            // Steps round the ring: after slot 63 comes (63 + 1) % 64 = 0.
            nextMade_ = (nextMade_ + 1) % madeCount;
            // The slot is free, with row -1, if a rebuild came after its last use; then there is
            // no mark to clear.
            if (const int previous = made_[static_cast<std::size_t>(slot)].row; previous >= 0) {
                madeOfRow_[static_cast<std::size_t>(previous)] = -1;
            }
        }
        Made& made = made_[static_cast<std::size_t>(slot)];
        made.row = row;
        writeFileEvent(*memoryRow, destination_, sort_, *zone_, made.event);
    }
    return &made_[static_cast<std::size_t>(slot)].event;
}

// A flat list: an item has no children, so a valid parent gives 0, as Qt expects of list models.
int MemoryFileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant MemoryFileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const Entry& entry = entries_[static_cast<std::size_t>(index.row())];
    if (!entry.row) {
        switch (role) {
        case EventRowRole::event:
            // A header has no event, so it answers with a null address in the same integer form
            // that record rows use.
            return QVariant::fromValue<quintptr>(0);
        case EventRowRole::headerDate:
            return QString::fromStdString(entry.headerDate);
        case EventRowRole::headerCount:
            return QString::fromStdString(entry.headerCount);
        case Qt::AccessibleTextRole:
            return QString::fromStdString(entry.headerDate + ", " + entry.headerCount);
        default:
            return {};
        }
    }
    switch (role) {
    case EventRowRole::event:
        // The address travels as an integer, so no Event is copied into the variant at each
        // request.
        return QVariant::fromValue(reinterpret_cast<quintptr>(eventAt(index.row())));
    case EventRowRole::selected:
        // An empty optional equals no string, so without a selection each row answers false.
        return selectedId_ == entry.row->record->id;
    case Qt::DisplayRole:
        return QString::fromStdString(entry.row->record->title);
    case Qt::AccessibleTextRole: {
        // Not null here: headers were answered above, and eventAt returns null for rows without a
        // record only.
        const Event* event = eventAt(index.row());
        return QString::fromStdString(event->title + ", " + event->subtitle);
    }
    default:
        return {};
    }
}

MemoryFileList::MemoryFileList(QWidget* parent)
    : QListView(parent), delegate_(new EventRowDelegate(this)) {
    setObjectName("memoryFileList");
    setUpEventRowList(*this, delegate_, &rows_);
    // The bar keeps its room even when the rows fit, so the viewport, and with it the row width,
    // does not change as rows come and go.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setViewportMargins(0, 0, 0, 0);
    setSpacing(0);
}

// The base class sees the event in both branches. The difference is the answer: for a pointer
// crossing it is reported as handled, whatever the base class returned.
bool MemoryFileList::viewportEvent(QEvent* event) {
    if (pointerCrossesRowList(*event)) {
        QListView::viewportEvent(event);
        return true;
    }
    return QListView::viewportEvent(event);
}

// The delegate gets its text scale and row width before doItemsLayout, which asks it for the row
// sizes. A change of the listing text size arrives here too, through refreshRows.
void MemoryFileList::relayout() {
    delegate_->setTextScale(Typography::listingTextScale(this));
    delegate_->eventsChanged();
    updateRowWidth();
    doItemsLayout();
}

// Takes the result of rowOf as it is: -1, for a record the list does not hold, leaves the view
// where it stands.
void MemoryFileList::scrollToRow(int row) {
    if (row < 0) {
        return;
    }
    // Rows laid out in later batches have no place yet: lay all out before scrolling to one.
    if (!visualRect(rows_.index(row)).isValid()) {
        setLayoutMode(QListView::SinglePass);
        doItemsLayout();
        // Back to batches, or each later relayout of a long list would lay out all its rows at
        // once.
        setLayoutMode(QListView::Batched);
    }
    scrollTo(rows_.index(row), QAbstractItemView::EnsureVisible);
}

// Does not call the base class, so Qt's own selection stays out of it: the selection lives in the
// model and comes back through setSelectedId. Presses on headers and empty space are accepted
// without a signal, which keeps them from the parent widget.
void MemoryFileList::mousePressEvent(QMouseEvent* event) {
    const int row = indexAt(event->position().toPoint()).row();
    if (rows_.memoryRowAt(row)) {
        if (event->button() == Qt::LeftButton) {
            setFocus(Qt::MouseFocusReason);
            emit rowClicked(row);
        } else if (event->button() == Qt::RightButton) {
            emit rowMenuRequested(row, event->globalPosition().toPoint());
        }
    }
    event->accept();
}

// The base class did not see the press, so it is not given the release either.
void MemoryFileList::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

// Qt sends the first press before the double click, so rowClicked has already gone out for that
// row.
void MemoryFileList::mouseDoubleClickEvent(QMouseEvent* event) {
    const int row = indexAt(event->position().toPoint()).row();
    if (event->button() == Qt::LeftButton && rows_.memoryRowAt(row)) {
        emit rowDoubleClicked(row);
    }
    event->accept();
}

// Ignored first, so that the key travels on to the parent widget unless a slot accepts it. The
// event lives only for the duration of this call, so the slot has to be connected directly, not
// queued.
void MemoryFileList::keyPressEvent(QKeyEvent* event) {
    event->ignore();
    emit keyPressed(event);
}

// The viewport's width less the inset on both sides, held at 0 while the viewport is narrower than
// the two insets.
void MemoryFileList::updateRowWidth() {
    delegate_->setRowWidth(
        std::max<qreal>(0, viewport()->width() - 2 * EventRowDelegate::sideInset));
}

// The delegate learns the new width first, so that a layout done by the base class measures the
// rows with it.
void MemoryFileList::resizeEvent(QResizeEvent* event) {
    updateRowWidth();
    QListView::resizeEvent(event);
}

// --- the view ------------------------------------------------------------------------------------

MemoryHistoryView::MemoryHistoryView(AppModel& model, WorkspaceDestination destination,
                                     std::optional<PathActionServices> services, QWidget* parent,
                                     const Icons& icons)
    : QWidget(parent), model_(model), memory_(model.memory()), services_(services), icons_(icons),
      destination_(destination) {
    setObjectName("memoryHistory");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildHeader(*column);
    column->addWidget(dividerLine(QFrame::HLine, this));
    buildLists(*column);
    column->addWidget(dividerLine(QFrame::HLine, this));
    buildFooter(*column);
    // Needs both lists to exist, so it comes after buildLists.
    connectFileList();
    followModel();

    // The snapshot and its index have to be in place before refreshRows, which dereferences both.
    records_ = memory_.sharedRecords();
    // The model has folded its memory events' texts on the pool: most records need no folding.
    index_->update(*records_, model_.historySearchTexts().get());
    refreshHeader();
    refreshRows();
    requestScroll();
}

// The three pages: nothing to show, the file list and the clipboard's rows.
void MemoryHistoryView::buildLists(QVBoxLayout& column) {
    stack_ = new QStackedWidget(this);
    // The page that stays in the stack; refreshState replaces the empty state inside it when the
    // texts change.
    emptyHolder_ = new QWidget(stack_);
    auto* emptyLayout = new QVBoxLayout(emptyHolder_);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    fileList_ = new MemoryFileList(stack_);
    clipList_ = new QScrollArea(stack_);
    clipList_->setObjectName("clipboardList");
    clipList_->setFrameShape(QFrame::NoFrame);
    // The column sizes itself to the rows it has measured.
    clipList_->setWidgetResizable(false);
    clipList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    clipList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The area has to take the focus itself, since the clipboard list's keys are read from it in
    // eventFilter.
    clipList_->setFocusPolicy(Qt::StrongFocus);
    clipRows_ = new ClipboardRowColumn(
        memory_,
        [this](const std::string& id) {
            // The column reports an id only, so the row is looked up again here; an id no longer
            // among the rows selects nothing.
            for (const MemoryRow& candidate : rows_) {
                if (candidate.record->id == id) {
                    select(candidate);
                    break;
                }
            }
            setHistoryFocused(true);
            clipList_->setFocus(Qt::MouseFocusReason);
        },
        *clipList_, icons_);
    clipList_->setWidget(clipRows_);
    for (QWidget* page :
         {emptyHolder_, static_cast<QWidget*>(fileList_), static_cast<QWidget*>(clipList_)}) {
        stack_->addWidget(page);
    }
    column.addWidget(stack_, 1);
}

void MemoryHistoryView::buildFooter(QVBoxLayout& column) {
    auto* footer = new QWidget(this);
    auto* lines = new QVBoxLayout(footer);
    lines->setContentsMargins(10, 10, 10, 10);
    lines->setSpacing(4);
    // Plain, wrapped lines at 10 points: the failure in red, the count, the clipboard's note.
    const auto line = [footer, lines](const char* name, const Adaptive& colour) {
        auto* label = new QLabel(footer);
        label->setObjectName(name);
        // Failure texts may hold characters such as angle brackets, which QLabel could otherwise
        // take for rich text.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setFont(Typography::font(10));
        tint(*label, QPalette::WindowText, colour);
        lines->addWidget(label);
        return label;
    };
    failure_ = line("memoryFailure", fixedColour(0xFF3B30));
    footer_ = line("memoryFooter", Theme::secondaryText);
    note_ = line("memoryNote", Theme::secondaryText);
    column.addWidget(footer);
}

// A click selects, a double click previews, the menu offers the path's actions, keys go to the
// view.
void MemoryHistoryView::connectFileList() {
    // The filter serves both lists for focus, but only the clipboard area for keys: the file list
    // sends its keys through keyPressed.
    fileList_->installEventFilter(this);
    clipList_->installEventFilter(this);
    connect(fileList_, &MemoryFileList::rowClicked, this, [this](int row) {
        if (const MemoryRow* clicked = fileList_->rows().memoryRowAt(row)) {
            select(*clicked);
            setHistoryFocused(true);
        }
    });
    connect(fileList_, &MemoryFileList::rowDoubleClicked, this, [this](int row) {
        if (const MemoryRow* clicked = fileList_->rows().memoryRowAt(row)) {
            // Copied before select, which makes the model send signals: a handler that rebuilt the
            // rows would leave the pointer dangling.
            const std::optional<std::string> path = clicked->record->path;
            select(*clicked);
            if (path) {
                preview(*path);
            }
        }
    });
    // The menu acts on the row under the pointer and leaves the selection as it is.
    connect(fileList_, &MemoryFileList::rowMenuRequested, this, [this](int row, QPoint at) {
        const MemoryRow* clicked = fileList_->rows().memoryRowAt(row);
        if (!clicked || !clicked->record->path || !services_) {
            return;
        }
        auto* menu = new QMenu(this);
        // The view is the menu's parent, so without this each menu opened would stay in memory as
        // long as the view does.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const EventActionItem& item : pathActionItems()) {
            // Action and path are captured by value: popup returns at once, and the rows may be
            // rebuilt while the menu is open.
            connect(menu->addAction(withoutShortcutMarkers(item.title)), &QAction::triggered, this,
                    [this, action = item.action, path = *clicked->record->path] {
                        runPathAction(action, path, *services_);
                    });
        }
        menu->popup(at);
    });
    connect(fileList_, &MemoryFileList::keyPressed, this, [this](QKeyEvent* event) {
        if (handleKey(event)) {
            event->accept();
        }
    });
}

void MemoryHistoryView::followModel() {
    connect(&memory_, &MemoryHistory::recordsChanged, this, &MemoryHistoryView::archiveChanged);
    // This signal refreshes the texts, the clipboard switch and the page, without a new scan of
    // the rows.
    connect(&memory_, &MemoryHistory::changed, this, &MemoryHistoryView::refreshState);
    // The three signals have one signature, so their member pointers share a type and can be
    // looped over.
    for (auto signal : {&AppModel::rangeChanged, &AppModel::customWindowDaysChanged,
                        &AppModel::listingTextSizeChanged}) {
        connect(&model_, signal, this, &MemoryHistoryView::refreshRows);
    }
    // A keystroke of the search also presents the whole history again for the sidebar's counts:
    // the rows are scanned beside it, on the pool.
    connect(&model_, &AppModel::searchChanged, this, &MemoryHistoryView::searchRows);
    // A move to a workspace outside the memory destinations changes nothing here: the view keeps
    // its destination and rows.
    connect(&model_, &AppModel::workspaceChanged, this, [this] {
        if (isMemoryDestination(model_.workspace())) {
            setDestination(model_.workspace());
        }
    });
    connect(&model_, &AppModel::selectedChanged, this, &MemoryHistoryView::selectionChanged);
    connect(&model_, &AppModel::historyScrollRequestChanged, this,
            &MemoryHistoryView::requestScroll);
}

void MemoryHistoryView::buildHeader(QVBoxLayout& column) {
    header_ = new QWidget(this);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    chips_ = new HistoryFilterChips(memoryFilters(destination_), filter_,
                                    colourOf(tint(destination_)), header_);
    row->addWidget(chips_, 1);
    recordClipboard_ = new QCheckBox(translated("Record Clipboard"), header_);
    recordClipboard_->setFont(Typography::font(11));
    setPlainToolTip(
        *recordClipboard_,
        translated(
            "Opt-in local history. Sensitive marked content and excluded apps are skipped."));
    row->addWidget(recordClipboard_);
    sortMenu_ = new CompactChoiceMenu(translate("Sort"), sortOptions(), header_, icons_);
    sortMenu_->setSelection(sort_);
    row->addWidget(sortMenu_);
    column.addWidget(header_);

    connect(chips_, &HistoryFilterChips::chosen, this,
            [this](const std::string& option) { setFilter(option); });
    connect(sortMenu_, &CompactChoiceMenu::chosen, this,
            [this](const std::string& sort) { setSort(sort); });
    connect(recordClipboard_, &QCheckBox::toggled, this, [this](bool on) {
        // The settings are copied, changed in one field and handed back whole, so the others keep
        // their values. The comparison skips the write when the switch already agrees with them.
        MemorySettings settings = memory_.settings();
        if (settings.clipboardEnabled != on) {
            settings.clipboardEnabled = on;
            memory_.setSettings(settings);
        }
    });
}

// The clipboard shows the recording switch where the file destinations show the sort menu. The
// options are set before the selection, which has to be one of them.
void MemoryHistoryView::refreshHeader() {
    const bool clipboard = destination_ == WorkspaceDestination::clipboard;
    chips_->setOptions(memoryFilters(destination_), colourOf(tint(destination_)));
    chips_->setSelection(filter_);
    recordClipboard_->setVisible(clipboard);
    sortMenu_->setVisible(!clipboard);
    sortMenu_->setSelection(sort_);
}

void MemoryHistoryView::setDestination(WorkspaceDestination destination) {
    if (destination == destination_) {
        return;
    }
    destination_ = destination;
    // Each destination asks memoryFilters for its own options, so a filter chosen in one may not
    // exist in the next. The sort carries over.
    filter_ = "All";
    refreshHeader();
    refreshRows();
}

void MemoryHistoryView::setFilter(std::string filter) {
    if (filter == filter_) {
        return;
    }
    filter_ = std::move(filter);
    chips_->setSelection(filter_);
    refreshRows();
}

void MemoryHistoryView::setSort(std::string sort) {
    if (sort == sort_) {
        return;
    }
    sort_ = std::move(sort);
    sortMenu_->setSelection(sort_);
    refreshRows();
}

// Brings the index up to the new archive in one of two ways. With fewer than foldedAside unfolded
// texts, 255 at most, it updates the index here and shows the rows at once; from 256 on it folds
// on the pool. While a fold is under way, even a small change goes to the pool, since its raised
// generation makes the earlier result void and a new one has to replace it.
void MemoryHistoryView::archiveChanged() {
    std::shared_ptr<const std::vector<MemoryRecord>> records = memory_.sharedRecords();
    const std::uint64_t generation = ++indexGeneration_;
    if (!indexFolding_ && index_->unfolded(*records) < foldedAside) {
        // A search's scan may still read the index: it keeps the one it was given.
        if (index_.use_count() > 1) {
            // The scan holds the old index through its own shared_ptr, so that object lives until
            // the scan lets go of it.
            index_ = std::make_shared<MemoryRowsIndex>(*index_);
        }
        // Index and snapshot are both replaced before refreshRows, which scans the one with the
        // help of the other.
        index_->update(*records);
        records_ = std::move(records);
        refreshRows();
        return;
    }
    // A large batch of new texts (a burst of downloads) is folded on the pool; the rows shown
    // meanwhile keep the archive they point into.
    indexFolding_ = true;
    QFuture<std::shared_ptr<MemoryRowsIndex>> folding =
        BackgroundWork::run([previous = std::shared_ptr<const MemoryRowsIndex>(index_), records] {
            // Builds a new index and leaves the shown one unchanged. It starts from the index in
            // use, so the texts of a dropped fold are folded again here and nothing is lost.
            return std::make_shared<MemoryRowsIndex>(previous->next(*records));
        });
    BackgroundWork::deliver(std::move(folding), this,
                            [this, generation, records](std::shared_ptr<MemoryRowsIndex> index) {
                                // A newer change folds its own.
                                if (generation != indexGeneration_) {
                                    // indexFolding_ stays set, because the newer fold is still to
                                    // come and will clear it.
                                    return;
                                }
                                indexFolding_ = false;
                                index_ = std::move(index);
                                records_ = records;
                                refreshRows();
                            });
}

MemoryRowsQuery MemoryHistoryView::currentQuery() const {
    // The clock is read once, so that the cutoff and the scan's idea of today cannot fall on
    // different sides of midnight.
    const Date now = model_.clock().now();
    return {destination_, filter_, sort_, model_.search(), model_.timeWindowCutoff(now), now};
}

// Starts a scan beside the interface and returns at once. Each call raises the generation, so when
// several letters are typed quickly only the last scan is shown.
void MemoryHistoryView::searchRows() {
    const std::uint64_t generation = ++rowsGeneration_;
    rowsPending_ = true;
    // The scan reads the archive and the index it is given: an archive change meanwhile leaves
    // both alone (see archiveChanged) and drops the scan.
    QFuture<ScannedMemoryRows> scanning = BackgroundWork::run(
        [records = records_, index = std::shared_ptr<const MemoryRowsIndex>(index_),
         query = currentQuery()] {
            // The query was captured on the calling thread, so the task does not read the model.
            // It makes its own time zone too, rather than share one between threads.
            return scanMemoryRows(*records, *index, query, *currentZone());
        });
    BackgroundWork::deliver(std::move(scanning), this,
                            [this, generation](ScannedMemoryRows scanned) {
                                if (generation != rowsGeneration_) {
                                    // rowsPending_ is left alone: it belongs to the newer search,
                                    // or showRows has cleared it already.
                                    return;
                                }
                                // A letter that every row holds (most do: paths are searched
                                // too) keeps the list as it is drawn.
                                if (scanned.rows == rows_ && scanned.today == rowsDay_) {
                                    // The day has to match too: after midnight the same rows need
                                    // new header labels. On this path rowsShown is not sent.
                                    rowsPending_ = false;
                                    return;
                                }
                                showRows(std::move(scanned));
                            });
}

// Raising the generation first drops a search scan still on its way. Nothing is lost by that,
// since this scan reads the current search itself.
void MemoryHistoryView::refreshRows() {
    ++rowsGeneration_;
    showRows(scanMemoryRows(*records_, *index_, currentQuery(), *currentZone()));
}

// The one place where new rows reach the lists. rows_ is replaced first, because the clipboard
// column and refreshState read it.
void MemoryHistoryView::showRows(ScannedMemoryRows scanned) {
    rowsPending_ = false;
    rows_ = std::move(scanned.rows);
    rowsDay_ = scanned.today;
    if (destination_ == WorkspaceDestination::clipboard) {
        // The list that is not shown is emptied, so it keeps no rows pointing into an older
        // archive. The empty date goes unread, since only day headers use it.
        fileList_->rows().rebuild({}, destination_, sort_, Date());
        showClipboardRows();
    } else {
        clipRows_->setRows({}, std::nullopt);
        // relayout comes last, as it measures the new rows with the delegate's settings.
        fileList_->rows().rebuild(scanned.groups, destination_, sort_, model_.clock().now());
        fileList_->delegate().setShowsTime(sort_ != toRaw(FileHistorySort::recentlyUsed));
        fileList_->rows().setSelectedId(selectedRecordId());
        fileList_->relayout();
    }
    refreshState();
    emit rowsShown();
}

void MemoryHistoryView::showClipboardRows() {
    clipRows_->setRows(rows_, selectedRecordId());
}

std::vector<ClipboardHistoryRow*> MemoryHistoryView::clipboardRows() const {
    return clipRows_->madeRows();
}

void MemoryHistoryView::refreshState() {
    const MemorySettings& settings = memory_.settings();
    {
        // setChecked would send toggled as if the user had clicked; here the box only mirrors the
        // stored setting.
        const QSignalBlocker quiet(recordClipboard_);
        recordClipboard_->setChecked(settings.clipboardEnabled);
    }
    const MemoryListTexts texts =
        memoryListTexts(destination_, rows_.size(), memory_.fileStatus(), settings.clipboardDays,
                        {settings.clipboardEnabled, memory_.clipboardUnavailable()});
    const std::optional<std::string>& failure = memory_.failure();
    failure_->setVisible(failure.has_value());
    failure_->setText(QString::fromStdString(failure.value_or("")));
    footer_->setText(QString::fromStdString(texts.footer));
    const std::optional<std::string>& note = memory_.clipboardNote();
    note_->setVisible(destination_ == WorkspaceDestination::clipboard && note.has_value());
    note_->setText(QString::fromStdString(note.value_or("")));
    if (rows_.empty()) {
        // Title and detail form one key. The empty state is built again only when the key differs,
        // not at each change the archive reports.
        const std::string shown = texts.emptyTitle + '\n' + texts.emptyDetail;
        if (!empty_ || shown != emptyTexts_) {
            // Deleting a null pointer does nothing, which covers the first time; later the old
            // widget leaves its layout as it is destroyed.
            delete empty_;
            empty_ = new WorkspaceEmptyState(
                std::string(symbol(destination_)), QString::fromStdString(texts.emptyTitle),
                QString::fromStdString(texts.emptyDetail), Theme::accent, emptyHolder_, icons_);
            emptyHolder_->layout()->addWidget(empty_);
            emptyTexts_ = shown;
        }
        stack_->setCurrentWidget(emptyHolder_);
    } else {
        // The casts give both branches one type, which the conditional operator needs.
        stack_->setCurrentWidget(destination_ == WorkspaceDestination::clipboard
                                     ? static_cast<QWidget*>(clipList_)
                                     : static_cast<QWidget*>(fileList_));
    }
}

QWidget* MemoryHistoryView::shownContent() const {
    // For the empty page this is the state itself, not the holder around it.
    return stack_->currentWidget() == emptyHolder_ ? empty_ : stack_->currentWidget();
}

// The model's selection may be an event that carries no memory record; then no row here counts as
// selected.
std::optional<std::string> MemoryHistoryView::selectedRecordId() const {
    const std::optional<Event>& selected = model_.selected();
    if (!selected || !selected->memory) {
        return std::nullopt;
    }
    return selected->memory->id;
}

// Touches neither list: the model's selectedChanged leads to selectionChanged, which marks the
// row, so selections made elsewhere take the same path.
void MemoryHistoryView::select(const MemoryRow& row) {
    model_.setSelected(row.shown().event());
}

void MemoryHistoryView::selectionChanged() {
    const std::optional<std::string> id = selectedRecordId();
    fileList_->rows().setSelectedId(id);
    clipRows_->setSelected(id);
}

// A record hidden by the filter or search has no file row; rowOf then gives -1, which scrollToRow
// ignores.
void MemoryHistoryView::scrollToRecord(const std::string& id) {
    if (destination_ == WorkspaceDestination::clipboard) {
        clipRows_->scrollTo(id);
        return;
    }
    fileList_->scrollToRow(fileList_->rows().rowOf(id));
}

void MemoryHistoryView::requestScroll() {
    // One turn of the event loop first, so the list shows the new selection.
    const std::uint64_t generation = ++scrollGeneration_;
    // Of several requests in one turn only the last one scrolls. The id is read when the timer
    // fires, so it is that of the latest selection. With the view as context, the timer does
    // nothing once the view is gone.
    QTimer::singleShot(0, this, [this, generation] {
        if (generation != scrollGeneration_) {
            return;
        }
        if (const std::optional<std::string> id = selectedRecordId()) {
            scrollToRecord(*id);
        }
    });
}

void MemoryHistoryView::moveSelection(int offset) {
    if (rows_.empty()) {
        return;
    }
    const std::optional<std::string> id = selectedRecordId();
    const auto count = static_cast<std::ptrdiff_t>(rows_.size());
    // The target when nothing is selected or the selected record is not among the rows: Down
    // starts at the first row, Up at the last.
    std::ptrdiff_t target = offset > 0 ? 0 : count - 1;
    for (std::ptrdiff_t index = 0; id && index < count; ++index) {
        if (rows_[static_cast<std::size_t>(index)].record->id == *id) {
            // With 5 rows and the last one selected, +1 gives 5, held at 4. The early return for
            // an empty list keeps the upper bound from falling below 0.
            target = std::clamp<std::ptrdiff_t>(index + offset, 0, count - 1);
            break;
        }
    }
    // Row and id are copied because select sends signals: a handler that refreshed the rows could
    // replace both the list and the archive behind it.
    const MemoryRow row = rows_[static_cast<std::size_t>(target)];
    const std::string targetId = row.record->id;
    select(row);
    scrollToRecord(targetId);
}

// Looks for the selected record among the rows shown, so one hidden by the filter or search is not
// acted on and the key passes on. A file row without a path does nothing but still counts as
// handled.
bool MemoryHistoryView::activateSelection() {
    const std::optional<std::string> id = selectedRecordId();
    if (!id) {
        return false;
    }
    for (const MemoryRow& row : rows_) {
        if (row.record->id != *id) {
            continue;
        }
        if (destination_ == WorkspaceDestination::clipboard) {
            memory_.copyAgain(*row.record);
        } else if (row.record->path) {
            preview(*row.record->path);
        }
        return true;
    }
    return false;
}

// Takes the path from the selection itself, not from the rows, so unlike activateSelection it also
// works for a record the current filter hides.
bool MemoryHistoryView::previewSelection() {
    if (destination_ == WorkspaceDestination::clipboard) {
        return false;
    }
    const std::optional<Event>& selected = model_.selected();
    if (!selected || !selected->memory || !selected->memory->path) {
        return false;
    }
    preview(*selected->memory->path);
    return true;
}

void MemoryHistoryView::preview(const std::string& path) {
    if (services_) {
        services_->preview.show(path);
    }
}

bool MemoryHistoryView::handleKey(QKeyEvent* event) {
    // Qt marks keypad keys with KeypadModifier, among them the keypad's Enter and, on macOS, the
    // arrow keys. Any other modifier, or a combination, leaves the key to others.
    if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier) {
        return false;
    }
    switch (event->key()) {
    case Qt::Key_Down:
        moveSelection(1);
        return true;
    case Qt::Key_Up:
        moveSelection(-1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return activateSelection();
    case Qt::Key_Space:
        return previewSelection();
    default:
        return false;
    }
}

void MemoryHistoryView::setHistoryFocused(bool focused) {
    historyFocused_ = focused;
}

// Focus changes are noted and then passed on. A handled key of the clipboard area stops here,
// before the scroll area could use an arrow to scroll.
bool MemoryHistoryView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fileList_ || watched == clipList_) {
        if (event->type() == QEvent::FocusIn) {
            setHistoryFocused(true);
        } else if (event->type() == QEvent::FocusOut) {
            setHistoryFocused(false);
        } else if (watched == clipList_ && event->type() == QEvent::KeyPress) {
            if (handleKey(static_cast<QKeyEvent*>(event))) {
                event->accept();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kestrune
