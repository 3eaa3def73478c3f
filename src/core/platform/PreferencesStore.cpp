#include "core/platform/PreferencesStore.h"

#include "core/platform/JsonReader.h"
#include "core/platform/Paths.h"
#include "core/platform/Translate.h"
#include "core/platform/UnreadableFile.h"

#include <cerrno>

namespace kestrune {
namespace {

// The text for a file that stays where it is, unread, and is saved over by nothing.
std::string keptUnread(const FileError& error) {
    // TRANSLATORS: {reason} says why the file could not be read, as "Couldn’t read “…”: Permission
    // denied."
    return fillIn(
        translate("Your preferences couldn’t be read ({reason}), so Kestrune started with "
                  "default settings. Changed settings are not saved until the file can "
                  "be read again."),
        {{"reason", error.what()}});
}

std::string keptUnreadNotSetAside(const FileError& error) {
    // TRANSLATORS: {reason} says why the file could not be read or set aside, as "Couldn’t save
    // “…”: Permission denied."
    return fillIn(
        translate("Your preferences couldn’t be read or set aside ({reason}), so Kestrune "
                  "started with default settings. Changed settings are not saved until "
                  "the file can be read again."),
        {{"reason", error.what()}});
}

} // namespace

namespace {
constexpr const char* refused =
    translatable("Your preferences file couldn’t be read, so changed settings are not saved. Your "
                 "existing file has not been overwritten.");
} // namespace

PreferencesStore::RefusedError::RefusedError() : Error(translate(refused), refused) {}

PreferencesStore::PreferencesStore(std::string path, Clock& clock, FileSystem& fs)
    : path_(std::move(path)), clock_(clock), fs_(fs) {}

PreferencesStore::Loaded PreferencesStore::load() {
    std::lock_guard lock(mutex_);
    refused_ = false;
    Files::removeTemporaryFiles(path_, fs_);
    Bytes bytes;
    try {
        bytes = Files::readFile(path_, fs_);
    } catch (const FileError& error) {
        if (error.code == ENOENT) {
            return {};
        }
        refused_ = true;
        return {{}, keptUnread(error)};
    }
    try {
        return {PreferencesFile::decode(
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())),
                std::nullopt};
    } catch (const DecodingError&) {
    }
    try {
        const std::string folder = Paths::parent(path_);
        const std::string keptAs =
            Paths::appending(folder, Files::keepUnreadable(path_, clock_.now(), fs_));
        Files::syncFolder(folder, fs_);
        // TRANSLATORS: {path} is where the unreadable preferences file now is.
        return {{},
                fillIn(translate("Your preferences couldn’t be read, so Kestrune started with "
                                 "default settings. The unreadable file was kept as “{path}”."),
                       {{"path", keptAs}})};
    } catch (const FileError& error) {
        refused_ = true;
        return {{}, keptUnreadNotSetAside(error)};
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

} // namespace kestrune
