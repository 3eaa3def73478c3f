#include "core/journal/BackgroundItem.h"

#include "core/platform/Paths.h"
#include "core/platform/UnitFile.h"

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

std::string BackgroundItem::kindText() const {
    const std::string name = Paths::lastComponent(path);
    if (name.size() > 8 && name.ends_with(".desktop")) {
        return "Autostart entry";
    }
    if (isUnitName(name)) {
        const bool service = name.ends_with(".service");
        if (kind == Kind::agent) {
            return service ? "User service" : "User unit";
        }
        return service ? "System service" : "System unit";
    }
    return std::string(toRaw(kind));
}

} // namespace kestrune
