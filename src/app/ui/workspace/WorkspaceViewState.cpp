/*
 * Decides when the inspector appears and whether it serves folders or the selection. Selecting an
 * item turns it away from folders, while the folder destination or a folder event turns it back. A
 * stored comparison lasts until it is replaced or cleared, as a change of destination does.
 */
#include "app/ui/workspace/WorkspaceViewState.h"

#include "app/ui/inspector/FolderEventComparison.h"
#include "core/journal/Event.h"

namespace kestrune {

WorkspaceViewState::WorkspaceViewState(QObject* parent) : QObject(parent) {}

WorkspaceViewState::~WorkspaceViewState() = default;

void WorkspaceViewState::setFolderEvent(const FolderEventComparison& comparison) {
    if (folderEvent_ && *folderEvent_ == comparison) {
        return;
    }
    folderEvent_ = std::make_unique<FolderEventComparison>(comparison);
    emit folderEventChanged();
}

void WorkspaceViewState::clearFolderEvent() {
    if (folderEvent_) {
        folderEvent_.reset();
        emit folderEventChanged();
    }
}

// Clearing the selection is remembered but leaves the inspector alone. So "a", none, "a" shows it
// again, while "a" twice does nothing the second time.
void WorkspaceViewState::selectionChanged(const std::optional<std::string>& id) {
    if (id == selectedId_) {
        return;
    }
    selectedId_ = id;
    if (id) {
        setInspectorVisible(true);
        setFolderInspectorActive(false);
    }
}

void WorkspaceViewState::destinationChanged(WorkspaceDestination destination) {
    clearFolderEvent();
    setFolderInspectorActive(destination == WorkspaceDestination::folderSizes);
    if (folderInspectorActive_) {
        setInspectorVisible(true);
    }
}

// Unlike destinationChanged, this keeps a stored comparison, and other destinations change
// nothing.
void WorkspaceViewState::shown(WorkspaceDestination destination) {
    if (destination == WorkspaceDestination::folderSizes) {
        setFolderInspectorActive(true);
        setInspectorVisible(true);
    }
}

void WorkspaceViewState::openFolderSizes() {
    clearFolderEvent();
    setFolderInspectorActive(true);
    setInspectorVisible(true);
}

void WorkspaceViewState::closeFolders() {
    setFolderInspectorActive(false);
    setInspectorVisible(false);
}

// Measurements without a time take the event's interval start and timestamp; the comparison is
// stored before the inspector turns to folders.
void WorkspaceViewState::inspectFolder(const Event& event, FolderSize before, FolderSize after) {
    if (!before.measuredAt) {
        before.measuredAt = event.intervalStart;
    }
    if (!after.measuredAt) {
        after.measuredAt = event.timestamp;
    }
    setFolderEvent(FolderEventComparison{std::move(before), std::move(after)});
    setFolderInspectorActive(true);
    setInspectorVisible(true);
}

} // namespace kestrune
