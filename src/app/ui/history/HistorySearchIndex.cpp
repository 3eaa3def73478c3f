#include "app/ui/history/HistorySearchIndex.h"

#include "app/model/AppModel.h"

namespace kestrune {

const HistorySearchIndex::Snapshot& HistorySearchIndex::current(const AppModel& model) {
    if (snapshot_.revision == model.historyRevision()) {
        return snapshot_;
    }
    const std::vector<StoredEvent>& entries = model.historyEntries();
    auto texts = std::make_shared<HistorySearchTexts>();
    texts->reserve(entries.size());
    std::vector<std::size_t> positions;
    positions.reserve(entries.size());
    std::unordered_map<std::uint64_t, std::shared_ptr<const std::string>> bySerial;
    bySerial.reserve(entries.size());
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const StoredEvent& entry = entries[index];
        if (!AppModel::isHistoryEvent(*entry.event)) {
            continue;
        }
        // Equal serials mean equal events, so a kept text is still the event's text.
        const auto known = bySerial_.find(entry.serial);
        std::shared_ptr<const std::string> text =
            known != bySerial_.end()
                ? known->second
                : std::make_shared<const std::string>(historySearchText(*entry.event));
        bySerial.emplace(entry.serial, text);
        texts->push_back(std::move(text));
        positions.push_back(index);
    }
    bySerial_ = std::move(bySerial);
    snapshot_ = Snapshot{model.historyRevision(), std::move(texts), std::move(positions)};
    return snapshot_;
}

} // namespace kestrune
