#include "core/platform/PreferencesStore.h"

#include "core/platform/JsonReader.h"
#include "core/platform/Paths.h"

#include <cerrno>

namespace kestrune {
namespace {

constexpr std::string_view unreadableName = "preferences.unreadable";

std::string quoted(const std::string& path) { return "“" + path + "”"; }

// The text for a file that stays where it is, unread, and is saved over by nothing.
std::string keptUnread(const std::string& what, const FileError& error) {
    return "Your preferences couldn’t be " + what + " (" + error.what() +
           "), so Kestrune started with default settings. Changed settings are not saved until "
           "the file can be read again.";
}

} // namespace

PreferencesStore::RefusedError::RefusedError()
    : Error("Your preferences file couldn’t be read, so changed settings are not saved. Your "
            "existing file has not been overwritten.") {}

PreferencesStore::PreferencesStore(std::string path, FileSystem& fs)
    : path_(std::move(path)), fs_(fs) {}

PreferencesStore::Loaded PreferencesStore::load() {
    std::lock_guard lock(mutex_);
    refused_ = false;
    removeInterruptedSaves();
    Bytes bytes;
    try {
        bytes = Files::readFile(path_, fs_);
    } catch (const FileError& error) {
        if (error.code == ENOENT) {
            return {};
        }
        refused_ = true;
        return {{}, keptUnread("read", error)};
    }
    try {
        return {PreferencesFile::decode(
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())),
                std::nullopt};
    } catch (const DecodingError&) {
    }
    try {
        const std::string keptAs = setAside();
        return {{},
                "Your preferences couldn’t be read, so Kestrune started with default settings. "
                "The unreadable file was kept as " +
                    quoted(keptAs) + "."};
    } catch (const FileError& error) {
        refused_ = true;
        return {{}, keptUnread("read or set aside", error)};
    }
}

void PreferencesStore::save(const PreferenceValues& values) {
    std::lock_guard lock(mutex_);
    if (refused_) {
        throw RefusedError();
    }
    const std::string text = PreferencesFile::encode(values);
    Files::createDirectories(Paths::parent(path_), fs_);
    Files::writeAtomically(path_, text, fs_);
}

// writeAtomically names its temporary file "." + name + ".tmp-" + a random suffix; one that is
// still there was left by a save that never finished.
void PreferencesStore::removeInterruptedSaves() {
    const std::string folder = Paths::parent(path_);
    const std::string prefix = "." + Paths::lastComponent(path_) + ".tmp-";
    std::vector<std::string> names;
    try {
        names = fs_.list(folder);
    } catch (const FileError&) {
        return;
    }
    for (const std::string& name : names) {
        if (name.starts_with(prefix)) {
            try {
                fs_.unlink(Paths::appending(folder, name));
            } catch (const FileError&) {
                // Only takes room; the next run tries again.
            }
        }
    }
}

std::string PreferencesStore::setAside() {
    const std::string folder = Paths::parent(path_);
    for (int attempt = 1;; ++attempt) {
        const std::string name = std::string(unreadableName) +
                                 (attempt == 1 ? "" : "-" + std::to_string(attempt)) + ".json";
        const std::string target = Paths::appending(folder, name);
        try {
            Files::renameNoReplace(path_, target, fs_);
            Files::syncFolder(folder, fs_);
            return target;
        } catch (const FileError& error) {
            if (error.code != EEXIST || attempt >= 1000) {
                throw;
            }
        }
    }
}

} // namespace kestrune
