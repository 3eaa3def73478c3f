#include "app/platform/ApplicationEntryNames.h"

#include "app/platform/SystemdApplicationLaunches.h"

namespace kestrune {

namespace {

// IDs kept; past this many they are read again.
constexpr std::size_t maxKnownNames = 8'192;

} // namespace

ApplicationNames ApplicationEntryNames::named(ApplicationNames names) {
    if (names.id) {
        names.name = names.entry ? entryName(*names.id).value_or(*names.id) : *names.id;
    }
    return names;
}

std::optional<std::string> ApplicationEntryNames::entryName(const std::string& id) {
    if (folders_.empty()) {
        folders_ = SystemdApplicationLaunches::xdgApplicationFolders();
    }
    auto known = names_.find(id);
    if (known == names_.end()) {
        if (names_.size() > maxKnownNames) {
            names_.clear();
        }
        known = names_.emplace(id, SystemdApplicationLaunches::describe(id, folders_).name).first;
    }
    return known->second;
}

} // namespace kestrune
