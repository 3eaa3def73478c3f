/*
 * Assembles a snapshot from the parts of a capture and converts it to and from JSON. Decoding and
 * encoding name the same sixteen keys, one for each field of the struct, so a snapshot keeps all
 * its parts through a save and a load. A new field needs an entry in both, whereas the defaulted
 * equality picks it up by itself.
 */
#include "core/journal/Snapshot.h"

namespace kestrune {

Snapshot Snapshot::make(Uuid id, Date timestamp, std::vector<Shared<Application>> applications,
                        std::vector<Shared<BackgroundItem>> backgroundItems,
                        std::vector<FolderSize> folders, std::optional<std::int64_t> freeBytes,
                        std::optional<std::string> volumeID, Coverage coverage,
                        std::optional<double> expectedCaptureInterval) {
    Snapshot s;
    s.id = id;
    s.timestamp = timestamp;
    // The lists arrive by value and are moved on, so a caller that hands over temporaries pays for
    // no copy of the records.
    s.applications = std::move(applications);
    s.backgroundItems = std::move(backgroundItems);
    s.folders = std::move(folders);
    s.freeBytes = freeBytes;
    s.volumeID = std::move(volumeID);
    s.coverage = std::move(coverage);
    s.expectedCaptureInterval = expectedCaptureInterval;
    return s;
}

Snapshot Snapshot::decode(JsonValue& value) {
    Snapshot s;
    // Each key is bound to the member it fills. A key that is misspelled here but not in the
    // encoder would leave its member without the saved value.
    value.readObject(
        field("id", s.id), field("timestamp", s.timestamp), field("applications", s.applications),
        field("backgroundItems", s.backgroundItems), field("folders", s.folders),
        field("volumeContext", s.volumeContext), field("freeBytes", s.freeBytes),
        field("volumeID", s.volumeID), field("coverage", s.coverage),
        field("folderStorage", s.folderStorage), field("applicationStorage", s.applicationStorage),
        field("expectedCaptureInterval", s.expectedCaptureInterval),
        field("operatingSystem", s.operatingSystem), field("captureDuration", s.captureDuration),
        field("additionalReports", s.additionalReports), field("scanTimings", s.scanTimings));
    return s;
}

void Snapshot::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("id", id);
    // The calls fix the order of the keys in the saved text, which is the order the decoder lists
    // them in.
    writer.field("timestamp", timestamp);
    writer.field("applications", applications);
    writer.field("backgroundItems", backgroundItems);
    writer.field("folders", folders);
    writer.field("volumeContext", volumeContext);
    writer.field("freeBytes", freeBytes);
    writer.field("volumeID", volumeID);
    writer.field("coverage", coverage);
    writer.field("folderStorage", folderStorage);
    writer.field("applicationStorage", applicationStorage);
    writer.field("expectedCaptureInterval", expectedCaptureInterval);
    writer.field("operatingSystem", operatingSystem);
    writer.field("captureDuration", captureDuration);
    writer.field("additionalReports", additionalReports);
    writer.field("scanTimings", scanTimings);
    writer.endObject();
}

} // namespace kestrune
