#include "core/history/InstallationRuns.h"

#include "core/journal/Event.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <utility>

namespace kestrune {

namespace {

bool isRequested(const InstallationRecord& record) {
    return record.requested.value_or(false);
}

// `packages` with how the packages the title names went: those asked for when the lead was, else
// all of them. Installed when none was there before, Upgraded when each was, Reinstalled when each
// was there at the same version, else Changed.
std::string titleWithVerb(const std::string& packages, const InstallationRecord& lead,
                          const std::vector<InstallationRecord>& folded, EventWording wording) {
    std::size_t looked = 0;
    std::size_t before = 0;
    std::size_t same = 0;
    const auto look = [&](const InstallationRecord& record) {
        ++looked;
        before += record.previousVersion ? 1 : 0;
        same += record.previousVersion == record.version ? 1 : 0;
    };
    look(lead);
    for (const InstallationRecord& record : folded) {
        if (!isRequested(lead) || isRequested(record)) {
            look(record);
        }
    }
    // TRANSLATORS: {packages} names the packages of one APT run, as "tree", "tree and vim" or
    // "libc6 and 29 other packages".
    const char* pattern = translatable("{packages} Changed");
    if (same == looked) {
        // TRANSLATORS: {packages} names the packages of one APT run, as "tree and vim".
        pattern = translatable("{packages} Reinstalled");
    } else if (before == 0) {
        // TRANSLATORS: {packages} names the packages of one APT run, as "tree and vim".
        pattern = translatable("{packages} Installed");
    } else if (before == looked) {
        // TRANSLATORS: {packages} names the packages of one APT run, as "tree and vim".
        pattern = translatable("{packages} Upgraded");
    }
    return fillIn(wording.translate(pattern), {{"packages", packages}});
}

// The parts of a title as one list: "a", "a and b", "a, b and c", "a, b, c and d" (at most
// four: the lead, one more package, and two counts).
std::string listed(const std::vector<std::string>& parts, EventWording wording) {
    if (parts.size() == 1) {
        return parts.front();
    }
    if (parts.size() == 2) {
        // TRANSLATORS: two packages or counts of packages, as "tree and vim".
        return fillIn(wording.translate("{first} and {second}"),
                      {{"first", parts[0]}, {"second", parts[1]}});
    }
    if (parts.size() == 3) {
        // TRANSLATORS: three packages or counts of packages, as "tree, vim and 1 dependency".
        return fillIn(wording.translate("{first}, {second} and {third}"),
                      {{"first", parts[0]}, {"second", parts[1]}, {"third", parts[2]}});
    }
    // TRANSLATORS: four packages or counts of packages, as "tree, vim, 2 other packages and 1
    // dependency".
    return fillIn(
        wording.translate("{first}, {second}, {third} and {fourth}"),
        {{"first", parts[0]}, {"second", parts[1]}, {"third", parts[2]}, {"fourth", parts[3]}});
}

// The lead first, then the others asked for, then by name; the lead is the first of them.
bool shownBefore(const InstallationRecord& a, const InstallationRecord& b) {
    if (isRequested(a) != isRequested(b)) {
        return isRequested(a);
    }
    return a.name != b.name ? a.name < b.name : a.recordedAt < b.recordedAt;
}

Event runEvent(std::vector<InstallationRecord> run) {
    std::stable_sort(run.begin(), run.end(), shownBefore);
    const InstallationRecord& lead = run.front();
    Event event = lead.event();
    if (run.size() == 1 && !lead.aptRun) {
        return event;
    }
    // An application when any package of it is one, or may be one (not known).
    const bool anyApplication = std::any_of(run.begin(), run.end(), [](const auto& record) {
        return record.application.value_or(true);
    });
    event.category = anyApplication ? EventCategory::applications : EventCategory::system;
    // A run that asked for nothing changed dependencies only.
    event.importance = isRequested(lead) ? Importance::prominent : Importance::routine;
    event.foldedInstallations.assign(std::make_move_iterator(run.begin() + 1),
                                     std::make_move_iterator(run.end()));
    for (const InstallationRecord& record : event.foldedInstallations) {
        event.timestamp = std::max(event.timestamp, record.recordedAt);
        event.intervalStart = std::min(event.intervalStart, record.recordedAt);
    }
    event.title = installationRunTitle(lead, event.foldedInstallations, NameForm::plain,
                                       EventWording::english());
    return event;
}

} // namespace

std::string installationRunTitle(const InstallationRecord& lead,
                                 const std::vector<InstallationRecord>& folded, NameForm names,
                                 EventWording wording) {
    std::vector<std::string> parts{shownName(lead.name, names)};
    std::size_t otherRequested = 0;
    std::size_t dependencies = 0;
    for (const InstallationRecord& record : folded) {
        if (isRequested(record) && isRequested(lead)) {
            if (parts.size() < 2) {
                parts.push_back(shownName(record.name, names));
            } else {
                ++otherRequested;
            }
        } else {
            ++dependencies;
        }
    }
    const auto otherPackages = [wording](std::size_t count) {
        // TRANSLATORS: {count} is a number of packages, as "29".
        return fillIn(
            wording.translatePlural("{count} other package", "{count} other packages", count),
            {{"count", std::to_string(count)}});
    };
    if (otherRequested > 0) {
        parts.push_back(otherPackages(otherRequested));
    }
    if (dependencies > 0) {
        parts.push_back(isRequested(lead)
                            // TRANSLATORS: {count} is a number of packages, as "2".
                            ? fillIn(wording.translatePlural("{count} dependency",
                                                             "{count} dependencies", dependencies),
                                     {{"count", std::to_string(dependencies)}})
                            : otherPackages(dependencies));
    }
    return titleWithVerb(listed(parts, wording), lead, folded, wording);
}

std::vector<Event> installationRunEvents(const std::vector<InstallationRecord>& records) {
    // Runs by their start; each keeps the place of its first record.
    std::map<Date, std::size_t> runs;
    std::vector<std::vector<InstallationRecord>> groups;
    for (const InstallationRecord& record : records) {
        if (!record.aptRun) {
            groups.push_back({record});
            continue;
        }
        const auto [found, added] = runs.try_emplace(*record.aptRun, groups.size());
        if (added) {
            groups.emplace_back();
        }
        groups[found->second].push_back(record);
    }
    std::vector<Event> events;
    events.reserve(groups.size());
    for (std::vector<InstallationRecord>& group : groups) {
        events.push_back(runEvent(std::move(group)));
    }
    return events;
}

} // namespace kestrune
