#include "core/storage/StorageHistoryFile.h"

#include "core/platform/Paths.h"
#include "core/platform/Translate.h"
#include "core/platform/UnreadableFile.h"

namespace kestrune {

namespace {

// Whether a text that does not decode is the file of a later version, whose format may differ in
// anything but its version.
bool isOfLaterVersion(std::string_view text) {
    std::int64_t version = 0;
    try {
        readJsonDocument(text,
                         [&](JsonValue& root) { root.readObject(field("version", version)); });
    } catch (const DecodingError&) {
        return false;
    }
    return version > StorageHistory::version;
}

} // namespace

namespace {
constexpr const char* laterVersion =
    translatable("The storage history was saved in a format this version of Kestrune can’t read. "
                 "The file has not been modified.");
} // namespace

StorageHistoryFile::LaterVersionError::LaterVersionError()
    : Error(translate(laterVersion), laterVersion) {}

StorageHistoryFile::StorageHistoryFile(std::string path, FileSystem& fs)
    : path_(std::move(path)), fs_(fs) {}

StorageHistoryFile::Loaded StorageHistoryFile::load(Date now) {
    Loaded loaded;
    // The series start again from the journal when the file is set aside.
    Files::StoreRead read =
        Files::readDecodableStore(path_, maxFileBytes, now, fs_, [&](std::string& text) {
            try {
                readJsonDocument(
                    text, [&](JsonValue& root) { loaded.history = StorageHistory::decode(root); });
            } catch (const DecodingError&) {
                if (isOfLaterVersion(text)) {
                    throw LaterVersionError();
                }
                throw;
            }
        });
    loaded.existed = read.existed;
    loaded.setAsideName = std::move(read.setAsideName);
    return loaded;
}

void StorageHistoryFile::save(const StorageHistory& history) {
    const std::string json = encodeStorageHistory(history);
    const std::string folder = Paths::parent(path_);
    if (!folder.empty()) {
        Files::createDirectories(folder, fs_);
    }
    Files::writeAtomically(path_, json, fs_);
}

} // namespace kestrune
