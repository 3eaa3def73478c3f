/*
 * Steps the selection through the visible events: one function computes a clamped index from the
 * selected id, the other feeds it from the model and writes the resulting event back.
 */
#include "app/ui/workspace/HistorySelection.h"

#include "app/model/AppModel.h"

#include <algorithm>

namespace kestrune {

std::optional<std::size_t> historySelectionTarget(int offset,
                                                  const std::vector<const Event*>& events,
                                                  std::optional<std::string_view> selectedId) {
    if (events.empty()) {
        return std::nullopt;
    }
    const auto count = static_cast<std::int64_t>(events.size());
    std::int64_t target = 0;
    const auto match =
        selectedId ? std::find_if(events.begin(), events.end(),
                                  [&](const Event* event) { return event->id == *selectedId; })
                   : events.end();
    if (match != events.end()) {
        target = (match - events.begin()) + offset;
    } else {
        // With 5 events and no match, offset 1 gives 0, the first, and offset -1 gives 4, the
        // last.
        target = offset > 0 ? -1 + offset : count + offset;
    }
    return static_cast<std::size_t>(std::clamp<std::int64_t>(target, 0, count - 1));
}

void moveHistorySelection(AppModel& model, int offset, const std::vector<const Event*>& events) {
    std::optional<std::string_view> selectedId;
    if (model.selected()) {
        // This is a view, not a copy; it is last read before setSelected changes the selection.
        selectedId = model.selected()->id;
    }
    if (const auto target = historySelectionTarget(offset, events, selectedId)) {
        model.setSelected(*events[*target]);
    }
}

} // namespace kestrune
