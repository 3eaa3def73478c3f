#pragma once

#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrune {

// Which parts of the computer one capture was able to see. Sets are written as arrays in
// byte order.
struct Coverage {
    // Application folders searched completely.
    std::set<std::string> applicationRoots;
    // Background-item folders read completely.
    std::set<std::string> backgroundRoots;
    // One message per access or measurement problem, in the order they arose.
    std::vector<std::string> issues;
    // Explanatory notes about the capture's limits.
    std::optional<std::vector<std::string>> notes;
    // Items that failed to be read; comparisons leave them, and everything below them, out.
    std::optional<std::set<std::string>> excludedPaths;

    // Note the argument order: excludedPaths before notes.
    static Coverage make(std::set<std::string> applicationRoots = {},
                         std::set<std::string> backgroundRoots = {},
                         std::vector<std::string> issues = {},
                         std::optional<std::set<std::string>> excludedPaths = std::nullopt,
                         std::optional<std::vector<std::string>> notes = std::nullopt);

    static Coverage decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const Coverage&, const Coverage&) = default;
};

} // namespace kestrune
