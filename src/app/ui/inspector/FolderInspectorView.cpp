#include "app/ui/inspector/FolderInspectorView.h"

#include "app/access/FolderAccess.h"
#include "app/model/AppModel.h"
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
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/SymbolView.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/kit/Typography.h"
#include "core/journal/OneLineName.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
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

std::optional<std::int64_t> bytesOf(const std::optional<FolderInspectionNode>& node) {
    return node ? node->bytes : std::nullopt;
}

std::optional<std::int64_t> subtotalOf(const std::optional<FolderInspectionNode>& node) {
    return node ? node->recordedSubtotal : std::nullopt;
}

} // namespace

// One root folder: its row, the open section below it while open, and the divider that closes
// it. What it compares is fixed; the inspector makes it again when that changes.
class FolderSection final : public QWidget {
public:
    struct Inputs {
        std::string path;
        std::optional<FolderInspectionNode> old;
        std::optional<FolderInspectionNode> now;
        bool comparing = false;
        // The dates a side without its own measurement date is shown with.
        std::optional<Date> oldFallback;
        std::optional<Date> nowFallback;
    };

    FolderSection(Inputs inputs, FolderInspectorView& view, const Icons& icons, QWidget* parent)
        : QWidget(parent), inputs_(std::move(inputs)), view_(view), icons_(icons),
          column_(new QVBoxLayout(this)) {
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(0);
        rebuild();
    }

    const std::string& path() const { return inputs_.path; }
    FolderSizeRow* rootRow() const { return root_; }
    const std::vector<FolderSizeRow*>& childRows() const { return children_; }
    DirectFileChanges* fileChanges() const { return files_; }

    // Makes the content again for the inspector's expansion sets.
    void rebuild() {
        for (QWidget* shown : shown_) {
            shown->hide();
            // Later: the row that was pressed is still running its click.
            shown->deleteLater();
        }
        shown_.clear();
        children_.clear();
        files_ = nullptr;
        const bool open = view_.expanded().contains(inputs_.path);
        root_ = add(makeRoot(open));
        if (open) {
            addOpenSection();
        }
        add(dividerLine(QFrame::HLine, this));
    }

private:
    template <typename W> W* add(W* widget) {
        column_->addWidget(widget);
        shown_.push_back(widget);
        return widget;
    }

    FolderSizeRow* makeRoot(bool open) {
        const std::string name = FI::displayName(inputs_.path);
        FolderRowLook look;
        look.root = true;
        look.disclosure = open;
        look.name = qt(name);
        look.columns = sizeColumns(inputs_.comparing, bytesOf(inputs_.old), bytesOf(inputs_.now),
                                   subtotalOf(inputs_.old), subtotalOf(inputs_.now));
        look.toolTip = qt(FI::details(inputs_.path, inputs_.old, inputs_.now, inputs_.oldFallback,
                                      inputs_.nowFallback));
        auto* row = new FolderSizeRow(
            std::move(look), [this] { view_.toggleExpanded(inputs_.path); }, this, icons_);
        row->setAccessibleName(qt(FI::rootAccessibleLabel(name, inputs_.now, open)));
        row->setAccessibleDescription(QStringLiteral("Toggle subfolder sizes"));
        return row;
    }

    void addOpenSection() {
        auto* pathLine = new ElidingLabel(this, Qt::ElideMiddle);
        pathLine->setFont(Typography::secondary());
        tint(*pathLine, QPalette::WindowText, Theme::secondaryText);
        pathLine->setFullText(qt(inputs_.path));
        pathLine->setContentsMargins(18, 0, 0, 5);
        add(pathLine);

        const std::vector<FolderInspectionRow> rows =
            FolderInspection::rows(inputs_.old, inputs_.now);
        for (const FolderInspectionRow& row : rows) {
            addChild(row);
        }
        if (rows.empty()) {
            QLabel* note = secondaryText(qt(FI::noRowsNote(inputs_.old, inputs_.now)), this);
            note->setContentsMargins(18, 6, 0, 6);
            add(note);
        }
        if (const auto issue = FI::issue(inputs_.old, inputs_.now)) {
            QLabel* note = secondaryText(qt(*issue), this);
            note->setContentsMargins(18, 0, 0, 6);
            add(note);
        }
    }

    void addChild(const FolderInspectionRow& row) {
        const bool toggle = FI::isDirectFilesToggle(inputs_.comparing, row);
        const bool open = toggle && view_.expandedFiles().contains(inputs_.path);
        FolderRowLook look;
        if (toggle) {
            look.disclosure = open;
        }
        look.symbol = row.isFileGroup() ? "doc" : "folder";
        look.name = qt(row.name);
        look.inset = toggle ? 18 : 36;
        look.columns = sizeColumns(inputs_.comparing, row.beforeBytes, row.afterBytes, std::nullopt,
                                   std::nullopt);
        // The child's name, never its path: a file group's path holds a NUL.
        look.toolTip = qt(
            FI::details(row.name, row.before, row.after, inputs_.oldFallback, inputs_.nowFallback));
        std::function<void()> pressed;
        if (toggle) {
            pressed = [this] { view_.toggleFiles(inputs_.path); };
        }
        auto* shown = new FolderSizeRow(std::move(look), std::move(pressed), this, icons_);
        QStringList spoken{qt(row.name)};
        if (toggle) {
            spoken << (open ? QStringLiteral("expanded") : QStringLiteral("collapsed"));
            shown->setAccessibleDescription(QStringLiteral("Toggle recorded file changes"));
        } else {
            for (const FolderRowLook::Column& column : shown->look().columns) {
                spoken << qt(column.cell.full());
            }
        }
        shown->setAccessibleName(spoken.join(QStringLiteral(", ")));
        children_.push_back(add(shown));
        if (open) {
            files_ = new DirectFileChanges(row.before, row.after, this);
            files_->setContentsMargins(52, 4, 0, 4);
            add(files_);
        }
    }

    Inputs inputs_;
    FolderInspectorView& view_;
    const Icons& icons_;
    QVBoxLayout* column_;
    std::vector<QWidget*> shown_;
    FolderSizeRow* root_ = nullptr;
    std::vector<FolderSizeRow*> children_;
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
    setAutoFillBackground(true);
    tint(*this, QPalette::Window, Theme::detailBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->addWidget(new SymbolView("folder", 14, Theme::storage, this, icons_));
    header->addWidget(plainLabel(QStringLiteral("Folder Sizes"), Typography::heading(), this));
    header->addStretch(1);
    close_ =
        inspectorCloseButton(QStringLiteral("Close Folder Sizes"), close_action_, this, icons_);
    header->addWidget(close_);
    column->addLayout(header);

    eventBar_ = new QWidget(this);
    auto* bar = new QHBoxLayout(eventBar_);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(secondaryText(QStringLiteral("This event’s measurements"), eventBar_));
    bar->addSpacing(4);
    bar->addStretch(1);
    allFolders_ = new ActionButton(QStringLiteral("All Folders"), eventBar_);
    connect(allFolders_, &ActionButton::clicked, this, [this] {
        if (showAll_) {
            showAll_();
        }
    });
    bar->addWidget(allFolders_);
    column->addWidget(eventBar_);
    eventDates_ = secondaryText({}, this);
    column->addWidget(eventDates_);

    menu_ = new QComboBox(this);
    menu_->setAccessibleName(QStringLiteral("Compare"));
    menu_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    menu_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(menu_, &QComboBox::activated, this,
            [this](int index) { setComparison(menu_->itemData(index).toString().toStdString()); });
    column->addWidget(menu_);
    latestLine_ = secondaryText({}, this);
    column->addWidget(latestLine_);
    beforeLine_ = secondaryText({}, this);
    column->addWidget(beforeLine_);

    // The heads stand over the rows' cells, which end where the scroll bar begins.
    auto* heads = new QHBoxLayout;
    heads->setSpacing(6);
    heads->setContentsMargins(0, 0, style()->pixelMetric(QStyle::PM_ScrollBarExtent), 0);
    QFont headFont = Typography::secondary();
    headFont.setWeight(QFont::DemiBold);
    for (const auto& [text, width] :
         std::initializer_list<std::pair<const char*, int>>{{"Folder", 0},
                                                            {"Before", beforeWidth},
                                                            {"Latest", latestWidth},
                                                            {"Change", changeWidth}}) {
        QLabel* head = plainLabel(QString::fromUtf8(text), headFont, this);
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
    column->addLayout(heads);
    column->addWidget(dividerLine(QFrame::HLine, this));

    scroll_ = new QScrollArea(this);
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
    empty_ = secondaryText(
        QStringLiteral("Add folders in Monitored Folders to record their sizes."), list_);
    empty_->setContentsMargins(0, 12, 0, 12);
    rows_->addWidget(empty_);
    rows_->addStretch(1);
    scroll_->setWidget(list_);
    column->addWidget(scroll_, 1);
    column->addWidget(dividerLine(QFrame::HLine, this));

    column->addWidget(
        secondaryText(QStringLiteral("Recorded sizes · — unknown · ≥ measured subtotal\nAll "
                                     "changes shown, regardless of timeline thresholds."),
                      this));
    about_ = new DisclosureGroup(
        QStringLiteral("About These Sizes"),
        [](QWidget* parent) {
            QLabel* text = secondaryText(
                QStringLiteral("Logical file sizes, not reclaimable disk space. Measurements may "
                               "have different dates; hover over a row for details. Applications "
                               "includes app bundles only. Older snapshots may lack subfolder "
                               "details. Deeper summaries may be limited to 256 entries. Missing "
                               "history is never treated as zero."),
                parent);
            text->setContentsMargins(0, 6, 0, 0);
            return text;
        },
        this);
    column->addWidget(about_);

    // Follows what it shows, not every change of the history.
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

    // Coming on screen.
    syncComparison();
    expandEvent();
    refresh();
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
}

void FolderInspectorView::toggleFiles(const std::string& path) {
    toggle(expandedFiles_, path);
}

void FolderInspectorView::toggle(std::set<std::string>& set, const std::string& path) {
    if (!set.erase(path)) {
        set.insert(path);
    }
    // Only that root is made again; the others keep their rows.
    if (FolderSection* section = sectionOf(path)) {
        section->rebuild();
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
    rows.insert(rows.end(), section->childRows().begin(), section->childRows().end());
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
    menu_->addItem(QStringLiteral("Latest Sizes Only"), qt(std::string(FI::latestOnly)));
    menu_->addItem(QStringLiteral("Compare with Previous Capture"),
                   qt(std::string(FI::previousCapture)));
    for (const Baseline& baseline : model_.journal().baselines) {
        menu_->addItem(qt(oneLineName(baseline.name)), qt(baseline.id.text()));
    }
    // A saved snapshot removed while chosen matches no item: none shows as chosen.
    menu_->setCurrentIndex(menu_->findData(qt(comparison_)));
}

void FolderInspectorView::refresh() {
    const bool eventMode = event_ != nullptr;
    const bool isComparing = comparing();
    const Snapshot* latest = model_.latest();
    const Snapshot* before = FI::comparisonSnapshot(model_.journal(), comparison_);

    eventBar_->setVisible(eventMode);
    eventDates_->setVisible(eventMode);
    if (eventMode) {
        eventDates_->setText(qt(FI::dateText(event_->before.measuredAt) + " → " +
                                FI::dateText(event_->after.measuredAt)));
    }
    menu_->setVisible(!eventMode);
    refreshMenu();
    latestLine_->setVisible(!eventMode && latest);
    if (latest) {
        latestLine_->setText(qt("Latest: " + FI::dateText(latest->timestamp)));
    }
    beforeLine_->setVisible(!eventMode && latest && isComparing && before);
    if (before) {
        beforeLine_->setText(qt("Before: " + FI::dateText(before->timestamp)));
    }
    heads_[1]->setVisible(isComparing);
    heads_[2]->setText(eventMode ? QStringLiteral("After") : QStringLiteral("Latest"));
    heads_[3]->setVisible(isComparing);
    rebuildList();
}

void FolderInspectorView::rebuildList() {
    for (FolderSection* section : sections_) {
        section->hide();
        section->deleteLater();
    }
    sections_.clear();
    const bool isComparing = comparing();
    std::vector<FolderSection::Inputs> inputs;
    if (event_) {
        // The event's own measurements, dated by the event: never by an unrelated capture.
        inputs.push_back(
            {FI::normalisedPath(event_->after.path), FolderInspectionNode::recorded(event_->before),
             FolderInspectionNode::recorded(event_->after), true, std::nullopt, std::nullopt});
    } else {
        const Snapshot* latest = model_.latest();
        const Snapshot* before =
            isComparing ? FI::comparisonSnapshot(model_.journal(), comparison_) : nullptr;
        std::vector<std::string> grantRoots;
        for (const FolderGrant& grant : model_.folderAccess().grants()) {
            if (!grant.purposes.empty()) {
                grantRoots.push_back(grant.path);
            }
        }
        for (std::string& path : FI::rootPaths(grantRoots, latest)) {
            FolderSection::Inputs row{.path = path, .comparing = isComparing};
            if (before) {
                row.old = FI::recordedRoot(path, *before);
                row.oldFallback = before->timestamp;
            }
            if (latest) {
                row.now = FI::recordedRoot(path, *latest);
                row.nowFallback = latest->timestamp;
            }
            inputs.push_back(std::move(row));
        }
    }
    empty_->setVisible(inputs.empty());
    int at = 0;
    for (FolderSection::Inputs& row : inputs) {
        auto* section = new FolderSection(std::move(row), *this, icons_, list_);
        rows_->insertWidget(at++, section);
        sections_.push_back(section);
    }
}

} // namespace kestrune
