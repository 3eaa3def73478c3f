/*
 * Runs the folder sheet: it lists granted folders, offers recommended and developer ones, and may
 * lead through a Wi-Fi names step before closing. A change of the grants rebuilds both lists,
 * while access messages and the model's busy flags only refresh texts and enabled states. Requests
 * are coroutines that raise a shared requesting flag, wait for access, and lower the flag if the
 * view still exists. Showing the sheet begins folder management and a background search for the
 * recommended folders, whose result rebuilds the missing ones.
 */
#include "app/ui/folders/FolderManagerView.h"

#include "app/access/FolderAccess.h"
#include "app/activity/ConnectionActivityMonitor.h"
#include "app/activity/WiFiDetailsProvider.h"
#include "app/model/AppModel.h"
#include "app/platform/BackgroundWork.h"
#include "app/platform/Preferences.h"
#include "app/platform/Translated.h"
#include "app/ui/folders/DeveloperFolderSuggestions.h"
#include "app/ui/folders/MonitoredFolderRow.h"
#include "app/ui/folders/PlainLabel.h"
#include "app/ui/folders/WiFiNamesViews.h"
#include "app/ui/kit/ActionButton.h"
#include "app/ui/kit/AdaptiveTint.h"
#include "app/ui/kit/AllowsQuitWhileOpen.h"
#include "app/ui/kit/Divider.h"
#include "app/ui/kit/LayoutRows.h"
#include "app/ui/kit/ReadingOrder.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/kit/SheetParts.h"
#include "app/ui/kit/SymbolView.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/kit/Typography.h"
#include "core/platform/Paths.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

namespace kestrune {

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// Null when the model's monitor is of another type; end() then treats the Wi-Fi names as needing
// no question.
ConnectionActivityMonitor* connectionMonitor(AppModel& model) {
    return dynamic_cast<ConnectionActivityMonitor*>(&model.connectionMonitor());
}

// The folder list: 370 high when the sheet has the room, so that it opens with several rows in
// view; between 220 and 430 otherwise.
class FolderList final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override { return {QScrollArea::sizeHint().width(), idealHeight}; }

    static constexpr int idealHeight = 370;
};

// What lines a folder row's symbol and title up with a monitored folder's row, which begins with
// its disclosure arrow: a space as wide as that arrow.
QWidget* disclosureSpace(QWidget* parent) {
    auto* space = new QToolButton(parent);
    space->setAutoRaise(true);
    space->setArrowType(Qt::RightArrow);
    QSizePolicy policy = space->sizePolicy();
    // A hidden widget normally gives up its place in a layout. Retaining its size is what makes
    // this invisible button work as a spacer, with the width the current style gives an arrow
    // button.
    policy.setRetainSizeWhenHidden(true);
    space->setSizePolicy(policy);
    space->hide();
    return space;
}

} // namespace

FolderManagerView::FolderManagerView(AppModel& model, Inputs inputs, QWidget* parent)
    : QWidget(parent), model_(model), access_(model.folderAccess()), inputs_(std::move(inputs)) {
    new AllowsQuitWhileOpen(this);
    body_ = SheetParts::column(*this, 740, 26, 18);

    folders_ = new QWidget(this);
    auto* column = new QVBoxLayout(folders_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    body_->addWidget(folders_);

    title_ = plainLabel(QString(), Typography::sheetTitle(), folders_);
    tint(*title_, QPalette::WindowText, Theme::sectionHeading);
    title_->setWordWrap(false);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(
        new SymbolView("folder.badge.gearshape", 20, Theme::sectionHeading, folders_));
    titleRow->addWidget(title_, 1);
    column->addLayout(titleRow);
    auto* explanation =
        plainLabel(translated("Choose what Kestrune observes. Everything stays on this computer."),
                   Typography::body(), folders_);
    tint(*explanation, QPalette::WindowText, Theme::secondaryText);
    column->addWidget(explanation);

    auto* scroll = new FolderList(folders_);
    // Kept so that rebuildRows can scroll to a folder that was just added.
    scroll_ = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumHeight(220);
    scroll->setMaximumHeight(430);
    auto* list = new QWidget(scroll);
    auto* stack = new QVBoxLayout(list);
    stack->setContentsMargins(4, 0, 4, 0);
    stack->setSpacing(12);
    // The rebuild methods find the parent for new rows through `developer_->parentWidget()`, so
    // this section must exist before they first run and must stay a direct child of `list`. Its
    // callback holds a QPointer because an approval run keeps a copy and may call it after this
    // view is gone.
    developer_ = new DeveloperFolderSuggestions(
        access_, inputs_.panels, inputs_.home,
        [self = QPointer<FolderManagerView>(this)](bool requesting) {
            if (self) {
                self->setRequesting(requesting);
            }
        },
        list);
    stack->addWidget(developer_);
    auto* heading = plainLabel(translated("Folders to Monitor"), Typography::heading(), list);
    heading->setContentsMargins(0, 4, 0, 0);
    stack->addWidget(heading);
    // Granted and missing folders have separate layouts, so each rebuild can empty its own without
    // disturbing the other.
    rowList_ = new QVBoxLayout;
    rowList_->setSpacing(0);
    stack->addLayout(rowList_);
    missingList_ = new QVBoxLayout;
    missingList_->setSpacing(0);
    stack->addLayout(missingList_);
    stack->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    message_ = plainLabel(QString(), Typography::secondary(), folders_);
    column->addWidget(message_);
    progress_ = new QWidget(folders_);
    auto* progress = new QHBoxLayout(progress_);
    progress->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new QProgressBar(progress_);
    // A range from 0 to 0 makes the bar a busy indicator with no percentage.
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(80);
    progress->addWidget(spinner);
    progressLabel_ = plainLabel(QString(), Typography::secondary(), progress_);
    progress->addWidget(progressLabel_, 1);
    column->addWidget(progress_);

    QHBoxLayout* bar = SheetParts::commands(*this);
    add_ = new QPushButton(translated("Add Additional Folders"), folders_);
    bar->addWidget(add_);
    // Linux has no full-disk permission box; its access check stays, beside the add button.
    check_ = new QPushButton(translated("Check Access"), folders_);
    bar->addWidget(check_);
    finishLater_ =
        plainLabel(translated("You can finish setup later."), Typography::secondary(), folders_);
    // A longer language's note takes a second line where the buttons leave too little room.
    finishLater_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    tint(*finishLater_, QPalette::WindowText, Theme::secondaryText);
    bar->addWidget(finishLater_, 1);
    bar->addStretch(1);
    end_ = new ActionPushButton(QString(), folders_);
    end_->setDefault(true);
    bar->addWidget(end_);

    // The tasks started by these buttons run on after their local Task objects are gone. Each one
    // reports its end through setRequesting, so nothing here waits for them.
    connect(add_, &QPushButton::clicked, this, [this] { QCoro::Task<> adding = addFolders(); });
    connect(check_, &QPushButton::clicked, this,
            [this] { QCoro::Task<> checking = checkAccess(); });
    connect(end_, &QPushButton::clicked, this, &FolderManagerView::end);
    // Both lists depend on the grants: a folder granted here gains a row above and may no longer
    // belong among the missing ones.
    connect(&access_, &FolderAccess::grantsChanged, this, [this] {
        rebuildRows();
        rebuildMissing();
    });
    connect(&access_, &FolderAccess::messageChanged, this, &FolderManagerView::refresh);
    // The three signals share one member pointer type, which lets a single loop connect them. They
    // feed controls(), so a change in any of them may enable or disable buttons.
    for (auto signal : {&AppModel::isScanningChanged, &AppModel::isSavingChanged,
                        &AppModel::isCheckingRecommendedAccessChanged}) {
        connect(&model_, signal, this, &FolderManagerView::refresh);
    }
    // Each rebuild ends in refresh(), which also gives the title, the end button and the message
    // their first texts.
    rebuildRows();
    rebuildMissing();
}

std::function<QWidget*(AppModel&, Sheet&)> FolderManagerView::sheetContent(FilePanels& panels,
                                                                           SystemEvents* events) {
    // `panels` is captured by reference and `events` as a pointer, so both must outlive the
    // returned function and the views it makes.
    return [&panels, events](AppModel& model, Sheet& sheet) -> QWidget* {
        // The sheet may be gone by the time the view asks to be dismissed; the QPointer then turns
        // the request into nothing.
        QPointer<Sheet> target(&sheet);
        Inputs inputs{panels, model.folderAccess().recommendedFolders(), Paths::home(),
                      [target] {
                          if (target) {
                              target->accept();
                          }
                      },
                      events};
        return new FolderManagerView(model, std::move(inputs), &sheet);
    };
}

bool FolderManagerView::setupCompleted() const {
    // A preference that was never stored counts as setup not completed, which gives the first-run
    // texts and keeps Escape from closing the sheet.
    return access_.preferences().boolValue(FolderAccess::folderSetupCompletedKey).value_or(false);
}

// Gathered anew on each call, so no combined state can go stale. refresh() uses `editingDisabled`
// for the controls that grant access, and `removalDisabled` for the end button and the rows.
FolderSetupControls FolderManagerView::controls() const {
    return folderSetupControls({requesting_, model_.isCheckingRecommendedAccess(),
                                model_.isScanning(), model_.isSaving()});
}

// Worked out on demand from the current grants and the latest search result; a change in either
// must be followed by rebuildMissing() to reach the screen.
std::vector<RecommendedFolder> FolderManagerView::missing() const {
    return missingRecommended(inputs_.recommended, access_.grants(), existing_);
}

void FolderManagerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Restoring a minimized window sends a spontaneous show event, which must not begin folder
    // management a second time.
    if (event->spontaneous()) {
        return;
    }
    model_.beginFolderManagement();
    findExistingFolders();
    // The first-run sheet closes only through its own buttons; managing folders later, Escape,
    // Ctrl+W and the window's close end it as Done does.
    if (QWidget* window = this->window(); window != this && window != watchedWindow_) {
        window->installEventFilter(this);
        // Remembered so that showing the view again in the same window does not install the filter
        // again, and so that eventFilter can tell this window's events from others.
        watchedWindow_ = window;
    }
}

void FolderManagerView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        // Clears the flag however the view came to be hidden, not only when it was ended through
        // the button. Minimizing is spontaneous and leaves it set.
        model_.setIsManagingFolders(false);
    }
}

bool FolderManagerView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_) {
        // Null for anything but a key press, so the key tests below are skipped for other events
        // and the cast is made only on a real QKeyEvent.
        const auto* key =
            event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
        const bool dismissKey =
            key && (key->key() == Qt::Key_Escape || key->matches(QKeySequence::Close));
        // A close from the window manager; quitting asks without being spontaneous.
        const bool windowClose = event->type() == QEvent::Close && event->spontaneous();
        if (dismissKey || windowClose) {
            if (windowClose) {
                // Ignoring the event tells Qt to keep the window open; if the sheet may close,
                // end() sees to it.
                event->ignore();
            }
            // Only while Done could be pressed: never in the middle of a request.
            if (setupCompleted() && !wifiSetup_ && end_->isEnabled()) {
                end();
            }
            // Swallowed even when end() was not called, so on first run or during the Wi-Fi step
            // these keys do nothing instead of reaching the window's own handling.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FolderManagerView::findExistingFolders() {
    // Copied out here because the worker runs on another thread and must not read `inputs_`.
    std::vector<std::string> paths;
    for (const RecommendedFolder& folder : inputs_.recommended) {
        paths.push_back(folder.path);
    }
    // Each search takes the next number, and only the latest may store its result. A slow search
    // from an earlier showing thus cannot overwrite a newer one.
    const std::uint64_t search = ++existingSearch_;
    QPointer<FolderManagerView> self(this);
    QFuture<std::set<std::string>> finding = BackgroundWork::runOnFolders([paths] {
        std::set<std::string> found;
        for (const std::string& path : paths) {
            std::error_code error;
            if (std::filesystem::is_directory(path, error) && !error) {
                found.insert(path);
            }
        }
        return found;
    });
    BackgroundWork::deliver(std::move(finding), this, [self, search](std::set<std::string> found) {
        if (!self || search != self->existingSearch_) {
            return;
        }
        self->existing_ = std::move(found);
        self->rebuildMissing();
        emit self->existingFoldersFound();
    });
}

void FolderManagerView::rebuildRows() {
    // Rows of kept grants stay, with their expanded state.
    std::map<std::string, MonitoredFolderRow*> kept;
    // Moves the rows whose grant still exists from `rows_` to `kept`; what remains belongs to
    // removed grants. With rows A and B and grants B and C, B is kept, A is deleted, and C gets a
    // new row further down.
    for (const FolderGrant& grant : access_.grants()) {
        const std::string id = grant.id.text();
        if (auto found = rows_.find(id); found != rows_.end()) {
            found->second->setGrant(grant);
            kept[id] = found->second;
            rows_.erase(found);
        }
    }
    for (auto& [id, row] : rows_) {
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    // Empties the layout but deletes only the dividers; deleting a layout item leaves its widget
    // alive, so kept rows can be added again below. The cast matches subclasses too: a row class
    // derived from QFrame would be deleted along with the lines.
    while (QLayoutItem* item = rowList_->takeAt(0)) {
        if (auto* line = qobject_cast<QFrame*>(item->widget())) {
            line->hide();
            line->deleteLater();
        }
        delete item;
    }
    QWidget* list = developer_->parentWidget();
    // On the first build every row is new, and scrolling to one would move the list away from its
    // top as the sheet opens.
    const bool firstBuild = kept.empty() && rowsBuilt_ == 0;
    MonitoredFolderRow* added = nullptr;
    for (const FolderGrant& grant : access_.grants()) {
        const std::string id = grant.id.text();
        MonitoredFolderRow* row =
            kept.contains(id) ? kept[id]
                              : new MonitoredFolderRow(access_, grant, inputs_.recommended, list);
        if (!kept.contains(id) && !firstBuild) {
            // If several grants are new at once, the last in grant order is the one scrolled to.
            added = row;
        }
        rows_[id] = row;
        row->show();
        // Rows go in by grant order, kept and new alike, so the list follows a change of order
        // without making the rows anew.
        rowList_->addWidget(row);
        QFrame* divider = dividerLine(QFrame::HLine, list);
        // Shown with the list; a layout would show it only later.
        divider->show();
        rowList_->addWidget(divider);
    }
    ++rowsBuilt_;
    refresh();
    followReadingOrder(*this);
    if (added) {
        // The folder just allowed stays in view once the list has laid out its new rows.
        QTimer::singleShot(0, added, [scroll = QPointer<QScrollArea>(scroll_), added] {
            if (scroll) {
                scroll->ensureWidgetVisible(added);
            }
        });
    }
}

void FolderManagerView::rebuildMissing() {
    removeRowsLater(*missingList_);
    // refresh() goes through these pointers, so they must be dropped together with the rows that
    // own the buttons.
    approveButtons_.clear();
    QWidget* list = developer_->parentWidget();
    // These rows hold no state worth keeping, so they are made afresh each time, unlike the
    // monitored ones with their expanded state.
    for (const RecommendedFolder& folder : missing()) {
        auto* row = new QWidget(list);
        auto* line = new QHBoxLayout(row);
        // As a monitored folder's row lays out its title, so both kinds line up.
        line->setContentsMargins(0, 6, 0, 6);
        line->setSpacing(10);
        line->addWidget(disclosureSpace(row));
        line->addWidget(new SymbolView("folder.fill", 14, Theme::accent, row));
        auto* title = plainLabel(qt(folder.title), Typography::heading(), row);
        // One line: the title is short and the row is wide.
        title->setWordWrap(false);
        setPlainToolTip(*title, qt(folder.path));
        line->addWidget(title);
        line->addStretch(1);
        auto* approveButton = new QPushButton(translated("Allow Folder"), row);
        approveButton->setAccessibleName(
            // TRANSLATORS: {folder} is a folder's name, as "Downloads".
            qt(fillIn(translate("Allow Folder: {folder}"), {{"folder", folder.title}})));
        approveButton->setProperty("folderPath", qt(folder.path));
        // Captures the folder by value: missing() returns a temporary list that is gone after the
        // loop, long before a click.
        connect(approveButton, &QPushButton::clicked, this,
                [this, folder] { QCoro::Task<> approving = approve(folder); });
        line->addWidget(approveButton);
        approveButtons_.push_back(approveButton);
        row->show();
        missingList_->addWidget(row);
        QFrame* divider = dividerLine(QFrame::HLine, list);
        // Shown with the list; a layout would show it only later.
        divider->show();
        missingList_->addWidget(divider);
    }
    refresh();
    followReadingOrder(*this);
}

void FolderManagerView::refresh() {
    // Read again on each refresh, so the title, end button and note change as soon as the setup is
    // recorded as completed and a refresh follows.
    const FolderSetupTexts texts = folderSetupTexts(setupCompleted());
    title_->setText(qt(texts.title));
    setWindowTitle(title_->text());
    end_->setText(qt(texts.endButton));
    finishLater_->setVisible(texts.finishLater);

    const FolderSetupControls state = controls();
    add_->setEnabled(!state.editingDisabled);
    check_->setEnabled(!state.editingDisabled);
    // The end button follows `removalDisabled`, not `editingDisabled`. eventFilter reads this
    // button's state, so the same rule decides whether Escape or a window close may end the sheet.
    end_->setEnabled(!state.removalDisabled);
    for (QPushButton* button : approveButtons_) {
        button->setEnabled(!state.editingDisabled);
    }
    for (auto& [id, row] : rows_) {
        row->setDisabled(state.editingDisabled, state.removalDisabled);
    }
    // Also makes the developer section work out its coverage again, as setEditingDisabled always
    // refreshes its rows.
    developer_->setEditingDisabled(state.editingDisabled);

    const std::optional<std::string>& message = access_.message();
    message_->setVisible(message.has_value());
    message_->setText(qt(message.value_or("")));
    setTextColour(*message_, access_.messageIsSuccess() ? Theme::activity : Theme::storage);
    // Only a request that names its folder shows the progress line; one without a name just
    // disables the controls.
    progress_->setVisible(currentFolder_.has_value());
    // TRANSLATORS: {folder} is a folder's name or path, as "Downloads".
    progressLabel_->setText(qt(fillIn(translate("Requesting access to {folder}…"),
                                      {{"folder", currentFolder_.value_or("")}})));
}

// The flag and the folder name are replaced together, so ending a request without a name also
// clears the progress line.
void FolderManagerView::setRequesting(bool requesting, std::optional<std::string> folder) {
    requesting_ = requesting;
    currentFolder_ = std::move(folder);
    refresh();
}

// Takes the folder by value, so it lives in the coroutine's frame. The click handler that passed
// it belongs to a button that a change of the grants may delete while the panel is still open.
QCoro::Task<> FolderManagerView::approve(RecommendedFolder folder) {
    QPointer<FolderManagerView> self(this);
    FolderAccess& access = access_;
    FilePanels& panels = inputs_.panels;
    setRequesting(true, folder.title);
    // A refusal is already in the access message.
    QCoro::Task<bool> choosing = access.choose(panels, std::nullopt, folder.path);
    co_await choosing;
    // The view may have been destroyed during the wait, so members are touched only after this
    // check.
    if (self) {
        setRequesting(false);
    }
}

QCoro::Task<> FolderManagerView::checkAccess() {
    QPointer<FolderManagerView> self(this);
    AppModel& model = model_;
    setRequesting(true);
    QCoro::Task<> checking = model.checkRecommendedAccess();
    co_await checking;
    if (self) {
        setRequesting(false);
        // Searches again so that the missing list reflects folders created or removed since the
        // sheet was shown.
        findExistingFolders();
    }
}

QCoro::Task<> FolderManagerView::addFolders() {
    QPointer<FolderManagerView> self(this);
    FolderAccess& access = access_;
    FilePanels& panels = inputs_.panels;
    setRequesting(true);
    // Passes neither a purpose nor a folder, where approve() names the folder. The result is not
    // needed here: the rows follow grantsChanged.
    QCoro::Task<bool> choosing = access.choose(panels, std::nullopt, std::nullopt);
    co_await choosing;
    if (self) {
        setRequesting(false);
    }
}

void FolderManagerView::end() {
    ConnectionActivityMonitor* monitor = connectionMonitor(model_);
    // A null monitor counts as enabled, which matters below: setupEnding must answer `finish`
    // whenever names are enabled, because the code after the early return uses `monitor` without a
    // check.
    const bool namesEnabled = !monitor || monitor->wifiDetails().enabled();
    if (setupEnding(setupCompleted(), namesEnabled) == SetupEnding::finish) {
        finishSetup();
        return;
    }
    WiFiDetailsProvider& provider = monitor->wifiDetails();
    WiFiNamesSetup::Actions actions;
    actions.complete = [this] { finishSetup(); };
    // Turns on network monitoring as well as the names. It does not end the setup; that is left to
    // `complete`.
    actions.enable = [monitor, &provider] {
        monitor->setNetworkEnabled(true);
        provider.setEnabled(true);
    };
    // Skipping records the names as off before finishing, so the choice is stored before the sheet
    // is dismissed.
    actions.skip = [this, &provider] {
        provider.setEnabled(false);
        finishSetup();
    };
    // Hidden rather than deleted, because signals may still call refresh() and the rebuilds, which
    // use these widgets. The command bar is hidden on its own since it sits outside `folders_`.
    folders_->hide();
    SheetParts::commands(*this)->parentWidget()->hide();
    // From here on `wifiSetup_` is set, which makes eventFilter swallow Escape and window closes
    // without ending the sheet.
    wifiSetup_ = new WiFiNamesSetup(provider, std::move(actions), inputs_.events, this);
    body_->addWidget(wifiSetup_);
    wifiSetup_->show();
}

void FolderManagerView::finishSetup() {
    // Taken before the dismissal, which may destroy this view; nothing after that call may read a
    // member.
    AppModel& model = model_;
    // Calling an empty std::function throws, so a host that gives no dismiss action still gets its
    // folder management finished.
    if (inputs_.dismiss) {
        inputs_.dismiss();
    }
    // Runs on by itself; this view may be gone once the sheet has closed.
    QCoro::Task<> finishing = model.finishFolderManagement();
}

} // namespace kestrune
