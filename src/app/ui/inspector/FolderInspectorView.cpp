#include "app/ui/inspector/FolderInspectorView.h"

#include "app/access/FolderAccess.h"
#include "app/model/AppModel.h"
#include "app/platform/BackgroundRelease.h"
#include "app/platform/BackgroundWork.h"
#include "app/platform/Translated.h"
#include "app/storage/StorageHistoryService.h"
#include "app/ui/inspector/DirectFileChanges.h"
#include "app/ui/inspector/FolderEventComparison.h"
#include "app/ui/inspector/FolderInspectorState.h"
#include "app/ui/inspector/FolderSizeRow.h"
#include "app/ui/inspector/InspectorCloseButton.h"
#include "app/ui/kit/ActionButton.h"
#include "app/ui/kit/AdaptiveTint.h"
#include "app/ui/kit/DisclosureGroup.h"
#include "app/ui/kit/Divider.h"
#include "app/ui/kit/ElidingLabel.h"
#include "app/ui/kit/InspectorField.h"
#include "app/ui/kit/ScrollColumnFit.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/SymbolView.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/storage/StorageCaptureLink.h"
#include "app/ui/storage/StorageChartSeries.h"
#include "app/ui/storage/StorageChartView.h"
#include "core/journal/OneLineName.h"
#include "core/platform/Paths.h"
#include "core/storage/StorageReadings.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrune {

namespace FI = FolderInspector;

namespace {

constexpr int beforeWidth = 88;
constexpr int latestWidth = 88;
constexpr int changeWidth = 96;

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

QLabel* secondaryText(const QString& text, QWidget* parent) {
    QLabel* label = plainLabel(text, Typography::secondary(), parent);
    tint(*label, QPalette::WindowText, Theme::secondaryText);
    return label;
}

// The size cells of one row: Before and Change only while comparing; subtotals never enter the
// change.
std::vector<FolderRowLook::Column> sizeColumns(bool comparing, std::optional<std::int64_t> old,
                                               std::optional<std::int64_t> now,
                                               std::optional<std::int64_t> oldSubtotal,
                                               std::optional<std::int64_t> newSubtotal) {
    std::vector<FolderRowLook::Column> columns;
    if (comparing) {
        columns.push_back({FI::sizeCell(old, oldSubtotal, false), beforeWidth, std::nullopt});
    }
    columns.push_back({FI::sizeCell(now, newSubtotal, false), latestWidth, std::nullopt});
    if (comparing) {
        const std::optional<std::int64_t> delta = FI::change(old, now);
        columns.push_back(
            {FI::sizeCell(delta, std::nullopt, true), changeWidth, Theme::sizeChange(delta)});
    }
    return columns;
}

std::optional<std::int64_t> bytesOf(const FolderInspection::SharedNode& node) {
    return node ? node->bytes : std::nullopt;
}

std::optional<std::int64_t> subtotalOf(const FolderInspection::SharedNode& node) {
    return node ? node->recordedSubtotal : std::nullopt;
}

// A tree the list, its sections and rows share; the main thread never frees one.
FolderInspection::SharedNode shared(std::optional<FolderInspectionNode> node) {
    return node ? BackgroundRelease::shared(std::move(*node)) : nullptr;
}

} // namespace

// Child rows of one height, each made only when it comes near the scrolling list's view, as a
// lazily built stack does: a root of thousands of children opens for the rows the person sees. The
// first screenfuls are made at once; the others when the list scrolls, the view grows or the rows
// move, which it learns from the widgets between it and the view.
class LazyRows final : public QWidget {
public:
    using Make = std::function<FolderSizeRow*(std::size_t index, QWidget* parent)>;

    LazyRows(std::size_t first, std::size_t count, Make make, QWidget& viewport, QWidget* parent)
        : QWidget(parent), first_(first), rows_(count, nullptr), make_(std::move(make)),
          viewport_(viewport), height_(FolderSizeRow::rowHeight(false)) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // Whatever the list's position, the rows in view right after opening are among these.
        const int screen = std::max(viewport_.height(), 800);
        makeRows(0, static_cast<std::size_t>(2 * screen / height_ + 1));
        for (QWidget* between = parentWidget(); between && between != &viewport_;
             between = between->parentWidget()) {
            between->installEventFilter(this);
        }
        viewport_.installEventFilter(this);
    }

    QSize sizeHint() const override { return {0, static_cast<int>(rows_.size()) * height_}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The rows made so far, in order.
    std::vector<FolderSizeRow*> made() const {
        std::vector<FolderSizeRow*> shown;
        for (FolderSizeRow* row : rows_) {
            if (row) {
                shown.push_back(row);
            }
        }
        return shown;
    }

    // Makes the rows within a screen of the view that are not made yet.
    void reveal() {
        // Not for rows on their way out, hidden until they are deleted.
        if (!viewport_.isAncestorOf(this) || !isVisibleTo(&viewport_)) {
            return;
        }
        const int top = mapFrom(&viewport_, QPoint(0, 0)).y();
        const int screen = viewport_.height();
        const int from = std::max(0, top - screen);
        const int to = top + 2 * screen;
        if (to <= 0 || rows_.empty()) {
            return;
        }
        makeRows(static_cast<std::size_t>(from / height_),
                 static_cast<std::size_t>(to / height_ + 1));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            reveal();
        }
        return QWidget::eventFilter(watched, event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        for (FolderSizeRow* row : rows_) {
            if (row) {
                row->resize(width(), height_);
            }
        }
        reveal();
    }
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        reveal();
    }

private:
    void makeRows(std::size_t from, std::size_t to) {
        to = std::min(to, rows_.size());
        for (std::size_t i = from; i < to; ++i) {
            if (!rows_[i]) {
                FolderSizeRow* row = make_(first_ + i, this);
                row->setGeometry(0, static_cast<int>(i) * height_, width(), height_);
                row->show();
                rows_[i] = row;
            }
        }
    }

    std::size_t first_;
    std::vector<FolderSizeRow*> rows_;
    Make make_;
    QWidget& viewport_;
    int height_;
};

// One root folder: its row, the open section below it while open, and the divider that closes
// it. What it compares is fixed; the inspector makes it again when that changes. Its trees are
// shared with the child rows, which copy no node of them.
class FolderSection final : public QWidget {
public:
    struct Inputs {
        std::string path;
        // The row's label.
        std::string name;
        FolderInspection::SharedNode old;
        FolderInspection::SharedNode now;
        bool comparing = false;
        // The dates a side without its own measurement date is shown with.
        std::optional<Date> oldFallback;
        std::optional<Date> nowFallback;
    };

    FolderSection(Inputs inputs, FolderInspectorView& view, QWidget& viewport, const Icons& icons,
                  QWidget* parent)
        : QWidget(parent), inputs_(std::move(inputs)), view_(view), viewport_(viewport),
          icons_(icons), column_(new QVBoxLayout(this)) {
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(0);
        column_->addWidget(dividerLine(QFrame::HLine, this));
        rebuild();
    }

    const std::string& path() const { return inputs_.path; }
    FolderSizeRow* rootRow() const { return root_; }
    // The child rows made so far, in order.
    std::vector<FolderSizeRow*> childRows() const {
        std::vector<FolderSizeRow*> made;
        for (std::size_t i = 0; i < lazy_.size(); ++i) {
            if (i == 1) {
                made.push_back(filesRow_);
            }
            const std::vector<FolderSizeRow*> some = lazy_[i]->made();
            made.insert(made.end(), some.begin(), some.end());
        }
        return made;
    }
    DirectFileChanges* fileChanges() const { return files_; }

    // Shows the row and makes the open section again for the inspector's expansion sets.
    void rebuild() {
        // Later: a row inside may still be running its click. The open section goes as one
        // widget, its rows with it.
        if (open_) {
            open_->hide();
            open_->deleteLater();
        }
        open_ = nullptr;
        lazy_.clear();
        filesRow_ = nullptr;
        files_ = nullptr;
        rows_.clear();
        const bool open = view_.expanded().contains(inputs_.path);
        // The root row stays, only its chevron turns: the focus a click gave it stays with it.
        if (root_) {
            root_->setLook(rootLook(open));
            root_->setAccessibleName(rootName(open));
        } else {
            root_ = new FolderSizeRow(
                rootLook(open), [this] { view_.toggleExpanded(inputs_.path); }, this, icons_);
            root_->setAccessibleName(rootName(open));
            root_->setAccessibleDescription(translated("Toggle subfolder sizes"));
            column_->insertWidget(0, root_);
        }
        if (open) {
            // Filled before it is shown, so that it is shown and laid out once.
            open_ = new QWidget(this);
            open_->hide();
            auto* content = new QVBoxLayout(open_);
            content->setContentsMargins(0, 0, 0, 0);
            content->setSpacing(0);
            fillOpenSection(*content);
            column_->insertWidget(1, open_);
            open_->show();
        }
    }

    // Opens or closes the file changes below the direct-files group, leaving the other rows.
    void refreshFiles() {
        if (!filesRow_) {
            return;
        }
        const bool open = view_.expandedFiles().contains(inputs_.path);
        const FolderInspectionRow& group = rows_[filesIndex_];
        filesRow_->setLook(childLook(group, true, open));
        filesRow_->setAccessibleName(toggleName(group, open));
        if (files_) {
            files_->hide();
            files_->deleteLater();
            files_ = nullptr;
        }
        if (open) {
            auto* content = static_cast<QVBoxLayout*>(open_->layout());
            files_ = makeFiles(group);
            content->insertWidget(content->indexOf(filesRow_) + 1, files_);
        }
    }

private:
    FolderRowLook rootLook(bool open) const {
        FolderRowLook look;
        look.root = true;
        look.disclosure = open;
        look.name = qt(inputs_.name);
        look.columns = sizeColumns(inputs_.comparing, bytesOf(inputs_.old), bytesOf(inputs_.now),
                                   subtotalOf(inputs_.old), subtotalOf(inputs_.now));
        look.toolTip = qt(FI::details(inputs_.path, inputs_.old, inputs_.now, inputs_.oldFallback,
                                      inputs_.nowFallback));
        return look;
    }

    QString rootName(bool open) const {
        return qt(FI::rootAccessibleLabel(inputs_.name, inputs_.now, open));
    }

    void fillOpenSection(QVBoxLayout& content) {
        auto* pathLine = new ElidingLabel(open_, Qt::ElideMiddle);
        pathLine->setFont(Typography::secondary());
        tint(*pathLine, QPalette::WindowText, Theme::secondaryText);
        pathLine->setFullText(qt(inputs_.path));
        pathLine->setContentsMargins(18, 0, 0, 5);
        content.addWidget(pathLine);

        rows_ = FolderInspection::rows(inputs_.old, inputs_.now);
        // The direct-files toggle is a row of its own, made at once with its file changes; the
        // rows before and after it come as they are seen.
        const auto toggle = std::ranges::find_if(rows_, [&](const FolderInspectionRow& row) {
            return FI::isDirectFilesToggle(inputs_.comparing, row);
        });
        filesIndex_ = static_cast<std::size_t>(toggle - rows_.begin());
        addLazy(content, 0, filesIndex_);
        if (toggle != rows_.end()) {
            const bool open = view_.expandedFiles().contains(inputs_.path);
            filesRow_ = makeChild(filesIndex_, open_);
            content.addWidget(filesRow_);
            if (open) {
                files_ = makeFiles(*toggle);
                content.addWidget(files_);
            }
            addLazy(content, filesIndex_ + 1, rows_.size());
        }
        if (rows_.empty()) {
            QLabel* note = secondaryText(qt(FI::noRowsNote(inputs_.old, inputs_.now)), open_);
            note->setContentsMargins(18, 6, 0, 6);
            content.addWidget(note);
        }
        if (const auto issue = FI::issue(inputs_.old, inputs_.now)) {
            QLabel* note = secondaryText(qt(*issue), open_);
            note->setContentsMargins(18, 0, 0, 6);
            content.addWidget(note);
        }
    }

    void addLazy(QVBoxLayout& content, std::size_t from, std::size_t to) {
        auto* rows = new LazyRows(
            from, to - from,
            [this](std::size_t index, QWidget* parent) { return makeChild(index, parent); },
            viewport_, open_);
        content.addWidget(rows);
        lazy_.push_back(rows);
    }

    FolderRowLook childLook(const FolderInspectionRow& row, bool toggle, bool open) const {
        FolderRowLook look;
        if (toggle) {
            look.disclosure = open;
        }
        look.symbol = row.isFileGroup() ? "doc" : "folder";
        look.name = qt(FI::shownName(row.name, row.isFileGroup()));
        look.inset = toggle ? 18 : 36;
        look.columns = sizeColumns(inputs_.comparing, row.beforeBytes, row.afterBytes, std::nullopt,
                                   std::nullopt);
        // The child's name, never its path: a file group's path holds a NUL.
        look.toolTip = qt(FI::details(FI::shownName(row.name, row.isFileGroup()), row.before,
                                      row.after, inputs_.oldFallback, inputs_.nowFallback));
        return look;
    }

    static QString toggleName(const FolderInspectionRow& row, bool open) {
        const std::string pattern =
            open
                // TRANSLATORS: {name} is the name of a folder's group of files directly inside it.
                ? translate("{name}, expanded")
                // TRANSLATORS: {name} as in "{name}, expanded".
                : translate("{name}, collapsed");
        return qt(fillIn(pattern, {{"name", FI::shownName(row.name, row.isFileGroup())}}));
    }

    DirectFileChanges* makeFiles(const FolderInspectionRow& group) const {
        auto* files = new DirectFileChanges(group.before, group.after, open_);
        files->setContentsMargins(52, 4, 0, 4);
        return files;
    }

    FolderSizeRow* makeChild(std::size_t index, QWidget* parent) {
        const FolderInspectionRow& row = rows_[index];
        const bool toggle = index == filesIndex_;
        const bool open = toggle && view_.expandedFiles().contains(inputs_.path);
        std::function<void()> pressed;
        if (toggle) {
            pressed = [this] { view_.toggleFiles(inputs_.path); };
        }
        auto* shown =
            new FolderSizeRow(childLook(row, toggle, open), std::move(pressed), parent, icons_);
        if (toggle) {
            shown->setAccessibleName(toggleName(row, open));
            shown->setAccessibleDescription(translated("Toggle recorded file changes"));
        } else {
            QStringList spoken{qt(FI::shownName(row.name, row.isFileGroup()))};
            for (const FolderRowLook::Column& column : shown->look().columns) {
                spoken << qt(column.cell.full());
            }
            shown->setAccessibleName(spoken.join(QStringLiteral(", ")));
        }
        return shown;
    }

    Inputs inputs_;
    FolderInspectorView& view_;
    QWidget& viewport_;
    const Icons& icons_;
    QVBoxLayout* column_;
    FolderSizeRow* root_ = nullptr;
    // While open: the path line, the child rows and the notes; else null.
    QWidget* open_ = nullptr;
    // While open: the child rows in their order, sharing the nodes of inputs_' trees; a row's
    // widget is made from them when it comes into view.
    std::vector<FolderInspectionRow> rows_;
    // The rows before the direct-files toggle, and those after it when there is one.
    std::vector<LazyRows*> lazy_;
    // The direct-files toggle's place in rows_ (rows_.size() when there is none) and its row.
    std::size_t filesIndex_ = 0;
    FolderSizeRow* filesRow_ = nullptr;
    DirectFileChanges* files_ = nullptr;
};

FolderInspectorView::FolderInspectorView(AppModel& model, const FolderEventComparison* event,
                                         std::function<void()> showAll, std::function<void()> close,
                                         QWidget* parent, const Icons& icons)
    : QWidget(parent), model_(model),
      event_(event ? std::make_unique<FolderEventComparison>(*event) : nullptr),
      showAll_(std::move(showAll)), close_action_(std::move(close)), icons_(icons),
      comparison_(FI::previousCapture) {
    setFont(Typography::secondary());
    // Painted, as the event inspector's: a palette of its own would be resolved again by each of
    // the rows made inside.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The column fills the view, its list taking what the rest leaves; only a view too short for
    // the rest scrolls whole, so that no text under the list is cut.
    auto* whole = new QScrollArea(this);
    whole->setFocusPolicy(Qt::NoFocus);
    whole->setFrameShape(QFrame::NoFrame);
    whole->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    whole->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(whole);
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    addHeader(*column);
    addEventBar(*column);
    addComparisonChoice(*column);
    addChart(*column);
    addColumnHeads(*column);
    addList(*column);
    addFooter(*column);
    whole->setWidget(content);
    keepScrollColumnFitted(*whole, ColumnHeight::fillingArea);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(whole);
    followModel();

    // Coming on screen.
    syncComparison();
    expandEvent();
    refresh();
}

void FolderInspectorView::addHeader(QVBoxLayout& column) {
    auto* header = new QHBoxLayout;
    header->addWidget(new SymbolView("folder", 14, Theme::storage, this, icons_));
    header->addWidget(plainLabel(translated("Folder Sizes"), Typography::heading(), this));
    header->addStretch(1);
    close_ = inspectorCloseButton(translated("Close Folder Sizes"), close_action_, this, icons_);
    header->addWidget(close_);
    column.addLayout(header);
}

// The event's own measurements, with the way to all folders.
void FolderInspectorView::addEventBar(QVBoxLayout& column) {
    eventBar_ = new QWidget(this);
    auto* bar = new QHBoxLayout(eventBar_);
    bar->setContentsMargins(0, 0, 0, 0);
    // The text takes the room the button leaves: it wraps only when that is too narrow.
    bar->addWidget(secondaryText(translated("This event’s measurements"), eventBar_), 1);
    bar->addSpacing(4);
    allFolders_ = new ActionButton(translated("All Folders"), eventBar_);
    connect(allFolders_, &ActionButton::clicked, this, [this] {
        if (showAll_) {
            showAll_();
        }
    });
    bar->addWidget(allFolders_);
    column.addWidget(eventBar_);
    eventDates_ = secondaryText({}, this);
    column.addWidget(eventDates_);
}

// What the sizes are compared with, and the dates of both sides.
void FolderInspectorView::addComparisonChoice(QVBoxLayout& column) {
    menu_ = new QComboBox(this);
    menu_->setAccessibleName(translated("Compare"));
    menu_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    menu_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(menu_, &QComboBox::activated, this,
            [this](int index) { setComparison(menu_->itemData(index).toString().toStdString()); });
    column.addWidget(menu_);
    latestLine_ = secondaryText({}, this);
    column.addWidget(latestLine_);
    beforeLine_ = secondaryText({}, this);
    column.addWidget(beforeLine_);
}

void FolderInspectorView::addChart(QVBoxLayout& column) {
    chart_ = new StorageChartView(this);
    chart_->setFixedHeight(200);
    connect(chart_, &StorageChartView::captureChosen, this,
            [this](double date) { openCaptureAt(model_, Date(date)); });
    column.addWidget(chart_);
}

// The heads stand over the rows' cells, which end where the scroll bar begins.
void FolderInspectorView::addColumnHeads(QVBoxLayout& column) {
    auto* heads = new QHBoxLayout;
    heads->setSpacing(6);
    heads->setContentsMargins(0, 0, 0, 0);
    QFont headFont = Typography::secondary();
    headFont.setWeight(QFont::DemiBold);
    for (const auto& [text, width] : std::initializer_list<std::pair<const char*, int>>{
             {translatable("Folder"), 0},
             {translatable("Before"), beforeWidth},
             {translatable("Latest"), latestWidth},
             {translatable("Change"), changeWidth}}) {
        QLabel* head = plainLabel(translated(text), headFont, this);
        head->setWordWrap(false);
        if (width > 0) {
            head->setFixedWidth(width);
            head->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        } else {
            head->setMinimumWidth(0);
            head->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        }
        heads->addWidget(head, width > 0 ? 0 : 1);
        heads_.push_back(head);
    }
    // Over the scroll bar: a space laid out with the heads, so that it stands at the left right to
    // left, as the bar does.
    heads->addSpacing(style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    column.addLayout(heads);
    column.addWidget(dividerLine(QFrame::HLine, this));
}

// The rows, in a scroll area, with the text shown while there are none.
void FolderInspectorView::addList(QVBoxLayout& column) {
    scroll_ = new QScrollArea(this);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->viewport()->setAutoFillBackground(false);
    list_ = new QWidget(scroll_);
    list_->setAutoFillBackground(false);
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    empty_ =
        secondaryText(translated("Add folders in Monitored Folders to record their sizes."), list_);
    empty_->setContentsMargins(0, 12, 0, 12);
    // Until the first list is at hand.
    empty_->hide();
    rows_->addWidget(empty_);
    rows_->addStretch(1);
    scroll_->setWidget(list_);
    column.addWidget(scroll_, 1);
    column.addWidget(dividerLine(QFrame::HLine, this));
}

// The legend and what the sizes are, under the list.
void FolderInspectorView::addFooter(QVBoxLayout& column) {
    legend_ = secondaryText(translated("Recorded sizes · — unknown · ≥ measured subtotal\nAll "
                                       "changes shown, regardless of timeline thresholds."),
                            this);
    column.addWidget(legend_);
    about_ = new DisclosureGroup(
        translated("About These Sizes"),
        [](QWidget* parent) {
            QLabel* text = secondaryText(
                translated("Logical file sizes, not reclaimable disk space. Measurements may "
                           "have different dates; hover over a row for details. Application "
                           "folders count app bundles only; desktop entries have no size of "
                           "their own. Older snapshots may lack subfolder "
                           "details. Deeper summaries may be limited to 256 entries. Missing "
                           "history is never treated as zero."),
                parent);
            text->setContentsMargins(0, 6, 0, 0);
            return text;
        },
        this);
    column.addWidget(about_);
}

// Follows what it shows, not every change of the history.
void FolderInspectorView::followModel() {
    connect(&model_, &AppModel::journalChanged, this, [this] {
        const Baseline* selected = model_.selectedBaseline();
        if ((selected ? std::optional(selected->id.text()) : std::nullopt) != selectedBaseline_) {
            syncComparison();
        }
        refresh();
    });
    connect(&model_, &AppModel::activeBaselineIDChanged, this, [this] {
        const Baseline* selected = model_.selectedBaseline();
        if ((selected ? std::optional(selected->id.text()) : std::nullopt) != selectedBaseline_) {
            syncComparison();
            refresh();
        }
    });
    connect(&model_.folderAccess(), &FolderAccess::grantsChanged, this, [this] { refresh(); });
    connect(&storageHistoryOf(model_), &StorageHistoryService::historyChanged, this,
            &FolderInspectorView::refreshChart);
}

FolderInspectorView::~FolderInspectorView() = default;

bool FolderInspectorView::comparing() const {
    return FI::comparing(event_ != nullptr, comparison_);
}

void FolderInspectorView::syncComparison() {
    const Baseline* selected = model_.selectedBaseline();
    selectedBaseline_ = selected ? std::optional(selected->id.text()) : std::nullopt;
    comparison_ = FI::syncedComparison(selected);
}

void FolderInspectorView::expandEvent() {
    if (event_) {
        expanded_.insert(FI::normalisedPath(event_->after.path));
    }
}

void FolderInspectorView::setEventComparison(const FolderEventComparison* event) {
    const std::optional<std::string> oldPath =
        event_ ? std::optional(event_->after.path) : std::nullopt;
    const std::optional<std::string> newPath =
        event ? std::optional(event->after.path) : std::nullopt;
    if (event && event_ && *event == *event_) {
        return;
    }
    event_ = event ? std::make_unique<FolderEventComparison>(*event) : nullptr;
    if (oldPath != newPath) {
        expandEvent();
    }
    refresh();
}

void FolderInspectorView::setComparison(std::string comparison) {
    if (comparison == comparison_) {
        return;
    }
    comparison_ = std::move(comparison);
    refresh();
}

void FolderInspectorView::toggleExpanded(const std::string& path) {
    toggle(expanded_, path);
    chosenFolder_ = path;
    refreshChart();
    // Only that root is made again; the others keep their rows.
    if (FolderSection* section = sectionOf(path)) {
        section->rebuild();
    }
}

void FolderInspectorView::toggleFiles(const std::string& path) {
    toggle(expandedFiles_, path);
    // Only the file changes come or go; the rows stay.
    if (FolderSection* section = sectionOf(path)) {
        section->refreshFiles();
    }
}

void FolderInspectorView::toggle(std::set<std::string>& set, const std::string& path) {
    if (!set.erase(path)) {
        set.insert(path);
    }
}

FolderSection* FolderInspectorView::sectionOf(const std::string& path) const {
    const auto found = std::ranges::find_if(
        sections_, [&](const FolderSection* section) { return section->path() == path; });
    return found == sections_.end() ? nullptr : *found;
}

std::vector<FolderSizeRow*> FolderInspectorView::rowsOf(const std::string& path) const {
    const FolderSection* section = sectionOf(path);
    if (!section) {
        return {};
    }
    std::vector<FolderSizeRow*> rows{section->rootRow()};
    const std::vector<FolderSizeRow*> children = section->childRows();
    rows.insert(rows.end(), children.begin(), children.end());
    return rows;
}

DirectFileChanges* FolderInspectorView::fileChangesOf(const std::string& path) const {
    const FolderSection* section = sectionOf(path);
    return section ? section->fileChanges() : nullptr;
}

std::vector<std::string> FolderInspectorView::listedPaths() const {
    std::vector<std::string> paths;
    for (const FolderSection* section : sections_) {
        paths.push_back(section->path());
    }
    return paths;
}

QStringList FolderInspectorView::columnHeads() const {
    QStringList shown;
    for (const QLabel* head : heads_) {
        if (!head->isHidden()) {
            shown << head->text();
        }
    }
    return shown;
}

void FolderInspectorView::refreshMenu() {
    menu_->clear();
    menu_->addItem(translated("Latest Sizes Only"), qt(std::string(FI::latestOnly)));
    menu_->addItem(translated("Compare with Previous Capture"),
                   qt(std::string(FI::previousCapture)));
    for (const Baseline& baseline : model_.journal().baselines) {
        menu_->addItem(qt(oneLineName(baseline.name)), qt(baseline.id.text()));
    }
    // A saved snapshot removed while chosen matches no item: none shows as chosen.
    menu_->setCurrentIndex(menu_->findData(qt(comparison_)));
}

void FolderInspectorView::refreshChart() {
    std::optional<std::string> folder;
    if (event_) {
        folder = event_->after.path;
    } else if (chosenFolder_) {
        folder = chosenFolder_;
    } else if (!sections_.empty()) {
        folder = sections_.front()->path();
    }
    if (folder) {
        folder = storageSeriesPath(*folder);
    }
    chartedFolder_ = folder;
    const auto history = storageHistoryOf(model_).history();
    chart_->setSeries(folder ? qt(Paths::lastComponent(*folder)) : QString(),
                      folder ? StorageChart::folderPoints(*history, *folder)
                             : std::vector<StorageChart::Point>{});
}

void FolderInspectorView::refresh() {
    const bool eventMode = event_ != nullptr;
    const bool isComparing = comparing();
    const Snapshot* latest = model_.latest();
    const Snapshot* before = FI::comparisonSnapshot(model_.journal(), comparison_);

    eventBar_->setVisible(eventMode);
    eventDates_->setVisible(eventMode);
    if (eventMode) {
        // TRANSLATORS: {before} and {after} are dates and times, as "Dec 17, 2026, 9:41 AM".
        eventDates_->setText(qt(fillIn(translate("{before} → {after}"),
                                       {{"before", FI::dateText(event_->before.measuredAt)},
                                        {"after", FI::dateText(event_->after.measuredAt)}})));
    }
    menu_->setVisible(!eventMode);
    refreshMenu();
    latestLine_->setVisible(!eventMode && latest);
    if (latest) {
        latestLine_->setText(
            // TRANSLATORS: {date} is the date and time of the latest capture, as
            // "Dec 17, 2026, 9:41 AM".
            qt(fillIn(translate("Latest: {date}"), {{"date", FI::dateText(latest->timestamp)}})));
    }
    beforeLine_->setVisible(!eventMode && latest && isComparing && before);
    if (before) {
        beforeLine_->setText(
            // TRANSLATORS: {date} is the date and time of the snapshot compared with, as
            // "Dec 17, 2026, 9:41 AM".
            qt(fillIn(translate("Before: {date}"), {{"date", FI::dateText(before->timestamp)}})));
    }
    rebuildList();
}

// What the list compares: the event, or the roots with the snapshots their trees come from, which
// the journal held here keeps alive while the trees are built.
struct FolderInspectorView::Roots {
    std::uint64_t generation = 0;
    bool comparing = false;
    std::optional<FolderEventComparison> event;
    std::shared_ptr<const Journal> journal;
    const Snapshot* before = nullptr;
    const Snapshot* latest = nullptr;
    std::vector<std::string> paths;
};

void FolderInspectorView::rebuildList() {
    Roots roots;
    roots.generation = ++generation_;
    roots.comparing = comparing();
    if (event_) {
        roots.event = *event_;
    } else {
        roots.journal = model_.sharedJournal();
        roots.latest =
            roots.journal->snapshots.empty() ? nullptr : &roots.journal->snapshots.back();
        roots.before =
            roots.comparing ? FI::comparisonSnapshot(*roots.journal, comparison_) : nullptr;
        std::vector<std::string> grantRoots;
        for (const FolderGrant& grant : model_.folderAccess().grants()) {
            if (!grant.purposes.empty()) {
                grantRoots.push_back(grant.path);
            }
        }
        roots.paths =
            FI::rootPaths(grantRoots, roots.latest, model_.folderAccess().recommendedFolders());
    }
    buildTrees(std::move(roots));
}

void FolderInspectorView::buildTrees(Roots roots) {
    if (roots.event) {
        if (eventTreesFor_ && *eventTreesFor_ == *roots.event) {
            showList(roots);
            return;
        }
        pending_ = true;
        QFuture<std::pair<Tree, Tree>> building = BackgroundWork::run([event = *roots.event] {
            return std::pair(shared(FolderInspectionNode::recorded(event.before)),
                             shared(FolderInspectionNode::recorded(event.after)));
        });
        BackgroundWork::deliver(std::move(building), this,
                                [this, roots = std::move(roots)](std::pair<Tree, Tree> trees) {
                                    eventTreesFor_ =
                                        std::make_unique<FolderEventComparison>(*roots.event);
                                    eventTrees_ = std::move(trees);
                                    if (roots.generation == generation_) {
                                        showList(roots);
                                    }
                                });
        return;
    }
    std::vector<std::pair<const Snapshot*, std::string>> missing;
    for (const Snapshot* snapshot : {roots.before, roots.latest}) {
        if (!snapshot) {
            continue;
        }
        const auto kept = trees_.find(snapshot->id.text());
        for (const std::string& path : roots.paths) {
            if (kept == trees_.end() || !kept->second.contains(path)) {
                missing.emplace_back(snapshot, path);
            }
        }
    }
    if (missing.empty()) {
        showList(roots);
        return;
    }
    pending_ = true;
    QFuture<std::vector<Tree>> building = BackgroundWork::run([journal = roots.journal, missing] {
        std::vector<Tree> built;
        built.reserve(missing.size());
        for (const auto& [snapshot, path] : missing) {
            built.push_back(shared(FI::recordedRoot(path, *snapshot)));
        }
        return built;
    });
    BackgroundWork::deliver(
        std::move(building), this,
        [this, roots = std::move(roots), missing = std::move(missing)](std::vector<Tree> built) {
            // A snapshot's trees stay what it recorded: kept whichever
            // list asked for them.
            for (std::size_t i = 0; i < missing.size(); ++i) {
                trees_[missing[i].first->id.text()][missing[i].second] = std::move(built[i]);
            }
            if (roots.generation == generation_) {
                showList(roots);
            }
        });
}

void FolderInspectorView::showList(const Roots& roots) {
    pending_ = false;
    heads_[1]->setVisible(roots.comparing);
    heads_[2]->setText(roots.event ? translated("After") : translated("Latest"));
    heads_[3]->setVisible(roots.comparing);
    for (FolderSection* section : sections_) {
        section->hide();
        section->deleteLater();
    }
    sections_.clear();
    std::vector<FolderSection::Inputs> inputs;
    if (roots.event) {
        // The event's own measurements, dated by the event: never by an unrelated capture.
        const std::string path = FI::normalisedPath(roots.event->after.path);
        inputs.push_back({path, FI::displayName(path, model_.folderAccess().recommendedFolders()),
                          eventTrees_.first, eventTrees_.second, true, std::nullopt, std::nullopt});
    } else {
        const auto treeOf = [this](const Snapshot& snapshot, const std::string& path) {
            return trees_[snapshot.id.text()][path];
        };
        const std::map<std::string, std::string> labels =
            FI::rootLabels(roots.paths, model_.folderAccess().recommendedFolders());
        for (const std::string& path : roots.paths) {
            FolderSection::Inputs row{
                .path = path, .name = labels.at(path), .comparing = roots.comparing};
            if (roots.before) {
                row.old = treeOf(*roots.before, path);
                row.oldFallback = roots.before->timestamp;
            }
            if (roots.latest) {
                row.now = treeOf(*roots.latest, path);
                row.nowFallback = roots.latest->timestamp;
            }
            inputs.push_back(std::move(row));
        }
        // Only the trees of the snapshots shown and of the capture before the latest are kept.
        const std::vector<Snapshot>& captures = roots.journal->snapshots;
        const Snapshot* previous = captures.size() >= 2 ? &captures[captures.size() - 2] : nullptr;
        std::erase_if(trees_, [&](const auto& kept) {
            return std::ranges::none_of(
                std::initializer_list<const Snapshot*>{roots.before, roots.latest, previous},
                [&](const Snapshot* snapshot) {
                    return snapshot && kept.first == snapshot->id.text();
                });
        });
    }
    empty_->setVisible(inputs.empty());
    int at = 0;
    for (FolderSection::Inputs& row : inputs) {
        auto* section =
            new FolderSection(std::move(row), *this, *scroll_->viewport(), icons_, list_);
        rows_->insertWidget(at++, section);
        sections_.push_back(section);
    }
    refreshChart();
    emit listShown();
}

void FolderInspectorView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), Theme::detailBackground.resolve(*this));
}

} // namespace kestrune
