#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QAbstractButton;
class QSpinBox;

namespace kestrune {

class AppModel;
class ErrorNote;
class LoginItems;
class LoginLaunchController;
class Sheet;
class SystemEvents;

// Makes one embedded pane; the form owns what it makes.
using PaneMaker = std::function<QWidget*(QWidget* parent)>;

// What the settings window embeds from elsewhere. An absent maker leaves its place empty, in
// order; an absent action does nothing.
struct PreferencesInputs {
    // Absent: this build's autostart entry, owned by the view.
    LoginItems* loginItems = nullptr;
    // Announces the application's activations; absent: none come.
    SystemEvents* systemEvents = nullptr;
    // The search-shortcut line; absent when there is no search controller.
    PaneMaker searchShortcutStatus;
    // The GNOME Shell extension's state and its button (hidden off GNOME).
    PaneMaker gnomeIntegration;
    // The updates section; absent when updates are unavailable.
    PaneMaker updateSettings;
    PaneMaker recordingControls;
    PaneMaker memorySettings;
    PaneMaker additionalHistorySettings;
    PaneMaker timeWindowControl;
    // The Wi-Fi network-names rows of the connection section.
    PaneMaker wifiNames;
    // The content of the folder-setup sheet.
    PaneMaker folderManager;
    // The content of the import-preview sheet, and what closing it by hand does (it writes false
    // to the model's import presentation, and nothing else).
    PaneMaker importSheet;
    std::function<void()> importClosed;
    // Routes the next import preview to this window; runs before previewImport.
    std::function<void()> routeImportHere;
    std::function<void()> previewImport;
    // Lets a pending permission setup continue after the application became active.
    std::function<void()> resumePermissionSetup;
};

// The settings form: every setting that persists between runs, in one column of sections.
// Bound to the main thread; reads and writes the model and redraws on its signals.
class PreferencesView final : public QWidget {
    Q_OBJECT

public:
    PreferencesView(AppModel& model, PreferencesInputs inputs, QWidget* parent = nullptr);
    ~PreferencesView() override;

    LoginLaunchController& loginLaunch() const { return *loginLaunch_; }

    // Opens or closes the import-preview sheet; whoever owns the model's import state calls it
    // with importSheetShownHere() whenever that state changes.
    void showImportSheet(bool shown);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* monitoredFoldersSection();
    QWidget* observationSection();
    QWidget* recordingSection();
    QWidget* readingSection();
    QWidget* historySection();
    QWidget* embedded(const PaneMaker& maker);
    void presentFolders();
    // A sheet over this view with the maker's content; `closed` runs when it finishes.
    Sheet* openSheet(const PaneMaker& content, std::function<void()> closed);
    void applicationBecameActive();
    void refresh();
    void refreshLogin();

    AppModel& model_;
    PreferencesInputs inputs_;
    std::unique_ptr<LoginItems> ownedLoginItems_;
    std::unique_ptr<LoginLaunchController> loginLaunch_;
    QPointer<Sheet> folderSheet_;
    QPointer<Sheet> importSheet_;

    QAbstractButton* folders_ = nullptr;
    QCheckBox* openAtLogin_ = nullptr;
    ErrorNote* loginError_ = nullptr;
    QComboBox* schedule_ = nullptr;
    QLabel* scheduleFooter_ = nullptr;
    QLabel* recordingStatus_ = nullptr;
    QLabel* listingLabel_ = nullptr;
    QSpinBox* listingSize_ = nullptr;
    QAbstractButton* import_ = nullptr;
};

} // namespace kestrune
