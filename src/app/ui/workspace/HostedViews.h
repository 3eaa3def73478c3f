#pragma once

#include "app/model/WorkspaceDestination.h"

#include <QWidget>

#include <functional>
#include <string>

namespace kestrune {

class AppModel;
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
};

// What the window hands the folder-sizes inspector.
struct FolderInspectorActions {
    // Leaves the one-folder comparison for the list of all folders.
    std::function<void()> showAll;
    std::function<void()> close;
};

// Makers of the views other parts of the application provide, so the window can be built and
// tested before they are. Each default is a stand-in until the real view lands. Sheet contents
// are made each time their sheet opens and may finish the sheet they are given.
struct HostedViews {
    using SheetContent = std::function<QWidget*(AppModel&, Sheet& sheet)>;

    // The time-window control of the history and memory headers.
    std::function<QWidget*(AppModel&, QWidget* parent)> timeWindow = standardTimeWindow;
    // The memory history view of the remembered files, downloads or clipboard.
    std::function<QWidget*(AppModel&, WorkspaceDestination, QWidget* parent)> memoryHistory =
        placeholderMemoryHistory;

    // The sheets of the main window.
    // The folder setup lets the application quit while it is open.
    SheetContent folderManager = placeholderSheet("Folder Access", true);
    SheetContent saveSnapshot = placeholderSheet("Save a snapshot");
    SheetContent importHistory = placeholderSheet("Import History");
    SheetContent observationCoverage = placeholderSheet("Observation Coverage");
    std::function<QWidget*(const HistoryExport&, Sheet& sheet)> exportHistory = placeholderExport;

    // The inspector's views.
    std::function<QWidget*(AppModel&, const Event&, EventDetailActions, QWidget* parent)>
        eventDetail = placeholderEventDetail;
    std::function<QWidget*(AppModel&, const std::string& recordId, std::function<void()> close,
                           QWidget* parent)>
        memoryInspector = placeholderMemoryInspector;
    std::function<QWidget*(AppModel&, const FolderEventComparison*, FolderInspectorActions,
                           QWidget* parent)>
        folderInspector = placeholderFolderInspector;

    // A compact choice menu on the model's range.
    static QWidget* standardTimeWindow(AppModel& model, QWidget* parent);
    static QWidget* placeholderMemoryHistory(AppModel& model, WorkspaceDestination destination,
                                             QWidget* parent);
    static SheetContent placeholderSheet(QString title, bool allowsQuit = false);
    static QWidget* placeholderExport(const HistoryExport& report, Sheet& sheet);
    static QWidget* placeholderEventDetail(AppModel& model, const Event& event,
                                           EventDetailActions actions, QWidget* parent);
    static QWidget* placeholderMemoryInspector(AppModel& model, const std::string& recordId,
                                               std::function<void()> close, QWidget* parent);
    static QWidget* placeholderFolderInspector(AppModel& model,
                                               const FolderEventComparison* comparison,
                                               FolderInspectorActions actions, QWidget* parent);
};

} // namespace kestrune
