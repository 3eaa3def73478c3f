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

std::string counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// How the packages the title names went: those asked for when the lead was, else all of them.
// Installed when none was there before, Upgraded when each was, Reinstalled when each was there at
// the same version, else Changed.
std::string verbOf(const InstallationRecord& lead, const std::vector<InstallationRecord>& folded) {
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
    if (same == looked) {
        return "Reinstalled";
    }
    return before == 0 ? "Installed" : before == looked ? "Upgraded" : "Changed";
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
    event.title = installationRunTitle(lead, event.foldedInstallations, NameForm::plain);
    return event;
}

} // namespace

std::string installationRunTitle(const InstallationRecord& lead,
                                 const std::vector<InstallationRecord>& folded, NameForm names) {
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
    if (otherRequested > 0) {
        parts.push_back(counted(otherRequested, "other package", "other packages"));
    }
    if (dependencies > 0) {
        parts.push_back(isRequested(lead)
                            ? counted(dependencies, "dependency", "dependencies")
                            : counted(dependencies, "other package", "other packages"));
    }
    std::string title;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            title += i + 1 == parts.size() ? " and " : ", ";
        }
        title += parts[i];
    }
    return title + " " + verbOf(lead, folded);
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
