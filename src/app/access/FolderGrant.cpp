/*
 * Judges from a folder's path what it can serve, merges duplicate grants, and reads and writes
 * grants as JSON. The judgement serves both new grants and stored ones that lack their available
 * purposes. The standardized path decides whether two grants are the same.
 */
#include "app/access/FolderGrant.h"

#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"
#include "core/platform/Paths.h"

#include <algorithm>
#include <optional>

namespace kestrune {

std::set<FolderPurpose> FolderGrant::suggestedPurposes(const std::string& path) {
    const std::string name = Paths::lastComponent(path);
    const std::string standard = Paths::standardized(path);
    if (name == "Applications" || name == "applications") {
        return {FolderPurpose::applications, FolderPurpose::storage};
    }
    // The systemd folders are matched by their last two components, since "user" or "system" alone
    // says too little: /etc/systemd/user gives launchAgents and storage, a folder merely named
    // user gives storage.
    if (name == "LaunchAgents" || name == "autostart" || standard.ends_with("/systemd/user")) {
        return {FolderPurpose::launchAgents, FolderPurpose::storage};
    }
    if (name == "LaunchDaemons" || standard.ends_with("/systemd/system")) {
        return {FolderPurpose::launchDaemons, FolderPurpose::storage};
    }
    return {FolderPurpose::storage};
}

std::vector<FolderGrant> FolderGrant::unified(std::vector<FolderGrant> grants) {
    std::vector<FolderGrant> result;
    for (FolderGrant& grant : grants) {
        // Standardized before the search, so that two spellings of one folder meet. Grants for
        // applications and for storage on one path leave a single grant with both.
        grant.path = Paths::standardized(grant.path);
        auto first = std::find_if(result.begin(), result.end(),
                                  [&](const FolderGrant& kept) { return kept.path == grant.path; });
        if (first == result.end()) {
            result.push_back(std::move(grant));
            continue;
        }
        first->purposes.insert(grant.purposes.begin(), grant.purposes.end());
        first->availablePurposes.insert(grant.availablePurposes.begin(),
                                        grant.availablePurposes.end());
    }
    return result;
}

void FolderGrant::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("id", id);
    writer.field("purposes", purposes);
    writer.field("availablePurposes", availablePurposes);
    writer.field("path", path);
    writer.field("bookmark", bookmark);
    writer.endObject();
}

FolderGrant FolderGrant::decode(JsonValue& value) {
    FolderGrant grant;
    std::optional<std::set<FolderPurpose>> purposes;
    // Read as text: only consulted, and so only checked, when "purposes" is absent.
    std::optional<std::string> legacyPurpose;
    std::optional<std::set<FolderPurpose>> availablePurposes;
    value.readObject(field("id", grant.id), field("purposes", purposes),
                     field("purpose", legacyPurpose), field("availablePurposes", availablePurposes),
                     field("path", grant.path), field("bookmark", grant.bookmark));
    // A present but empty "purposes" counts as given and leaves the grant without purposes; the
    // older key is then not looked at.
    if (purposes) {
        grant.purposes = std::move(*purposes);
    } else if (!legacyPurpose) {
        value.failMissingKey("purpose");
    } else if (auto purpose = fromRaw<FolderPurpose>(*legacyPurpose)) {
        grant.purposes = {*purpose};
    } else {
        value.fail("Cannot initialize FolderPurpose from invalid String value " + *legacyPurpose);
    }
    if (availablePurposes) {
        grant.availablePurposes = std::move(*availablePurposes);
    } else {
        // Starting from the purposes keeps each tracked one available. A stored storage grant on a
        // path ending in /Applications gets storage plus the suggested applications.
        grant.availablePurposes = grant.purposes;
        grant.availablePurposes.merge(suggestedPurposes(grant.path));
    }
    return grant;
}

} // namespace kestrune
