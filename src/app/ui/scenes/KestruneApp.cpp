/*
 * Holds the interface together: the tray icon or the shell's own item, the main, settings and
 * About windows, and the actions they share. The constructor makes the actions and connects the
 * model's signals; start or startInTurns then brings up the tray and the main window, while the
 * other windows are built when asked for. Menu rows, tray rows and the notification's button lead
 * to shared methods such as openMainWindow and requestQuit. Changes in the model come back through
 * refreshCommands, refreshTray and followImportPreview, which read it again and update what is
 * shown.
 */
#include "app/ui/scenes/KestruneApp.h"

#include "app/model/AppModel.h"
#include "app/model/ReadingCommands.h"
#include "app/platform/BackgroundWork.h"
#include "app/platform/Icons.h"
#include "app/platform/Notifications.h"
#include "app/platform/Translated.h"
#include "app/platform/WhenIdle.h"
#include "app/ui/kit/AppearanceMode.h"
#include "app/ui/kit/ApplicationRequests.h"
#include "app/ui/kit/BrandIcon.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/kit/TrayIcon.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/kit/WindowFit.h"
#include "app/ui/menubar/MenuBarPanel.h"
#include "app/ui/menubar/RecordingControls.h"
#include "app/ui/scenes/AboutKestrune.h"
#include "app/ui/scenes/AppCommands.h"
#include "app/ui/settings/PreferencesLogic.h"
#include "core/journal/JournalStore.h"
#include "core/platform/Paths.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QRect>
#include <QScrollArea>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include <chrono>
#include <filesystem>
#include <utility>

namespace kestrune {

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// The menus' items with their access keys, each letter once per menu. The actions are shared
// with the tray menu and the windows' shortcuts, which show the same letters or none. Both
// titles are read in the reader's language, whose translator picks the letters.
constexpr std::pair<const char*, const char*> accessKeyTitles[] = {
    {translatable("Search History…"), translatable("Searc&h History…")},
    {translatable("Find in History"), translatable("&Find in History")},
    {translatable("Save Snapshot"), translatable("Save &Snapshot")},
    {translatable("Export History…"), translatable("&Export History…")},
    {translatable("Check for Changes"), translatable("&Check for Changes")},
    {translatable("Check for Updates…"), translatable("Check for &Updates…")},
    {translatable("Settings…"), translatable("Se&ttings…")},
    {translatable("Close Window"), translatable("Close &Window")},
    {translatable("Quit Kestrune"), translatable("&Quit Kestrune")},
    {translatable("Increase Listing Text"), translatable("&Increase Listing Text")},
    {translatable("Decrease Listing Text"), translatable("&Decrease Listing Text")},
    {translatable("Reset Listing Text Size"), translatable("&Reset Listing Text Size")},
    {translatable("About Kestrune"), translatable("&About Kestrune")},
};

// Swaps an action's plain title for the one with an access key, as "Settings…" for "Se&ttings…". A
// title that is not in the table stays as it is, and so does one already marked, since the added &
// keeps it from matching the plain form.
void giveAccessKey(QAction& action) {
    const QString title = action.text();
    for (const auto& [plain, marked] : accessKeyTitles) {
        // A title its command left in English is known too.
        if (title == translated(plain) || title == QString::fromUtf8(plain)) {
            action.setText(translated(marked));
            return;
        }
    }
}

// Stands in for a scene's content until its own view exists.
QWidget* placeholder(QWidget* parent) {
    auto* empty = new QWidget(parent);
    empty->setAutoFillBackground(true);
    return empty;
}

} // namespace

DesktopNotification keptRunningNotification(bool recording) {
    DesktopNotification notification;
    notification.summary = recording ? translate("Kestrune Is Still Recording")
                                     : translate("Kestrune Is Still Running");
    if (recording) {
        // TRANSLATORS: “Quit Kestrune” is the notification's button; Ctrl+Q: name the keys as your
        // desktop does.
        notification.body = translate("Its window is closed, but Kestrune keeps recording in the "
                                      "background. To quit, choose “Quit Kestrune” here, or open "
                                      "Kestrune again and press Ctrl+Q.");
    } else {
        // TRANSLATORS: “Quit Kestrune” is the notification's button; Ctrl+Q: name the keys as your
        // desktop does.
        notification.body = translate("Its window is closed and recording is paused. To quit, "
                                      "choose “Quit Kestrune” here, or open Kestrune again and "
                                      "press Ctrl+Q.");
    }
    // The key "quit" has to equal the one the constructor's actionInvoked handler compares with,
    // or a press on the button would lead to nothing.
    notification.actions = {{"quit", translate("Quit Kestrune")}};
    return notification;
}

// commands_ takes the search function from inputs_, since the parameter inputs has been moved from
// by then; inputs_ must therefore be declared before commands_ in the class. The function is
// copied, so actions, runAction and openPanel still find it in inputs_.
KestruneApp::KestruneApp(AppModel& model, Appearance& appearance, SceneInputs inputs,
                         QObject* parent)
    : QObject(parent), model_(model), appearance_(appearance), inputs_(std::move(inputs)),
      commands_(std::make_unique<AppCommands>(model, inputs_.search)),
      reading_(std::make_unique<ReadingCommands>(model)) {
    // The search for the README reads the file system, so it starts here in the background and
    // openAbout picks up the result later.
    readme_ = BackgroundWork::run([] {
        return findReadme([](const std::string& path) {
            // With an error code, a path that cannot be examined counts as no regular file; the
            // other overload would throw out of the background work.
            std::error_code failure;
            return std::filesystem::is_regular_file(path, failure);
        });
    });
    // The actions must exist before refreshCommands can set their state, so they are made before
    // the signals are connected and before the first refresh.
    buildActions();
    for (auto signal :
         {&AppModel::loadedChanged, &AppModel::isScanningChanged, &AppModel::isSavingChanged,
          &AppModel::isReadingImportChanged, &AppModel::isPreparingSnapshotChanged,
          &AppModel::saveSnapshotPresentedChanged, &AppModel::folderManagerPresentedChanged,
          &AppModel::isManagingFoldersChanged, &AppModel::isCheckingRecommendedAccessChanged,
          &AppModel::recordingModeChanged, &AppModel::presentationChanged,
          &AppModel::isComparingChanged, &AppModel::exportReportChanged,
          &AppModel::listingTextSizeChanged}) {
        connect(&model_, signal, this, &KestruneApp::refreshCommands);
    }
    refreshCommands();
    // The import preview the settings asked for opens over the settings window.
    connect(&model_, &AppModel::importPresentedChanged, this, &KestruneApp::followImportPreview);
    connect(&model_, &AppModel::importInSettingsChanged, this, &KestruneApp::followImportPreview);
    ApplicationRequests& requests = ApplicationRequests::shared();
    connect(&requests, &ApplicationRequests::openMainWindow, this, [this] { openMainWindow(); });
    connect(&requests, &ApplicationRequests::openSettings, this, [this] { openSettings(); });
    connect(&requests, &ApplicationRequests::quit, this, &KestruneApp::requestQuit);
    if (inputs_.notifications) {
        connect(inputs_.notifications, &Notifications::actionInvoked, this,
                [this](const QString& key) {
                    if (key == QLatin1String("quit")) {
                        requestQuit();
                    }
                });
    }
}

KestruneApp::~KestruneApp() {
    // The status item is not owned here. It is told to let go of this object first, so that it
    // does not ask a destroyed source for its status or rows.
    if (statusItem_) {
        statusItem_->setSource(nullptr);
    }
    // These are made without a parent, so nothing else deletes them with this object; those never
    // opened are null, which delete accepts. The shared actions are children of this object and go
    // afterwards, in QObject's destructor, when the menus and windows listing them are already
    // gone.
    delete trayPanel_;
    delete trayMenu_;
    delete settingsWindow_;
    delete aboutWindow_;
    delete mainWindow_;
}

void KestruneApp::start() {
    showTray();
    openMainWindow();
}

// Does the work of start in three idle callbacks: the tray, then building the main window, then
// showing it. Each callback books the next after its own work, so the order holds while other
// events can run in between. If something opens the main window in the meantime, the later steps
// reuse it, because makeMainWindow builds it once.
void KestruneApp::startInTurns() {
    whenIdle(this, std::chrono::milliseconds(0), [this] {
        showTray();
        whenIdle(this, std::chrono::milliseconds(0), [this] {
            makeMainWindow();
            whenIdle(this, std::chrono::milliseconds(0), [this] { openMainWindow(); });
        });
    });
}

// Each call makes another tray icon and connects the signals again, so a run uses either start or
// startInTurns, and once.
void KestruneApp::showTray() {
    keepAppearanceApplied(model_.preferences(), appearance_, *this);
    QApplication::setWindowIcon(applicationIcon());
    if (trayAvailable()) {
        tray_ = new QSystemTrayIcon(this);
        connect(tray_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger) {
                        showTrayPanel();
                    }
                });
        for (auto signal : {&AppModel::recordingModeChanged, &AppModel::isScanningChanged,
                            &AppModel::errorChanged, &AppModel::activityErrorChanged,
                            &AppModel::memoryStateChanged, &AppModel::loadedChanged}) {
            connect(&model_, signal, this, &KestruneApp::refreshTray);
        }
        buildTrayMenu();
        refreshTray();
        // The shell's item may have been attached before the tray icon was made; shellItemShown_
        // remembers that and is applied here. When the item registers later, setShellItemShown
        // hides the icon instead.
        tray_->setVisible(!shellItemShown_);
    }
}

void KestruneApp::attachStatusItem(GnomeStatusItem& item) {
    statusItem_ = &item;
    for (auto signal : {&AppModel::recordingModeChanged, &AppModel::isScanningChanged,
                        &AppModel::errorChanged, &AppModel::activityErrorChanged,
                        &AppModel::memoryStateChanged, &AppModel::loadedChanged}) {
        // The same six signals redraw the tray icon in showTray. A new signal that bears on the
        // status text or the symbol belongs in both lists.
        connect(&model_, signal, &item, &GnomeStatusItem::refresh);
    }
    connect(&item, &GnomeStatusItem::registeredChanged, this, &KestruneApp::setShellItemShown);
    connect(&item, &GnomeStatusItem::showPanelRequested, this, &KestruneApp::showTrayPanelAt);
    connect(&item, &GnomeStatusItem::actionRequested, this, &KestruneApp::runAction);
    item.setSource(this);
    // registeredChanged tells of later changes, so the present state is read once by hand.
    // Otherwise an item registered before this call would leave the tray icon on show beside it.
    setShellItemShown(item.registered());
}

void KestruneApp::setShellItemShown(bool shown) {
    shellItemShown_ = shown;
    // Two icons of one program in one top bar would be one too many.
    if (tray_) {
        tray_->setVisible(!shown);
    }
}

// A tray icon that exists may still be hidden in favour of the shell's item, so its visibility is
// asked for and not just the pointer. eventFilter relies on this to know whether a closed window
// leaves any sign of the program.
bool KestruneApp::statusItemShown() const {
    return shellItemShown_ || (tray_ && tray_->isVisible());
}

StatusItemStatus KestruneApp::status() const {
    return {statusItemState(model_.menuSymbol()), statusText()};
}

QString KestruneApp::statusText() const {
    // TRANSLATORS: {status} is the recording's state, as "Recording" or "Paused".
    return qt(fillIn(translate("Kestrune · {status}"), {{"status", model_.recordingStatus()}}));
}

// The ids are what the shell's item and the tray menu hand back to runAction, so a new row needs a
// branch there. The recording row follows the mode: while the model can record it offers "Pause
// recording", and it is disabled while the model refuses a change.
QList<StatusItemAction> KestruneApp::actions() const {
    QList<StatusItemAction> rows{{QStringLiteral("open"), translated("Open Kestrune"), true}};
    if (inputs_.search) {
        rows.push_back({QStringLiteral("search"), translated("Search History…"), true});
    }
    rows.push_back({QStringLiteral("recording"), recordingControlsLabel(model_.canRecord()).title,
                    model_.canChangeRecording()});
    rows.push_back({QStringLiteral("quit"), translated("Quit Kestrune"), true});
    return rows;
}

// An unknown id is ignored. The search function is tested again, since calling an empty
// std::function throws. For recording the mode is read at the press, so a label drawn earlier does
// not decide the direction.
void KestruneApp::runAction(const QString& id) {
    if (id == QLatin1String("open")) {
        openMainWindow();
    } else if (id == QLatin1String("search") && inputs_.search) {
        inputs_.search();
    } else if (id == QLatin1String("recording")) {
        model_.setRecordingMode(model_.canRecord() ? RecordingMode::paused
                                                   : RecordingMode::recording);
    } else if (id == QLatin1String("quit")) {
        requestQuit();
    }
}

void KestruneApp::tellKeptRunning() {
    if (toldKeptRunning_ || !inputs_.notifications) {
        return;
    }
    // Once per run: a person who closes the window every day is told every day, since a program
    // that records unseen must not be forgotten; more often than once a run would nag.
    toldKeptRunning_ = true;
    inputs_.notifications->notify(keptRunningNotification(model_.canRecord()));
}

// Makes the shared actions once. The menus and the settings window list these same objects, so one
// setEnabled in refreshCommands reaches every place that shows them, shortcuts included. As
// children of this object they outlive any window that is closed and deleted.
void KestruneApp::buildActions() {
    for (const AppCommands::Item& item : commands_->items()) {
        auto* action = new QAction(qt(item.title), this);
        if (!item.shortcut.empty()) {
            action->setShortcut(QKeySequence(qt(item.shortcut)));
        }
        const AppCommands::Command command = item.command;
        connect(action, &QAction::triggered, this,
                [this, command] { commands_->trigger(command); });
        // The command is kept as a number beside its action, so that refreshCommands can turn it
        // back into a Command and ask whether it is enabled.
        fileActions_.emplace_back(int(command), action);
    }
    const std::vector<ReadingCommands::Item> reading = reading_->items();
    for (std::size_t index = 0; index < reading.size(); ++index) {
        auto* action = new QAction(qt(reading[index].title), this);
        QList<QKeySequence> keys;
        for (const std::string& shortcut : reading[index].shortcuts) {
            keys << QKeySequence(qt(shortcut));
        }
        action->setShortcuts(keys);
        // A reading command is known by its index alone, so items() has to list the same commands
        // in the same order at each call. refreshCommands pairs commands and actions by index too.
        connect(action, &QAction::triggered, this, [this, index] { reading_->trigger(index); });
        readingActions_.push_back(action);
    }
    settingsAction_ = new QAction(translated("Settings…"), this);
    // The desktops' own key for settings, which Qt leaves unset outside KDE.
    settingsAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settingsAction_->setMenuRole(QAction::PreferencesRole);
    connect(settingsAction_, &QAction::triggered, this, [this] { openSettings(); });
    quitAction_ = new QAction(translated("Quit Kestrune"), this);
    quitAction_->setShortcut(QKeySequence::Quit);
    quitAction_->setMenuRole(QAction::QuitRole);
    connect(quitAction_, &QAction::triggered, this, [this] { requestQuit(); });
    // Without an update check there is no such action, and fillMenus leaves its row out.
    if (inputs_.checkForUpdates) {
        updatesAction_ = inputs_.checkForUpdates(this);
    }
    closeAction_ = new QAction(translated("Close Window"), this);
    closeAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(closeAction_, &QAction::triggered, this, [this] {
        // The action is made before the main window, so there may be nothing to close yet.
        if (mainWindow_) {
            mainWindow_->close();
        }
    });
    aboutAction_ = new QAction(translated("About Kestrune"), this);
    aboutAction_->setShortcut(QKeySequence(Qt::Key_F1));
    aboutAction_->setMenuRole(QAction::AboutRole);
    connect(aboutAction_, &QAction::triggered, this, [this] { openAbout(); });
}

bool KestruneApp::trayAvailable() const {
    return inputs_.trayAvailable ? inputs_.trayAvailable()
                                 : QSystemTrayIcon::isSystemTrayAvailable();
}

// The menus, the tray, the shell's item, the panel, the notification and ApplicationRequests all
// quit through here, so a sheet's refusal holds for each of them.
void KestruneApp::requestQuit() {
    // An open sheet refuses the quit before anything stops, and the application runs on.
    if (Sheet::anyPreventsQuit()) {
        return;
    }
    // A given quit function is called in place of QCoreApplication::quit, not before it.
    if (inputs_.quit) {
        inputs_.quit();
    } else {
        QCoreApplication::quit();
    }
}

bool KestruneApp::eventFilter(QObject* watched, QEvent* event) {
    // Installed on the main window only. The close only hides it and recording goes on; with no
    // tray icon or top-bar item to show that, the person is told how to quit.
    if (event->type() == QEvent::Close && !statusItemShown()) {
        tellKeptRunning();
    }
    // The event is passed on unhandled, so the window closes as it would without the filter.
    return QObject::eventFilter(watched, event);
}

void KestruneApp::refreshCommands() {
    for (const auto& [command, action] : fileActions_) {
        action->setEnabled(commands_->enabled(AppCommands::Command(command)));
    }
    const std::vector<ReadingCommands::Item> reading = reading_->items();
    // Both lengths bound the loop, so a list longer than the one buildActions saw cannot index
    // past the actions.
    for (std::size_t index = 0; index < reading.size() && index < readingActions_.size(); ++index) {
        readingActions_[index]->setEnabled(reading[index].enabled);
    }
}

void KestruneApp::fillMenus(QMainWindow& window) {
    // As GNOME and KDE applications have them: File first, with the settings and Quit at its
    // end, and Help last.
    QMenuBar* bar = window.menuBar();
    QMenu* file = bar->addMenu(translated("&File"));
    for (const auto& [command, action] : fileActions_) {
        file->addAction(action);
    }
    file->addSeparator();
    if (updatesAction_) {
        file->addAction(updatesAction_);
    }
    file->addAction(settingsAction_);
    file->addSeparator();
    file->addAction(closeAction_);
    file->addAction(quitAction_);
    QMenu* view = bar->addMenu(translated("&View"));
    for (QAction* action : readingActions_) {
        view->addAction(action);
    }
    QMenu* help = bar->addMenu(translated("&Help"));
    help->addAction(aboutAction_);
    // This comes after the rows are in, because the access keys are given by walking each menu's
    // actions. Separators have no title and match nothing in the table. The enabled states are
    // read again just before a menu opens, for changes that none of the connected signals
    // announced.
    for (QMenu* menu : {file, view, help}) {
        connect(menu, &QMenu::aboutToShow, this, &KestruneApp::refreshCommands);
        for (QAction* item : menu->actions()) {
            giveAccessKey(*item);
        }
    }
    // F10 opens the first menu, as in GNOME's and Xfce's applications.
    auto* openMenus = new QAction(translated("Open the Menu Bar"), &window);
    openMenus->setShortcut(QKeySequence(Qt::Key_F10));
    connect(openMenus, &QAction::triggered, bar,
            [bar, file] { bar->setActiveAction(file->menuAction()); });
    // The action is added to the window and to no menu, so F10 works without a row of its own.
    window.addAction(openMenus);
}

// Builds the main window at the first call and returns the same one afterwards, without showing
// it. startInTurns needs building and showing apart, and openMainWindow can call this freely. The
// menus take the actions that buildActions made, so those have to exist by now.
QMainWindow& KestruneApp::makeMainWindow() {
    if (!mainWindow_) {
        mainWindow_ = new QMainWindow;
        mainWindow_->setObjectName("main");
        mainWindow_->setWindowTitle("Kestrune");
        mainWindow_->setFont(Typography::body());
        mainWindow_->setMinimumSize(mainMinimumWidth, mainMinimumHeight);
        fitNewWindow(*mainWindow_, QSize(mainDefaultWidth, mainDefaultHeight));
        mainWindow_->setCentralWidget(inputs_.mainContent ? inputs_.mainContent(mainWindow_)
                                                          : placeholder(mainWindow_));
        fillMenus(*mainWindow_);
        mainWindow_->installEventFilter(this);
    }
    return *mainWindow_;
}

QMainWindow& KestruneApp::openMainWindow() {
    makeMainWindow();
    // Read before show(), which makes it true. The waiting layouts are run for a window that was
    // hidden, not for one that is merely raised.
    const bool shown = mainWindow_->isVisible();
    mainWindow_->show();
    if (!shown) {
        // The layouts the show asked for run now: posted, they came after the window's first
        // paint, which then painted the whole window twice.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    mainWindow_->raise();
    mainWindow_->activateWindow();
    return *mainWindow_;
}

QWidget& KestruneApp::openSettings() {
    if (!settingsWindow_) {
        settingsWindow_ = new QWidget(nullptr, Qt::Window);
        // Closing deletes this window with its form and its own Close action, while the main
        // window is hidden and kept. The shared actions listed below belong to this object and
        // live on.
        settingsWindow_->setAttribute(Qt::WA_DeleteOnClose);
        settingsWindow_->setObjectName("settings");
        settingsWindow_->setWindowTitle(translated("Settings"));
        settingsWindow_->setFont(Typography::body());
        settingsWindow_->setFixedWidth(settingsWidth);
        auto* layout = new QVBoxLayout(settingsWindow_);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new QScrollArea(settingsWindow_);
        // The scroll area itself takes no focus, so Tab does not stop at it on the way to the
        // form's controls.
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(new PreferencesView(model_, inputs_.preferences, scroll));
        layout->addWidget(scroll);
        // The menu commands' shortcuts work here too.
        for (const auto& [command, action] : fileActions_) {
            settingsWindow_->addAction(action);
        }
        settingsWindow_->addActions({readingActions_.begin(), readingActions_.end()});
        // closeAction_ is left out on purpose: it closes the main window, and its Ctrl+W would be
        // ambiguous with the Close action this window gets below.
        settingsWindow_->addActions({settingsAction_, quitAction_, aboutAction_});
        auto* close = new QAction(translated("Close"), settingsWindow_);
        close->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)});
        connect(close, &QAction::triggered, settingsWindow_, &QWidget::close);
        settingsWindow_->addAction(close);
        fitNewWindow(*settingsWindow_, QSize(settingsWidth, settingsDefaultHeight));
    }
    settingsWindow_->show();
    settingsWindow_->raise();
    settingsWindow_->activateWindow();
    // A preview asked for while the window was closed opens with it.
    followImportPreview();
    return *settingsWindow_;
}

QWidget& KestruneApp::openAbout() {
    // The facts are gathered when the window is built; one that is still open is just raised with
    // the facts it has.
    if (!aboutWindow_) {
        // Told only once known: no README is named rather than a wrong one.
        std::optional<std::string> readme =
            readme_.isFinished() ? readme_.result() : std::optional<std::string>();
        // The data folder is not stored by itself: it is the parent of the path of the model's
        // store.
        aboutWindow_ =
            makeAboutWindow(aboutFacts(Paths::parent(model_.store().url()), std::move(readme)));
        aboutWindow_->setFont(Typography::body());
        // Settings and Quit stay at hand.
        aboutWindow_->addActions({settingsAction_, quitAction_});
    }
    aboutWindow_->show();
    aboutWindow_->raise();
    aboutWindow_->activateWindow();
    return *aboutWindow_;
}

// Runs on both import signals and at the end of openSettings. With no settings window there is
// nothing to open the sheet over, and openSettings calls again once there is one. The answer is
// handed to the form whether it is yes or no, so the form also hears when the preview is over.
void KestruneApp::followImportPreview() {
    if (!settingsWindow_) {
        return;
    }
    if (auto* form = settingsWindow_->findChild<PreferencesView*>()) {
        form->showImportSheet(
            importSheetShownHere(model_.importPresented(), model_.importInSettings()));
    }
}

// showTray connects and calls this after it has made tray_, so the pointer is used without a test.
// A call from elsewhere would have to make sure of the icon first.
void KestruneApp::refreshTray() {
    tray_->setIcon(QIcon(QPixmap::fromImage(trayIconImage(model_.menuSymbol(), 22))));
    tray_->setToolTip(statusText());
}

void KestruneApp::buildTrayMenu() {
    // The rows the shell's item offers too.
    trayMenu_ = new QMenu;
    for (const StatusItemAction& row : actions()) {
        // Quit is the shared action and not a row built from its label, so it goes straight to
        // requestQuit without passing through runAction. The separator sets it apart from the rows
        // above.
        if (row.id == QLatin1String("quit")) {
            trayMenu_->addSeparator();
            trayMenu_->addAction(quitAction_);
            continue;
        }
        QAction* item = trayMenu_->addAction(row.label);
        connect(item, &QAction::triggered, this, [this, id = row.id] { runAction(id); });
        if (row.id == QLatin1String("recording")) {
            // Kept because the label and state of this row change after the menu is built.
            // actions() lists the row whatever the inputs are, so refreshRecording below has an
            // item to write to.
            trayRecording_ = item;
        }
    }
    // Takes the label and state from actions() again, so the tray menu and the shell's item say
    // the same. The other rows are fixed when the menu is built and are skipped.
    const auto refreshRecording = [this] {
        for (const StatusItemAction& row : actions()) {
            if (row.id == QLatin1String("recording")) {
                trayRecording_->setText(row.label);
                trayRecording_->setEnabled(row.enabled);
            }
        }
    };
    connect(trayMenu_, &QMenu::aboutToShow, this, refreshRecording);
    // The menu is the receiver here, so deleting it in the destructor also ends this connection
    // and the model cannot call into a menu that is gone.
    connect(&model_, &AppModel::recordingModeChanged, trayMenu_, refreshRecording);
    refreshRecording();
    tray_->setContextMenu(trayMenu_);
}

MenuBarPanel* KestruneApp::trayPanel() const {
    return trayPanel_;
}

void KestruneApp::showTrayPanel() {
    if (!tray_) {
        return;
    }
    // Not every desktop tells where the icon is. An empty rectangle is turned into no place at
    // all, so that showAt is not given a meaningless one.
    const QRect icon = tray_->geometry();
    openPanel(icon.isValid() && !icon.isEmpty() ? std::optional<QRect>(icon) : std::nullopt,
              std::nullopt);
}

void KestruneApp::showTrayPanelAt(QPoint point) {
    openPanel(std::nullopt, point);
}

// The panel is built at the first request and reused, so the actions handed to it are fixed from
// then on. Its lambdas call the same methods as the menus and hold this, which is why the
// destructor deletes the panel. showTrayPanel passes an icon rectangle or nothing, showTrayPanelAt
// a point; where there is a point, it decides the place.
void KestruneApp::openPanel(const std::optional<QRect>& icon, std::optional<QPoint> under) {
    if (!trayPanel_) {
        MenuActions actions;
        actions.search = inputs_.search;
        actions.openMain = [this] { openMainWindow(); };
        actions.quit = [this] { requestQuit(); };
        actions.copyAgain = inputs_.copyClip;
        if (inputs_.pathActions) {
            actions.pathActions.emplace(*inputs_.pathActions);
        }
        trayPanel_ = new MenuBarPanel(model_, std::move(actions));
    }
    if (under) {
        trayPanel_->showUnder(*under);
    } else {
        trayPanel_->showAt(icon);
    }
}

} // namespace kestrune
