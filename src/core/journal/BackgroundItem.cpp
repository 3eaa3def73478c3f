#include "core/journal/BackgroundItem.h"

namespace kestrune {

BackgroundItem BackgroundItem::make(std::string identifier, std::string path, Kind kind,
                                    std::optional<std::string> program,
                                    std::optional<std::string> associatedAppID,
                                    std::optional<std::string> association) {
    BackgroundItem item;
    item.identifier = std::move(identifier);
    item.path = std::move(path);
    item.kind = kind;
    item.program = std::move(program);
    item.associatedAppID = std::move(associatedAppID);
    item.association = std::move(association);
    return item;
}

BackgroundItem BackgroundItem::decode(JsonValue& value) {
    BackgroundItem item;
    value.readObject(
        field("identifier", item.identifier), field("path", item.path), field("kind", item.kind),
        field("program", item.program), field("safeSettings", item.safeSettings),
        field("definitionFingerprints", item.definitionFingerprints),
        field("associatedAppID", item.associatedAppID), field("association", item.association));
    return item;
}

void BackgroundItem::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("identifier", identifier);
    writer.field("path", path);
    writer.field("kind", kind);
    writer.field("program", program);
    writer.field("safeSettings", safeSettings);
    writer.field("definitionFingerprints", definitionFingerprints);
    writer.field("associatedAppID", associatedAppID);
    writer.field("association", association);
    writer.endObject();
}

} // namespace kestrune
