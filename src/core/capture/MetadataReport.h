#pragma once

#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"
#include "core/platform/RawEnum.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrune {

// One entry of an extra history source. Its identity is `path`.
struct ObservedMetadata {
    enum class Kind { homebrew, configuration, diagnostic };

    Kind kind = Kind::homebrew;
    // The formula folder, the report file or the configuration file.
    std::string path;
    // homebrew: the formula folder's name; diagnostic: the report's file name; configuration:
    // the file's label.
    std::string name;
    // configuration only: the number of bytes read and fingerprinted.
    std::optional<std::int64_t> bytes;
    // diagnostic only: the type of report, from the file extension.
    std::optional<std::string> reportType;
    // diagnostic only: the application named by the file name, when there is one.
    std::optional<std::string> inferredApplication;
    // The compared value. homebrew: the installed version folders, sorted, joined with ", ";
    // configuration: the lower-case hex SHA-256 of the content; diagnostic: the lower-case
    // extension.
    std::string value;

    // `bytes`, `reportType` and `inferredApplication` start absent.
    static ObservedMetadata make(Kind kind, std::string path, std::string name, std::string value);

    const std::string& id() const { return path; }

    // The package manager of a homebrew entry as shown: "dpkg" (a file list "…/info/<x>.list"),
    // "Flatpak" (a deployment "…/app|runtime/<id>/<arch>/<branch>"), "Snap" (a folder of "…/snap")
    // or "Homebrew" (a formula in a cellar, and every other path). Told by the path, which the
    // stored form has kept since before there were other managers.
    std::string_view packageManager() const;

    static ObservedMetadata decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const ObservedMetadata&, const ObservedMetadata&) = default;
};

template <> struct RawValues<ObservedMetadata::Kind> {
    static constexpr std::pair<ObservedMetadata::Kind, std::string_view> table[] = {
        {ObservedMetadata::Kind::homebrew, "homebrew"},
        {ObservedMetadata::Kind::configuration, "configuration"},
        {ObservedMetadata::Kind::diagnostic, "diagnostic"}};
};

// The result of reading one extra-source scope. The collection makes either a complete report
// without an issue, or an incomplete one with no items and an issue text.
struct MetadataReport {
    // The folder of a listing, or the configuration file.
    std::string scope;
    // A listing's entries in ascending order of path; a configuration report holds at most one.
    std::vector<ObservedMetadata> items;
    // True when the scope was read completely, also when it does not exist.
    bool complete = false;
    // Why the scope was not read completely.
    std::optional<std::string> issue;

    static MetadataReport decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const MetadataReport&, const MetadataReport&) = default;
};

} // namespace kestrune
