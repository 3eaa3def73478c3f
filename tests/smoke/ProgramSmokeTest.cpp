// Starts the whole program the way main() does, on throwaway home and XDG folders holding the
// sample journal with the tests' hostile events, with recording paused; checks that the main
// window shows the journal's events newest first, keeps a screenshot (and, quitting by the Quit
// command, one of every destination, the inspector, the search panel, each sheet and the settings
// in dark and in light, in "views"), quits and leaves the journal as it was. It quits through the
// Quit command, or, given "--sigterm", by SIGTERM while a sheet that refuses the Quit command is
// open. Given "--second-start", it runs a session bus of its own, hides the main window and starts
// the program a second time in a process of its own ("--as-second-copy"): that one must show the
// first copy's main window over the bus, end at once with 0, saying so, and leave the journal byte
// for byte as it was. Given "--first-setup", it starts on an empty data folder as a new user
// would: the folder setup sheet opens, the test approves every recommended folder it offers (the
// file panels answer with the suggested folder), presses Continue, skips the Wi-Fi names step and
// waits for the first capture to land in the journal and show in the timeline. Given
// "--blocked-capture", it runs the program as main() does, in a process of its own
// ("--as-held-program") on a bus of its own, recording into a granted folder whose walk never
// returns, as on a mount that never answers, beside a stand-in for a thread in an uninterruptible
// wait (a process that shares its descriptor table until the test lets it end): once a capture
// waits in it, Quit must end the process within the limit, without a crash, with the journal as
// it was, and with the data folder's lock and the bus name let go while the stand-in still keeps
// the table. Given "--closed-window", it runs recording on a bus of its own with a stand-in
// notification service and no tray: closing the main window must leave the program running and
// say so once in a notification, a capture must then land in the journal, and the notification's
// "Quit Kestrune" must end the program. Given "--language-tour", it tours the views once at the
// main window's minimum size in the language LANGUAGE names (its catalogue read from
// KESTRUNE_LOCALE_DIR) and fails with every text clipped, cut short or overlapping another;
// "--mirrored-tour" checks besides that a right-to-left language mirrors the windows, the sheets
// and the kit's painted rows; with "--skip-untranslated" after either, a language without a
// translation of the program's texts is skipped (exit code 77). Needs a
// display (run under tests/support/on-virtual-display with the xcb platform).
// Exit code 0 when it passes.

#include "app/access/FolderAccess.h"
#include "app/access/FolderGrant.h"
#include "app/access/RecommendedFolder.h"
#include "app/model/AppDataLocation.h"
#include "app/model/AppDelegate.h"
#include "app/platform/Bookmarks.h"
#include "app/platform/FilePanels.h"
#include "app/platform/FilePreferences.h"
#include "app/platform/Preferences.h"
#include "app/platform/Translated.h"
#include "app/program/ApplicationWindows.h"
#include "app/program/DataFolderLock.h"
#include "app/program/KestruneProgram.h"
#include "app/storage/StorageHistoryService.h"
#include "app/ui/folders/FolderManagerView.h"
#include "app/ui/history/HistorySearchController.h"
#include "app/ui/history/HistorySearchView.h"
#include "app/ui/inspector/EventDetail.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/kit/WindowFit.h"
#include "app/ui/kit/WorkspaceEmptyState.h"
#include "app/ui/scenes/KestruneApp.h"
#include "app/ui/settings/PreferencesView.h"
#include "app/ui/storage/StorageOverviewPane.h"
#include "app/ui/workspace/ContentPane.h"
#include "app/ui/workspace/HistoryListView.h"
#include "app/ui/workspace/HostedSheet.h"
#include "app/ui/workspace/InspectorPane.h"
#include "app/ui/workspace/WorkspaceView.h"
#include "core/journal/JournalStore.h"
#include "core/platform/Clock.h"
#include "core/platform/FileTree.h"
#include "core/platform/Files.h"
#include "core/platform/JsonWriter.h"
#include "core/platform/Paths.h"
#include "core/platform/PreferencesStore.h"
#include "core/platform/Uuid.h"
#include "core/storage/StorageHistory.h"
#include "smoke/LanguageChecks.h"
#include "support/HeldFolderTree.h"
#include "support/HostileJournal.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <sched.h>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kestrune {
namespace {

using Clock = std::chrono::steady_clock;
// From the request to quit to the program's end. Start-up under a loaded machine takes what it
// takes: only a hang fails the run as a whole (hangLimit).
constexpr auto quitLimit = std::chrono::seconds(10);
constexpr auto hangLimit = std::chrono::minutes(3);
// When the Quit command or SIGTERM was given.
std::optional<Clock::time_point> quitRequestedAt;

int failures = 0;
// What ctest takes for a skipped test (SKIP_RETURN_CODE).
constexpr int skippedCode = 77;

void check(bool passed, const std::string& what) {
    if (!passed) {
        ++failures;
        std::fprintf(stderr, "FAILED: %s\n", what.c_str());
    }
}

// A fresh folder of the home and XDG folders, named in the environment before Qt starts. The
// session bus address names a socket in it, where only ThrowawayBus listens, so the program
// reaches no bus of the person running the test.
std::string makeThrowawayHome() {
    char pattern[] = "/tmp/kestrune-smoke-XXXXXX";
    const char* root = mkdtemp(pattern);
    if (root == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    const std::string base(root);
    const std::vector<std::pair<const char*, std::string>> folders = {
        {"HOME", base + "/home"},           {"XDG_CONFIG_HOME", base + "/config"},
        {"XDG_DATA_HOME", base + "/data"},  {"XDG_CACHE_HOME", base + "/cache"},
        {"XDG_RUNTIME_DIR", base + "/run"},
    };
    for (const auto& [name, path] : folders) {
        mkdir(path.c_str(), 0700);
        setenv(name, path.c_str(), 1);
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + base + "/run/bus").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    return base;
}

// The throwaway bus's daemon, ended also when the watchdog ends the test.
pid_t busDaemon = -1;

// A dbus-daemon of the test's own on the throwaway session bus address, without service
// activation, so that nothing of the machine's desktop starts for it. Ends with the object.
class ThrowawayBus {
public:
    explicit ThrowawayBus(const std::string& base) {
        const std::string config = base + "/bus.conf";
        Files::writeAtomically(config,
                               "<busconfig><type>session</type><listen>unix:path=" + base +
                                   "/run/bus</listen><policy context=\"default\">"
                                   "<allow send_destination=\"*\"/><allow eavesdrop=\"true\"/>"
                                   "<allow own=\"*\"/>"
                                   "</policy></busconfig>");
        int ready[2];
        if (::pipe(ready) != 0) {
            std::perror("pipe");
            std::exit(1);
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ready[1], 1);
        posix_spawn_file_actions_addclose(&actions, ready[0]);
        const std::string configArgument = "--config-file=" + config;
        char* arguments[] = {
            const_cast<char*>("dbus-daemon"), const_cast<char*>(configArgument.c_str()),
            const_cast<char*>("--nofork"), const_cast<char*>("--print-address=1"), nullptr};
        if (posix_spawnp(&busDaemon, "dbus-daemon", &actions, nullptr, arguments, environ) != 0) {
            std::fprintf(stderr, "FAILED: dbus-daemon did not start\n");
            std::exit(1);
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(ready[1]);
        // The daemon prints its address once it listens.
        char address[512];
        const ssize_t length = ::read(ready[0], address, sizeof address);
        ::close(ready[0]);
        if (length <= 0) {
            std::fprintf(stderr, "FAILED: dbus-daemon did not listen\n");
            std::exit(1);
        }
    }
    ~ThrowawayBus() {
        ::kill(busDaemon, SIGTERM);
        int status = 0;
        ::waitpid(busDaemon, &status, 0);
    }
    ThrowawayBus(const ThrowawayBus&) = delete;
    ThrowawayBus& operator=(const ThrowawayBus&) = delete;
};

std::vector<std::string> shownTitles(HistoryListView& list, std::vector<Date>& times) {
    std::vector<std::string> titles;
    times.clear();
    for (int row = 0; row < list.rows().rowCount(); ++row) {
        if (const Event* event = list.rows().eventAt(row)) {
            titles.push_back(event->displayTitle());
            times.push_back(event->timestamp);
        }
    }
    return titles;
}

// The menus' Quit Kestrune; in any language, the menus' command in the quit role.
QAction* quitCommand(QMainWindow& window, bool anyLanguage = false) {
    for (QAction* menu : window.menuBar()->actions()) {
        if (menu->menu() == nullptr) {
            continue;
        }
        for (QAction* action : menu->menu()->actions()) {
            if (action->text() == "&Quit Kestrune" ||
                (anyLanguage && action->menuRole() == QAction::QuitRole)) {
                return action;
            }
        }
    }
    return nullptr;
}

// A language tour runs the view tour in the language the environment chooses, at the main
// window's minimum size, checking each view's layout; a mirrored tour checks, besides, that a
// right-to-left language mirrors the windows.
enum class Ending {
    quitCommand,
    sigterm,
    secondStart,
    firstSetup,
    closedWindow,
    languageTour,
    mirroredTour
};

// Calls `look` on `owner`'s thread every 50 ms until it returns true.
void lookEvery50Milliseconds(QObject& owner, std::function<bool()> look) {
    auto* timer = new QTimer(&owner);
    QObject::connect(timer, &QTimer::timeout, &owner, [timer, look = std::move(look)] {
        if (look()) {
            timer->stop();
        }
    });
    timer->start(50);
}

// Panels that approve exactly the folder they are asked to approve, as a person would.
class ApprovingPanels final : public FilePanels {
public:
    QCoro::Task<std::vector<std::string>> choose(OpenPanelRequest request) override {
        if (request.directory) {
            co_return std::vector<std::string>{*request.directory};
        }
        co_return std::vector<std::string>{};
    }
    QCoro::Task<std::optional<std::string>> save(SavePanelRequest, QWidget*) override {
        co_return std::nullopt;
    }
};

QPushButton* shownButton(QWidget& in, const QString& text) {
    for (QPushButton* button : in.findChildren<QPushButton*>()) {
        if (button->text() == text && button->isVisible()) {
            return button;
        }
    }
    return nullptr;
}

FolderManagerView* shownFolderSetup() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        for (FolderManagerView* view : widget->findChildren<FolderManagerView*>()) {
            if (view->isVisible()) {
                return view;
            }
        }
    }
    return nullptr;
}

// Goes through the folder setup as a new user every 50 ms, then waits for the first capture in
// the journal and the timeline, and quits.
class FirstSetup final : public QObject {
public:
    FirstSetup(AppDelegate& delegate, ApplicationWindows& windows, std::string journalPath)
        : QObject(&windows), delegate_(delegate), windows_(windows),
          journalPath_(std::move(journalPath)) {
        lookEvery50Milliseconds(*this, [this] { return step(); });
    }

private:
    bool step() {
        AppModel& model = delegate_.model();
        if (!continued_) {
            FolderManagerView* sheet = shownFolderSetup();
            if (!sheet || sheet->requesting() || !sheet->isEnabled()) {
                return false;
            }
            if (!sheet->missing().empty()) {
                if (QPushButton* allow = shownButton(*sheet, "Allow Folder");
                    allow && allow->isEnabled()) {
                    ++approvals_;
                    allow->click();
                }
                return false;
            }
            if (!sawOffers_) {
                // The sheet offers the folders once it has looked for them on disk.
                sawOffers_ = approvals_ > 0;
                return false;
            }
            check(model.folderAccess().grants().size() == approvals_,
                  "every approved recommended folder is granted");
            QPushButton* next = shownButton(*sheet, "Continue");
            check(next != nullptr, "a first setup ends with Continue");
            if (!next) {
                QCoreApplication::exit(1);
                return true;
            }
            next->click();
            continued_ = true;
            return false;
        }
        if (FolderManagerView* sheet = shownFolderSetup()) {
            if (QPushButton* notNow = shownButton(*sheet, "Not Now")) {
                notNow->click();
            }
            return false;
        }
        WorkspaceView* workspace = windows_.workspace();
        if (!model.latest() || !workspace) {
            return false;
        }
        // The timeline shows the capture: its events, or the starting point it saved.
        ContentPane& pane = *workspace->contentPane();
        HistoryListView& list = *pane.historyList();
        std::vector<Date> times;
        const bool listed = !shownTitles(list, times).empty() && list.isVisible();
        const bool startingPoint = pane.emptyState() && pane.emptyState()->isVisible() &&
                                   pane.emptyState()->titleLabel()->text() !=
                                       QString::fromUtf8("Your Computer’s Story Starts Here");
        if (!listed && !startingPoint) {
            return false;
        }
        if (startingPoint) {
            std::fprintf(stderr, "timeline: %s\n",
                         qPrintable(pane.emptyState()->titleLabel()->text()));
        }
        check(model.folderAccess()
                  .preferences()
                  .boolValue(FolderAccess::folderSetupCompletedKey)
                  .value_or(false),
              "the setup is completed");
        const Journal stored = JournalStore(journalPath_).load();
        check(!stored.snapshots.empty(), "the first capture is in the journal");
        for (const std::string& title : shownTitles(list, times)) {
            std::fprintf(stderr, "shown: %s\n", title.c_str());
        }
        QAction* quit = quitCommand(*windows_.scenes().mainWindow());
        check(quit != nullptr, "the first menu has Quit Kestrune");
        if (quit) {
            quitRequestedAt = Clock::now();
            quit->trigger();
        } else {
            QCoreApplication::exit(1);
        }
        return true;
    }

    AppDelegate& delegate_;
    ApplicationWindows& windows_;
    std::string journalPath_;
    std::size_t approvals_ = 0;
    bool sawOffers_ = false;
    bool continued_ = false;
};

// Walks the main window through every destination, in dark and then in light, opens the hostile
// application's event in the inspector, shows the search panel, opens each sheet and the settings,
// keeping a screenshot of each in `folder` for a reviewer to look at without running the program.
// Ends on the light timeline, where every filled pane must be light again with dark text. One step
// per look, so each view is painted before its screenshot.
struct TourOptions {
    std::vector<std::string> schemes{"dark", "light"};
    bool smallScreens = true;
    // Whether the main window is brought to its minimum size first.
    bool minimumSize = false;
    // Called with each view's name and widget as its screenshot is kept.
    std::function<void(const std::string&, QWidget&)> inspect;
};

class ViewTour {
public:
    ViewTour(AppDelegate& delegate, ApplicationWindows& windows, std::string folder,
             TourOptions options = {})
        : delegate_(delegate), windows_(windows), folder_(std::move(folder)),
          inspect_(std::move(options.inspect)) {
        std::filesystem::create_directories(folder_);
        if (options.minimumSize) {
            addOpening(
                [this] {
                    QMainWindow& window = *windows_.scenes().mainWindow();
                    window.resize(window.minimumSize().expandedTo(window.minimumSizeHint()));
                },
                [this] {
                    QMainWindow& window = *windows_.scenes().mainWindow();
                    return window.size() ==
                           window.minimumSize().expandedTo(window.minimumSizeHint());
                });
        }
        for (const std::string& scheme : options.schemes) {
            add([this, scheme] {
                delegate_.model().preferences().set("appearanceMode", PreferenceValue{scheme});
                return true;
            });
            for (const WorkspaceDestination destination : allWorkspaceDestinations) {
                add([this, destination] {
                    delegate_.model().setSelected(std::nullopt);
                    windows_.workspace()->navigate(destination);
                    return true;
                });
                addTurn();
                addShot(scheme + "-" + slug(destination));
                if (destination == WorkspaceDestination::storage) {
                    // The free-space chart, once the storage history is filled from the journal.
                    add([this] {
                        return !storageHistoryOf(delegate_.model()).history()->captures.empty();
                    });
                    addTurn();
                    addShot(scheme + "-storage-chart", [this]() -> QWidget* {
                        return windows_.workspace()->contentPane()->storageOverview();
                    });
                }
            }
            add([this] {
                windows_.workspace()->navigate(WorkspaceDestination::timeline);
                for (const Event& event : delegate_.model().historyEvents()) {
                    if (event.id == "hostile-application") {
                        delegate_.model().setSelected(event);
                    }
                }
                return true;
            });
            add([this] {
                auto* detail = windows_.workspace()->inspectorPane()->findChild<EventDetail*>();
                return detail && detail->isVisible() && detail->isComplete();
            });
            addTurn();
            addShot(scheme + "-inspector");
            add([this] {
                delegate_.model().setSelected(std::nullopt);
                delegate_.historySearch().show();
                return true;
            });
            add([this] {
                HistorySearchView* view = searchView();
                return view && view->isVisible() && view->shownArea() == 1;
            });
            addTurn();
            addShot(scheme + "-search", [this] { return searchView()->window(); });
            add([this] {
                searchView()->window()->hide();
                return true;
            });
            addSheets(scheme);
            addSettings(scheme);
            if (options.smallScreens) {
                addSmallScreens(scheme);
            }
        }
        add([this] {
            delegate_.model().setSelected(std::nullopt);
            windows_.workspace()->navigate(WorkspaceDestination::timeline);
            return true;
        });
        addTurn();
        add([this] {
            for (QWidget* pane : windows_.scenes().mainWindow()->findChildren<QWidget*>()) {
                if (pane->isVisible() && pane->autoFillBackground()) {
                    const QPalette& palette = pane->palette();
                    check(palette.color(pane->backgroundRole()).lightness() >= 128 &&
                              palette.color(pane->foregroundRole()).lightness() < 128,
                          std::string("a filled pane is light again with dark text: ") +
                              pane->metaObject()->className() + " " +
                              pane->objectName().toStdString());
                }
            }
            return true;
        });
    }

    // Runs the next step; true once the tour is over.
    bool step() {
        if (next_ < steps_.size() && steps_[next_]()) {
            ++next_;
        }
        return next_ >= steps_.size();
    }

private:
    static std::string slug(WorkspaceDestination destination) {
        std::string name(displayTitle(destination));
        std::replace(name.begin(), name.end(), ' ', '-');
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return name;
    }

    // Each sheet of the main window opened from its flag, kept as it shows over the window, and
    // closed again. Recording is paused, so the import and save-snapshot sheets read and capture
    // nothing and show their first state.
    void addSheets(const std::string& scheme) {
        AppModel& model = delegate_.model();
        struct Shown {
            const char* name;
            std::function<HostedSheet&()> hosted;
            std::function<void(bool)> present;
        };
        const std::vector<Shown> sheets = {
            {"coverage", [this]() -> HostedSheet& { return windows_.workspace()->coverageSheet(); },
             [this](bool shown) { windows_.workspace()->viewState().setCoveragePresented(shown); }},
            {"export", [this]() -> HostedSheet& { return windows_.workspace()->exportSheet(); },
             [&model](bool shown) {
                 if (shown) {
                     QCoro::Task<> preparing = model.beginExport();
                 } else {
                     model.clearExportReport();
                 }
             }},
            {"save-snapshot",
             [this]() -> HostedSheet& { return windows_.workspace()->saveSnapshotSheet(); },
             [&model](bool shown) { model.setSaveSnapshotPresented(shown); }},
            {"import", [this]() -> HostedSheet& { return windows_.workspace()->importSheet(); },
             [&model](bool shown) { model.setImportPresented(shown); }},
            {"folder-setup",
             [this]() -> HostedSheet& { return windows_.workspace()->folderSetupSheet(); },
             [&model](bool shown) { model.setFolderManagerPresented(shown); }},
        };
        for (const Shown& sheet : sheets) {
            addOpening([sheet] { sheet.present(true); },
                       [sheet] {
                           HostedSheet& hosted = sheet.hosted();
                           auto* setup = qobject_cast<FolderManagerView*>(hosted.content());
                           return hosted.sheet().isVisible() &&
                                  (!setup || (!setup->requesting() && setup->isEnabled()));
                       });
            addTurn();
            addShot(
                scheme + "-sheet-" + sheet.name,
                [sheet]() -> QWidget* { return &sheet.hosted().sheet(); },
                [sheet] { sheet.present(false); });
        }
    }

    // The settings window, its whole form also where it scrolls; at `height`, the window as the
    // screen shows it.
    void addSettings(const std::string& scheme, std::optional<int> height = std::nullopt) {
        addOpening(
            [this, height] {
                QWidget& settings = windows_.scenes().openSettings();
                if (height) {
                    settings.resize(KestruneApp::settingsWidth, *height);
                }
            },
            [this, height] {
                QWidget* settings = windows_.scenes().settingsWindow();
                return settings && settings->isVisible() && (!height || settings->height() == *height);
            });
        addTurn();
        addShot(
            scheme + "-settings",
            [this, height]() -> QWidget* {
                QWidget* settings = windows_.scenes().settingsWindow();
                return height ? settings : settings->findChild<PreferencesView*>();
            },
            [this] { windows_.scenes().settingsWindow()->close(); });
    }

    // The main window as it opens on a small laptop's screen and on an 800 × 600 one (the
    // screen less a window manager's frame), with an event in the inspector, each sheet over it
    // and the settings window as high as the screen lets it be, beside the desktop's panels.
    void addSmallScreens(const std::string& scheme) {
        for (const QSize screen : {QSize(1024, 640), QSize(800, 600)}) {
            const std::string name = scheme + "-" + std::to_string(screen.width()) + "x" +
                                     std::to_string(screen.height());
            const QSize size = fittedWindowSize(screen, screen, assumedFrameMargins);
            addOpening(
                [this, size] {
                    windows_.scenes().mainWindow()->resize(size);
                    for (const Event& event : delegate_.model().historyEvents()) {
                        if (event.id == "hostile-application") {
                            delegate_.model().setSelected(event);
                        }
                    }
                },
                [this, size] { return windows_.scenes().mainWindow()->size() == size; });
            addTurn();
            addShot(name + "-inspector");
            addSheets(name);
            addSettings(name, std::min(KestruneApp::settingsDefaultHeight, size.height() - 40));
        }
        add([this] {
            windows_.scenes().mainWindow()->resize(KestruneApp::mainDefaultWidth,
                                                   KestruneApp::mainDefaultHeight);
            return true;
        });
    }

    HistorySearchView* searchView() const {
        auto* controller = dynamic_cast<HistorySearchController*>(&delegate_.historySearch());
        return controller && controller->panel()
                   ? controller->panel()->findChild<HistorySearchView*>()
                   : nullptr;
    }

    void add(std::function<bool()> step) { steps_.push_back(std::move(step)); }
    // Done on the look after the one that reached it.
    void addTurn() {
        add([reached = false]() mutable { return std::exchange(reached, true); });
    }
    // A screenshot of `window`, the main window when absent.
    // Then runs `then`, when given, in the same step.
    void addShot(std::string name, std::function<QWidget*()> window = {},
                 std::function<void()> then = {}) {
        add([this, name, window, then] {
            const std::string path = Paths::appending(folder_, name + ".png");
            QWidget* shown = window ? window() : windows_.scenes().mainWindow();
            if (inspect_) {
                inspect_(name, *shown);
            }
            check(shown->grab().save(QString::fromStdString(path)),
                  "the screenshot " + path + " is saved");
            if (then) {
                then();
            }
            return true;
        });
    }
    // Opens once, then waits until `shown`.
    void addOpening(std::function<void()> open, std::function<bool()> shown) {
        add([open, shown, opened = false]() mutable {
            if (!std::exchange(opened, true)) {
                open();
            }
            return shown();
        });
    }

    AppDelegate& delegate_;
    ApplicationWindows& windows_;
    std::string folder_;
    std::function<void(const std::string&, QWidget&)> inspect_;
    std::vector<std::function<bool()>> steps_;
    std::size_t next_ = 0;
};

// Looks into the running program every 50 ms until the list shows every event of the journal,
// then checks it, keeps the screenshot and chooses Quit.
class Inspection final : public QObject {
public:
    Inspection(AppDelegate& delegate, ApplicationWindows& windows,
               std::vector<std::string> expected, std::string screenshot, Ending ending,
               std::string dataFolder)
        : QObject(&windows), delegate_(delegate), windows_(windows), expected_(std::move(expected)),
          screenshot_(std::move(screenshot)), ending_(ending), dataFolder_(std::move(dataFolder)) {
        lookEvery50Milliseconds(*this, [this] { return look(); });
    }

private:
    bool look() {
        QMainWindow* window = windows_.scenes().mainWindow();
        WorkspaceView* workspace = windows_.workspace();
        if (!window || !workspace || !window->windowHandle() ||
            !window->windowHandle()->isExposed()) {
            return false;
        }
        // The tour leaves the timeline; it ends back on it.
        if (tour_ && !tour_->step()) {
            return false;
        }
        HistoryListView& list = *workspace->contentPane()->historyList();
        std::vector<Date> times;
        const std::vector<std::string> titles = shownTitles(list, times);
        if (titles.size() < expected_.size() || !list.isVisible()) {
            return false;
        }
        const bool inLanguage = ending_ == Ending::languageTour || ending_ == Ending::mirroredTour;
        if (ending_ == Ending::quitCommand && !tour_) {
            tour_ = std::make_unique<ViewTour>(
                delegate_, windows_, Paths::appending(Paths::parent(screenshot_), "views"));
            return false;
        }
        if (inLanguage && !tour_) {
            startLanguageTour();
            return false;
        }
        check(std::is_sorted(times.begin(), times.end(), std::greater<>()),
              "the list shows the events newest first");
        std::vector<std::string> sortedShown = titles;
        std::sort(sortedShown.begin(), sortedShown.end());
        // The sample's titles are English; in another language only their number is known.
        check(inLanguage ? sortedShown.size() == expected_.size() : sortedShown == expected_,
              "the list shows exactly the sample's event titles");
        for (const std::string& title : titles) {
            std::fprintf(stderr, "shown: %s\n", title.c_str());
        }
        check(window->grab().save(QString::fromStdString(screenshot_)), "the screenshot is saved");
        QAction* quit = quitCommand(*window, inLanguage);
        check(quit != nullptr, "the first menu has Quit Kestrune");
        if (!quit) {
            QCoreApplication::exit(1);
            return true;
        }
        switch (ending_) {
        case Ending::sigterm:
            delegate_.model().setSaveSnapshotPresented(true);
            quit->trigger();
            check(!delegate_.quitRequested(), "an open sheet refuses the Quit command");
            quitRequestedAt = Clock::now();
            ::kill(::getpid(), SIGTERM);
            break;
        case Ending::secondStart:
            window->hide();
            startSecondCopy(quit);
            break;
        case Ending::quitCommand:
        case Ending::firstSetup:
        case Ending::closedWindow:
        case Ending::languageTour:
        case Ending::mirroredTour:
            quitRequestedAt = Clock::now();
            quit->trigger();
            break;
        }
        return true;
    }

    // The tour of the views once, light, at the main window's minimum size, each view's layout
    // checked in the language the environment chooses (and its mirroring right to left), each
    // fault said once with the first view it shows in.
    void startLanguageTour() {
        const char* language = std::getenv("LANGUAGE");
        check(translated("Quit Kestrune") != QStringLiteral("Quit Kestrune"),
              std::string("the program reads its catalogue for LANGUAGE=") +
                  (language ? language : "") + " from KESTRUNE_LOCALE_DIR");
        TourOptions options;
        options.schemes = {"light"};
        options.smallScreens = false;
        options.minimumSize = true;
        options.inspect = [this](const std::string& name, QWidget& view) {
            std::vector<QString> faults = layoutFaults(view);
            for (QString& fault : leftInEnglish(view)) {
                faults.push_back(std::move(fault));
            }
            if (ending_ == Ending::mirroredTour) {
                for (QString& fault : unmirrored(view, windows_.workspace())) {
                    faults.push_back(std::move(fault));
                }
            }
            for (const QString& fault : faults) {
                if (reported_.insert(fault.toStdString()).second) {
                    check(false, name + ": " + fault.toStdString());
                }
            }
        };
        tour_ = std::make_unique<ViewTour>(delegate_, windows_,
                                           Paths::appending(Paths::parent(screenshot_), "views"),
                                           std::move(options));
    }

    // The first copy keeps running meanwhile; Quit follows once the second has ended.
    void startSecondCopy(QAction* quit) {
        // The first copy may write its other files meanwhile; with recording paused the journal
        // stays as it is.
        const std::string journal = Paths::appending(dataFolder_, JournalStore::journalFileName);
        const Bytes before = Files::readFile(journal);
        auto* second = new QProcess(this);
        connect(second, &QProcess::finished, this, [this, second, journal, before, quit](int code) {
            const QString output = QString::fromUtf8(second->readAllStandardError());
            std::fprintf(stderr, "second copy: %s", qPrintable(output));
            check(second->exitStatus() == QProcess::NormalExit && code == 0,
                  "the second copy exits with 0, not " + std::to_string(code));
            check(output.contains("Kestrune is already running.\n"),
                  "the second copy says that Kestrune is already running");
            check(!output.contains("did not answer"), "the running copy answers on the bus");
            check(Files::readFile(journal) == before,
                  "the second copy leaves the journal byte for byte as it was");
            check(windows_.scenes().mainWindow()->isVisible(),
                  "the second start shows the first copy's main window");
            quitRequestedAt = Clock::now();
            quit->trigger();
        });
        second->start(QCoreApplication::applicationFilePath(), {"--as-second-copy"});
    }

    AppDelegate& delegate_;
    ApplicationWindows& windows_;
    std::vector<std::string> expected_;
    std::string screenshot_;
    Ending ending_;
    std::string dataFolder_;
    std::unique_ptr<ViewTour> tour_;
    // The faults the language tour found, each said once.
    std::set<std::string> reported_;
};

// A notification service on the throwaway bus, in a connection of its own: it answers every
// Notify with one id and keeps what it was asked to show.
class StandInNotificationService final : public QDBusVirtualObject {
public:
    static constexpr uint shownId = 7;

    explicit StandInNotificationService(const std::string& address)
        : connection_(QDBusConnection::connectToBus(QString::fromStdString(address),
                                                    QStringLiteral("stand-in-notifications"))) {
        check(connection_.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"),
                                                this) &&
                  connection_.registerService(QStringLiteral("org.freedesktop.Notifications")),
              "the stand-in notification service is on the bus");
    }
    ~StandInNotificationService() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-notifications"));
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QLatin1String("Notify") || message.arguments().size() < 5) {
            return false;
        }
        {
            std::lock_guard lock(mutex_);
            summaries_.push_back(message.arguments().at(3).toString().toStdString());
        }
        connection.send(message.createReply(QVariant::fromValue(shownId)));
        return true;
    }

    // What it was asked to show; its calls come on the bus's own thread.
    std::vector<std::string> summaries() const {
        std::lock_guard lock(mutex_);
        return summaries_;
    }

    // The person chooses the notification's "Quit Kestrune".
    void chooseQuit() {
        QDBusMessage chosen =
            QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                       QStringLiteral("org.freedesktop.Notifications"),
                                       QStringLiteral("ActionInvoked"));
        chosen << shownId << QStringLiteral("quit");
        connection_.send(chosen);
    }

private:
    QDBusConnection connection_;
    mutable std::mutex mutex_;
    std::vector<std::string> summaries_;
};

// Once the program has started recording with no tray, closes the main window, checks that the
// program runs on and said so, has a capture made, and quits by the notification's action.
class ClosedWindow final : public QObject {
public:
    ClosedWindow(AppDelegate& delegate, ApplicationWindows& windows)
        : QObject(&windows), delegate_(delegate), windows_(windows),
          notifications_(std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        lookEvery50Milliseconds(*this, [this] { return step(); });
    }

private:
    bool step() {
        AppModel& model = delegate_.model();
        QMainWindow* window = windows_.scenes().mainWindow();
        if (!closed_) {
            if (!model.loaded() || model.isStarting() || !window || !window->isVisible() ||
                model.isScanning() || model.isSaving()) {
                return false;
            }
            // The person leaves the folder setup for later.
            model.setFolderManagerPresented(false);
            check(windows_.scenes().trayIcon() == nullptr, "the desktop has no tray");
            capturesBefore_ = model.journal().snapshots.size();
            check(window->close(), "the main window closes");
            check(!window->isVisible(), "the closed main window is hidden");
            check(!delegate_.quitRequested(), "closing the main window does not quit");
            closed_ = true;
            return false;
        }
        if (notifications_.summaries().empty()) {
            return false;
        }
        if (!scanAsked_) {
            scanAsked_ = true;
            QCoro::Task<> scanning = model.scan(true);
            return false;
        }
        if (model.isScanning() || model.isSaving() ||
            model.journal().snapshots.size() <= capturesBefore_) {
            return false;
        }
        check(notifications_.summaries() ==
                  std::vector<std::string>{"Kestrune Is Still Recording"},
              "the close said once that Kestrune keeps recording");
        check(!window->isVisible(), "the capture leaves the window closed");
        quitRequestedAt = Clock::now();
        notifications_.chooseQuit();
        return true;
    }

    AppDelegate& delegate_;
    ApplicationWindows& windows_;
    // Goes with the windows, while the application still exists.
    StandInNotificationService notifications_;
    bool closed_ = false;
    bool scanAsked_ = false;
    std::size_t capturesBefore_ = 0;
};

// What the held program says once its capture waits in the held folder, just before it quits.
constexpr std::string_view quittingWhileHeld = "quitting while a capture is held";

// Once the program has started, starts a capture (Check for Changes) and, as soon as its walk has
// reached the held folder, chooses Quit.
class QuitWhileHeld final : public QObject {
public:
    QuitWhileHeld(AppDelegate& delegate, ApplicationWindows& windows, const HeldFolderTree& tree)
        : QObject(&windows), delegate_(delegate), windows_(windows), tree_(tree) {
        lookEvery50Milliseconds(*this, [this] { return step(); });
    }

private:
    bool step() {
        AppModel& model = delegate_.model();
        QMainWindow* window = windows_.scenes().mainWindow();
        if (!model.loaded() || model.isStarting() || !window) {
            return false;
        }
        if (tree_.arrivals() == 0) {
            if (!scanAsked_ && !model.isScanning()) {
                scanAsked_ = true;
                QCoro::Task<> scanning = model.scan();
            }
            return false;
        }
        QAction* quit = quitCommand(*window);
        if (!model.isScanning() || !quit) {
            std::fprintf(stderr, "FAILED: the held capture runs and the first menu has Quit\n");
            QCoreApplication::exit(1);
            return true;
        }
        const QDBusReply<bool> named =
            QDBusConnection::sessionBus().interface()->isServiceRegistered(
                QString::fromStdString(AppDataLocation::current().identifier));
        if (!named.isValid() || !named.value()) {
            std::fprintf(stderr, "FAILED: the held program owns its name on the bus\n");
            QCoreApplication::exit(1);
            return true;
        }
        std::fprintf(stderr, "%s\n", quittingWhileHeld.data());
        quit->trigger();
        return true;
    }

    AppDelegate& delegate_;
    ApplicationWindows& windows_;
    const HeldFolderTree& tree_;
    bool scanAsked_ = false;
};

// Waits until the test closes its end of the pipe `released` (a descriptor number), then ends.
int waitForRelease(void* released) {
    const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(released));
    char byte = 0;
    // The bare system calls: this runs in a copy of the program's memory, beside it.
    while (::syscall(SYS_read, fd, &byte, 1) != 0 && errno == EINTR) {
    }
    ::syscall(SYS_exit_group, 0);
    return 0;
}

// Stands in for a thread that waits uninterruptibly on a mount that never answers: a process
// that shares the program's descriptor table, as the threads of one process do, and keeps it
// until the test closes its end of `released`. Once the program has ended, its descriptors live
// on with this one, as they do while such a thread cannot end: the data folder's lock and the bus
// connection with them, unless the program let them go itself.
void startUninterruptibleStandIn(int released) {
    alignas(16) static char stack[64 * 1024];
    if (::clone(&waitForRelease, stack + sizeof stack, CLONE_FILES | SIGCHLD,
                reinterpret_cast<void*>(static_cast<std::intptr_t>(released))) < 0) {
        std::perror("clone");
        std::_Exit(4);
    }
}

// The program as main() runs it, its folder walks through a tree that holds `held`, beside a
// stand-in for a thread that cannot end: the process ends itself once everything is written.
int runHeldProgram(char** argv, const std::string& held, int released) {
    startUninterruptibleStandIn(released);
    HeldFolderTree tree(held);
    int programArgc = 1;
    return runKestrune(
        programArgc, argv,
        [&tree](AppDelegate& delegate) -> std::unique_ptr<QObject> {
            std::unique_ptr<ApplicationWindows> windows = makeApplicationWindows(delegate);
            new QuitWhileHeld(delegate, *windows, tree);
            return windows;
        },
        true, tree);
}

// Whether someone owns `name` on the session bus, asked with dbus-send.
bool ownedOnBus(const std::string& name) {
    const std::string command = "dbus-send --session --print-reply --dest=org.freedesktop.DBus "
                                "/org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:" +
                                name;
    FILE* reply = ::popen(command.c_str(), "r");
    if (reply == nullptr) {
        return false;
    }
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, reply) != nullptr) {
        text += buffer;
    }
    ::pclose(reply);
    return text.find("boolean true") != std::string::npos;
}

// Starts the held program on the sample journal, recording, with one granted folder that it
// holds, on a bus of its own; reads what the program says, and checks how it ended: also that the
// lock and the bus name were let go while the stand-in still keeps its descriptors.
int checkQuitWhileCaptureHeld(char** argv) {
    const std::string base = makeThrowawayHome();
    ThrowawayBus bus(base);
    const std::string name = AppDataLocation::current().identifier;
    const std::string held = Paths::appending(Paths::home(), "Held");
    Files::createDirectories(held);
    Files::writeAtomically(Paths::appending(held, "notes.txt"), "kept");
    const std::string dataFolder =
        AppDataLocation::current().dataFolder(DataHomeSources::current().dataHome().value());
    const std::string journalPath = Paths::appending(dataFolder, JournalStore::journalFileName);
    JournalStore(journalPath).save(Demo::journal(systemClock().now()));
    const Bytes before = Files::readFile(journalPath);
    FolderGrant grant{Uuid::random(),
                      {FolderPurpose::storage},
                      {FolderPurpose::storage},
                      held,
                      Bookmarks::make(held)};
    // Captures only when asked, so that the held one is the test's.
    PreferencesStore(FilePreferences::defaultPath())
        .save({{FolderAccess::folderSetupCompletedKey, PreferenceValue{true}},
               {AppModel::captureScheduleKey, PreferenceValue{std::string("manual")}},
               {FolderAccess::grantsKey,
                PreferenceValue{bytesOf(encodeJson(std::vector<FolderGrant>{grant}))}}});

    int output[2];
    int standIn[2];
    if (::pipe(output) != 0 || ::pipe(standIn) != 0) {
        std::perror("pipe");
        return 1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 2);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    posix_spawn_file_actions_addclose(&actions, standIn[1]);
    char asHeld[] = "--as-held-program";
    std::string released = std::to_string(standIn[0]);
    char* arguments[] = {argv[0], asHeld, const_cast<char*>(held.c_str()), released.data(),
                         nullptr};
    pid_t program = -1;
    if (posix_spawn(&program, "/proc/self/exe", &actions, nullptr, arguments, environ) != 0) {
        std::fprintf(stderr, "FAILED: the held program did not start\n");
        return 1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    ::close(standIn[0]);

    // The program must end within the quit's limit once it has said it quits; a hang before that
    // fails the run as a whole.
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::thread watchdog([&, startedAt = Clock::now()] {
        std::unique_lock lock(mutex);
        const auto deadline = [&] {
            return quitRequestedAt ? *quitRequestedAt + quitLimit : startedAt + hangLimit;
        };
        while (!done) {
            changed.wait_until(lock, deadline());
            if (!done && Clock::now() >= deadline()) {
                std::fprintf(stderr, quitRequestedAt ? "FAILED: the held program did not end "
                                                       "within 10 s of the request to quit\n"
                                                     : "FAILED: the held program did not end\n");
                ::kill(program, SIGKILL);
                ::kill(busDaemon, SIGTERM);
                std::_Exit(1);
            }
        }
    });

    // What the program says, line by line, until the stand-in too has let its descriptors go.
    std::string said;
    std::thread reader([&] {
        std::size_t lineStart = 0;
        char buffer[4096];
        for (;;) {
            const ssize_t count = ::read(output[0], buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                break;
            }
            std::lock_guard lock(mutex);
            said.append(buffer, static_cast<std::size_t>(count));
            for (std::size_t end; (end = said.find('\n', lineStart)) != std::string::npos;
                 lineStart = end + 1) {
                const std::string_view line(said.data() + lineStart, end - lineStart);
                std::fprintf(stderr, "held program: %.*s\n", static_cast<int>(line.size()),
                             line.data());
                if (line == quittingWhileHeld) {
                    quitRequestedAt = Clock::now();
                    changed.notify_one();
                }
            }
        }
    });
    int status = 0;
    while (::waitpid(program, &status, 0) < 0 && errno == EINTR) {
    }
    const auto endedAt = Clock::now();
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    changed.notify_one();
    watchdog.join();

    // The program has ended; the stand-in still keeps every descriptor it did not close.
    const DataFolderLock lock = DataFolderLock::take(dataFolder);
    check(lock.held.has_value(), "the data folder's lock is let go before the process ends");
    check(!ownedOnBus(name), "the bus name is let go before the process ends");
    ::close(standIn[1]);
    reader.join();
    ::close(output[0]);

    check(WIFEXITED(status) && WEXITSTATUS(status) == 0,
          "the held program exits with 0, not status " + std::to_string(status));
    check(quitRequestedAt.has_value(), "the held program quits while its capture waits");
    check(quitRequestedAt && endedAt - *quitRequestedAt < quitLimit,
          "the held program ends within 10 s of the request to quit");
    check(said.find("did not") == std::string::npos,
          "nothing the quit waits for is left unfinished");
    check(Files::readFile(journalPath) == before, "the journal is unchanged byte for byte");
    std::filesystem::remove_all(base);
    if (failures == 0) {
        std::fputs("passed\n", stderr);
    }
    return failures == 0 ? 0 : 1;
}

// Once the program has started, changes a setting and has a capture made, and quits the moment
// the capture is in the journal, while its save and the setting's may still be under way.
class QuitOnceCaptured final : public QObject {
public:
    QuitOnceCaptured(AppDelegate& delegate, ApplicationWindows& windows)
        : QObject(&windows), delegate_(delegate), windows_(windows) {
        lookEvery50Milliseconds(*this, [this] { return step(); });
    }

private:
    bool step() {
        AppModel& model = delegate_.model();
        QMainWindow* window = windows_.scenes().mainWindow();
        if (!model.loaded() || model.isStarting() || !window || !window->isVisible() ||
            model.isScanning() || model.isSaving()) {
            return false;
        }
        model.setFolderManagerPresented(false);
        const std::size_t before = model.journal().snapshots.size();
        connect(&model, &AppModel::journalChanged, this, [this, &model, before] {
            if (model.journal().snapshots.size() > before) {
                delegate_.requestQuit();
            }
        });
        model.setListingTextSize(model.listingTextSize() + 1);
        QCoro::Task<> scanning = model.scan(true);
        return true;
    }

    AppDelegate& delegate_;
    ApplicationWindows& windows_;
};

// The program as main() runs it: the process ends itself once everything is written.
int runQuickQuitProgram(char** argv) {
    int programArgc = 1;
    return runKestrune(
        programArgc, argv,
        [](AppDelegate& delegate) -> std::unique_ptr<QObject> {
            std::unique_ptr<ApplicationWindows> windows = makeApplicationWindows(delegate);
            new QuitOnceCaptured(delegate, *windows);
            return windows;
        },
        true);
}

// Starts the program on the sample journal, recording, in a process of its own that ends itself
// without tearing anything down; then reads what the quit wrote: the journal with the capture
// made just before it, the changed setting, and no file a cut-short write leaves.
int checkQuickQuitWrites(char** argv) {
    const std::string base = makeThrowawayHome();
    ThrowawayBus bus(base);
    const std::string dataFolder =
        AppDataLocation::current().dataFolder(DataHomeSources::current().dataHome().value());
    const std::string journalPath = Paths::appending(dataFolder, JournalStore::journalFileName);
    const Journal sample = Demo::journal(systemClock().now());
    JournalStore(journalPath).save(sample);
    PreferencesStore(FilePreferences::defaultPath())
        .save({{AppModel::recordingModeKey, PreferenceValue{std::string("recording")}},
               {AppModel::listingTextSizeKey,
                PreferenceValue{AppModel::minimumListingTextSize}}});

    char asProgram[] = "--as-quick-quit-program";
    char* arguments[] = {argv[0], asProgram, nullptr};
    pid_t program = -1;
    if (posix_spawn(&program, "/proc/self/exe", nullptr, nullptr, arguments, environ) != 0) {
        std::fprintf(stderr, "FAILED: the program did not start\n");
        return 1;
    }
    std::atomic<bool> ended{false};
    std::thread watchdog([&] {
        const auto deadline = Clock::now() + hangLimit;
        while (!ended && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!ended) {
            std::fprintf(stderr, "FAILED: the program did not end\n");
            ::kill(program, SIGKILL);
            ::kill(busDaemon, SIGTERM);
            std::_Exit(1);
        }
    });
    int status = 0;
    while (::waitpid(program, &status, 0) < 0 && errno == EINTR) {
    }
    ended = true;
    watchdog.join();

    check(WIFEXITED(status) && WEXITSTATUS(status) == 0,
          "the program exits with 0, not status " + std::to_string(status));
    const Journal written = JournalStore(journalPath).load();
    check(written.snapshots.size() == sample.snapshots.size() + 1,
          "the journal holds the capture made just before the quit");
    const PreferencesStore::Loaded preferences =
        PreferencesStore(FilePreferences::defaultPath()).load();
    const auto size = preferences.values.find(AppModel::listingTextSizeKey);
    check(size != preferences.values.end() &&
              size->second == PreferenceValue{AppModel::minimumListingTextSize + 1},
          "the setting changed just before the quit is saved");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(base + "/data")) {
        const std::string name = entry.path().filename().string();
        check(name.find(".tmp") == std::string::npos &&
                  name.find("incomplete") == std::string::npos,
              "no write was cut short: " + entry.path().string());
    }
    std::filesystem::remove_all(base);
    if (failures == 0) {
        std::fputs("passed\n", stderr);
    }
    return failures == 0 ? 0 : 1;
}

// The program started while the first copy runs; it must end before it builds any window.
int runSecondCopy(char** argv) {
    int programArgc = 1;
    return runKestrune(programArgc, argv, [](AppDelegate&) -> std::unique_ptr<QObject> {
        std::fprintf(stderr, "FAILED: the second copy started as well\n");
        QTimer::singleShot(0, [] { QCoreApplication::exit(3); });
        return nullptr;
    });
}

int run(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s OUTPUT-FOLDER [--sigterm | --second-start | --first-setup | "
                     "--blocked-capture | --closed-window | --language-tour | --mirrored-tour "
                     "[--skip-untranslated]]\n",
                     argv[0]);
        return 2;
    }
    if (std::string(argv[1]) == "--as-second-copy") {
        return runSecondCopy(argv);
    }
    if (std::string(argv[1]) == "--as-held-program" && argc > 3) {
        return runHeldProgram(argv, argv[2], std::atoi(argv[3]));
    }
    if (argc > 2 && std::string(argv[2]) == "--blocked-capture") {
        return checkQuitWhileCaptureHeld(argv);
    }
    if (std::string(argv[1]) == "--as-quick-quit-program") {
        return runQuickQuitProgram(argv);
    }
    if (argc > 2 && std::string(argv[2]) == "--quick-quit") {
        return checkQuickQuitWrites(argv);
    }
    const std::string output = argv[1];
    const std::string option = argc > 2 ? argv[2] : "";
    const Ending ending = option == "--sigterm"         ? Ending::sigterm
                          : option == "--second-start"  ? Ending::secondStart
                          : option == "--first-setup"   ? Ending::firstSetup
                          : option == "--closed-window" ? Ending::closedWindow
                          : option == "--language-tour" ? Ending::languageTour
                          : option == "--mirrored-tour" ? Ending::mirroredTour
                                                        : Ending::quitCommand;
    // A language whose translation is still to come is left for later, said as skipped.
    if (argc > 3 && std::string(argv[3]) == "--skip-untranslated") {
        const char* language = std::getenv("LANGUAGE");
        const char* folder = std::getenv("KESTRUNE_LOCALE_DIR");
        const std::string catalogue = std::string(folder ? folder : "") + "/" +
                                      (language ? language : "") + "/LC_MESSAGES/kestrune.mo";
        if (!catalogueHoldsProgramTexts(catalogue)) {
            std::fprintf(stderr,
                         "SKIPPED: no translation of the program's texts for LANGUAGE=%s yet "
                         "(%s): its layouts are not checked\n",
                         language ? language : "", catalogue.c_str());
            return skippedCode;
        }
    }
    const bool firstSetup = ending == Ending::firstSetup;
    const std::string base = makeThrowawayHome();
    const bool closedWindow = ending == Ending::closedWindow;
    std::optional<ThrowawayBus> bus;
    if (ending == Ending::secondStart || closedWindow) {
        bus.emplace(base);
    }

    const std::string dataFolder =
        AppDataLocation::current().dataFolder(DataHomeSources::current().dataHome().value());
    const std::string journalPath = Paths::appending(dataFolder, JournalStore::journalFileName);
    const Journal sample = firstSetup ? Journal{} : hostileJournal(systemClock().now());
    if (firstSetup) {
        // A new user's home holds the recommended folders that live in it.
        for (const RecommendedFolder& folder : RecommendedFolder::current()) {
            if (Paths::isInside(folder.path, Paths::home())) {
                std::error_code ignored;
                std::filesystem::create_directories(folder.path, ignored);
            }
        }
    } else {
        JournalStore(journalPath).save(sample);
        PreferencesStore(FilePreferences::defaultPath())
            .save({{"recordingMode",
                    PreferenceValue{std::string(closedWindow ? "recording" : "paused")}}});
    }
    const Bytes before = firstSetup ? Bytes{} : Files::readFile(journalPath);

    std::vector<std::string> expected;
    for (const Event& event : sample.events) {
        expected.push_back(event.displayTitle());
    }
    std::sort(expected.begin(), expected.end());
    check(firstSetup || !expected.empty(), "the sample has events");

    // A hung program fails the test instead of the test's timeout.
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!ended.wait_for(lock, hangLimit, [&] { return done; })) {
            std::fprintf(stderr, "FAILED: the program did not end\n");
            if (busDaemon > 0) {
                ::kill(busDaemon, SIGTERM);
            }
            std::_Exit(1);
        }
    });

    const auto started = Clock::now();
    int programArgc = 1;
    const int code = runKestrune(programArgc, argv, [&](AppDelegate& delegate) {
        if (firstSetup) {
            auto windows =
                std::make_unique<ApplicationWindows>(delegate, nullptr, std::function<bool()>{},
                                                     nullptr, std::make_unique<ApprovingPanels>());
            windows->scenes().start();
            new FirstSetup(delegate, *windows, journalPath);
            return windows;
        }
        if (closedWindow) {
            auto windows = std::make_unique<ApplicationWindows>(delegate);
            windows->scenes().start();
            new ClosedWindow(delegate, *windows);
            return windows;
        }
        std::unique_ptr<ApplicationWindows> windows = makeApplicationWindows(delegate);
        const char* screenshot = ending == Ending::sigterm       ? "kestrune-smoke-sigterm.png"
                                 : ending == Ending::secondStart ? "kestrune-smoke-second.png"
                                                                 : "kestrune-smoke.png";
        new Inspection(delegate, *windows, expected, Paths::appending(output, screenshot), ending,
                       dataFolder);
        return windows;
    });
    const auto endedAt = Clock::now();
    const auto elapsed = endedAt - started;
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    ended.notify_one();
    watchdog.join();

    check(code == 0, "the program exits with 0, not " + std::to_string(code));
    check(quitRequestedAt && endedAt - *quitRequestedAt < quitLimit,
          "the program ends within 10 s of the request to quit");
    if (closedWindow) {
        check(Files::readFile(journalPath) != before, "the capture made with the window closed is saved");
    } else {
        check(firstSetup || Files::readFile(journalPath) == before,
              "the journal is unchanged byte for byte");
    }
    if (failures == 0) {
        std::fprintf(stderr, "passed in %lld ms\n",
                     static_cast<long long>(
                         std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
    }
    return failures == 0 ? 0 : 1;
}

} // namespace
} // namespace kestrune

int main(int argc, char** argv) {
    return kestrune::run(argc, argv);
}
