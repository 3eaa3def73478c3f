/*
 * Supplies the ready-made makers behind the window's replaceable views. Some build a widget at
 * once when called; others return a lambda that keeps the services it was given and builds a
 * widget on each later call. Makers that take a parent hand it to the view they create, while the
 * sheet makers hand over the sheet instead.
 */
#include "app/ui/workspace/HostedViews.h"

#include "app/model/AppModel.h"
#include "app/ui/history/ExportHistoryView.h"
#include "app/ui/history/HistoryTimeWindowControl.h"
#include "app/ui/history/ImportHistoryView.h"
#include "app/ui/inspector/EventDetail.h"
#include "app/ui/inspector/FolderInspectorView.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/memory/MemoryHistoryView.h"
#include "app/ui/memory/MemoryInspector.h"
#include "app/ui/menubar/ObservationCoverageView.h"
#include "app/ui/menubar/SaveSnapshotView.h"

namespace kestrune {

HostedViews::HostedViews(SheetContent folderManager, ExportContent exportHistory)
    : folderManager(std::move(folderManager)), exportHistory(std::move(exportHistory)) {}

QWidget* HostedViews::standardTimeWindow(AppModel& model, QWidget* parent) {
    return new HistoryTimeWindowControl(model, parent);
}

HostedViews::MemoryHistoryMaker
HostedViews::standardMemoryHistory(std::optional<PathActionServices> paths) {
    // The optional is captured by value, so the maker can be stored and called long after the
    // argument is gone.
    return [paths](AppModel& model, WorkspaceDestination destination, QWidget* parent) {
        return new MemoryHistoryView(model, destination, paths, parent);
    };
}

HostedViews::MemoryInspectorMaker
HostedViews::standardMemoryInspector(std::optional<PathActionServices> paths) {
    return [paths](AppModel& model, const std::string& recordId, std::function<void()> close,
                   QWidget* parent) {
        // Takes the model's memory part rather than the whole model; close is this call's own
        // copy, so it can be moved on.
        return new MemoryInspector(model.memory(), recordId, std::move(close), paths, parent);
    };
}

QWidget* HostedViews::standardEventDetail(AppModel& model, const Event& event,
                                          EventDetailActions actions, QWidget* parent) {
    EventDetail::Inputs inputs{event, model.latest(), model.isStateComparison(),
                               std::move(actions.inspectFolder), std::move(actions.close)};
    // The pointer may be null, so it is tested before it is dereferenced; null leaves the services
    // as the braces above set them up.
    if (actions.paths) {
        inputs.services.emplace(*actions.paths);
    }
    return new EventDetail(std::move(inputs), parent);
}

QWidget* HostedViews::standardSaveSnapshot(AppModel& model, Sheet& sheet) {
    return new SaveSnapshotView(model, sheet);
}

QWidget* HostedViews::standardImport(AppModel& model, Sheet& sheet) {
    return new ImportHistoryView(model, sheet);
}

QWidget* HostedViews::standardCoverage(AppModel& model, Sheet& sheet) {
    return new ObservationCoverageView(model, sheet);
}

HostedViews::ExportContent HostedViews::standardExport(FilePanels& panels, FileSystem& files) {
    // Both are captured by reference: the panels and the file system must outlive the returned
    // maker.
    return [&panels, &files](std::shared_ptr<const HistoryExport> report, Sheet& sheet) {
        return new ExportHistoryView(std::move(report), sheet, panels, files);
    };
}

QWidget* HostedViews::standardFolderInspector(AppModel& model,
                                              const FolderEventComparison* comparison,
                                              FolderInspectorActions actions, QWidget* parent) {
    return new FolderInspectorView(model, comparison, std::move(actions.showAll),
                                   std::move(actions.close), parent);
}

} // namespace kestrune
