#pragma once

#include "core/platform/Date.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"

#include <optional>
#include <string>

namespace kestrune {

// One application bundle found by the application inventory. Its identity is `path`: two bundles
// with the same identifier at two paths are two applications.
struct Application {
    std::string bundleID;
    std::string name;
    // "Unknown version" when the bundle states none.
    std::string version;
    // Empty when the bundle states none.
    std::string build;
    std::string path;
    // The content-modification date of the bundle folder.
    std::optional<Date> modified;
    // The dpkg package whose file list holds the desktop entry; absent for other applications,
    // where dpkg's database was not read, and in records of builds that did not keep it.
    std::optional<std::string> package;

    const std::string& id() const { return path; }

    static Application decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const Application&, const Application&) = default;
};

} // namespace kestrune
