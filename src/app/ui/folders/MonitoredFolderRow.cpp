/*
 * Shows one grant as a row that opens to reveal its details, and passes the person's choices on to
 * the folder access object. Data comes from two sides: the row's own copy of the grant, replaced
 * through setGrant(), and the status and failure maps of the access object, looked up by the
 * grant's path. Everything shown from them is written by refresh(), which runs after each change
 * of either side. Edits go the other way, by the grant's id, and never alter the row's copy
 * directly.
 */
#include "app/ui/folders/MonitoredFolderRow.h"

#include "app/access/FolderAccess.h"
#include "app/platform/Translated.h"
#include "app/ui/folders/FolderSetupRules.h"
#include "app/ui/folders/PlainLabel.h"
#include "app/ui/kit/AdaptiveTint.h"
#include "app/ui/kit/Alert.h"
#include "app/ui/kit/Mirroring.h"
#include "app/ui/kit/SymbolView.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/kit/Typography.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kestrune {

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

// Builds the widgets once, with empty texts, and leaves the filling to refresh(). That call has to
// stay last, since it writes to the labels, the checkboxes and the stop button. The access object
// is held by reference and must outlive the row.
MonitoredFolderRow::MonitoredFolderRow(FolderAccess& access, FolderGrant grant,
                                       std::vector<RecommendedFolder> recommended, QWidget* parent)
    : QWidget(parent), access_(access), grant_(std::move(grant)),
      recommended_(std::move(recommended)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(12);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    row->addLayout(column, 1);

    auto* label = new QHBoxLayout;
    label->setSpacing(10);
    disclosure_ = new QToolButton(this);
    disclosure_->setAutoRaise(true);
    // Not checkable: the arrow says whether the row is open, and a checked button would stay
    // drawn pressed.
    disclosure_->setArrowType(disclosureArrow(false, layoutDirection()));
    disclosure_->setMinimumHeight(26);
    label->addWidget(disclosure_);
    label->addWidget(new SymbolView("folder.fill", 14, Theme::accent, this));
    title_ = plainLabel(QString(), Typography::heading(), this, Theme::sectionHeading);
    // plainLabel() turns wrapping on; the title and the status share one line with the arrow, so
    // it is turned off again for both.
    title_->setWordWrap(false);
    label->addWidget(title_);
    label->addStretch(1);
    status_ = plainLabel(QString(), Typography::secondary(), this);
    status_->setWordWrap(false);
    label->addWidget(status_);
    column->addLayout(label);

    details_ = new QWidget(this);
    auto* details = new QVBoxLayout(details_);
    details->setContentsMargins(0, 8, 0, 0);
    details->setSpacing(10);
    path_ = plainLabel(QString(), Typography::secondary(), details_, Theme::secondaryText);
    path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    details->addWidget(path_);
    failure_ = plainLabel(QString(), Typography::secondary(), details_, Theme::storage);
    details->addWidget(failure_);
    purposeRow_ = new QWidget(details_);
    auto* purposes = new QHBoxLayout(purposeRow_);
    purposes->setContentsMargins(0, 0, 0, 0);
    purposes->setSpacing(18);
    // A box is made for each of the four purposes, whatever the grant offers. A later grant with
    // other available purposes then only needs boxes shown or hidden, not built.
    for (const FolderPurpose purpose : {FolderPurpose::applications, FolderPurpose::launchAgents,
                                        FolderPurpose::launchDaemons, FolderPurpose::storage}) {
        auto* box = new QCheckBox(qt(std::string(purposeLabel(purpose))), purposeRow_);
        box->setFont(Typography::secondary());
        // The choice goes out under the grant's id, then refresh() sets the box back from
        // `grant_`. The new state therefore stays visible only once setGrant() has delivered a
        // grant that contains it.
        connect(box, &QCheckBox::toggled, this, [this, purpose](bool on) {
            access_.setTracking(purpose, on, grant_.id);
            // A failed save leaves the stored state showing.
            refresh();
        });
        purposes->addWidget(box);
        purposes_[purpose] = box;
    }
    purposes->addStretch(1);
    details->addWidget(purposeRow_);
    // The row starts closed, which must agree with the `false` passed for the arrow above.
    details_->setVisible(false);
    column->addWidget(details_);

    stop_ = new QPushButton(translated("Stop Monitoring"), this);
    row->addWidget(stop_, 0, Qt::AlignTop);
    connect(stop_, &QPushButton::clicked, this, &MonitoredFolderRow::confirmStop);
    connect(disclosure_, &QToolButton::clicked, this, [this] { setExpanded(!isExpanded()); });

    connect(&access_, &FolderAccess::accessStatusChanged, this, &MonitoredFolderRow::refresh);
    connect(&access_, &FolderAccess::accessFailuresChanged, this, &MonitoredFolderRow::refresh);
    refresh();
}

void MonitoredFolderRow::setGrant(FolderGrant grant) {
    grant_ = std::move(grant);
    refresh();
}

// Only the enabled state is set here, and refresh() never touches it, so a new grant or status
// arriving during a scan does not release controls that are held back.
void MonitoredFolderRow::setDisabled(bool busy, bool removalDisabled) {
    busy_ = busy;
    stop_->setEnabled(!removalDisabled);
    for (auto& [purpose, box] : purposes_) {
        box->setEnabled(!busy);
    }
}

bool MonitoredFolderRow::isExpanded() const {
    // Asks whether the details would show if the row did. isVisible() would also be false whenever
    // the row or its window is hidden, and an open row would then count as closed.
    return details_->isVisibleTo(this);
}

void MonitoredFolderRow::setExpanded(bool expanded) {
    // The arrow is chosen anew on each call, from the open state and the current layout direction,
    // as a closed row's arrow depends on the reading direction.
    disclosure_->setArrowType(disclosureArrow(expanded, layoutDirection()));
    details_->setVisible(expanded);
}

// Rewrites all that depends on the grant or the access maps, and can be repeated at any time. It
// leaves the open state alone, so an expanded row stays expanded through updates.
void MonitoredFolderRow::refresh() {
    const std::string title = folderRowTitle(grant_.path, recommended_);
    title_->setText(qt(title));
    disclosure_->setAccessibleName(
        // TRANSLATORS: {folder} is a folder's name, as "Downloads".
        qt(fillIn(translate("Details of {folder}"), {{"folder", title}})));
    setPlainToolTip(*title_, qt(grant_.path));
    const auto found = access_.accessStatus().find(grant_.path);
    // A path without an entry becomes an empty optional, which folderStatusLook() shows like an
    // unchecked folder.
    const FolderStatusLook look = folderStatusLook(
        found == access_.accessStatus().end() ? std::nullopt : std::optional(found->second));
    status_->setText(qt(look.text));
    setTextColour(*status_, look.colour);
    path_->setText(qt(grant_.path));
    const auto failure = access_.accessFailures().find(grant_.path);
    // The label is hidden as well as emptied when there is no failure, so that it takes no space
    // in the details.
    failure_->setVisible(failure != access_.accessFailures().end());
    failure_->setText(failure != access_.accessFailures().end() ? qt(failure->second) : QString());
    const std::vector<FolderPurpose> shown = shownPurposes(grant_);
    for (auto& [purpose, box] : purposes_) {
        // Without the blocker, setChecked() would emit toggled() for a box that changes, and the
        // handler would store the value as if the person had clicked it and call refresh() again.
        // The blocker lasts for one turn of the loop, so each box is silenced only while it is
        // set.
        const QSignalBlocker quiet(box);
        // Visibility follows the available purposes and the check mark the tracked ones. A purpose
        // tracked but not available keeps its mark on a hidden box.
        box->setVisible(std::find(shown.begin(), shown.end(), purpose) != shown.end());
        box->setChecked(grant_.purposes.contains(purpose));
    }
    // With no purpose to offer the whole strip goes, since an empty one would still leave its
    // spacing in the column.
    purposeRow_->setVisible(!shown.empty());
    stop_->setAccessibleName(
        // TRANSLATORS: {path} is a folder's path, as "/home/ada/Downloads".
        qt(fillIn(translate("Stop monitoring {path}"), {{"path", grant_.path}})));
}

void MonitoredFolderRow::confirmStop() {
    // A second click while the question is open must not stack another alert. The pointer is a
    // QPointer, so it reads as null once the alert has been deleted.
    if (confirmation_ && confirmation_->isVisible()) {
        return;
    }
    const std::string title = folderRowTitle(grant_.path, recommended_);
    const QString question =
        // TRANSLATORS: an alert's question; {folder} is a folder's name, as "Downloads".
        qt(fillIn(translate("Stop monitoring {folder}?"), {{"folder", title}}));
    confirmation_ = makeAlert(QMessageBox::Warning, question, question, this);
    confirmation_->setInformativeText(
        translated("Future captures will no longer check this folder. A capture already in "
                   "progress may finish using the previous selection. Your existing history stays "
                   "saved. You can add the folder again later."));
    QPushButton* cancel =
        addAlertButton(*confirmation_, translated("Cancel"), QMessageBox::RejectRole);
    QPushButton* stop =
        addAlertButton(*confirmation_, translated("Stop Monitoring"), QMessageBox::DestructiveRole);
    // Return must not remove a folder.
    confirmation_->setDefaultButton(cancel);
    confirmation_->setAttribute(Qt::WA_DeleteOnClose);
    // Cancel arrives here too; only the button remembered as `stop` removes the folder. The member
    // is cleared before remove(), because the removal can cost this row its life and nothing may
    // touch it afterwards.
    connect(confirmation_, &QMessageBox::buttonClicked, this,
            [this, stop](QAbstractButton* clicked) {
                confirmation_ = nullptr;
                if (clicked == stop) {
                    // The sheet drops this row when the list is published.
                    access_.remove(grant_.id);
                }
            });
    // Returns at once without waiting for an answer, which comes through buttonClicked.
    confirmation_->open();
}

} // namespace kestrune
