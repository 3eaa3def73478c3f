#include "app/ui/history/HistorySearchIndex.h"

#include "app/model/AppModel.h"

namespace kestrune {

const HistorySearchIndex::Snapshot* HistorySearchIndex::current(const AppModel& model) {
    if (snapshot_.revision == model.historyRevision()) {
        return &snapshot_;
    }
    const std::vector<StoredEvent>& entries = model.historyEntries();
    const std::shared_ptr<const EventSearchTexts> folded = model.historySearchTexts();
    // An empty history has nothing to fold.
    if (!folded && !entries.empty()) {
        return nullptr;
    }
    auto texts = std::make_shared<HistorySearchTexts>();
    texts->reserve(entries.size());
    std::vector<std::size_t> positions;
    positions.reserve(entries.size());
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (AppModel::isHistoryEvent(*entries[index].event)) {
            texts->push_back(folded->historyText(index));
            positions.push_back(index);
        }
    }
    snapshot_ = Snapshot{model.historyRevision(), std::move(texts), std::move(positions)};
    return &snapshot_;
}

} // namespace kestrune
