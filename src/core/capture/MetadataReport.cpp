/*
 * Makes, stores and reloads the entries of extra history sources. The package manager is not
 * written to JSON, so managerAt() works it out again from the shape of the path, both for entries
 * built with make() and for package entries that are decoded. Changing how a path is recognised
 * therefore also changes how stored entries are shown.
 */
#include "core/capture/MetadataReport.h"

namespace kestrune {

ObservedMetadata ObservedMetadata::make(Kind kind, std::string path, std::string name,
                                        std::string value) {
    // Worked out before `path` is moved from in the next call; afterwards the path could no longer
    // be relied on.
    const PackageManager manager = managerAt(path);
    ObservedMetadata entry = package(manager, std::move(path), std::move(name), std::move(value));
    // package() has set the kind to package, so the requested one replaces it here.
    entry.kind = kind;
    return entry;
}

ObservedMetadata ObservedMetadata::package(PackageManager manager, std::string path,
                                           std::string name, std::string value) {
    ObservedMetadata entry;
    entry.kind = Kind::package;
    entry.manager = manager;
    entry.path = std::move(path);
    entry.name = std::move(name);
    entry.value = std::move(value);
    return entry;
}

std::string_view ObservedMetadata::packageManager() const {
    switch (manager) {
    case PackageManager::dpkg:
        return "dpkg";
    case PackageManager::flatpak:
        return "Flatpak";
    case PackageManager::snap:
        return "Snap";
    case PackageManager::homebrew:
        break;
    }
    return "Homebrew";
}

// Looks at the end of the path alone. "/var/lib/dpkg/info/curl.list" gives "curl.list", "info",
// "dpkg", "lib" and so dpkg; "/snap/firefox" gives "firefox", "snap" and two empty parts, and so
// Snap.
ObservedMetadata::PackageManager ObservedMetadata::managerAt(std::string_view path) {
    // The last four components, the last one first.
    std::string_view components[4];
    std::string_view rest = path;
    for (std::string_view& component : components) {
        // Trailing and doubled slashes are dropped, so "/snap/firefox/" reads like
        // "/snap/firefox". Once the path is used up, the remaining components stay empty and match
        // none of the names below.
        while (rest.ends_with('/')) {
            rest.remove_suffix(1);
        }
        const std::size_t slash = rest.rfind('/');
        component = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(0, slash);
    }
    // The tests run from the nearest parent outwards and the first match wins:
    // "/app/x/Cellar/wget" is Homebrew, though its fourth component from the end is "app".
    if (components[1] == "Cellar") {
        return PackageManager::homebrew;
    }
    if (components[1] == "info" && components[0].ends_with(".list")) {
        return PackageManager::dpkg;
    }
    // A deployment ends in id, arch and branch, which puts "app" or "runtime" fourth from the end.
    if (components[3] == "app" || components[3] == "runtime") {
        return PackageManager::flatpak;
    }
    if (components[1] == "snap") {
        return PackageManager::snap;
    }
    return PackageManager::homebrew;
}

ObservedMetadata ObservedMetadata::decode(JsonValue& value) {
    ObservedMetadata m;
    value.readObject(field("kind", m.kind), field("path", m.path), field("name", m.name),
                     field("bytes", m.bytes), field("reportType", m.reportType),
                     field("inferredApplication", m.inferredApplication), field("value", m.value));
    // Has to follow readObject(), which fills in the kind and path used here. Other kinds keep the
    // default manager.
    if (m.kind == Kind::package) {
        m.manager = managerAt(m.path);
    }
    return m;
}

void ObservedMetadata::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("kind", kind);
    writer.field("path", path);
    writer.field("name", name);
    writer.field("bytes", bytes);
    writer.field("reportType", reportType);
    writer.field("inferredApplication", inferredApplication);
    writer.field("value", value);
    writer.endObject();
}

MetadataReport MetadataReport::decode(JsonValue& value) {
    MetadataReport r;
    value.readObject(field("scope", r.scope), field("items", r.items),
                     field("complete", r.complete), field("issue", r.issue));
    return r;
}

void MetadataReport::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("scope", scope);
    writer.field("items", items);
    writer.field("complete", complete);
    writer.field("issue", issue);
    writer.endObject();
}

} // namespace kestrune
