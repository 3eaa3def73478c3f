/*
 * Turns the build's identifier and the process environment into the path of the application's data
 * folder. The identifier is settled once per process and picks the folder's name; the environment
 * supplies the data home that name goes below, or nothing. The code here creates no folder.
 */
#include "app/model/AppDataLocation.h"

#include "core/platform/Paths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

#ifndef KESTRUNE_APP_IDENTIFIER
#define KESTRUNE_APP_IDENTIFIER ""
#endif

namespace kestrune {

namespace {

bool isAbsolute(const std::optional<std::string>& path) {
    return path && !path->empty() && path->front() == '/';
}

std::optional<std::string> environment(const char* name) {
    // A variable set to "" comes back as an empty string, not as nothing; isAbsolute turns both
    // away.
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

std::optional<std::string> accountEntryHome() {
    // The entry's strings, pw_dir among them, lie in this buffer, so the path is copied out before
    // it goes.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry also gives 0; only the null result tells.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr) {
        return std::nullopt;
    }
    return std::string(found->pw_dir);
}

} // namespace

const AppDataLocation& AppDataLocation::current() {
    static const AppDataLocation location{[] {
        const std::string_view built = KESTRUNE_APP_IDENTIFIER;
        return std::string(built.empty() ? fallbackIdentifier : built);
    }()};
    return location;
}

bool AppDataLocation::isFirstRunBuild() const {
    return identifier.starts_with(firstRunPrefix);
}

bool AppDataLocation::isBetaBuild() const {
    return identifier == betaIdentifier;
}

std::string AppDataLocation::directoryName() const {
    if (isFirstRunBuild()) {
        return "Kestrune First Run/" + identifier;
    }
    if (isBetaBuild()) {
        return "Kestrune Beta";
    }
    return "Kestrune";
}

std::string AppDataLocation::dataFolder(std::string_view dataHome) const {
    return Paths::appending(dataHome, directoryName());
}

std::string AppDataLocation::legacyJournal(std::string_view dataHome) const {
    // The parent follows directoryName's levels: below /d a release build gets
    // /d/Wendle/journal.json, a first-run build "/d/Kestrune First Run/Wendle/journal.json".
    return Paths::appending(Paths::parent(dataFolder(dataHome)), "Wendle/journal.json");
}

DataHomeSources DataHomeSources::current() {
    return {environment("XDG_DATA_HOME"), environment("HOME"), accountEntryHome()};
}

std::optional<std::string> DataHomeSources::dataHome() const {
    if (isAbsolute(xdgDataHome)) {
        return xdgDataHome;
    }
    // A relative $XDG_DATA_HOME is passed over, not resolved.
    for (const auto* candidate : {&home, &accountHome}) {
        if (isAbsolute(*candidate)) {
            return Paths::appending(**candidate, ".local/share");
        }
    }
    return std::nullopt;
}

} // namespace kestrune
