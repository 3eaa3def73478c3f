#pragma once

#include "core/journal/EventWording.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"
#include "core/platform/RawEnum.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kestrune {

// One background definition: a launchd property list, a systemd unit or an XDG autostart entry,
// read as a launch agent or launch daemon. Its identity is `path`.
struct BackgroundItem {
    enum class Kind { agent, daemon };

    // The definition's label.
    std::string identifier;
    std::string path;
    Kind kind = Kind::agent;
    std::optional<std::string> program;
    // Settings that may be shown to the user, as display texts.
    std::optional<std::map<std::string, std::string>> safeSettings;
    // Definition key → lower-case hex SHA-256 of its normalised value. Absent in records from
    // older journals, which then have no definition changes.
    std::optional<std::map<std::string, std::string>> definitionFingerprints;
    std::optional<std::string> associatedAppID;
    // "Executable inside application bundle" or "Possible association based on bundle identifier".
    std::optional<std::string> association;

    // The collector's constructor: `safeSettings` and `definitionFingerprints` stay absent.
    static BackgroundItem make(std::string identifier, std::string path, Kind kind,
                               std::optional<std::string> program = std::nullopt,
                               std::optional<std::string> associatedAppID = std::nullopt,
                               std::optional<std::string> association = std::nullopt);

    const std::string& id() const { return path; }

    // The safe setting that holds an item's title where it has one besides its identifier (an
    // autostart entry's Name: its identifier is its desktop file ID).
    static constexpr std::string_view titleSetting = "Name";

    // The item's title: its titleSetting when the item has a non-empty one, else nothing.
    const std::string* title() const;

    // What the item is called where it is shown: "Autostart entry" for an XDG autostart entry,
    // "User service" or "System service" for a systemd service ("User unit" or "System unit" for
    // a timer, socket or path unit; the same for a unit's drop-in folder, "<unit>.d"), else the
    // stored kind ("LaunchAgent", "LaunchDaemon").
    std::string kindText(EventWording wording = EventWording::shown()) const;

    static BackgroundItem decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const BackgroundItem&, const BackgroundItem&) = default;
};

template <> struct RawValues<BackgroundItem::Kind> {
    static constexpr std::pair<BackgroundItem::Kind, std::string_view> table[] = {
        {BackgroundItem::Kind::agent, "LaunchAgent"},
        {BackgroundItem::Kind::daemon, "LaunchDaemon"}};
};

} // namespace kestrune
