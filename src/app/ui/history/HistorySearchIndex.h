#pragma once

#include "core/history/HistorySearchMatch.h"
#include "core/journal/StoredEvent.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kestrune {

class AppModel;

// The folded search texts of the model's history, kept per event serial: a new history revision
// folds only the events it has not seen, and a keystroke copies nothing. Main thread only; the
// texts themselves are shared with the scans that read them.
class HistorySearchIndex {
public:
    struct Snapshot {
        std::int64_t revision = -1;
        std::shared_ptr<const HistorySearchTexts> texts = std::make_shared<HistorySearchTexts>();
        // For each text, its entry's position in AppModel::historyEntries().
        std::vector<std::size_t> entries;
    };

    // The texts of the model's current history, rebuilt when its revision moved.
    const Snapshot& current(const AppModel& model);

private:
    Snapshot snapshot_;
    std::unordered_map<std::uint64_t, std::shared_ptr<const std::string>> bySerial_;
};

} // namespace kestrune
