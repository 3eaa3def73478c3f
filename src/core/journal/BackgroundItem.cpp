/*
 * Builds, stores and names background definitions. decode() and encode() share one set of keys,
 * while title() and kindText() derive display texts from the stored fields without changing them.
 * The wording of a kind comes mainly from the file name in `path`, with `kind` as a second
 * criterion.
 */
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

// The pointer refers into this item's own map, so it is valid only while the item lives and that
// entry stays. A missing map, a missing entry and an empty text all give null.
const std::string* BackgroundItem::title() const {
    if (!safeSettings) {
        return nullptr;
    }
    // The map compares with plain std::less<std::string>, so the lookup needs a std::string and
    // not a view.
    const auto found = safeSettings->find(std::string(titleSetting));
    return found == safeSettings->end() || found->second.empty() ? nullptr : &found->second;
}

std::string BackgroundItem::kindText(EventWording wording) const {
    std::string name = Paths::lastComponent(path);
    // A unit's drop-in folder stands for the unit it overrides.
    if (name.ends_with(".d") && isUnitName(std::string_view(name).substr(0, name.size() - 2))) {
        // "foo.service.d" goes on as "foo.service" when that is a unit name; other names ending in
        // ".d" stay whole.
        name.resize(name.size() - 2);
    }
    // The suffix has eight characters, so a file called just ".desktop" does not count as an
    // entry.
    if (name.size() > 8 && name.ends_with(".desktop")) {
        return wording.translate("Autostart entry");
    }
    if (isUnitName(name)) {
        const bool service = name.ends_with(".service");
        // Only here does `kind` matter for units: an agent is worded as the user's, a daemon as
        // the system's.
        if (kind == Kind::agent) {
            return service ? wording.translate("User service") : wording.translate("User unit");
        }
        return service ? wording.translate("System service") : wording.translate("System unit");
    }
    // Neither an autostart entry nor a unit, so the raw name of the kind is returned, without
    // translation.
    return std::string(toRaw(kind));
}

} // namespace kestrune
