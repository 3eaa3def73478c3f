#pragma once

#include <QObject>

namespace kestrune {

// The main window's own state beside the model: which columns and sheets show and where the
// keyboard focus is. Each setter signals only a real change.
class WorkspaceViewState final : public QObject {
    Q_OBJECT

public:
    explicit WorkspaceViewState(QObject* parent = nullptr) : QObject(parent) {}

    bool inspectorVisible() const { return inspectorVisible_; }
    bool folderInspectorActive() const { return folderInspectorActive_; }
    bool coveragePresented() const { return coveragePresented_; }
    bool searchFocused() const { return searchFocused_; }
    bool historyFocused() const { return historyFocused_; }

    void setInspectorVisible(bool value) {
        set(inspectorVisible_, value, &WorkspaceViewState::inspectorVisibleChanged);
    }
    void setFolderInspectorActive(bool value) {
        set(folderInspectorActive_, value, &WorkspaceViewState::folderInspectorActiveChanged);
    }
    void setCoveragePresented(bool value) {
        set(coveragePresented_, value, &WorkspaceViewState::coveragePresentedChanged);
    }
    void setSearchFocused(bool value) {
        set(searchFocused_, value, &WorkspaceViewState::searchFocusedChanged);
    }
    void setHistoryFocused(bool value) {
        set(historyFocused_, value, &WorkspaceViewState::historyFocusedChanged);
    }

signals:
    void inspectorVisibleChanged();
    void folderInspectorActiveChanged();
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
    bool coveragePresented_ = false;
    bool searchFocused_ = false;
    bool historyFocused_ = false;
};

} // namespace kestrune
