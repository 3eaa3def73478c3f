#pragma once

#include "core/history/HistorySearchMatch.h"
#include "core/journal/EventSearchTexts.h"
#include "core/journal/StoredEvent.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kestrune {

class AppModel;

// The folded search texts of the model's history: those the model folded and picked off the main
// thread for its revision, so neither showing the panel nor a new history folds or reads anything
// here (folding a full history held the window at every journal load). A keystroke copies
// nothing. Main thread only; the texts themselves are shared with the scans that read them.
class HistorySearchIndex {
public:
    struct Snapshot {
        std::int64_t revision = -1;
        std::shared_ptr<const HistorySearchTexts> texts = std::make_shared<HistorySearchTexts>();
        // For each text, its entry's position in AppModel::historyEntries().
        std::shared_ptr<const std::vector<std::size_t>> entries =
            std::make_shared<const std::vector<std::size_t>>();
    };

    // The texts of the model's current history, rebuilt when its revision moved; null until the
    // model has folded them (it says so with historySearchTextsChanged).
    const Snapshot* current(const AppModel& model);

private:
    Snapshot snapshot_;
};

} // namespace kestrune
