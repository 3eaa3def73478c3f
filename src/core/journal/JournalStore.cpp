#include "core/journal/JournalStore.h"

#include "core/platform/FileOpening.h"
#include "core/platform/FileStatusReads.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"
#include "core/platform/Paths.h"
#include "core/platform/Translate.h"
#include "core/platform/Uuid.h"

#include <fcntl.h>
#include <memory>
#include <vector>

namespace kestrune {

namespace {

std::string messageFor(JournalStore::StoreError::Code code) {
    switch (code) {
    case JournalStore::StoreError::Code::unsupportedVersion:
        return translate(
            "This history was saved in a format this version of Kestrune can’t read. Your "
            "existing history has not been modified.");
    case JournalStore::StoreError::Code::refusedAfterFailedLoad:
        return translate(
            "Kestrune couldn’t read your existing history, so it won’t save over it. Your "
            "existing file has not been overwritten.");
    }
    return translate("The history couldn’t be saved.");
}

// Where the backup's copy of the journal is being written. A failure to write it is kept for
// later: the journal's own errors are reported first.
struct JournalCopy {
    int fd;
    std::string path;
    std::optional<FileError> failure;
};

// Decodes the journal while reading it, so that the whole text is never in memory at once: the
// journal can reach hundreds of megabytes. With a copy, every byte read is also written to it,
// so that a backup holds exactly what was read.
Journal readJournal(const std::string& path, FileSystem& fs, std::optional<JournalCopy>& copy) {
    auto reading = [&](auto&& step) {
        try {
            return step();
        } catch (const FileError& error) {
            throw FileError::fromCode(error.code, path, "Couldn’t read");
        }
    };
    OpenFile file(fs, Files::openForReading(path, fs).fd);
    auto read = [&](char* buffer, std::size_t size) {
        const std::size_t count = reading([&] { return fs.read(file.get(), buffer, size); });
        try {
            for (std::size_t written = 0; copy && !copy->failure && written < count;) {
                written += fs.write(copy->fd, buffer + written, count - written);
            }
        } catch (const FileError& error) {
            copy->failure = FileError::fromCode(error.code, copy->path, "Couldn’t save");
        }
        return count;
    };
    Journal journal;
    readJsonStream(read, [&](JsonValue& root) { journal = Journal::decode(root); });
    return journal;
}

// A backup is put together in a folder of this name and a random identifier.
constexpr std::string_view temporaryBackupPrefix = ".pre-v2-";

// The temporary backup folders of loads that were killed before they finished.
void removeBackupLeftovers(const std::string& parent, FileSystem& fs) {
    Files::removeLeftovers(
        parent,
        [](std::string_view name) {
            return name.starts_with(temporaryBackupPrefix) &&
                   Uuid::parse(name.substr(temporaryBackupPrefix.size())).has_value();
        },
        FileKind::directory, fs);
}

// The status of `path`, none only when nothing is there: a file that cannot be examined must not
// be mistaken for no history at all, which the next save would then overwrite.
std::optional<FileStatus> statusAt(const std::string& path, FileSystem& fs,
                                   bool followLinks = true) {
    return Files::statusReporting(path, followLinks, "Couldn’t read", fs);
}

bool existsAt(const std::string& path, FileSystem& fs, bool followLinks = true) {
    return statusAt(path, fs, followLinks).has_value();
}

// Moves a backup folder left without its completion file out of the way, never replacing
// anything: "pre-v2" becomes "pre-v2.incomplete", else "pre-v2.incomplete-2" and so on.
void keepIncompleteBackup(const std::string& folder, FileSystem& fs) {
    constexpr int maxAttempts = 1000;
    for (int attempt = 1;; ++attempt) {
        const std::string aside =
            folder + ".incomplete" + (attempt == 1 ? "" : "-" + std::to_string(attempt));
        try {
            Files::renameNoReplace(folder, aside, fs);
            return;
        } catch (const FileError& error) {
            if (error.code != EEXIST || attempt == maxAttempts) {
                throw;
            }
        }
    }
}

} // namespace

// A backup being put together in a temporary folder beside its final place. The folder is removed
// on every way out unless the backup was moved into place.
struct JournalStore::PendingBackup {
    PendingBackup(std::string parent, std::vector<std::string> createdFolders,
                  std::string temporary, FileSystem& fs)
        : parent(std::move(parent)), createdFolders(std::move(createdFolders)),
          temporary(std::move(temporary)), fs(fs) {}
    PendingBackup(const PendingBackup&) = delete;
    PendingBackup& operator=(const PendingBackup&) = delete;

    // A load that fails leaves no trace: the folders made for the backup go again. Once the
    // backup is in place they are no longer empty and stay.
    ~PendingBackup() {
        journalCopy.reset();
        try {
            Files::removeTree(temporary, fs);
            for (const std::string& created : createdFolders) {
                fs.rmdir(created);
            }
        } catch (const FileError&) {
        }
    }

    std::string parent;
    // Folders above the backup that did not exist before, deepest first.
    std::vector<std::string> createdFolders;
    std::string temporary;
    // A backup folder without its completion file is in the way: it is kept aside when this
    // backup moves into place.
    bool replacesIncomplete = false;
    std::optional<OpenFile> journalCopy;
    std::string journalCopyPath;
    FileSystem& fs;
};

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

    // The backup begins before the read so that it copies the very bytes decoded, but its
    // failures wait: the read, decoding and version errors come first.
    std::unique_ptr<PendingBackup> backup;
    std::optional<FileError> backupFailure;
    try {
        backup = beginBackup(source);
    } catch (const FileError& error) {
        backupFailure = error;
    }
    std::optional<JournalCopy> copy;
    if (backup) {
        copy = JournalCopy{backup->journalCopy->get(), backup->journalCopyPath, std::nullopt};
    }
    Journal journal = readJournal(source, fs_, copy);
    if (journal.schemaVersion != 1) {
        throw StoreError(StoreError::Code::unsupportedVersion);
    }
    if (copy && copy->failure) {
        backupFailure = copy->failure;
    }
    if (backupFailure) {
        throw *backupFailure;
    }
    finishBackup(backup.get(), source);

    if (source != url_) {
        saveLocked(journal);
    } else {
        Files::removeTemporaryFiles(url_, fs_);
    }
    return journal;
}

void JournalStore::saveLocked(const Journal& journal) {
    const std::string folder = Paths::parent(url_);
    if (!folder.empty()) {
        Files::createDirectories(folder, fs_);
    }
    // Encoded straight into the file: a journal can reach hundreds of megabytes.
    Files::writeAtomicallyFrom(
        url_, [&](FunctionRef<void(std::string_view)> write) { encodeJson(journal, write); }, fs_);
    Files::removeTemporaryFiles(url_, fs_);
}

std::unique_ptr<JournalStore::PendingBackup> JournalStore::beginBackup(const std::string& source) {
    if (!backupFolder_) {
        return nullptr;
    }
    const bool present = existsAt(*backupFolder_, fs_, false);
    if (present && existsAt(Paths::appending(*backupFolder_, backupCompletionFileName), fs_)) {
        return nullptr;
    }
    const std::string parent = Paths::parent(*backupFolder_);
    std::vector<std::string> missing;
    for (std::string folder = parent; !folder.empty() && folder != "/" && !existsAt(folder, fs_);
         folder = Paths::parent(folder)) {
        missing.push_back(folder);
    }
    Files::createDirectories(parent, fs_);
    removeBackupLeftovers(parent, fs_);
    const std::string temporaryPath =
        Paths::appending(parent, std::string(temporaryBackupPrefix) + Uuid::random().text());
    auto backup = std::make_unique<PendingBackup>(parent, std::move(missing), temporaryPath, fs_);
    backup->replacesIncomplete = present;
    try {
        fs_.mkdir(temporaryPath, 0700);
    } catch (const FileError& error) {
        throw FileError::fromCode(error.code, temporaryPath, "Couldn’t create the folder");
    }
    const std::string copyPath = Paths::appending(temporaryPath, Paths::lastComponent(source));
    try {
        // The umask may have narrowed the creation modes.
        fs_.chmod(temporaryPath, 0700);
        backup->journalCopyPath = copyPath;
        backup->journalCopy.emplace(
            fs_, fs_.open(copyPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        fs_.fchmod(backup->journalCopy->get(), 0600);
    } catch (const FileError& error) {
        throw FileError::fromCode(error.code, copyPath, "Couldn’t save");
    }
    return backup;
}

void JournalStore::finishBackup(PendingBackup* backup, const std::string& source) {
    if (!backupFolder_) {
        return;
    }
    if (!backup) {
        // The backup is complete already (see beginBackup).
        return;
    }
    const std::string& temporary = backup->temporary;
    const std::string journalName = Paths::lastComponent(source);
    try {
        fs_.fsync(backup->journalCopy->get());
    } catch (const FileError& error) {
        throw FileError::fromCode(error.code, backup->journalCopyPath, "Couldn’t save");
    }
    backup->journalCopy.reset();

    std::vector<std::string> copied{journalName};
    const std::string sourceFolder = Paths::parent(source);
    for (const std::string_view name : {activityFileName, measurementsFileName}) {
        const std::string from = Paths::appending(sourceFolder, name);
        const std::optional<FileStatus> status = statusAt(from, fs_);
        // A FIFO, a device or a folder in its place holds no history to keep (its own store
        // reports it): the journal must not stay unreadable for it.
        if (!status || status->kind != FileKind::regular) {
            continue;
        }
        Files::copyFile(from, Paths::appending(temporary, name), fs_);
        copied.emplace_back(name);
    }
    // Written last and synced with the folder, so a backup that has it holds every copy.
    Files::writeAtomically(Paths::appending(temporary, backupCompletionFileName),
                           encodeJson(copied), fs_);

    if (backup->replacesIncomplete) {
        keepIncompleteBackup(*backupFolder_, fs_);
    }
    Files::renameNoReplace(temporary, *backupFolder_, fs_);
    Files::syncFolder(backup->parent, fs_);
}

} // namespace kestrune
