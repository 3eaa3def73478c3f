#pragma once

#include "app/platform/Icons.h"
#include "app/ui/kit/PathActions.h"
#include "app/ui/workspace/HostedViews.h"
#include "app/ui/workspace/InspectorLayout.h"
#include "core/journal/Event.h"
#include "core/platform/Uuid.h"

#include <QWidget>

#include <array>
#include <optional>
#include <string>
#include <utility>

class QVBoxLayout;

namespace kestrune {

class AppModel;
class InspectorField;
class WorkspaceViewState;

// The main window's right column: the folder-sizes inspector, the memory record, the selected
// event's detail or, with nothing selected, the overview of the destination and the history. It
// keeps no state of its own; the window decides its width and whether it shows.
class InspectorPane final : public QWidget {
    Q_OBJECT

public:
    InspectorPane(AppModel& model, WorkspaceViewState& view, HostedViews hosted,
                  QWidget* parent = nullptr, const Icons& icons = standardIcons(),
                  std::optional<PathActionServices> paths = std::nullopt);

    InspectorContent content() const { return content_; }
    QWidget* contentWidget() const { return shown_; }

private:
    // Makes the content again when what it shows changed, or always with `force`.
    void refresh(bool force);
    // Makes the overview again in a later turn, once for all the changes of this one.
    void refreshOverviewLater();
    QWidget* buildOverview();
    // The overview's titled values: the whole history's count, the latest observation, the
    // saved snapshots.
    using OverviewFields = std::array<std::pair<std::string, std::string>, 3>;
    OverviewFields overviewFields() const;
    // Shows the overview's values again in the overview shown, when it is of the present
    // destination; false when it has to be made again.
    bool updateOverview();
    void closeSelection();

    AppModel& model_;
    WorkspaceViewState& view_;
    HostedViews hosted_;
    const Icons& icons_;
    QVBoxLayout* layout_;
    QWidget* shown_ = nullptr;
    InspectorContent content_ = InspectorContent::overview;
    std::optional<std::string> shownId_;
    std::optional<PathActionServices> paths_;
    // What the event detail was made from; it is made again only when one of them changes.
    std::optional<Event> shownEvent_;
    bool shownComparison_ = false;
    std::optional<Uuid> shownLatest_;
    bool overviewPending_ = false;
    // Of the overview while it is shown: its destination and its values' fields.
    std::optional<WorkspaceDestination> overviewDestination_;
    std::array<InspectorField*, 3> overviewValues_{};
};

} // namespace kestrune
