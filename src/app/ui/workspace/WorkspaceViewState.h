#pragma once

#include "app/model/WorkspaceDestination.h"

#include <QObject>

#include <memory>
#include <optional>
#include <string>

namespace kestrune {

struct Event;
struct FolderEventComparison;
struct FolderSize;

// The main window's own state beside the model: which columns and sheets show and where the
// keyboard focus is, with the window's reactions to the model. Each setter signals only a real
// change.
class WorkspaceViewState final : public QObject {
    Q_OBJECT

public:
    explicit WorkspaceViewState(QObject* parent = nullptr);
    ~WorkspaceViewState() override;

    bool inspectorVisible() const { return inspectorVisible_; }
    bool folderInspectorActive() const { return folderInspectorActive_; }
    // The one folder the folder inspector compares; null for all folders.
    const FolderEventComparison* folderEvent() const { return folderEvent_.get(); }
    bool coveragePresented() const { return coveragePresented_; }
    bool searchFocused() const { return searchFocused_; }
    bool historyFocused() const { return historyFocused_; }

    void setInspectorVisible(bool value) {
        set(inspectorVisible_, value, &WorkspaceViewState::inspectorVisibleChanged);
    }
    void setFolderInspectorActive(bool value) {
        set(folderInspectorActive_, value, &WorkspaceViewState::folderInspectorActiveChanged);
    }
    void setFolderEvent(const FolderEventComparison& comparison);
    void clearFolderEvent();
    void setCoveragePresented(bool value) {
        set(coveragePresented_, value, &WorkspaceViewState::coveragePresentedChanged);
    }
    void setSearchFocused(bool value) {
        set(searchFocused_, value, &WorkspaceViewState::searchFocusedChanged);
    }
    void setHistoryFocused(bool value) {
        set(historyFocused_, value, &WorkspaceViewState::historyFocusedChanged);
    }

    // --- reactions of the window ---
    // The selection the window starts with, which is no change.
    void rememberSelection(std::optional<std::string> id) { selectedId_ = std::move(id); }
    // The model's selection changed; only a new identifier that is not null shows the selected
    // item, so selecting the same event again changes nothing.
    void selectionChanged(const std::optional<std::string>& id);
    // The model's destination changed.
    void destinationChanged(WorkspaceDestination destination);
    // The window's content was shown on `destination`.
    void shown(WorkspaceDestination destination);
    // The sidebar went to Folder Sizes.
    void openFolderSizes();

    // --- the inspector's actions ---
    // After the model's selection was cleared.
    void closeSelection() { setInspectorVisible(false); }
    void showAllFolders() { clearFolderEvent(); }
    void closeFolders();
    void hideInspector() { setInspectorVisible(false); }
    // Compares one folder of `event`; a measurement without a date takes the event's interval
    // start (before) or time (after).
    void inspectFolder(const Event& event, FolderSize before, FolderSize after);

signals:
    void inspectorVisibleChanged();
    void folderInspectorActiveChanged();
    void folderEventChanged();
    void coveragePresentedChanged();
    void searchFocusedChanged();
    void historyFocusedChanged();

private:
    void set(bool& field, bool value, void (WorkspaceViewState::*changed)()) {
        if (field != value) {
            field = value;
            emit(this->*changed)();
        }
    }

    bool inspectorVisible_ = true;
    bool folderInspectorActive_ = false;
    std::unique_ptr<FolderEventComparison> folderEvent_;
    bool coveragePresented_ = false;
    bool searchFocused_ = false;
    bool historyFocused_ = false;
    std::optional<std::string> selectedId_;
};

} // namespace kestrune
