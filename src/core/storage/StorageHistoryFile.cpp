#include "core/storage/StorageHistoryFile.h"

#include "core/platform/Paths.h"
#include "core/platform/UnreadableFile.h"

namespace kestrune {

StorageHistoryFile::StorageHistoryFile(std::string path, FileSystem& fs)
    : path_(std::move(path)), fs_(fs) {}

StorageHistoryFile::Loaded StorageHistoryFile::load(Date now) {
    Loaded loaded;
    // The series start again from the journal when the file is set aside.
    Files::StoreRead read =
        Files::readDecodableStore(path_, maxFileBytes, now, fs_, [&](std::string& text) {
            readJsonDocument(
                text, [&](JsonValue& root) { loaded.history = StorageHistory::decode(root); });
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
