#pragma once

#include "app/model/WorkspaceDestination.h"
#include "app/ui/kit/PathActions.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrune {

class AppModel;
class FilePanels;
class FileSystem;
class Sheet;
struct Event;
struct FolderEventComparison;
struct FolderSize;
struct HistoryExport;

// What the window hands the event detail.
struct EventDetailActions {
    // Compares one folder of a folder-size change: the before and the after measurement.
    std::function<void(FolderSize before, FolderSize after)> inspectFolder;
    std::function<void()> close;
    // The path actions and the clipboard; absent, the detail offers neither.
    const PathActionServices* paths = nullptr;
};

// What the window hands the folder-sizes inspector.
struct FolderInspectorActions {
    // Leaves the one-folder comparison for the list of all folders.
    std::function<void()> showAll;
    std::function<void()> close;
};

// Makers of the views other parts of the application provide, so a test can put its own in their
// place. Each default is the real view; the two sheets that need the desktop's file panels have
// none and are given to the constructor. Sheet contents are made each time their sheet opens and
// may finish the sheet they are given.
struct HostedViews {
    using SheetContent = std::function<QWidget*(AppModel&, Sheet& sheet)>;
    using ExportContent =
        std::function<QWidget*(std::shared_ptr<const HistoryExport> report, Sheet& sheet)>;

    // The folder setup (FolderManagerView::sheetContent) and the export sheet (standardExport).
    HostedViews(SheetContent folderManager, ExportContent exportHistory);

    // The time-window control of the history and memory headers.
    std::function<QWidget*(AppModel&, QWidget* parent)> timeWindow = standardTimeWindow;
    // The memory history view of the remembered files, downloads or clipboard.
    using MemoryHistoryMaker =
        std::function<QWidget*(AppModel&, WorkspaceDestination, QWidget* parent)>;
    // The view follows the model's destination while it stays among the memory destinations.
    MemoryHistoryMaker memoryHistory = standardMemoryHistory(std::nullopt);

    // The sheets of the main window.
    SheetContent folderManager;
    SheetContent saveSnapshot = standardSaveSnapshot;
    SheetContent importHistory = standardImport;
    SheetContent observationCoverage = standardCoverage;
    ExportContent exportHistory;

    // The inspector's views.
    std::function<QWidget*(AppModel&, const Event&, EventDetailActions, QWidget* parent)>
        eventDetail = standardEventDetail;
    using MemoryInspectorMaker = std::function<QWidget*(
        AppModel&, const std::string& recordId, std::function<void()> close, QWidget* parent)>;
    MemoryInspectorMaker memoryInspector = standardMemoryInspector(std::nullopt);
    std::function<QWidget*(AppModel&, const FolderEventComparison*, FolderInspectorActions,
                           QWidget* parent)>
        folderInspector = standardFolderInspector;

    // The choice of the model's time window, with the custom window's days.
    static QWidget* standardTimeWindow(AppModel& model, QWidget* parent);
    // The memory views, with the path actions of `paths` when given.
    static MemoryHistoryMaker standardMemoryHistory(std::optional<PathActionServices> paths);
    static MemoryInspectorMaker standardMemoryInspector(std::optional<PathActionServices> paths);
    // The event inspector on the model's latest snapshot and comparison mode.
    static QWidget* standardEventDetail(AppModel& model, const Event& event,
                                        EventDetailActions actions, QWidget* parent);
    static QWidget* standardSaveSnapshot(AppModel& model, Sheet& sheet);
    static QWidget* standardImport(AppModel& model, Sheet& sheet);
    static QWidget* standardCoverage(AppModel& model, Sheet& sheet);
    // The export sheet, choosing its file in `panels` and writing it through `files`.
    static ExportContent standardExport(FilePanels& panels, FileSystem& files);
    // The folder-sizes inspector; the pane feeds it a new event rather than making it again.
    static QWidget* standardFolderInspector(AppModel& model,
                                            const FolderEventComparison* comparison,
                                            FolderInspectorActions actions, QWidget* parent);
};

} // namespace kestrune
