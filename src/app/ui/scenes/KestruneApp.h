#pragma once

#include "app/platform/GnomeStatusItem.h"
#include "app/ui/kit/PathActions.h"
#include "app/ui/settings/PreferencesView.h"

#include <QFuture>
#include <QMainWindow>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace kestrune {

class AppCommands;
class AppModel;
class Appearance;
class Notifications;
class ReadingCommands;
struct DesktopNotification;

// What the application delegate hands the scenes. Every member may stay absent.
struct SceneInputs {
    // Quits the application; absent: the event loop ends.
    std::function<void()> quit;
    // Shows the search panel; absent: "Search History…" is left out.
    std::function<void()> search;
    // The main window's content; absent: an empty placeholder.
    PaneMaker mainContent;
    // The tray panel's clipboard rows put their item back on the clipboard with this.
    std::function<void(const MemoryRecord&)> copyClip;
    // For the context menus of the tray panel's event rows; absent: no context menu.
    std::optional<PathActionServices> pathActions;
    // The "Check for Updates…" item of the first menu; absent when updates are unavailable.
    std::function<QAction*(QObject* parent)> checkForUpdates;
    // What the settings window embeds (its updates section among them).
    PreferencesInputs preferences;
    // Whether the desktop has a system tray; absent: Qt's answer.
    std::function<bool()> trayAvailable;
    // Where the program says that it runs on with its window closed; absent: it says nothing.
    // Must outlive the application object.
    Notifications* notifications = nullptr;
};

// What a main window closed with no tray icon or top-bar item to reopen it from says, once:
// that Kestrune runs on (and records, unless `recording` is false) and how to quit it. Its one
// action, "quit", quits.
DesktopNotification keptRunningNotification(bool recording);

// The application's three scenes (the one main window, the tray icon with its panel, the
// settings window), the menu commands (File, View and Help, with "About Kestrune") and the
// appearance. Holds no model of its own: every scene
// and command reaches the shared model. Bound to the main thread; lives for the whole process.
class MenuBarPanel;

class KestruneApp final : public QObject, public StatusItemSource {
    Q_OBJECT

public:
    // Fits an 800 × 600 screen; the default size and the settings' height are bounded by the
    // screen's available room.
    static constexpr int mainMinimumWidth = 760;
    static constexpr int mainMinimumHeight = 480;
    static constexpr int mainDefaultWidth = 1280;
    static constexpr int mainDefaultHeight = 780;
    static constexpr int settingsWidth = 600;
    static constexpr int settingsDefaultHeight = 720;

    // `model` and `appearance` must outlive the application object.
    KestruneApp(AppModel& model, Appearance& appearance, SceneInputs inputs = {},
                QObject* parent = nullptr);
    ~KestruneApp() override;

    // Applies the appearance, shows the tray icon where the desktop has a tray, and opens the
    // main window.
    void start();
    // The same in three turns of the event loop, each once the loop is idle: the appearance, the
    // icon and the tray; the main window made; the main window shown. Done in one turn, they held
    // the main thread longer than a person notices.
    void startInTurns();

    // Shows the one main window, creating it the first time and raising it afterwards. Closing it
    // only hides it: the program runs on. Where neither a tray icon nor the shell's top-bar item
    // shows, the first close of the run also says so in a desktop notification, whose "Quit
    // Kestrune" action quits.
    QMainWindow& openMainWindow();
    // Shows the settings window, fresh after each close.
    QWidget& openSettings();
    // Shows "About Kestrune": the version, the data folder and where the README is, once the
    // look for it (started with the application, off the main thread) has ended.
    QWidget& openAbout();
    // Whether the look for the README has ended.
    bool readmeLookedFor() const { return readme_.isFinished(); }

    QMainWindow* mainWindow() const { return mainWindow_; }
    QWidget* settingsWindow() const { return settingsWindow_; }
    QWidget* aboutWindow() const { return aboutWindow_; }
    QSystemTrayIcon* trayIcon() const { return tray_; }
    // The tray icon's panel, made the first time it is shown; never without a tray.
    MenuBarPanel* trayPanel() const;
    // The tray icon's menu, for trays that show a menu instead of activating the icon.
    QMenu* trayMenu() const { return trayMenu_; }
    // Opens the panel at the tray icon; does nothing without a tray icon.
    void showTrayPanel();
    // Opens the panel with its top centred under `point` (the shell's top-bar item).
    void showTrayPanelAt(QPoint point);

    // Follows the shell's top-bar item: while it is registered the tray icon is hidden, and the
    // item's requests open the panel and run the menu's rows. `item` must outlive the application
    // object or be destroyed after it.
    void attachStatusItem(GnomeStatusItem& item);
    // Whether a tray icon or the shell's item shows Kestrune now.
    bool statusItemShown() const;

    // The tray icon's state and tooltip, and the rows of its menu (open, search, recording, quit).
    StatusItemStatus status() const override;
    QList<StatusItemAction> actions() const override;
    // Runs the row `id` of actions(); an unknown id does nothing.
    void runAction(const QString& id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool trayAvailable() const;
    void showTray();
    void setShellItemShown(bool shown);
    // The notification of a close with nothing left to reopen the window from, once per run.
    void tellKeptRunning();
    void openPanel(const std::optional<QRect>& icon, std::optional<QPoint> under);
    // Makes the main window, hidden, the first time.
    QMainWindow& makeMainWindow();
    // The Quit command: an open sheet refuses it before anything stops.
    void requestQuit();
    void buildActions();
    void fillMenus(QMainWindow& window);
    void refreshCommands();
    void refreshTray();
    // The tray icon's tooltip and the shell item's status: "Kestrune · " and the recording state.
    QString statusText() const;
    void buildTrayMenu();
    void followImportPreview();

    AppModel& model_;
    Appearance& appearance_;
    SceneInputs inputs_;
    QFuture<std::optional<std::string>> readme_;
    std::unique_ptr<AppCommands> commands_;
    std::unique_ptr<ReadingCommands> reading_;
    // Every command's action, shared by the menus and the settings window so shortcuts work in
    // both.
    std::vector<std::pair<int, QAction*>> fileActions_;
    std::vector<QAction*> readingActions_;
    QAction* settingsAction_ = nullptr;
    QAction* quitAction_ = nullptr;
    QAction* updatesAction_ = nullptr;
    QAction* closeAction_ = nullptr;
    QAction* aboutAction_ = nullptr;

    QPointer<QMainWindow> mainWindow_;
    QPointer<QWidget> settingsWindow_;
    QPointer<QWidget> aboutWindow_;
    QSystemTrayIcon* tray_ = nullptr;
    QPointer<MenuBarPanel> trayPanel_;
    QMenu* trayMenu_ = nullptr;
    QAction* trayRecording_ = nullptr;
    QPointer<GnomeStatusItem> statusItem_;
    bool shellItemShown_ = false;
    bool toldKeptRunning_ = false;
};

} // namespace kestrune
