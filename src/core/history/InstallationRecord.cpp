/*
 * Derives from a recorded package installation its identity, its journal event with the texts
 * shown, its stored JSON form and its place in a sorted list. event() draws on most of the rest:
 * it takes id() as the event's id, isRoutine() for the importance and the two text methods for
 * title and subtitle. The same identity breaks ties in sortByRecordingTime().
 */
#include "core/history/InstallationRecord.h"

#include "core/journal/Event.h"
#include "core/journal/VersionText.h"
#include "core/platform/Sha256.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <utility>

namespace kestrune {

// The fields are written as a JSON array before hashing so that their borders count: name "ab"
// with version "c" differs from "a" with "bc". A change to the fields, their order or the number
// form would give an installation a new identity. parse() drops duplicates by comparing these same
// four fields, so both places must change together.
std::string InstallationRecord::id() const {
    JsonWriter writer(JsonWriter::Options{.escapeSlash = true});
    writer.beginArray();
    writer.writeString(name);
    writer.writeString(version);
    writer.writeString(shortestDecimal(recordedAt.unixSeconds()));
    writer.writeString(packageSource);
    writer.endArray();
    return "installation-" + sha256Hex(writer.text());
}

// The source is asked first, the name only when that does not settle it. Besides setting the
// event's importance, a true answer makes keepAtMostTheLimit() drop the record before others.
bool InstallationRecord::isRoutine() const {
    // Updates that the system installs by itself, and packages pulled in only as dependencies.
    if (packageSource == packageSourceUnattended || packageSource == packageSourceAptAutomatic) {
        return true;
    }
    static constexpr std::array<std::string_view, 4> maintenancePrefixes = {
        "XProtect", "MRTConfigData", "Gatekeeper Configuration Data",
        "Core Services Application Configuration Data"};
    for (const std::string_view prefix : maintenancePrefixes) {
        // Case counts, and any ending is accepted: "XProtect 5" matches, "xprotect" does not.
        if (name.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

std::string InstallationRecord::sourceDescription() const {
    if (packageSource == "package_source_apple") {
        return "Apple";
    }
    if (packageSource == "package_source_other") {
        return translate("Other installer");
    }
    if (packageSource == packageSourceApt) {
        return "APT";
    }
    if (packageSource == packageSourceAptAutomatic) {
        return translate("APT (dependency)");
    }
    if (packageSource == packageSourceUnattended) {
        return translate("Unattended upgrades");
    }
    if (packageSource == packageSourceDpkg) {
        return "dpkg";
    }
    // An empty or unknown source ends here, so a stored record with an odd value still gets a
    // text.
    return translateInContext("installer source", "Not recorded");
}

Event InstallationRecord::event() const {
    Event event;
    event.id = id();
    event.timestamp = recordedAt;
    event.intervalStart = recordedAt;
    // Title and subtitle are fixed in English here; since the event also carries the whole record,
    // both can be made again in another wording.
    event.title = eventTitle(NameForm::plain, EventWording::english());
    event.subtitle = eventSubtitle(EventWording::english());
    // A package known to ship no desktop entry (a library) is no application.
    event.category =
        application.value_or(true) ? EventCategory::applications : EventCategory::system;
    event.importance = isRoutine() ? Importance::routine : Importance::prominent;
    event.symbol = "clock.badge.checkmark";
    event.installationRecord = *this;
    return event;
}

std::string InstallationRecord::eventTitle(NameForm names, EventWording wording) const {
    // TRANSLATORS: {name} is a package's name, as "firefox-esr".
    return fillIn(wording.translate("{name} Installation Recorded"),
                  {{"name", shownName(name, names)}});
}

std::string InstallationRecord::eventSubtitle(EventWording wording) const {
    // Only the empty text counts as no version; white space is shown as given.
    if (version.empty()) {
        return wording.translate("Version not recorded");
    }
    // TRANSLATORS: {version} is a package's version, as "128.5.0esr-1".
    return fillIn(wording.translate("Version {version}"), {{"version", withoutEpoch(version)}});
}

InstallationRecord InstallationRecord::decode(JsonValue& value) {
    InstallationRecord r;
    // Each key pairs with one in encode(); a field added to only one of the two would be lost
    // between saving and loading.
    value.readObject(field("name", r.name), field("version", r.version),
                     field("recordedAt", r.recordedAt), field("packageSource", r.packageSource),
                     field("importedAt", r.importedAt), field("aptRun", r.aptRun),
                     field("requested", r.requested), field("previousVersion", r.previousVersion),
                     field("application", r.application));
    return r;
}

void InstallationRecord::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("name", name);
    writer.field("version", version);
    writer.field("recordedAt", recordedAt);
    writer.field("packageSource", packageSource);
    writer.field("importedAt", importedAt);
    writer.field("aptRun", aptRun);
    writer.field("requested", requested);
    writer.field("previousVersion", previousVersion);
    writer.field("application", application);
    writer.endObject();
}

// Works in two passes because an identity costs a digest: first by moment, then by identity within
// each moment. Identities ascend in both orders, so records of one moment do not swap when the
// order is reversed.
void sortByRecordingTime(std::vector<InstallationRecord>& records, RecordingOrder order) {
    // Positions are sorted, and each record moved once.
    std::vector<std::size_t> positions(records.size());
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    // Moments 5, 9, 5 with newestFirst give the positions 1, 0, 2. The comparison reads `records`,
    // so nothing may be moved out before this sort ends.
    std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
        const Date first = records[a].recordedAt;
        const Date second = records[b].recordedAt;
        return order == RecordingOrder::newestFirst ? first > second : first < second;
    });
    std::vector<InstallationRecord> sorted;
    sorted.reserve(records.size());
    for (const std::size_t position : positions) {
        sorted.push_back(std::move(records[position]));
    }
    records = std::move(sorted);
    // Identities decide only among records of one moment: only those are computed, each once.
    for (auto run = records.begin(); run != records.end();) {
        const Date moment = run->recordedAt;
        const auto end = std::find_if(run, records.end(), [moment](const InstallationRecord& r) {
            return r.recordedAt != moment;
        });
        if (end - run > 1) {
            std::vector<std::pair<std::string, InstallationRecord>> keyed;
            keyed.reserve(static_cast<std::size_t>(end - run));
            for (auto record = run; record != end; ++record) {
                // std::move is only a cast here: the record is emptied inside emplace_back, after
                // id() has returned, so the identity comes from a whole record.
                keyed.emplace_back(record->id(), std::move(*record));
            }
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            // `keyed` holds exactly as many records as the run, so writing back fills the same
            // places and `end` stays valid.
            auto into = run;
            for (auto& [id, record] : keyed) {
                *into++ = std::move(record);
            }
        }
        run = end;
    }
}

} // namespace kestrune
