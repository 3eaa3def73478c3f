/*
 * Builds the measurement of one folder and carries it to and from JSON. The measuring code goes
 * through make, while decode fills a default-constructed value field by field; encode writes the
 * same nine keys that decode reads, so a key renamed in one must be renamed in the other.
 */
#include "core/journal/FolderSize.h"

#include "core/platform/Paths.h"
#include "core/platform/TrashFolder.h"

namespace kestrune {

// `itemCount` comes before `allocatedBytes` here but after it in the struct. Both have the same
// type, so the compiler accepts them swapped.
FolderSize FolderSize::make(std::string path, std::string name, std::int64_t bytes,
                            SizesByName breakdown, std::optional<Date> measuredAt,
                            bool rollingMeasurement, std::optional<std::int64_t> itemCount,
                            std::optional<std::int64_t> allocatedBytes,
                            std::optional<Shared<FileSizes>> directFileSizes) {
    FolderSize folder;
    folder.path = std::move(path);
    folder.name = std::move(name);
    folder.bytes = bytes;
    folder.breakdown = std::move(breakdown);
    folder.directFileSizes = std::move(directFileSizes);
    folder.allocatedBytes = allocatedBytes;
    folder.itemCount = itemCount;
    // Stored as a present value even when false, and a present false does not compare equal to an
    // absent one.
    folder.rollingMeasurement = rollingMeasurement;
    folder.measuredAt = measuredAt;
    return folder;
}

bool FolderSize::isTrash() const {
    return Paths::isTrashFolder(path);
}

FolderSize FolderSize::decode(JsonValue& value) {
    FolderSize f;
    value.readObject(field("path", f.path), field("name", f.name), field("bytes", f.bytes),
                     field("breakdown", f.breakdown), field("directFileSizes", f.directFileSizes),
                     field("allocatedBytes", f.allocatedBytes), field("itemCount", f.itemCount),
                     field("rollingMeasurement", f.rollingMeasurement),
                     field("measuredAt", f.measuredAt));
    return f;
}

void FolderSize::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("path", path);
    writer.field("name", name);
    writer.field("bytes", bytes);
    writer.field("breakdown", breakdown);
    writer.field("directFileSizes", directFileSizes);
    writer.field("allocatedBytes", allocatedBytes);
    writer.field("itemCount", itemCount);
    writer.field("rollingMeasurement", rollingMeasurement);
    writer.field("measuredAt", measuredAt);
    writer.endObject();
}

} // namespace kestrune
