#include "core/journal/JournalStore.h"

#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"
#include "core/platform/Paths.h"
#include "core/platform/Uuid.h"

#include <fcntl.h>
#include <vector>

namespace kestrune {

namespace {

std::string_view messageFor(JournalStore::StoreError::Code code) {
    switch (code) {
    case JournalStore::StoreError::Code::unsupportedVersion:
        return "This history was saved in a format this version of Kestrune can’t read. Your "
               "existing history has not been modified.";
    case JournalStore::StoreError::Code::refusedAfterFailedLoad:
        return "Kestrune couldn’t read your existing history, so it won’t save over it. Your "
               "existing file has not been overwritten.";
    }
    return "The history couldn’t be saved.";
}

// Closes the descriptor on every way out.
class OpenFile {
public:
    OpenFile(FileSystem& fs, int fd) : fs_(fs), fd_(fd) {}
    ~OpenFile() {
        try {
            fs_.close(fd_);
        } catch (const FileError&) {
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int get() const { return fd_; }

private:
    FileSystem& fs_;
    int fd_;
};

// Decodes the journal while reading it, so that the whole text is never in memory at once: the
// journal can reach hundreds of megabytes.
Journal readJournal(const std::string& path, FileSystem& fs) {
    Journal journal;
    try {
        OpenFile file(fs, fs.open(path, O_RDONLY | O_CLOEXEC));
        if (fs.fstat(file.get()).kind == FileKind::directory) {
            throw FileError::fromCode(EISDIR, path, "Couldn’t read");
        }
        readJsonStream(
            [&](char* buffer, std::size_t size) { return fs.read(file.get(), buffer, size); },
            [&](JsonValue& root) { journal = Journal::decode(root); });
    } catch (const FileError& error) {
        throw FileError::fromCode(error.code, path, "Couldn’t read");
    }
    return journal;
}

bool existsAt(const std::string& path, FileSystem& fs, bool followLinks = true) {
    // Only a missing file counts as absent: a file that cannot be examined must not be mistaken
    // for no history at all, which the next save would then overwrite.
    try {
        return fs.status(path, followLinks).has_value();
    } catch (const FileError& error) {
        throw FileError::fromCode(error.code, path, "Couldn’t read");
    }
}

// Removes a temporary folder on every way out, ignoring failures to do so.
class TemporaryFolder {
public:
    TemporaryFolder(std::string path, FileSystem& fs) : path_(std::move(path)), fs_(fs) {}
    ~TemporaryFolder() {
        try {
            Files::removeTree(path_, fs_);
        } catch (const FileError&) {
        }
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    FileSystem& fs_;
};

} // namespace

JournalStore::StoreError::StoreError(Code code)
    : Error(std::string(messageFor(code))), code(code) {}

JournalStore::JournalStore(std::string url, std::optional<std::string> legacyURL,
                           std::optional<std::string> backupFolder, FileSystem& fs)
    : url_(std::move(url)), legacyURL_(std::move(legacyURL)),
      backupFolder_(std::move(backupFolder)), fs_(fs) {}

Journal JournalStore::load() {
    const std::lock_guard lock(mutex_);
    try {
        Journal journal = loadLocked();
        lastLoadFailed_ = false;
        return journal;
    } catch (...) {
        lastLoadFailed_ = true;
        throw;
    }
}

void JournalStore::save(const Journal& journal) {
    const std::lock_guard lock(mutex_);
    if (lastLoadFailed_) {
        throw StoreError(StoreError::Code::refusedAfterFailedLoad);
    }
    saveLocked(journal);
}

Journal JournalStore::loadLocked() {
    std::string source;
    if (existsAt(url_, fs_)) {
        source = url_;
    } else if (legacyURL_ && existsAt(*legacyURL_, fs_)) {
        source = *legacyURL_;
    } else {
        return Journal{};
    }

    Journal journal = readJournal(source, fs_);
    if (journal.schemaVersion != 1) {
        throw StoreError(StoreError::Code::unsupportedVersion);
    }
    preservePreUpgradeHistory(source);

    if (source != url_) {
        saveLocked(journal);
    }
    return journal;
}

void JournalStore::saveLocked(const Journal& journal) {
    const std::string folder = Paths::parent(url_);
    if (!folder.empty()) {
        Files::createDirectories(folder, fs_);
    }
    Files::writeAtomically(url_, encodeJson(journal), fs_);
}

void JournalStore::preservePreUpgradeHistory(const std::string& source) {
    if (!backupFolder_) {
        return;
    }
    const std::string& backup = *backupFolder_;
    if (existsAt(backup, fs_, false)) {
        if (existsAt(Paths::appending(backup, backupCompletionFileName), fs_)) {
            return;
        }
        throw FileError(incompleteBackupCode, backup,
                        "The pre-v2 history backup is incomplete. Your existing history has not "
                        "been modified.");
    }

    const std::string parent = Paths::parent(backup);
    Files::createDirectories(parent, fs_);
    const std::string temporaryPath = Paths::appending(parent, ".pre-v2-" + Uuid::random().text());
    try {
        fs_.mkdir(temporaryPath, 0700);
    } catch (const FileError& error) {
        throw FileError::fromCode(error.code, temporaryPath, "Couldn’t create the folder");
    }
    const TemporaryFolder temporary(temporaryPath, fs_);
    try {
        // The umask may have narrowed the creation mode.
        fs_.chmod(temporary.path(), 0700);
    } catch (const FileError& error) {
        throw FileError::fromCode(error.code, temporaryPath, "Couldn’t create the folder");
    }

    const std::string sourceFolder = Paths::parent(source);
    const std::string journalName = Paths::lastComponent(source);
    std::vector<std::string> copied;
    // The store's lock keeps this system from changing the journal between reading and copying.
    Files::copyFile(source, Paths::appending(temporary.path(), journalName), fs_);
    copied.push_back(journalName);
    for (const std::string_view name : {activityFileName, measurementsFileName}) {
        const std::string from = Paths::appending(sourceFolder, name);
        if (!existsAt(from, fs_)) {
            continue;
        }
        Files::copyFile(from, Paths::appending(temporary.path(), name), fs_);
        copied.emplace_back(name);
    }
    // Written last and synced with the folder, so a backup that has it holds every copy.
    Files::writeAtomically(Paths::appending(temporary.path(), backupCompletionFileName),
                           encodeJson(copied), fs_);

    Files::renameNoReplace(temporary.path(), backup, fs_);
    Files::syncFolder(parent, fs_);
}

} // namespace kestrune
