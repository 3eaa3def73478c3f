#pragma once

#include "app/platform/Icons.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace kestrune {

class ActionButton;
class AppModel;
class DirectFileChanges;
class DisclosureGroup;
class FolderSection;
class FolderSizeRow;
class StorageChartView;
struct FolderEventComparison;
struct FolderInspectionNode;

// The folder-sizes inspector: the recorded sizes of the monitored folders against a capture the
// person chooses, or of one folder-size event's folder before and after it. Each root folder
// opens to its recorded children, and the group of its direct files to their largest changes.
// It keeps the comparison and what was opened while it is shown, also across a new event; it
// follows the journal, the grants and the workspace's saved snapshot, and changes none of them.
class FolderInspectorView final : public QWidget {
    Q_OBJECT

public:
    FolderInspectorView(AppModel& model, const FolderEventComparison* event,
                        std::function<void()> showAll, std::function<void()> close,
                        QWidget* parent = nullptr, const Icons& icons = standardIcons());
    ~FolderInspectorView() override;

    // Another event, or none for all folders; the comparison and the opened rows stay.
    void setEventComparison(const FolderEventComparison* event);

    // "none", "previous" or a saved snapshot's identifier.
    const std::string& comparison() const { return comparison_; }
    // What the comparison menu does.
    void setComparison(std::string comparison);
    const std::set<std::string>& expanded() const { return expanded_; }
    const std::set<std::string>& expandedFiles() const { return expandedFiles_; }
    void toggleExpanded(const std::string& path);
    void toggleFiles(const std::string& path);

    // The root folders listed, in order.
    std::vector<std::string> listedPaths() const;
    // The column heads shown, from "Folder" on.
    QStringList columnHeads() const;
    QComboBox* comparisonMenu() const { return menu_; }
    QToolButton* closeButton() const { return close_; }
    ActionButton* allFoldersButton() const { return allFolders_; }
    QLabel* eventDateLine() const { return eventDates_; }
    QLabel* latestLine() const { return latestLine_; }
    QLabel* beforeLine() const { return beforeLine_; }
    QLabel* emptyText() const { return empty_; }
    // The legend under the list: what the size cells' marks mean.
    QLabel* legend() const { return legend_; }
    QWidget* list() const { return list_; }
    // The area the rows scroll in.
    QScrollArea* listArea() const { return scroll_; }
    // The rows shown for a root folder: its own row first, then the child rows made so far (those
    // near the view: the others are made as they come into it).
    std::vector<FolderSizeRow*> rowsOf(const std::string& path) const;
    // The file changes open below that root's direct files, or null.
    DirectFileChanges* fileChangesOf(const std::string& path) const;
    DisclosureGroup* about() const { return about_; }
    // The chart of the chosen folder's size over time: the event's folder, else the root folder
    // opened or closed last, else the first listed.
    StorageChartView* chart() const { return chart_; }
    const std::optional<std::string>& chartedFolder() const { return chartedFolder_; }
    // True while the trees of a new list are built off the main thread; until they come, the
    // list before stays.
    bool listPending() const { return pending_; }

signals:
    // The list shows what the inspector compares now.
    void listShown();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    using Tree = std::shared_ptr<const FolderInspectionNode>;
    struct Roots;
    // The parts of the view, top to bottom.
    void addHeader(QVBoxLayout& column);
    void addEventBar(QVBoxLayout& column);
    void addComparisonChoice(QVBoxLayout& column);
    void addChart(QVBoxLayout& column);
    void addColumnHeads(QVBoxLayout& column);
    void addList(QVBoxLayout& column);
    void addFooter(QVBoxLayout& column);
    void followModel();
    void syncComparison();
    void expandEvent();
    // Works out everything the inspector shows again.
    void refresh();
    void refreshMenu();
    void rebuildList();
    // The roots listed and the trees they compare, those not kept yet built off the main thread;
    // the list is made again in one step once all are at hand.
    void buildTrees(Roots roots);
    void showList(const Roots& roots);
    bool comparing() const;
    void toggle(std::set<std::string>& set, const std::string& path);
    FolderSection* sectionOf(const std::string& path) const;
    void refreshChart();

    AppModel& model_;
    std::unique_ptr<FolderEventComparison> event_;
    std::function<void()> showAll_;
    std::function<void()> close_action_;
    const Icons& icons_;
    std::string comparison_;
    std::set<std::string> expanded_;
    std::set<std::string> expandedFiles_;
    std::optional<std::string> selectedBaseline_;
    // The root trees built so far, by snapshot identifier and root path (null: none recorded);
    // only those of the snapshots last shown are kept.
    std::map<std::string, std::map<std::string, Tree>> trees_;
    // The event's two trees, and the event they were built for.
    std::unique_ptr<FolderEventComparison> eventTreesFor_;
    std::pair<Tree, Tree> eventTrees_;
    std::uint64_t generation_ = 0;
    bool pending_ = false;

    QToolButton* close_ = nullptr;
    QWidget* eventBar_ = nullptr;
    ActionButton* allFolders_ = nullptr;
    QLabel* eventDates_ = nullptr;
    QComboBox* menu_ = nullptr;
    QLabel* latestLine_ = nullptr;
    QLabel* beforeLine_ = nullptr;
    std::vector<QLabel*> heads_;
    QScrollArea* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    std::vector<FolderSection*> sections_;
    QLabel* empty_ = nullptr;
    QLabel* legend_ = nullptr;
    DisclosureGroup* about_ = nullptr;
    StorageChartView* chart_ = nullptr;
    // The root folder chosen for the chart outside an event.
    std::optional<std::string> chosenFolder_;
    std::optional<std::string> chartedFolder_;
};

} // namespace kestrune
