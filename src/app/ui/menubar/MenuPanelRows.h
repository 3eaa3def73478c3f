#pragma once

#include "core/journal/Event.h"
#include "core/memory/MemoryRecord.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kestrune {

class AppModel;

// What the tray panel lists, derived afresh from the model on every use.
struct MenuPanelRows {
    static constexpr std::size_t eventLimit = 6;
    static constexpr std::size_t clipLimit = 3;

    // The newest history events, newest first, leaving clipboard items out.
    std::vector<Event> events;
    // The newest clipboard records, newest first, whether or not they are shown.
    std::vector<MemoryRecord> clips;
    // Whether clipboard history is switched on; the clips are shown and selectable only then.
    bool clipsEnabled = false;

    bool clipsShown() const { return clipsEnabled && !clips.empty(); }
};

// The first `limit` clipboard records of `records`, newest first (equal times keep the archive's
// order).
std::vector<MemoryRecord> newestClips(const std::vector<MemoryRecord>& records,
                                      std::size_t limit = MenuPanelRows::clipLimit);
MenuPanelRows menuPanelRows(const AppModel& model);

// A row's identifier: the event's id, or "clip:" and the record's id.
std::string clipRowId(const MemoryRecord& record);
// The keyboard order: the events, then the clips while they are enabled.
std::vector<std::string> selectableRows(const MenuPanelRows& rows);
// The selection after an arrow key: `delta` rows on from the current one, clamped to the list,
// without wrapping. A selection that names no row starts before the first row for a move down
// and after the last for a move up. An empty list leaves the selection unchanged.
std::optional<std::string> movedSelection(const std::vector<std::string>& rows,
                                          const std::optional<std::string>& selection, int delta);

// What Return acts on: a clip to copy again, an event to open, or nothing (the key passes on).
// A selected clip counts only while the clips are enabled.
using MenuReturnTarget = std::variant<std::monostate, MemoryRecord, Event>;
MenuReturnTarget returnTarget(const MenuPanelRows& rows,
                              const std::optional<std::string>& selection);

// The storage line: how much the measured folders grew in the week before the newest capture,
// "Storage: +1.2 GB since a week ago".
std::string storageLineText(std::int64_t growth);

} // namespace kestrune
