#include "core/memory/MemoryHistoryStore.h"

#include "core/platform/FileOpening.h"
#include "core/platform/FileStatusReads.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"
#include "core/platform/Paths.h"
#include "core/platform/Sha256.h"
#include "core/platform/Text.h"
#include "core/platform/Translate.h"
#include "core/platform/UnreadableFile.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <unordered_map>

namespace kestrune {

namespace {

constexpr std::string_view payloadSuffix = ".data";
constexpr std::string_view textSuffix = ".text";
constexpr std::size_t digestDigits = 64;
// Enough for any number of damaged starts within one second.
constexpr int maxAsideAttempts = 1000;

std::string messageFor(MemoryHistoryStore::StoreError::Code code) {
    switch (code) {
    case MemoryHistoryStore::StoreError::Code::unsupportedVersion:
        return translate(
            "The memory history was saved in a format this version of Kestrune can’t read. "
            "The file has not been modified.");
    case MemoryHistoryStore::StoreError::Code::notLoaded:
        return translate(
            "Kestrune hasn’t read the existing memory history, so it won’t save over it.");
    }
    return translate("The memory history couldn’t be saved.");
}

// A name the store gives its payload files: 64 lower-case hex digits, then ".data" or ".text".
bool isBlobName(std::string_view name) {
    if (name.size() != digestDigits + payloadSuffix.size()) {
        return false;
    }
    const std::string_view digits = name.substr(0, digestDigits);
    const std::string_view suffix = name.substr(digestDigits);
    return (suffix == payloadSuffix || suffix == textSuffix) &&
           std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace

MemoryHistoryStore::StoreError::StoreError(Code code)
    : Error(std::string(messageFor(code))), code(code) {}

MemoryHistoryStore::MemoryHistoryStore(std::string url, FileSystem& fs, const Clock& clock)
    : url_(std::move(url)), fs_(fs), clock_(clock) {}

std::string MemoryHistoryStore::blobName(std::string_view id, std::string_view suffix) {
    std::string name = sha256Hex(id);
    name += suffix;
    return name;
}

std::string MemoryHistoryStore::dataFolder() const {
    const std::string folder = Paths::parent(url_);
    return folder.empty() ? "." : folder;
}

std::string MemoryHistoryStore::payloadFolder() const {
    return Paths::appending(dataFolder(), payloadFolderName);
}

MemoryArchive MemoryHistoryStore::load() {
    const std::lock_guard lock(mutex_);
    // Only a file that is not there means no history yet: one that cannot be examined must not
    // open the store over a history it never read.
    const std::optional<FileStatus> status =
        Files::statusReporting(url_, true, "Couldn’t read", fs_);
    unreadablePayloads_.clear();
    keptAside_.reset();
    payloadFolderKeptAs_.reset();
    // A save cut short by a kill or by the quit's time limit leaves its file behind; a run that
    // quits again before it saves must not keep it.
    Files::removeTemporaryFiles(url_, fs_);
    if (!status) {
        readable_ = true;
        return MemoryArchive{};
    }
    MemoryArchive archive;
    try {
        archive = readArchive();
    } catch (const DecodingError&) {
        // A newer version's archive is not damage: it stays for that version to read.
        if (const auto version = storedVersion(); version && *version != 1) {
            throw StoreError(StoreError::Code::unsupportedVersion);
        }
        // Every later start would meet the same bytes and stay off: keep them aside, with the
        // payloads they name, and start a new history.
        keptAside_ = keepAside();
        savedBlobs_.clear();
        readable_ = true;
        return MemoryArchive{};
    }
    if (archive.version != 1) {
        throw StoreError(StoreError::Code::unsupportedVersion);
    }
    const std::string folder = payloadFolder();
    // A payload folder replaced by a file reads as if every payload were missing, and no save
    // could make the folder: it goes aside, and the issue says so.
    try {
        const std::optional<FileStatus> found = fs_.status(folder, true);
        if (found && found->kind != FileKind::directory) {
            payloadFolderKeptAs_ = keepPayloadFileAside();
            if (!payloadFolderKeptAs_) {
                unreadablePayloads_.push_back(folder);
            }
        }
    } catch (const FileError&) {
        unreadablePayloads_.push_back(folder);
    }
    for (MemoryRecord& record : archive.records) {
        restoreContent(folder, record);
    }
    readable_ = true;
    return archive;
}

void MemoryHistoryStore::readDocument(FunctionRef<void(JsonValue& root)> decode) {
    OpenFile file(fs_, Files::openForReading(url_, fs_).fd);
    // Streamed: it takes half the time of parsing the whole text at once.
    readJsonStream(
        [&](char* buffer, std::size_t size) {
            try {
                return fs_.read(file.get(), buffer, size);
            } catch (const FileError& error) {
                throw FileError::fromCode(error.code, url_, "Couldn’t read");
            }
        },
        decode);
}

MemoryArchive MemoryHistoryStore::readArchive() {
    MemoryArchive archive;
    readDocument([&](JsonValue& root) { archive = MemoryArchive::decode(root); });
    return archive;
}

std::optional<std::int64_t> MemoryHistoryStore::storedVersion() {
    std::int64_t version = 0;
    try {
        readDocument([&](JsonValue& root) { root.readObject(field("version", version)); });
    } catch (const DecodingError&) {
        return std::nullopt;
    }
    return version;
}

namespace {

// "memory-payloads.unreadable-20261214T090005Z" → ".unreadable-20261214T090005Z".
std::optional<std::string> asideSuffix(std::string_view name, std::string_view base,
                                       std::string_view extension) {
    if (!name.starts_with(base) || !name.ends_with(extension) ||
        name.size() <= base.size() + extension.size()) {
        return std::nullopt;
    }
    const std::string_view suffix =
        name.substr(base.size(), name.size() - base.size() - extension.size());
    if (!suffix.starts_with(".unreadable-")) {
        return std::nullopt;
    }
    return std::string(suffix);
}

} // namespace

MemoryHistoryStore::KeptAside MemoryHistoryStore::keepAside() {
    const std::string data = dataFolder();
    const std::string payloads = payloadFolder();
    std::string fileBase = Paths::lastComponent(url_);
    if (fileBase.ends_with(".json")) {
        fileBase.resize(fileBase.size() - 5);
    }
    const auto fileAside = [&](const std::string& suffix) {
        return Paths::appending(data, fileBase + suffix + ".json");
    };
    const auto payloadsAside = [&](const std::string& suffix) { return payloads + suffix; };
    const auto present = [&](const std::string& path) {
        return fs_.status(path, false).has_value();
    };
    const bool hasPayloads = present(payloads);
    std::optional<std::string> suffix;
    if (!hasPayloads) {
        // A move that a kill cut short left the payload folder aside without its file: the file
        // joins it under the same date.
        for (const std::string& name : fs_.list(data)) {
            const auto found = asideSuffix(name, payloadFolderName, "");
            if (found && !present(fileAside(*found))) {
                suffix = found;
                break;
            }
        }
    }
    if (!suffix) {
        const std::string stamp = Files::unreadableSuffix(clock_.now());
        for (int attempt = 1; !suffix; ++attempt) {
            std::string candidate = stamp + (attempt == 1 ? "" : "-" + std::to_string(attempt));
            if (!present(fileAside(candidate)) && !present(payloadsAside(candidate))) {
                suffix = std::move(candidate);
            } else if (attempt == maxAsideAttempts) {
                throw FileError::fromCode(EEXIST, fileAside(candidate), "Couldn’t keep aside as");
            }
        }
        // The folder first: a kill before the file's move leaves the damaged file where it was,
        // so no new history starts beside the old payloads (its first save would remove them).
        if (hasPayloads) {
            Files::renameNoReplace(payloads, payloadsAside(*suffix), fs_);
        }
    }
    KeptAside kept{fileAside(*suffix), std::nullopt};
    if (present(payloadsAside(*suffix))) {
        kept.payloads = payloadsAside(*suffix);
    }
    Files::renameNoReplace(url_, kept.file, fs_);
    Files::syncFolder(data, fs_);
    return kept;
}

std::optional<std::string> MemoryHistoryStore::keepPayloadFileAside() {
    const std::string stamp = Files::unreadableSuffix(clock_.now());
    for (int attempt = 1; attempt <= maxAsideAttempts; ++attempt) {
        const std::string aside =
            payloadFolder() + stamp + (attempt == 1 ? "" : "-" + std::to_string(attempt));
        try {
            Files::renameNoReplace(payloadFolder(), aside, fs_);
            Files::syncFolder(dataFolder(), fs_);
            return aside;
        } catch (const FileError& error) {
            if (error.code != EEXIST) {
                return std::nullopt;
            }
        }
    }
    return std::nullopt;
}

std::optional<MemoryHistoryStore::KeptAside> MemoryHistoryStore::keptAside() {
    const std::lock_guard lock(mutex_);
    return keptAside_;
}

std::optional<Bytes> MemoryHistoryStore::readBlob(const std::string& folder,
                                                  const std::string& name) {
    const std::string path = Paths::appending(folder, name);
    try {
        return Files::readBounded(path, maxBlobBytes, fs_);
    } catch (const FileError& error) {
        // One lost clip must not stop the whole history: a payload that cannot be read counts as
        // missing, its file is kept, and a file put back is read next time.
        if (error.code != ENOENT) {
            unreadablePayloads_.push_back(path);
        }
        return std::nullopt;
    }
}

void MemoryHistoryStore::restoreContent(const std::string& folder, MemoryRecord& record) {
    if (record.payloadStored == true) {
        std::string name = blobName(record.id, payloadSuffix);
        std::optional<Bytes> payload = readBlob(folder, name);
        // A payload shorter than the record says was cut off: its bytes would paste as a broken
        // image.
        if (payload && record.bytes && static_cast<std::int64_t>(payload->size()) < *record.bytes) {
            unreadablePayloads_.push_back(Paths::appending(folder, name));
            payload.reset();
        }
        if (payload) {
            record.payload = std::move(*payload);
            record.payloadStored.reset();
            savedBlobs_.insert(std::move(name));
        }
    }
    if (record.textStored == true) {
        std::string name = blobName(record.id, textSuffix);
        std::optional<Bytes> text = readBlob(folder, name);
        if (text && !Text::isValidUtf8(asText(*text))) {
            unreadablePayloads_.push_back(Paths::appending(folder, name));
            text.reset();
        }
        if (text) {
            record.text = std::string(asText(*text));
            record.textStored.reset();
            savedBlobs_.insert(std::move(name));
        }
    }
}

std::optional<std::string> MemoryHistoryStore::payloadIssue() {
    const std::lock_guard lock(mutex_);
    if (payloadFolderKeptAs_) {
        // TRANSLATORS: {folder} is a folder's path; {kept} the path it was moved to.
        return fillIn(translate("“{folder}” was not a folder, so it was kept as “{kept}” and a new "
                                "one was made. Copied items are shown without their contents."),
                      {{"folder", payloadFolder()}, {"kept", *payloadFolderKeptAs_}});
    }
    if (unreadablePayloads_.empty()) {
        return std::nullopt;
    }
    const std::string& first = unreadablePayloads_.front();
    const std::size_t others = unreadablePayloads_.size() - 1;
    if (others == 0) {
        // TRANSLATORS: {folder} is a folder's path; {file} a file's name in it.
        return fillIn(translate("Some copied items couldn’t be read from “{folder}”, so they are "
                                "shown without their contents. Their files have not been "
                                "overwritten. The first is “{file}”."),
                      {{"folder", payloadFolder()}, {"file", Paths::lastComponent(first)}});
    }
    // TRANSLATORS: {folder} is a folder's path; {file} a file's name in it; {count} how many
    // other files could not be read.
    return fillIn(translatePlural("Some copied items couldn’t be read from “{folder}”, so they are "
                                  "shown without their contents. Their files have not been "
                                  "overwritten. The first is “{file}” ({count} other).",
                                  "Some copied items couldn’t be read from “{folder}”, so they are "
                                  "shown without their contents. Their files have not been "
                                  "overwritten. The first is “{file}” ({count} others).",
                                  others),
                  {{"folder", payloadFolder()},
                   {"file", Paths::lastComponent(first)},
                   {"count", std::to_string(others)}});
}

namespace {

// The archive as saved: clipboard contents stand in their own files, the rest as it is. Only the
// clipboard records are copied (without their contents), so a save holds no second archive.
struct SavedArchive {
    const MemoryArchive& archive;
    // The saved form of each clipboard record, by its index; other records are saved as they are.
    std::unordered_map<std::size_t, MemoryRecord> replaced;

    void encode(JsonWriter& writer) const {
        writer.beginObject();
        writer.field("version", archive.version);
        writer.key("records");
        writer.beginArray();
        for (std::size_t i = 0; i < archive.records.size(); ++i) {
            const auto saved = replaced.find(i);
            writer.write(saved != replaced.end() ? saved->second : archive.records[i]);
        }
        writer.endArray();
        writer.field("fileHistoryStarted", archive.fileHistoryStarted);
        writer.endObject();
    }
};

// A record without its clipboard contents, copied field by field so that the contents are not.
MemoryRecord withoutContents(const MemoryRecord& record) {
    MemoryRecord copy;
    copy.id = record.id;
    copy.kind = record.kind;
    copy.timestamp = record.timestamp;
    copy.title = record.title;
    copy.path = record.path;
    copy.appName = record.appName;
    copy.appID = record.appID;
    copy.bytes = record.bytes;
    copy.sourceURL = record.sourceURL;
    copy.duration = record.duration;
    copy.contentType = record.contentType;
    copy.payloadStored = record.payloadStored;
    copy.textStored = record.textStored;
    copy.pasteboardType = record.pasteboardType;
    copy.pinned = record.pinned;
    copy.lastOpened = record.lastOpened;
    copy.observedAt = record.observedAt;
    return copy;
}

} // namespace

void MemoryHistoryStore::save(const MemoryArchive& archive) {
    const std::lock_guard lock(mutex_);
    if (!readable_) {
        throw StoreError(StoreError::Code::notLoaded);
    }
    const std::string data = dataFolder();
    Files::createDirectories(data, fs_);
    fs_.chmod(data, 0700);
    const std::string folder = payloadFolder();
    Files::createDirectories(folder, fs_);

    // Files written now or known on disk, and files named by records whose content was missing
    // at load: those are kept, so that a file put back is found again.
    Names written;
    Names referenced;
    SavedArchive saved{archive, {}};
    for (std::size_t i = 0; i < archive.records.size(); ++i) {
        const MemoryRecord& record = archive.records[i];
        const bool clipboard = record.kind == MemoryRecord::Kind::clipboard;
        const bool storesPayload = clipboard && record.payload;
        const bool storesText = clipboard && record.text;
        if (storesPayload || storesText) {
            MemoryRecord copy = withoutContents(record);
            if (!storesPayload) {
                copy.payload = record.payload;
            }
            if (!storesText) {
                copy.text = record.text;
            }
            saved.replaced.emplace(i, std::move(copy));
        }
        if (storesPayload) {
            written.insert(storeBlob(folder, record.id, payloadSuffix, asText(*record.payload)));
            saved.replaced.at(i).payloadStored = true;
        } else if (record.payloadStored == true && !record.payload) {
            referenced.insert(blobName(record.id, payloadSuffix));
        }
        if (storesText) {
            written.insert(storeBlob(folder, record.id, textSuffix, *record.text));
            saved.replaced.at(i).textStored = true;
        } else if (record.textStored == true && !record.text) {
            referenced.insert(blobName(record.id, textSuffix));
        }
    }
    Files::writeAtomically(url_, encodeJson(saved), fs_);

    referenced.insert(written.begin(), written.end());
    removeUnreferenced(folder, referenced);
    savedBlobs_ = std::move(written);
}

std::string MemoryHistoryStore::storeBlob(const std::string& folder, const std::string& id,
                                          std::string_view suffix, std::string_view contents) {
    std::string name = blobName(id, suffix);
    const std::string path = Paths::appending(folder, name);
    // A file's content never changes under its name, but the file may have been deleted.
    if (savedBlobs_.contains(name) && isRegularFile(path)) {
        return name;
    }
    Files::writeAtomically(path, contents, fs_);
    return name;
}

bool MemoryHistoryStore::isRegularFile(const std::string& path) {
    try {
        const std::optional<FileStatus> status = fs_.status(path, false);
        return status && status->kind == FileKind::regular;
    } catch (const FileError& error) {
        throw FileError::fromCode(error.code, path, "Couldn’t examine");
    }
}

void MemoryHistoryStore::removeUnreferenced(const std::string& folder, const Names& referenced) {
    bool hidden = false;
    for (const std::string& name : fs_.list(folder)) {
        hidden = hidden || name.starts_with('.');
        if (referenced.contains(name) || !isBlobName(name)) {
            continue;
        }
        const std::string path = Paths::appending(folder, name);
        // Only files of the store's own making go; whatever else a person put there stays.
        if (!isRegularFile(path)) {
            continue;
        }
        try {
            fs_.unlink(path);
        } catch (const FileError& error) {
            if (error.code != ENOENT) {
                throw;
            }
        }
    }
    // What saves that were killed midway left behind: hidden files, which are rare, so the folder
    // is listed again only when it holds any.
    if (hidden) {
        Files::removeTemporaryFilesIn(
            folder, [](std::string_view name) { return isBlobName(name); }, fs_);
    }
    Files::removeTemporaryFiles(url_, fs_);
}

} // namespace kestrune
