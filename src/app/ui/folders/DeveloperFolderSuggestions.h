#pragma once

#include "app/ui/folders/DeveloperFolderSuggestion.h"

#include <QCoroTask>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kestrune {

class FilePanels;
class FolderAccess;

// The "Developer Folders" section of the setup sheet: the developer places found under the home
// folder, each a checkbox, and "Monitor Selected", which grants the ticked ones for storage. The
// places are looked for off the main thread each time the section is shown; a place that a
// storage grant covers shows as covered and cannot be ticked.
class DeveloperFolderSuggestions final : public QWidget {
    Q_OBJECT

public:
    // `requesting` is the host's flag, raised for the length of one approval run.
    DeveloperFolderSuggestions(FolderAccess& access, FilePanels& panels, std::string home,
                               std::function<void(bool)> requesting, QWidget* parent = nullptr);

    // The host's editing-disabled state.
    void setEditingDisabled(bool disabled);

    const std::vector<DeveloperFolderSuggestion>& folders() const { return folders_; }
    const std::set<std::string>& selected() const { return selected_; }
    void setExpanded(bool expanded);
    // Looks for the places again; the result replaces the rows when it comes.
    void detect();
    // Grants the ticked, uncovered places: the readable ones at once, then one panel each until
    // the person refuses one.
    QCoro::Task<> monitorSelected();

signals:
    // The places were looked for and the rows replaced.
    void detected();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildRows();
    void refresh();
    bool covered(const std::string& path) const;

    FolderAccess& access_;
    FilePanels& panels_;
    const std::string home_;
    std::function<void(bool)> requesting_;
    bool disabled_ = false;
    std::uint64_t detection_ = 0;
    std::vector<DeveloperFolderSuggestion> folders_;
    std::set<std::string> selected_;

    QToolButton* disclosure_;
    QWidget* content_;
    QLabel* empty_;
    QVBoxLayout* rows_;
    std::vector<QCheckBox*> boxes_;
    // Each row's detail line, below its checkbox.
    std::vector<QLabel*> details_;
    QPushButton* monitor_;
};

} // namespace kestrune
