/*
 * Looks up desktop entries and keeps what they gave in a map, so a repeated ID needs no second
 * describe(). Both public methods go through entry(), but only for names that have an entry; the
 * rest are judged by the bare ID. Nothing is locked, so one object stays with one thread.
 */
#include "app/platform/ApplicationEntryNames.h"

#include "app/platform/SystemdApplicationLaunches.h"
#include "core/memory/TerminalEmulators.h"

namespace kestrune {

namespace {

// IDs kept; past this many they are read again.
constexpr std::size_t maxKnownNames = 8'192;

} // namespace

ApplicationNames ApplicationEntryNames::named(ApplicationNames names) {
    if (names.id) {
        names.name = names.entry ? entry(*names.id).name.value_or(*names.id) : *names.id;
    }
    return names;
}

bool ApplicationEntryNames::terminal(const ApplicationNames& names) {
    if (!names.id) {
        return false;
    }
    const std::vector<std::string> none;
    return TerminalEmulators::isTerminal(*names.id,
                                         names.entry ? entry(*names.id).categories : none);
}

const ApplicationEntryNames::Entry& ApplicationEntryNames::entry(const std::string& id) {
    if (folders_.empty()) {
        folders_ = SystemdApplicationLaunches::xdgApplicationFolders();
    }
    auto known = entries_.find(id);
    if (known == entries_.end()) {
        // Checked on a miss only: with 8,193 IDs held, the map is emptied before the next is
        // added. References returned earlier die with it, so a caller must finish with one before
        // asking for another ID.
        if (entries_.size() > maxKnownNames) {
            entries_.clear();
        }
        LaunchedApplication described = SystemdApplicationLaunches::describe(id, folders_);
        known = entries_
                    .emplace(id, Entry{std::move(described.name), std::move(described.categories)})
                    .first;
    }
    return known->second;
}

} // namespace kestrune
