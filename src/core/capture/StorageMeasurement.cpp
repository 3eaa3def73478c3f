/*
 * Builds, compares and totals measurement records, and converts them to and from JSON. An item
 * taken from an application or folder is stored in a record twice: as now observed and as it was
 * when measured. Comparing the two tells whether the stored size still describes the item, and the
 * report's counts and total are computed from its records on each call. Each encode writes the
 * same keys that its decode reads, so a key has to change in both.
 */
#include "core/capture/StorageMeasurement.h"

#include "core/platform/Checked.h"
#include "core/platform/Paths.h"

#include <algorithm>

namespace kestrune {

// --- StorageMeasurementItem ----------------------------------------------------------------------

StorageMeasurementItem StorageMeasurementItem::application(const Application& application) {
    return StorageMeasurementItem{application.path,    application.name,  application.bundleID,
                                  application.version, application.build, application.modified};
}

// For "/data/x/../logs" the path becomes "/data/logs", the identifier "directory:/data/logs" and
// the name "logs". Different spellings of a folder that standardise alike thus share one path and
// identifier.
StorageMeasurementItem StorageMeasurementItem::directory(std::string_view path,
                                                         std::optional<Date> modified) {
    std::string standardized = Paths::standardized(path);
    // Built before the return statement moves `standardized` away; afterwards its text could no
    // longer be relied on.
    std::string identifier = "directory:" + standardized;
    return StorageMeasurementItem{std::move(standardized),
                                  Paths::lastComponent(path),
                                  std::move(identifier),
                                  "",
                                  "",
                                  modified};
}

StorageMeasurementItem StorageMeasurementItem::decode(JsonValue& value) {
    StorageMeasurementItem i;
    value.readObject(field("path", i.path), field("name", i.name),
                     field("identifier", i.identifier), field("version", i.version),
                     field("build", i.build), field("modified", i.modified));
    return i;
}

void StorageMeasurementItem::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("path", path);
    writer.field("name", name);
    writer.field("identifier", identifier);
    writer.field("version", version);
    writer.field("build", build);
    writer.field("modified", modified);
    writer.endObject();
}

// --- StorageMeasurementRecord --------------------------------------------------------------------

bool StorageMeasurementRecord::matchesObservedMetadata() const {
    // An issue rules out a match even when an older size is still held, because the last attempt
    // did not confirm that size.
    if (!measuredItem || !bytes || issue) {
        return false;
    }
    const StorageMeasurementItem& measured = *measuredItem;
    // Any difference counts, not just a later date: an item whose `modified` moved backwards no
    // longer matches. An absent date matches only another absent one.
    return measured.identifier == item->identifier && measured.version == item->version &&
           measured.build == item->build && measured.modified == item->modified;
}

std::optional<FolderSize> StorageMeasurementRecord::folderSize() const {
    if (!bytes) {
        return std::nullopt;
    }
    // A partial breakdown is never presented as the folder's whole breakdown.
    SizesByName shown;
    // A record that never stated completeness counts as complete; only an explicit false hides the
    // breakdown. The byte totals passed below are unaffected, so a folder can show its full size
    // with no children listed.
    if (breakdownComplete.value_or(true) && breakdown) {
        shown = *breakdown;
    }
    // Path and name come from the item as now observed, while the bytes and `measuredAt` belong to
    // the last successful measurement.
    return FolderSize::make(item->path, item->name, *bytes, std::move(shown), measuredAt, false,
                            std::nullopt, allocatedBytes, std::nullopt);
}

StorageMeasurementRecord StorageMeasurementRecord::decode(JsonValue& value) {
    StorageMeasurementRecord r;
    value.readObject(field("item", r.item), field("breakdown", r.breakdown),
                     field("breakdownComplete", r.breakdownComplete),
                     field("allocatedBytes", r.allocatedBytes),
                     field("lastAttemptDuration", r.lastAttemptDuration),
                     field("visitedEntries", r.visitedEntries), field("bytes", r.bytes),
                     field("measuredAt", r.measuredAt), field("measuredItem", r.measuredItem),
                     field("attemptedAt", r.attemptedAt), field("attempts", r.attempts),
                     field("issue", r.issue));
    // Most records were measured as they are observed: the item is then held once.
    if (r.measuredItem && !r.measuredItem->sameAs(r.item) && *r.measuredItem == r.item) {
        r.measuredItem = r.item;
    }
    return r;
}

void StorageMeasurementRecord::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("item", item);
    writer.field("breakdown", breakdown);
    writer.field("breakdownComplete", breakdownComplete);
    writer.field("allocatedBytes", allocatedBytes);
    writer.field("lastAttemptDuration", lastAttemptDuration);
    writer.field("visitedEntries", visitedEntries);
    writer.field("bytes", bytes);
    writer.field("measuredAt", measuredAt);
    writer.field("measuredItem", measuredItem);
    writer.field("attemptedAt", attemptedAt);
    writer.field("attempts", attempts);
    writer.field("issue", issue);
    writer.endObject();
}

// --- StorageMeasurementReport --------------------------------------------------------------------

std::int64_t StorageMeasurementReport::matchingCount() const {
    return std::ranges::count_if(
        records, [](const auto& record) { return record->matchesObservedMetadata(); });
}

// Never less than matchingCount, which needs `bytes` too. Of two records, one sized and matching
// and one sized but with an issue, this counts 2 and matchingCount 1.
std::int64_t StorageMeasurementReport::measuredCount() const {
    return std::ranges::count_if(records,
                                 [](const auto& record) { return record->bytes.has_value(); });
}

std::int64_t StorageMeasurementReport::knownBytes() const {
    // Sizes from outdated or failed records are included: 100 bytes with an issue and 50 without
    // give 150.
    return Checked::sum(records, [](const auto& record) { return record->bytes.value_or(0); });
}

StorageMeasurementReport StorageMeasurementReport::decode(JsonValue& value) {
    StorageMeasurementReport r;
    value.readObject(field("records", r.records), field("observedAt", r.observedAt));
    return r;
}

void StorageMeasurementReport::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("records", records);
    writer.field("observedAt", observedAt);
    writer.endObject();
}

} // namespace kestrune
