#pragma once

#include "core/journal/EventWording.h"
#include "core/platform/Date.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"
#include "core/platform/ShownName.h"

#include <string>
#include <optional>
#include <string_view>
#include <vector>

namespace kestrune {

struct Event;

// One entry of the operating system's installation history: one installed package or data update
// at one moment. Journal imports keep these, and each is shown on the timeline as its event.
struct InstallationRecord {
    // Package sources of records read from Debian's package logs: an APT transaction that the
    // user asked for, one that installed a package only as a dependency, an unattended upgrade,
    // or dpkg alone with no APT transaction around it.
    static constexpr std::string_view packageSourceApt = "package_source_apt";
    static constexpr std::string_view packageSourceAptAutomatic = "package_source_apt_automatic";
    static constexpr std::string_view packageSourceUnattended = "package_source_unattended";
    static constexpr std::string_view packageSourceDpkg = "package_source_dpkg";

    std::string name;
    std::string version;
    Date recordedAt;
    std::string packageSource;
    // When the history was read (the end of the reading window), not when it joined the journal.
    Date importedAt;
    // Absent in records read before these were kept, and where no APT run made the change: the
    // start of the APT run that made it, which the timeline shows as one event, and whether the
    // run asked for this package rather than pulling it in (AptPackage::requested).
    std::optional<Date> aptRun;
    std::optional<bool> requested;
    // The version dpkg replaced; absent for a new installation and in records read before it was
    // kept.
    std::optional<std::string> previousVersion;
    // Whether the package ships a desktop entry, as dpkg's file list said at the reading; absent
    // when that was not known.
    std::optional<bool> application;

    // "installation-" and the lower-case hex SHA-256 of the compact JSON array
    // [name, version, seconds since 1970 as shortest decimal text, packageSource], written with
    // "/" escaped. Computed on every call; `importedAt` and the fields after it play no part, and
    // it is never stored.
    std::string id() const;

    // Maintenance records: operating-system data updates (XProtect and similar), unattended
    // upgrades, and packages that APT installed only as dependencies.
    bool isRoutine() const;

    // Display name of `packageSource`, in the user's language: "Apple", "Other installer", "APT",
    // "APT (dependency)", "Unattended upgrades", "dpkg", or "Not recorded" for anything else.
    std::string sourceDescription() const;

    // The timeline event that shows this record, its title and subtitle in English. Defined with
    // the event; include "core/journal/Event.h" to call it.
    Event event() const;
    // That event's title ("Firefox Installation Recorded") and subtitle ("Version 128.0"), in
    // `wording`'s language.
    std::string eventTitle(NameForm names, EventWording wording) const;
    std::string eventSubtitle(EventWording wording) const;

    static InstallationRecord decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const InstallationRecord&, const InstallationRecord&) = default;
};

enum class RecordingOrder { oldestFirst, newestFirst };

// Orders records by `recordedAt`; records of the same moment by identity ascending, in plain
// character order. Stable; computes the identity of a record only when another shares its
// moment, and then once.
void sortByRecordingTime(std::vector<InstallationRecord>& records, RecordingOrder order);

} // namespace kestrune
