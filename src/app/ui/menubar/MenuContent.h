#pragma once

#include "app/platform/Icons.h"
#include "app/ui/kit/PathActions.h"
#include "app/ui/menubar/MenuPanelRows.h"

#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>

class QLabel;
class QVBoxLayout;

namespace kestrune {

class AppModel;
class Clock;
enum class WorkspaceDestination;
class CompactToolbarButton;

// What the tray panel asks of the application. Absent members leave their action doing nothing
// beyond closing the panel.
struct MenuActions {
    // Opens the search panel.
    std::function<void()> search;
    // Shows the one main window (creating it the first time), raised and activated.
    std::function<void()> openMain;
    // The application's quit request.
    std::function<void()> quit;
    // Puts a clipboard record back on the clipboard.
    std::function<void(const MemoryRecord&)> copyAgain;
    // For the context menus of event rows; absent: rows have no context menu.
    std::optional<PathActionServices> pathActions;
};

// The content of the tray panel: whether recording is on, the newest events, the newest
// clipboard items while the memory history is on, the actions grid and the footer. The arrow
// keys move a selection over the event and clipboard rows, Return acts on it and Escape closes
// the panel. Actions that leave the panel close its window first. Rows follow the model while
// shown and are brought up to date when shown again. Main thread only.
class MenuContent final : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 360;

    MenuContent(AppModel& model, MenuActions actions, QWidget* parent = nullptr,
                const Icons& icons = standardIcons(), const Clock* clock = nullptr);

    const MenuPanelRows& rows() const { return rows_; }
    const std::optional<std::string>& keyboardSelection() const { return keyboardSelection_; }
    // The row shown for an identifier (an event's id or "clip:" and a record's id), or null.
    QWidget* row(const std::string& id) const;

    void moveSelection(int delta);
    // Return: acts on the selected row; false when nothing was acted on.
    bool activateSelection();
    // Orders the panel's window out; nothing before the content sits in a window of its own.
    void closePanel();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* header();
    QWidget* statusLine();
    QWidget* sectionHeading(const QString& title, const QString& name,
                            std::function<void()> viewAll);
    QWidget* actionsGrid();
    QWidget* footer();
    QWidget* eventRow(const Event& event);
    QWidget* clipRow(const MemoryRecord& record);

    void modelChanged();
    void rebuildRows();
    void refreshStatus();
    void refreshSelection();
    void openMain();
    void search();
    void navigateAndOpen(WorkspaceDestination destination);

    AppModel& model_;
    MenuActions actions_;
    const Icons& icons_;
    const Clock* clock_;
    MenuPanelRows rows_;
    std::optional<std::string> keyboardSelection_;
    bool stale_ = false;

    QWidget* statusDot_ = nullptr;
    QLabel* status_ = nullptr;
    QVBoxLayout* eventRows_ = nullptr;
    QLabel* emptyEvents_ = nullptr;
    QWidget* clipSection_ = nullptr;
    QVBoxLayout* clipRows_ = nullptr;
    std::map<std::string, QWidget*> rowsById_;
};

} // namespace kestrune
