#pragma once

#include "app/platform/FilePanels.h"
#include "app/platform/GnomeShellExtensions.h"
#include "app/platform/Notifications.h"
#include "app/ui/workspace/HostedViews.h"
#include "app/ui/workspace/WorkspaceView.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace kestrune {

class AppDelegate;
class Appearance;
class FilePanels;
class GnomeStatusItem;
class KestruneApp;
class Pasteboard;
class PreviewPanel;
class Workspace;

// The running program's windows on the delegate: the scenes, with the workspace as the main
// window's content and the settings' updates section, wired to the delegate's model, update
// controller, quit handler and system events. Owns the desktop services the windows use. Bound to
// the main thread; goes before the delegate.
class ApplicationWindows final : public QObject {
    Q_OBJECT

public:
    // `appearance` absent: the desktop portal's; `trayAvailable` absent: whether the desktop has
    // a system tray; `panels` absent: Qt's file dialogs; `notifications` and `extensions` absent:
    // the desktop's and GNOME Shell's on the session bus.
    explicit ApplicationWindows(AppDelegate& delegate,
                                std::unique_ptr<Appearance> appearance = nullptr,
                                std::function<bool()> trayAvailable = {}, QObject* parent = nullptr,
                                std::unique_ptr<FilePanels> panels = nullptr,
                                std::unique_ptr<Notifications> notifications = nullptr,
                                std::unique_ptr<GnomeShellExtensions> extensions = nullptr);
    ~ApplicationWindows() override;

    KestruneApp& scenes() const { return *scenes_; }
    // The GNOME Shell extension's top-bar item shows the tray icon's state and opens its panel.
    void attachStatusItem(GnomeStatusItem& item);
    // The main window's content; null until the window is first opened.
    WorkspaceView* workspace() const { return workspace_; }

private:
    WorkspaceView* makeWorkspace(QWidget* parent);

    AppDelegate& delegate_;
    // The services go after the windows that use them.
    std::unique_ptr<Appearance> appearance_;
    std::unique_ptr<Workspace> desktop_;
    std::unique_ptr<Pasteboard> pasteboard_;
    std::unique_ptr<PreviewPanel> preview_;
    std::unique_ptr<FilePanels> panels_;
    std::unique_ptr<Notifications> notifications_;
    std::unique_ptr<GnomeShellExtensions> extensions_;
    HostedViews hosted_;
    std::unique_ptr<KestruneApp> scenes_;
    QPointer<WorkspaceView> workspace_;
};

// What main() hands runKestrune: builds the windows on the delegate, and opens the main window
// (and the tray icon where the desktop has a tray) in a later turn of the event loop.
std::unique_ptr<ApplicationWindows> makeApplicationWindows(AppDelegate& delegate);

} // namespace kestrune
