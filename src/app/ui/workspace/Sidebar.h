#pragma once

#include "app/platform/Icons.h"
#include "app/ui/workspace/SidebarRows.h"

#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace kestrune {

class AppModel;
class CompactToolbarButton;
class DestinationRowButton;
class SidebarScanStatus;
class SnapshotRowButton;

// The main window's left column: the destinations in their groups, the saved snapshots with the
// save button, the capture status, the computer's name and the settings gear. It keeps no state;
// rows follow the model. Rows that navigate go through `navigate` (the window's own navigation).
class Sidebar final : public QWidget {
    Q_OBJECT

public:
    Sidebar(AppModel& model, std::function<void(WorkspaceDestination)> navigate,
            QWidget* parent = nullptr, const Icons& icons = standardIcons());

    void setComputerName(const QString& name);
    // The width the window's layout gives the column; it is wider where a language's titles
    // need more room than that.
    void setPreferredWidth(int width);

    const SidebarRows& rows() const { return rows_; }
    DestinationRowButton* destinationRow(WorkspaceDestination destination) const;
    const std::vector<SnapshotRowButton*>& snapshotRows() const { return snapshotRows_; }
    QLabel* noSnapshots() const { return noSnapshots_; }
    CompactToolbarButton* saveButton() const { return save_; }
    SidebarScanStatus* scanStatus() const { return status_; }
    QLabel* computerName() const { return name_; }
    QToolButton* settingsButton() const { return gear_; }

private:
    QWidget* buildList();
    QWidget* buildBottom();
    void refresh();
    void refreshSnapshots();
    void fitWidth();

    AppModel& model_;
    std::function<void(WorkspaceDestination)> navigate_;
    QScrollArea* list_ = nullptr;
    int preferredWidth_ = 0;
    const Icons& icons_;
    SidebarRows rows_;
    std::map<WorkspaceDestination, DestinationRowButton*> destinationRows_;
    QVBoxLayout* snapshotsLayout_ = nullptr;
    std::vector<SnapshotRowButton*> snapshotRows_;
    QLabel* noSnapshots_ = nullptr;
    CompactToolbarButton* save_ = nullptr;
    SidebarScanStatus* status_ = nullptr;
    QLabel* name_ = nullptr;
    QString fullName_;
    QToolButton* gear_ = nullptr;
};

} // namespace kestrune
