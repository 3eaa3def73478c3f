#pragma once

#include "app/platform/ComputerName.h"
#include "app/platform/Icons.h"
#include "app/ui/kit/PathActions.h"
#include "app/ui/workspace/HostedViews.h"
#include "app/ui/workspace/InspectorLayout.h"
#include "app/ui/workspace/WorkspaceViewState.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <string>

class QFrame;
class QHBoxLayout;
class QMessageBox;

namespace kestrune {

class AppModel;
class Appearance;
class ContentPane;
class HostedSheet;
class InspectorPane;
class Sidebar;
class SystemEvents;
class Toolbar;

// What the main window is given besides the model.
struct WorkspaceServices {
    PathActionServices paths;
    const Appearance& appearance;
    HostedViews hosted;
    // Tells when the application comes to the front; without it, Qt's application state does.
    SystemEvents* systemEvents = nullptr;
    // Started, not awaited, each time the application becomes active: the model's resumption of
    // the folder-access setup. Nothing until the application passes it.
    std::function<QCoro::Task<>()> resumePermissionSetup = {};
    // Asked once, as the window is made.
    std::function<QCoro::Task<std::string>()> computerName = [] { return lookUpComputerName(); };
    TextWidth textWidth = systemTextWidth();
    // Writes the import request's flag back when the import sheet closes.
    std::function<void()> dismissImport = {};
    const Icons& icons = standardIcons();
};

// The main window's content: the toolbar over the sidebar, the content pane and, while shown, the
// inspector at a width worked out from the window's. It holds the window's view state, opens the
// five sheets and the error alert from the model's flags, and reacts to the selection, the
// destination, the application becoming active and the Find command.
class WorkspaceView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int sidebarWidth = 202;
    static constexpr int toolbarHeight = 44;
    // Small enough for an 800 × 600 screen with the desktop's panels and the window's frame.
    static constexpr int minimumWidth = 760;
    static constexpr int minimumHeight = 480;

    WorkspaceView(AppModel& model, WorkspaceServices services, QWidget* parent = nullptr);
    ~WorkspaceView() override;

    WorkspaceViewState& viewState() { return state_; }
    Toolbar* toolbar() const { return toolbar_; }
    Sidebar* sidebar() const { return sidebar_; }
    ContentPane* contentPane() const { return content_; }
    InspectorPane* inspectorPane() const { return inspector_; }
    QMessageBox* alert() const { return alert_; }
    // The model's notice (damaged files set aside), apart from the error alert.
    QMessageBox* noticeAlert() const { return noticeAlert_; }
    HostedSheet& folderSetupSheet() const { return *folderSetup_; }
    HostedSheet& saveSnapshotSheet() const { return *saveSnapshot_; }
    HostedSheet& importSheet() const { return *import_; }
    HostedSheet& exportSheet() const { return *export_; }
    HostedSheet& coverageSheet() const { return *coverage_; }

    // The model's import request: the sheet shows while it is presented and the settings window
    // does not show the preview itself.
    void setImportRequest(bool presented, bool inSettings);

    // The sidebar's navigation: the search is always cleared; Folder Sizes opens its inspector.
    void navigate(WorkspaceDestination destination);
    // The Find command (the application-wide request): keyboard focus into the search field
    // on show.
    void focusSearch();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildSheets();
    void showError();
    void showNotice();
    void showAlert(QMessageBox& alert, const std::optional<std::string>& text);
    // The open sheet the alerts stand above, else the window: a notice opened before a sheet
    // must not end up hidden under it.
    QWidget* alertParent() const;
    void raiseAlerts();
    void layOutInspector();
    void activated();
    QCoro::Task<> showComputerName();

    AppModel& model_;
    WorkspaceServices services_;
    WorkspaceViewState state_;
    Toolbar* toolbar_ = nullptr;
    Sidebar* sidebar_ = nullptr;
    ContentPane* content_ = nullptr;
    QHBoxLayout* row_ = nullptr;
    QFrame* inspectorDivider_ = nullptr;
    // Under the inspector where it lies over the content.
    QWidget* inspectorBackdrop_ = nullptr;
    bool overlaid_ = false;
    InspectorPane* inspector_ = nullptr;
    QMessageBox* alert_ = nullptr;
    QMessageBox* noticeAlert_ = nullptr;
    HostedSheet* folderSetup_ = nullptr;
    HostedSheet* saveSnapshot_ = nullptr;
    HostedSheet* import_ = nullptr;
    HostedSheet* export_ = nullptr;
    HostedSheet* coverage_ = nullptr;
    bool importRequested_ = false;
    bool shown_ = false;
};

} // namespace kestrune
