/*
 * Turns the model's history into the short lists of the tray panel and works out what the keyboard
 * does with them. The rows are gathered from the model once, the selectable identifiers are read
 * from those rows, and a selection is just an identifier that is moved along that list and later
 * resolved to a record or event. Nothing is kept between calls, so a selection may outlive the row
 * it named.
 */
#include "app/ui/menubar/MenuPanelRows.h"

#include "app/model/AppModel.h"
#include "app/model/MemoryHistory.h"
#include "core/journal/ByteCountFormat.h"
#include "core/platform/Translate.h"

#include <algorithm>

namespace kestrune {

namespace {

bool isClipboardItem(const Event& event) {
    return event.memory && event.memory->kind == MemoryRecord::Kind::clipboard;
}

} // namespace

std::vector<MemoryRecord> newestClips(const std::vector<MemoryRecord>& records, std::size_t limit) {
    std::vector<const MemoryRecord*> clips;
    for (const MemoryRecord& record : records) {
        if (record.kind == MemoryRecord::Kind::clipboard) {
            clips.push_back(&record);
        }
    }
    const auto newer = [](const MemoryRecord* a, const MemoryRecord* b) {
        return b->timestamp < a->timestamp;
    };
    // Sorting pointers means only the kept records are copied. The comparison is reversed to put
    // later timestamps first, and the stable sort leaves equal times in input order.
    std::stable_sort(clips.begin(), clips.end(), newer);
    std::vector<MemoryRecord> kept;
    for (std::size_t index = 0; index < clips.size() && index < limit; ++index) {
        kept.push_back(*clips[index]);
    }
    return kept;
}

MenuPanelRows menuPanelRows(const AppModel& model) {
    MenuPanelRows rows;
    rows.events = model.newestHistoryEvents(
        MenuPanelRows::eventLimit, [](const Event& event) { return !isClipboardItem(event); });
    rows.clips = newestClips(model.memory().records());
    rows.clipsEnabled = model.memory().settings().clipboardEnabled;
    return rows;
}

std::string clipRowId(const MemoryRecord& record) {
    return "clip:" + record.id;
}

std::vector<std::string> selectableRows(const MenuPanelRows& rows) {
    std::vector<std::string> ids;
    for (const Event& event : rows.events) {
        ids.push_back(event.id);
    }
    if (rows.clipsEnabled) {
        for (const MemoryRecord& record : rows.clips) {
            ids.push_back(clipRowId(record));
        }
    }
    return ids;
}

std::optional<std::string> movedSelection(const std::vector<std::string>& rows,
                                          const std::optional<std::string>& selection, int delta) {
    if (rows.empty()) {
        return selection;
    }
    const auto count = static_cast<long>(rows.size());
    const auto found = selection ? std::find(rows.begin(), rows.end(), *selection) : rows.end();
    // Both substitute starts lie just outside the list, so one step enters it: with 5 rows, -1 + 1
    // gives row 0 and 5 - 1 gives row 4. From row 4 another step down gives 5, which the clamp
    // brings back to 4.
    const long start = found != rows.end() ? long(found - rows.begin()) : (delta > 0 ? -1 : count);
    const long index = std::clamp(start + delta, 0L, count - 1);
    return rows[static_cast<std::size_t>(index)];
}

MenuReturnTarget returnTarget(const MenuPanelRows& rows,
                              const std::optional<std::string>& selection) {
    if (!selection) {
        return {};
    }
    for (const MemoryRecord& record : rows.clips) {
        if (clipRowId(record) == *selection && rows.clipsEnabled) {
            return record;
        }
    }
    for (const Event& event : rows.events) {
        if (event.id == *selection) {
            return event;
        }
    }
    // Reached when the selected row is gone, or is a clip while clips are off; the result then
    // holds std::monostate.
    return {};
}

std::string storageLineText(std::int64_t growth) {
    // TRANSLATORS: {growth} is a signed size, as "+1.2 GB" or "−3 KB".
    return fillIn(translate("Storage: {growth} since a week ago"),
                  {{"growth", signedBytes(growth)}});
}

} // namespace kestrune
