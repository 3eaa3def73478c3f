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
    // package: an installed package of any package manager (stored as "homebrew", the only one
    // there was at first).
    enum class Kind { package, configuration, diagnostic };
    // The package manager of a package entry. Not stored: the reader that made the entry sets it;
    // an entry read from a journal is given the manager its path is kept at.
    enum class PackageManager { homebrew, dpkg, flatpak, snap };

    Kind kind = Kind::package;
    // The formula folder, the package's file list, the Flatpak deployment or snap folder, the
    // report file or the configuration file.
    std::string path;
    // package: the formula folder's name or the package's; diagnostic: the report's file name;
    // configuration: the file's label.
    std::string name;
    // configuration only: the number of bytes read and fingerprinted.
    std::optional<std::int64_t> bytes;
    // diagnostic only: the type of report, from the file extension.
    std::optional<std::string> reportType;
    // diagnostic only: the application named by the file name, when there is one.
    std::optional<std::string> inferredApplication;
    // The compared value. package: the installed version (a formula's version folders, sorted,
    // joined with ", "); configuration: the lower-case hex SHA-256 of the content; diagnostic:
    // the lower-case extension.
    std::string value;
    // package only: who installed it, as the reader knew.
    PackageManager manager = PackageManager::homebrew;

    // `bytes`, `reportType` and `inferredApplication` start absent; a package's manager is the one
    // its path is kept at (managerAt).
    static ObservedMetadata make(Kind kind, std::string path, std::string name, std::string value);
    // A package entry of the given manager.
    static ObservedMetadata package(PackageManager manager, std::string path, std::string name,
                                    std::string value);

    const std::string& id() const { return path; }

    // The package manager as shown: "Homebrew", "dpkg", "Flatpak" or "Snap".
    std::string_view packageManager() const;

    // The manager of a package entry kept at path, for entries that were stored without one:
    // dpkg for a file list ("…/info/<x>.list"), Flatpak for a deployment
    // ("…/app|runtime/<id>/<arch>/<branch>"), Snap for a folder of "…/snap", else Homebrew.
    static PackageManager managerAt(std::string_view path);

    static ObservedMetadata decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    // The stored fields; the manager follows from how the entry was read.
    friend bool operator==(const ObservedMetadata& a, const ObservedMetadata& b) {
        return a.kind == b.kind && a.path == b.path && a.name == b.name && a.bytes == b.bytes &&
               a.reportType == b.reportType && a.inferredApplication == b.inferredApplication &&
               a.value == b.value;
    }
};

template <> struct RawValues<ObservedMetadata::Kind> {
    static constexpr std::pair<ObservedMetadata::Kind, std::string_view> table[] = {
        {ObservedMetadata::Kind::package, "homebrew"},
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
