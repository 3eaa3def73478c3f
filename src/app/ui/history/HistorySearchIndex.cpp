/*
 * Hands out the model's folded history texts, keeping the last snapshot until the history revision
 * moves.
 */
#include "app/ui/history/HistorySearchIndex.h"

#include "app/model/AppModel.h"

namespace kestrune {

const HistorySearchIndex::Snapshot* HistorySearchIndex::current(const AppModel& model) {
    if (snapshot_.revision == model.historyRevision()) {
        return &snapshot_;
    }
    const std::optional<AppModel::ShownSearchTexts> shown = model.historyShownSearchTexts();
    // An empty history has nothing to fold.
    if (!shown && !model.historyEntries().empty()) {
        // The old snapshot stays, its revision still behind, so the next call asks the model
        // again.
        return nullptr;
    }
    snapshot_ = shown ? Snapshot{model.historyRevision(), shown->texts, shown->entries}
                      : Snapshot{model.historyRevision()};
    return &snapshot_;
}

} // namespace kestrune
