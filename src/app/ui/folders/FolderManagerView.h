#pragma once

#include "app/access/RecommendedFolder.h"
#include "app/ui/folders/FolderSetupRules.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kestrune {

class AppModel;
class DeveloperFolderSuggestions;
class FilePanels;
class FolderAccess;
class MonitoredFolderRow;
class Sheet;
class SystemEvents;
class WiFiNamesSetup;

// The folder setup sheet: the folders the system observes, the recommended folders not monitored
// yet (those that exist on this computer), the developer folders, the outcome of the last folder
// operation and the button that ends the setup, followed at the end of a first setup by the Wi-Fi
// names step. Only ending the setup completes it; closing the sheet otherwise leaves it pending.
// Linux needs no full-disk permission, so the sheet has no steps for one.
class FolderManagerView final : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        FilePanels& panels;
        std::vector<RecommendedFolder> recommended;
        // Where the developer folders are looked for.
        std::string home;
        // Closes the sheet.
        std::function<void()> dismiss;
        // Announces the application's activations; may be null.
        SystemEvents* events = nullptr;
    };

    FolderManagerView(AppModel& model, Inputs inputs, QWidget* parent = nullptr);

    // The content of the main window's and the settings window's folder setup sheet.
    static std::function<QWidget*(AppModel&, Sheet&)> sheetContent(FilePanels& panels,
                                                                   SystemEvents* events);

    FolderSetupControls controls() const;
    bool requesting() const { return requesting_; }
    bool showingWiFiSetup() const { return wifiSetup_ != nullptr; }
    // The recommended folders offered for approval now.
    std::vector<RecommendedFolder> missing() const;

    DeveloperFolderSuggestions& developerFolders() const { return *developer_; }
    // The scrolling list of folders.
    QScrollArea& folderList() const { return *scroll_; }
    const std::map<std::string, MonitoredFolderRow*>& rows() const { return rows_; }

    QCoro::Task<> approve(RecommendedFolder folder);
    QCoro::Task<> checkAccess();
    QCoro::Task<> addFolders();
    // "Continue" or "Done".
    void end();
    QPushButton* endButton() const { return end_; }

signals:
    // The recommended folders were looked for on disk and the rows redrawn.
    void existingFoldersFound();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setRequesting(bool requesting, std::optional<std::string> folder = std::nullopt);
    void findExistingFolders();
    void rebuildRows();
    void rebuildMissing();
    void refresh();
    void finishSetup();
    bool setupCompleted() const;

    AppModel& model_;
    FolderAccess& access_;
    Inputs inputs_;
    bool requesting_ = false;
    std::optional<std::string> currentFolder_;
    std::set<std::string> existing_;
    std::uint64_t existingSearch_ = 0;

    QVBoxLayout* body_;
    QWidget* folders_;
    QLabel* title_;
    QScrollArea* scroll_;
    DeveloperFolderSuggestions* developer_;
    QVBoxLayout* rowList_;
    std::map<std::string, MonitoredFolderRow*> rows_;
    // How often the rows were built: a row new after the first build was just added.
    int rowsBuilt_ = 0;
    QVBoxLayout* missingList_;
    std::vector<QPushButton*> approveButtons_;
    QLabel* message_;
    QWidget* progress_;
    QLabel* progressLabel_;
    QPushButton* add_;
    QPushButton* check_;
    QLabel* finishLater_;
    QPushButton* end_;
    QPointer<QWidget> watchedWindow_;
    WiFiNamesSetup* wifiSetup_ = nullptr;
};

} // namespace kestrune
