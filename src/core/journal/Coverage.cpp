/*
 * Builds the coverage record of a capture and reads and writes it as JSON, under the same five
 * keys in both directions.
 */
#include "core/journal/Coverage.h"

namespace kestrune {

Coverage Coverage::make(std::set<std::string> applicationRoots,
                        std::set<std::string> backgroundRoots, std::vector<std::string> issues,
                        std::optional<std::set<std::string>> excludedPaths,
                        std::optional<std::vector<std::string>> notes) {
    // Aggregate initialisation follows the order of the fields, where notes come before
    // excludedPaths, so the last two arguments swap places here.
    return Coverage{std::move(applicationRoots), std::move(backgroundRoots), std::move(issues),
                    std::move(notes), std::move(excludedPaths)};
}

Coverage Coverage::decode(JsonValue& value) {
    Coverage c;
    value.readObject(field("applicationRoots", c.applicationRoots),
                     field("backgroundRoots", c.backgroundRoots), field("issues", c.issues),
                     field("notes", c.notes), field("excludedPaths", c.excludedPaths));
    return c;
}

void Coverage::encode(JsonWriter& writer) const {
    writer.beginObject();
    // A key written here needs its counterpart in decode to survive a round trip.
    writer.field("applicationRoots", applicationRoots);
    writer.field("backgroundRoots", backgroundRoots);
    writer.field("issues", issues);
    writer.field("notes", notes);
    writer.field("excludedPaths", excludedPaths);
    writer.endObject();
}

} // namespace kestrune
