/*
 * Wires the program's windows to the delegate's model and services. The constructor fills two sets
 * of factories, one for the settings window and one for sheets hosted in the workspace, and hands
 * the settings' set to KestruneApp together with callbacks for search, quitting and the main
 * content. The widgets are made later, when a factory is called with its parent, so what the
 * factories capture must still be alive then. makeWorkspace() is the main content's factory, and
 * makeApplicationWindows() puts off the first showing until the event loop is idle.
 */
#include "app/program/ApplicationWindows.h"

#include "app/access/AdditionalHistoryOptions.h"
#include "app/activity/ConnectionActivityMonitor.h"
#include "app/model/AppDelegate.h"
#include "app/platform/Appearance.h"
#include "app/platform/FilePanels.h"
#include "app/platform/GnomeShellExtensions.h"
#include "app/platform/Notifications.h"
#include "app/platform/Pasteboard.h"
#include "app/platform/WhenIdle.h"
#include "app/platform/Workspace.h"
#include "app/ui/folders/FolderManagerView.h"
#include "app/ui/folders/WiFiNamesViews.h"
#include "app/ui/history/HistorySearchController.h"
#include "app/ui/history/HistoryTimeWindowControl.h"
#include "app/ui/kit/PreviewPanel.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/memory/MemoryHistorySettings.h"
#include "app/ui/menubar/ObservationCoverageView.h"
#include "app/ui/menubar/RecordingControls.h"
#include "app/ui/scenes/KestruneApp.h"
#include "app/ui/settings/AdditionalHistorySettings.h"
#include "app/ui/settings/CheckForUpdatesButton.h"
#include "app/ui/settings/GnomeIntegrationStatus.h"
#include "app/ui/settings/SearchShortcutStatus.h"
#include "app/ui/settings/UpdateSettings.h"
#include "app/ui/workspace/WorkspaceView.h"
#include "core/platform/Files.h"

#include <QApplication>
#include <QFontMetricsF>

namespace kestrune {

namespace {

// A sheet content of the main window's kind, for a sheet of the settings window.
PaneMaker settingsSheet(AppModel& model, HostedViews::SheetContent content) {
    // The content is taken by value and moved into the closure, so a later change to the
    // HostedViews member it came from does not reach the settings window.
    return [&model, content = std::move(content)](QWidget* parent) -> QWidget* {
        if (auto* sheet = qobject_cast<Sheet*>(parent)) {
            return content(model, *sheet);
        }
        // A sheet's content needs a Sheet to work with; under any other parent the pane is an
        // empty widget rather than null.
        return new QWidget(parent);
    };
}

} // namespace

// Services passed as null are replaced by the desktop's own. They are set up before hosted_, whose
// initializer already uses *panels_, so the order of the members in the class matters here.
ApplicationWindows::ApplicationWindows(AppDelegate& delegate,
                                       std::unique_ptr<Appearance> appearance,
                                       std::function<bool()> trayAvailable, QObject* parent,
                                       std::unique_ptr<FilePanels> panels,
                                       std::unique_ptr<Notifications> notifications,
                                       std::unique_ptr<GnomeShellExtensions> extensions)
    : QObject(parent), delegate_(delegate),
      appearance_(appearance ? std::move(appearance) : std::make_unique<PortalAppearance>()),
      desktop_(std::make_unique<DesktopWorkspace>()),
      pasteboard_(std::make_unique<SystemPasteboard>()), preview_(std::make_unique<PreviewPanel>()),
      panels_(panels ? std::move(panels) : std::make_unique<QtFilePanels>()),
      notifications_(notifications ? std::move(notifications)
                                   : std::make_unique<FreedesktopNotifications>(
                                         QDBusConnection::sessionBus())),
      extensions_(extensions ? std::move(extensions)
                             : std::make_unique<BusGnomeShellExtensions>(
                                   QDBusConnection::sessionBus(),
                                   BusGnomeShellExtensions::waylandFromEnvironment())),
      hosted_(FolderManagerView::sheetContent(*panels_, delegate_.systemEvents()),
              HostedViews::standardExport(*panels_, FileSystem::real())) {
    AppModel& model = delegate_.model();
    // Present even where updates are unavailable: the controller decides that only once
    // launching has finished, and both views stay hidden until it says so.
    UpdateController& updater = delegate_.updater();

    // These closures hold references to the delegate's model and updater, which is why this object
    // has to go before the delegate.
    PreferencesInputs settings;
    settings.systemEvents = delegate_.systemEvents();
    settings.updateSettings = [&updater](QWidget* parent) {
        return new UpdateSettings(updater, parent);
    };
    settings.timeWindowControl = [&model](QWidget* parent) {
        return new HistoryTimeWindowControl(model, parent);
    };
    settings.additionalHistorySettings = [&model, this](QWidget* parent) {
        return new AdditionalHistorySettings(model.additionalHistory(), *panels_, parent);
    };
    const PathActionServices paths{*desktop_, *pasteboard_, *preview_};
    // The memory sheets need the path services, so they are filled in here and not in the
    // initializer; this has to happen before makeWorkspace() passes hosted_ on.
    hosted_.memoryHistory = HostedViews::standardMemoryHistory(paths);
    hosted_.memoryInspector = HostedViews::standardMemoryInspector(paths);
    settings.memorySettings = [&model](QWidget* parent) {
        return new MemoryHistorySettings(model.memory(), parent);
    };
    settings.folderManager = settingsSheet(model, hosted_.folderManager);
    // Only this kind of monitor has Wi-Fi details. With another one wifiNames stays unset.
    if (auto* connection = dynamic_cast<ConnectionActivityMonitor*>(&model.connectionMonitor())) {
        settings.wifiNames = [connection, events = delegate_.systemEvents()](QWidget* parent) {
            return new WiFiNamesSettings(connection->wifiDetails(), events, parent);
        };
    }
    // One factory for two places, the settings and the observation coverage sheet; each call makes
    // a widget of its own on the shared extensions_.
    const PaneMaker gnomeIntegration = [this](QWidget* parent) {
        return new GnomeIntegrationStatus(*extensions_, parent);
    };
    settings.gnomeIntegration = gnomeIntegration;
    // Captures the factory by copy, since hosted_ outlives this constructor's local. The model
    // here is the caller's argument, not the one above.
    hosted_.observationCoverage = [gnomeIntegration](AppModel& model, Sheet& sheet) {
        return new ObservationCoverageView(model, sheet, gnomeIntegration);
    };
    settings.importSheet = settingsSheet(model, hosted_.importHistory);
    settings.recordingControls = [&model](QWidget* parent) {
        return new RecordingControls(
            model, {Theme::exportForeground, Theme::exportBackground, true, false}, parent);
    };
    settings.importClosed = [&model] { model.setImportPresented(false); };
    // Marks the import as belonging to the settings window. The workspace reads this flag along
    // with importPresented in followImport.
    settings.routeImportHere = [&model] { model.setImportInSettings(true); };
    settings.previewImport = [&model] {
        // Runs on by itself; the model opens the sheet and fills it.
        QCoro::Task<> previewing = model.previewImport();
    };
    // Dropping the task does not cancel the coroutine, which goes on by itself. The workspace's
    // callback of the same name returns the task instead, so its caller can await it.
    settings.resumePermissionSetup = [&model] {
        QCoro::Task<> resuming = model.resumePermissionSetupOnActivation();
    };

    HistorySearch& search = delegate_.historySearch();
    // A result's menu offers what an event's row offers in the main window.
    if (auto* controller = dynamic_cast<HistorySearchController*>(&search)) {
        // Only the concrete controller takes path actions; another HistorySearch goes without
        // them.
        controller->setPathActions(paths);
    }
    settings.searchShortcutStatus = [&search](QWidget* parent) {
        auto* status = new SearchShortcutStatus(search.shortcutAvailable(), parent);
        // The widget starts from the current value and then follows the signal. With status as the
        // context object the connection ends when the widget is destroyed, so the captured pointer
        // is not used after that.
        connect(&search, &HistorySearch::shortcutAvailableChanged, status,
                [status, &search] { status->setShortcutAvailable(search.shortcutAvailable()); });
        return status;
    };

    SceneInputs inputs;
    inputs.search = [&search] { search.show(); };
    inputs.quit = [this] { delegate_.requestQuit(); };
    inputs.mainContent = [this](QWidget* parent) { return makeWorkspace(parent); };
    inputs.checkForUpdates = [&updater](QObject* parent) {
        return new CheckForUpdatesButton(updater, parent);
    };
    // The settings are moved from here, so additions to them belong above this line.
    inputs.preferences = std::move(settings);
    // The memory service writes the clip back in its own type and ignores its own write.
    inputs.copyClip = [&model](const MemoryRecord& record) { model.memory().copyAgain(record); };
    inputs.pathActions.emplace(PathActionServices{*desktop_, *pasteboard_, *preview_});
    inputs.trayAvailable = std::move(trayAvailable);
    // A borrowed pointer: notifications_ keeps the ownership and, declared before scenes_, is
    // destroyed after it.
    inputs.notifications = notifications_.get();
    // Comes last because it takes the finished inputs, and mainContent needs the members above as
    // soon as it is called.
    scenes_ = std::make_unique<KestruneApp>(model, *appearance_, std::move(inputs));
}

// Defined here, where the types the header only declares are complete, as unique_ptr needs to
// delete them. Members go in reverse order: the scenes first, then the services they use.
ApplicationWindows::~ApplicationWindows() = default;

void ApplicationWindows::attachStatusItem(GnomeStatusItem& item) {
    scenes_->attachStatusItem(item);
}

WorkspaceView* ApplicationWindows::makeWorkspace(QWidget* parent) {
    AppModel& model = delegate_.model();
    // Built anew for each view from the members, so hosted_ must be complete by now, which the
    // constructor sees to.
    WorkspaceServices services{{*desktop_, *pasteboard_, *preview_}, *appearance_, hosted_};
    services.systemEvents = delegate_.systemEvents();
    services.resumePermissionSetup = [&model] { return model.resumePermissionSetupOnActivation(); };
    services.dismissImport = [&model] { model.setImportPresented(false); };
    auto* view = new WorkspaceView(model, std::move(services), parent);
    // Reads both properties whichever one changed, so the view gets the current pair: with an
    // import presented and routed to the settings it receives true, true.
    const auto followImport = [view, &model] {
        view->setImportRequest(model.importPresented(), model.importInSettings());
    };
    connect(&model, &AppModel::importPresentedChanged, view, followImport);
    connect(&model, &AppModel::importInSettingsChanged, view, followImport);
    // The import may have been presented before this window was first opened, and no signal would
    // tell the new view of it.
    followImport();
    // A QPointer, so workspace() turns null by itself when the view is destroyed with its parent;
    // a later call replaces it with the new view.
    workspace_ = view;
    return view;
}

std::unique_ptr<ApplicationWindows> makeApplicationWindows(AppDelegate& delegate) {
    auto windows = std::make_unique<ApplicationWindows>(delegate);
    // The windows, the tray and the icon are made in turns of their own once the services are
    // built and the event loop runs: one first turn that made them all held the main thread
    // longer than a person notices. The turn before loads the font database and the interface's
    // font (every font fontconfig knows, read at the first text measured), which made any of
    // the others as long again.
    whenIdle(windows.get(), std::chrono::milliseconds(0), [scenes = &windows->scenes()] {
        // Only the loading matters here; the height is thrown away.
        QFontMetricsF(QApplication::font()).height();
        scenes->startInTurns();
    });
    // Returning moves only the owning pointer. The KestruneApp stays where it is on the heap, so
    // the address captured above remains valid.
    return windows;
}

} // namespace kestrune
