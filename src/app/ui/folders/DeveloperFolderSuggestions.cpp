/*
 * Shows detected developer folders as checkboxes and asks for access to the ticked ones. Each time
 * the application shows the section, a background search replaces the folder list and its rows.
 * Ticks are stored by path, apart from the rows, and one refresh works out every row's state from
 * the folders, the ticks, the current grants and the host's disabled flag. Checkboxes, detail
 * lines and folders are matched by index, so they must be rebuilt together.
 */
#include "app/ui/folders/DeveloperFolderSuggestions.h"

#include "app/access/FolderAccess.h"
#include "app/platform/BackgroundWork.h"
#include "app/platform/Translated.h"
#include "app/ui/folders/PlainLabel.h"
#include "app/ui/kit/AdaptiveTint.h"
#include "app/ui/kit/Mirroring.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/kit/Typography.h"

#include <QCheckBox>
#include <QCoroFuture>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrune {

DeveloperFolderSuggestions::DeveloperFolderSuggestions(FolderAccess& access, FilePanels& panels,
                                                       std::string home,
                                                       std::function<void(bool)> requesting,
                                                       QWidget* parent)
    : QWidget(parent), access_(access), panels_(panels), home_(std::move(home)),
      requesting_(std::move(requesting)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    disclosure_ = new QToolButton(this);
    disclosure_->setText(translated("Developer Folders"));
    disclosure_->setFont(Typography::heading());
    disclosure_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure_->setArrowType(disclosureArrow(false, layoutDirection()));
    disclosure_->setAutoRaise(true);
    disclosure_->setCheckable(true);
    column->addWidget(disclosure_);

    content_ = new QWidget(this);
    auto* content = new QVBoxLayout(content_);
    content->setContentsMargins(0, 10, 0, 0);
    content->setSpacing(12);
    content->addWidget(plainLabel(
        translated("Suggested locations found on this computer. Select the ones you want to "
                   "monitor."),
        Typography::secondary(), content_, Theme::secondaryText));
    empty_ = plainLabel(
        translated("No common developer folders found. Use Add Additional Folders for a project "
                   "elsewhere."),
        Typography::secondary(), content_);
    content->addWidget(empty_);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(12);
    content->addLayout(rows_);
    monitor_ = new QPushButton(translated("Monitor Selected"), content_);
    content->addWidget(monitor_, 0, Qt::AlignLeft);
    // Starts collapsed, in step with the arrow drawn for `false` above and the button's unchecked
    // state.
    content_->setVisible(false);
    column->addWidget(content_);

    connect(disclosure_, &QToolButton::toggled, this, &DeveloperFolderSuggestions::setExpanded);
    // QCoro starts a task at once and lets it run on after its Task object is gone, so the local
    // may go out of scope here.
    connect(monitor_, &QPushButton::clicked, this,
            [this] { QCoro::Task<> monitoring = monitorSelected(); });
    // Coverage follows every change of the grants, wherever it was made.
    connect(&access_, &FolderAccess::grantsChanged, this, &DeveloperFolderSuggestions::refresh);
    // There are no folders yet, so this makes no rows; it shows the empty note and hides the
    // button until a search delivers something.
    rebuildRows();
}

void DeveloperFolderSuggestions::setEditingDisabled(bool disabled) {
    disabled_ = disabled;
    refresh();
}

void DeveloperFolderSuggestions::setExpanded(bool expanded) {
    // Other code may call this too, so the button's state is set here; unblocked, setChecked would
    // emit toggled and enter this method again.
    const QSignalBlocker quiet(disclosure_);
    disclosure_->setChecked(expanded);
    disclosure_->setArrowType(disclosureArrow(expanded, layoutDirection()));
    content_->setVisible(expanded);
}

void DeveloperFolderSuggestions::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimized window is restored,
    // and do not start a new search.
    if (!event->spontaneous()) {
        detect();
    }
}

void DeveloperFolderSuggestions::detect() {
    // Numbers the search. If the section is shown twice quickly, the searches get 1 and 2; when
    // the first result arrives, `detection_` is 2 and the result is dropped.
    const std::uint64_t generation = ++detection_;
    QPointer<DeveloperFolderSuggestions> self(this);
    QFuture<std::vector<DeveloperFolderSuggestion>> finding = BackgroundWork::runOnFolders(
        [home = home_] { return DeveloperFolderSuggestion::detected(home); });
    // A newer detection or a closed sheet drops this one's result.
    BackgroundWork::deliver(std::move(finding), this,
                            [self, generation](std::vector<DeveloperFolderSuggestion> found) {
                                if (!self || generation != self->detection_) {
                                    return;
                                }
                                self->folders_ = std::move(found);
                                self->rebuildRows();
                                emit self->detected();
                            });
}

bool DeveloperFolderSuggestions::covered(const std::string& path) const {
    return DeveloperFolderSuggestion::covered(access_.grants(), path);
}

void DeveloperFolderSuggestions::rebuildRows() {
    for (QCheckBox* box : boxes_) {
        // The checkbox's parent is the whole row, detail line included. Deletion waits for the
        // event loop, so hiding the row first keeps it from showing beside its replacement.
        box->parentWidget()->hide();
        box->parentWidget()->deleteLater();
    }
    boxes_.clear();
    details_.clear();
    for (const DeveloperFolderSuggestion& folder : folders_) {
        auto* row = new QWidget(content_);
        auto* lines = new QVBoxLayout(row);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(4);
        auto* box = new QCheckBox(row);
        box->setText(QString::fromStdString(folder.title));
        box->setFont(Typography::body());
        setPlainToolTip(*box, QString::fromStdString(folder.path));
        box->setProperty("suggestionPath", QString::fromStdString(folder.path));
        // Captures the path rather than the index, so a tick stays with its folder when a later
        // search changes the order or number of rows.
        connect(box, &QCheckBox::toggled, this, [this, path = folder.path](bool on) {
            if (on) {
                selected_.insert(path);
            } else {
                selected_.erase(path);
            }
            refresh();
        });
        lines->addWidget(box);
        // Under the title, past the check mark.
        auto* detail = plainLabel(QString(), Typography::secondary(), row, Theme::secondaryText);
        detail->setContentsMargins(
            box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box),
            0, 0, 0);
        lines->addWidget(detail);
        row->show();
        rows_->addWidget(row);
        boxes_.push_back(box);
        details_.push_back(detail);
    }
    refresh();
}

void DeveloperFolderSuggestions::refresh() {
    bool anyChosen = false;
    // `details_` is filled in step with `boxes_`, so an index within `boxes_` is valid for it as
    // well.
    for (std::size_t index = 0; index < boxes_.size() && index < folders_.size(); ++index) {
        const DeveloperFolderSuggestion& folder = folders_[index];
        QCheckBox* box = boxes_[index];
        const bool isCovered = covered(folder.path);
        // Unblocked, checking a covered box would emit toggled, which would add its path to the
        // person's own ticks and call refresh again.
        const QSignalBlocker quiet(box);
        box->setChecked(isCovered || selected_.contains(folder.path));
        box->setEnabled(!disabled_ && !isCovered);
        const QString detail = isCovered ? translated("Already covered by your monitored folders")
                                         : QString::fromStdString(folder.detail);
        details_[index]->setText(detail);
        box->setAccessibleDescription(detail);
        // A folder ticked earlier and covered since does not count, so the button stays off when
        // there is nothing left to grant.
        anyChosen = anyChosen || (!isCovered && selected_.contains(folder.path));
    }
    empty_->setVisible(folders_.empty());
    monitor_->setVisible(!folders_.empty());
    monitor_->setEnabled(!disabled_ && anyChosen);
}

QCoro::Task<> DeveloperFolderSuggestions::monitorSelected() {
    QPointer<DeveloperFolderSuggestions> self(this);
    requesting_(true);
    // Copies the chosen folders, because a search finishing during one of the waits below may
    // replace `folders_`.
    std::vector<DeveloperFolderSuggestion> chosen;
    for (const DeveloperFolderSuggestion& folder : folders_) {
        if (selected_.contains(folder.path) && !covered(folder.path)) {
            chosen.push_back(folder);
        }
    }
    std::vector<RecommendedFolder> readable;
    for (const DeveloperFolderSuggestion& folder : chosen) {
        readable.push_back({folder.title, FolderPurpose::storage, folder.path});
    }
    // Keeps what the run needs while the section may go away.
    FolderAccess* access = &access_;
    FilePanels* panels = &panels_;
    const std::function<void(bool)> requesting = requesting_;
    QCoro::Task<> enabling = access->enableReadableRecommended(std::move(readable));
    co_await enabling;
    for (const DeveloperFolderSuggestion& folder : chosen) {
        if (!self) {
            break;
        }
        // Asks the grants again on each turn: the step above, or a parent folder picked in an
        // earlier panel, may already cover this one, and then no panel is needed.
        if (DeveloperFolderSuggestion::covered(access->grants(), folder.path)) {
            continue;
        }
        QCoro::Task<bool> choosing = access->choose(*panels, FolderPurpose::storage, folder.path);
        const bool saved = co_await choosing;
        // A refusal ends the run: the rest are not offered.
        if (!saved) {
            break;
        }
    }
    // The host's flag was raised before the first wait and must be lowered even if this section is
    // gone, hence the copied callback.
    if (!self) {
        requesting(false);
        co_return;
    }
    // Only covered paths lose their tick; folders that were refused or not reached stay ticked for
    // another run.
    std::erase_if(self->selected_, [&](const std::string& path) { return covered(path); });
    requesting(false);
    refresh();
}

} // namespace kestrune
