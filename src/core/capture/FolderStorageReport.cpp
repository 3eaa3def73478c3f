/*
 * Turns a folder report into one total with a breakdown by name, and reads and writes the report
 * as JSON. folderSize() combines the child records with the figures for the direct files, and
 * gives nothing until the children are fully measured. decode() and encode() use the same field
 * names, so what one writes the other can read back.
 */
#include "core/capture/FolderStorageReport.h"

#include "core/platform/Checked.h"

#include <algorithm>

namespace kestrune {

std::optional<FolderSize> FolderStorageReport::folderSize() const {
    const auto& records = children.records;
    // A partial sum would pass for the real total, so one unmeasured child withholds it. The check
    // also guards the dereference of `bytes` in the loop below.
    if (children.measuredCount() != static_cast<std::int64_t>(records.size())) {
        return std::nullopt;
    }
    std::map<std::string, std::int64_t> breakdown;
    for (const StorageMeasurementRecord& record : records) {
        // A new name starts at 0, so two children called "cache" with 10 and 20 bytes end as one
        // entry of 30.
        auto& entry = breakdown[record.item->name];
        entry = Checked::add(entry, *record.bytes);
    }
    if (directFileBytes > 0) {
        auto& entry = breakdown[std::string(FolderSize::directFilesKey)];
        entry = Checked::add(entry, directFileBytes);
    }

    std::optional<std::int64_t> allocated;
    const bool everyChildAllocated = std::ranges::all_of(
        records, [](const auto& record) { return record->allocatedBytes.has_value(); });
    // One unknown allocated size leaves the figure absent instead of too low; the condition also
    // guards both dereferences below.
    if (directAllocatedBytes && everyChildAllocated) {
        allocated = Checked::add(
            *directAllocatedBytes,
            Checked::sum(records, [](const auto& record) { return *record->allocatedBytes; }));
    }

    return FolderSize::make(path, name, Checked::add(directFileBytes, children.knownBytes()),
                            std::move(breakdown), sampledAt, true, itemCount, allocated,
                            directFileSizes);
}

FolderStorageReport FolderStorageReport::decode(JsonValue& value) {
    FolderStorageReport r;
    value.readObject(field("path", r.path), field("name", r.name),
                     field("directFileBytes", r.directFileBytes), field("children", r.children),
                     field("sampledAt", r.sampledAt), field("itemCount", r.itemCount),
                     field("directAllocatedBytes", r.directAllocatedBytes),
                     field("directFileSizes", r.directFileSizes));
    return r;
}

void FolderStorageReport::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("path", path);
    writer.field("name", name);
    writer.field("directFileBytes", directFileBytes);
    writer.field("children", children);
    writer.field("sampledAt", sampledAt);
    writer.field("itemCount", itemCount);
    writer.field("directAllocatedBytes", directAllocatedBytes);
    writer.field("directFileSizes", directFileSizes);
    writer.endObject();
}

} // namespace kestrune
