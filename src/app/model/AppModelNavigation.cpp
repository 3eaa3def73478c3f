/*
 * Turns a choice of where to go into matching view state: workspace, navigation, filters, active
 * baseline, selection and search. navigate is the common path: it goes back to the plain timeline
 * and then narrows to the destination. toggleSystemFilter, openSnapshot and openEvent call it
 * first and afterwards set what it would have reset, so their order matters. Steps that change
 * several fields hold a PresentationBatch while they do so.
 */
#include "app/model/AppModel.h"

#include "core/history/HistoryTimeWindow.h"

#include <algorithm>

namespace kestrune {

namespace {

// A memory decides before system activity does, so an event that carries both goes to the view of
// its memory kind. An event with neither goes to the timeline.
WorkspaceDestination destinationOf(const Event& event) {
    using D = WorkspaceDestination;
    using K = MemoryRecord::Kind;
    if (event.memory) {
        switch (event.memory->kind) {
        case K::fileOpened:
        case K::fileModified:
        case K::fileCreated:
            return D::files;
        case K::downloaded:
            return D::downloads;
        case K::appLaunched:
        case K::appClosed:
        case K::appUsage:
            return D::applications;
        case K::clipboard:
            return D::clipboard;
        }
    }
    if (event.systemActivity) {
        // Devices are asked first: a networking event that the devices view includes opens there
        // and not under network.
        if (includes(D::devices, event)) {
            return D::devices;
        }
        return event.category == EventCategory::networking ? D::network : D::macActivity;
    }
    return D::timeline;
}

} // namespace

// Setting the value already held does nothing at all: the selection, filters and baseline stay.
// Callers that need those reset must do it themselves or pass through another value.
void AppModel::setNavigation(std::optional<SidebarDestination> navigation) {
    if (!assign(navigation_, std::move(navigation), &AppModel::navigationChanged)) {
        return;
    }
    const PresentationBatch batch(*this);
    setSelected(std::nullopt);

    // The cases leave the fields they do not name as they were.
    const SidebarDestination shown = navigation_.value_or(SidebarDestination::timeline());
    if (std::holds_alternative<SidebarDestination::Timeline>(shown.value)) {
        setActiveBaselineID(std::nullopt);
        setCategoryFilters({});
        setSnapshotViewMode(SnapshotViewMode::timeline);
    } else if (const auto* category = std::get_if<SidebarDestination::Category>(&shown.value)) {
        setCategoryFilters({category->category});
    } else {
        // std::get throws if the variant holds anything but a baseline, so a new kind of
        // destination needs its own branch above.
        const Uuid id = std::get<SidebarDestination::Baseline>(shown.value).id;
        setActiveBaselineID(id);
        // Each baseline comes back in the mode remembered for it; one without an entry starts as a
        // timeline.
        const auto remembered = snapshotModes_.find(id);
        setSnapshotViewMode(remembered == snapshotModes_.end() ? SnapshotViewMode::timeline
                                                               : remembered->second);
    }
    refreshPresentation();
}

void AppModel::navigate(WorkspaceDestination destination, bool clearSearch) {
    const PresentationBatch batch(*this);
    setSystemFilters(isSystemFilter(destination) ? std::set{destination}
                                                 : std::set<WorkspaceDestination>{});
    setWorkspace(destination);
    // Going through the timeline first clears the active baseline. The category case sets only the
    // category filters, so going straight from a baseline to a category would leave that baseline
    // active.
    setNavigation(SidebarDestination::timeline());
    // Needed when the timeline was already shown, since setNavigation then leaves the selection
    // alone.
    setSelected(std::nullopt);
    if (clearSearch) {
        setSearch({});
    }
    if (const auto shown = category(destination)) {
        setNavigation(SidebarDestination::category(*shown));
    }
    refreshPresentation();
}

void AppModel::toggleSystemFilter(WorkspaceDestination destination) {
    const PresentationBatch batch(*this);
    if (!isSystemFilter(destination)) {
        navigate(destination, true);
        return;
    }
    // Worked on as a copy, because navigate below replaces systemFilters_.
    std::set<WorkspaceDestination> filters = systemFilters_;
    // erase returns how many elements it removed; zero means the filter was off, so it is switched
    // on.
    if (!filters.erase(destination)) {
        filters.insert(destination);
    }
    navigate(WorkspaceDestination::timeline, false);
    // A single filter is shown as its own workspace, several or none as the timeline. With A on,
    // adding B gives {A, B} on the timeline; removing A then leaves {B} and opens B.
    const WorkspaceDestination shown =
        filters.size() == 1 ? *filters.begin() : WorkspaceDestination::timeline;
    setSystemFilters(std::move(filters));
    setWorkspace(shown);
    refreshPresentation();
}

bool AppModel::includesWorkspaceEvent(const Event& event) const {
    return kestrune::includesWorkspaceEvent(workspace_, systemFilters_,
                                            activeBaselineID_.has_value(), event);
}

void AppModel::openSnapshot(const Uuid& id) {
    const bool saved = std::any_of(journal_->baselines.begin(), journal_->baselines.end(),
                                   [&id](const Baseline& baseline) { return baseline.id == id; });
    // An unknown id returns before anything changes, so the current view stays.
    if (!saved) {
        return;
    }
    const PresentationBatch batch(*this);
    navigate(WorkspaceDestination::snapshots, true);
    // Must follow navigate, whose pass through the timeline clears the active baseline.
    setNavigation(SidebarDestination::baseline(id));
}

void AppModel::openEvent(const Event& event) {
    // The copy keeps the event alive should it come from a list a refresh replaces.
    const Event opened = event;
    {
        // The list shows the event before it is selected and scrolled to.
        const PresentationBatch batch(*this);
        navigate(destinationOf(opened), true);
        // The widest range is set so that an event older than the current window is not cut off.
        setRange(std::string(toRaw(HistoryTimeWindow::all)));
    }
    // Selected only after navigate, which clears the selection.
    setSelected(opened);
    // A fresh id makes each request differ from the last, so opening the same event twice asks for
    // a scroll twice.
    historyScrollRequest_ = Uuid::random();
    emit historyScrollRequestChanged();
}

void AppModel::setSelected(std::optional<Event> event) {
    assign(selected_, std::move(event), &AppModel::selectedChanged);
}

void AppModel::setWorkspace(WorkspaceDestination destination) {
    assign(workspace_, destination, &AppModel::workspaceChanged);
}

void AppModel::setSystemFilters(std::set<WorkspaceDestination> filters) {
    assign(systemFilters_, std::move(filters), &AppModel::systemFiltersChanged);
}

void AppModel::setCategoryFilters(std::set<EventCategory> filters) {
    assign(categoryFilters_, std::move(filters), &AppModel::categoryFiltersChanged);
}

void AppModel::setActiveBaselineID(std::optional<Uuid> id) {
    assign(activeBaselineID_, id, &AppModel::activeBaselineIDChanged);
}

} // namespace kestrune
