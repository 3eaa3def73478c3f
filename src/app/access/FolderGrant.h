#pragma once

#include "app/access/FolderPurpose.h"
#include "core/platform/Bytes.h"
#include "core/platform/Uuid.h"

#include <set>
#include <string>
#include <vector>

namespace kestrune {

class JsonValue;
class JsonWriter;

// One folder the user granted.
struct FolderGrant {
    Uuid id;
    // The purposes tracked now; may be empty (the grant stays, captures ignore it).
    std::set<FolderPurpose> purposes;
    // The purposes the user may switch on.
    std::set<FolderPurpose> availablePurposes;
    // The standardized path: the folder's identity among the grants.
    std::string path;
    Bytes bookmark;

    // The purposes a folder can serve, judged by its last path component (case-sensitive).
    static std::set<FolderPurpose> suggestedPurposes(const std::string& path);

    // Standardizes every path and merges grants of one path into the first of them, which keeps
    // its id and bookmark and gains the others' purposes. Order of first occurrence.
    static std::vector<FolderGrant> unified(std::vector<FolderGrant> grants);

    // JSON: "id", "purposes", "availablePurposes", "path", "bookmark" (Base64). Decoding also
    // takes the older single "purpose" when "purposes" is absent, and fills a missing
    // "availablePurposes" from the purposes and the suggestions for the path.
    void encode(JsonWriter& writer) const;
    static FolderGrant decode(JsonValue& value);

    friend bool operator==(const FolderGrant&, const FolderGrant&) = default;
};

} // namespace kestrune
