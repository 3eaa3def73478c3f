#pragma once

#include "core/memory/MemoryArchive.h"
#include "core/platform/Clock.h"
#include "core/platform/Error.h"
#include "core/platform/Files.h"
#include "core/platform/FunctionRef.h"
#include "core/platform/JsonReader.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// Reads and writes the memory archive: "memory-history.json", and beside it the folder
// "memory-payloads" that holds the payload (".data") and text (".text") of each clipboard record
// in files named by the SHA-256 of the record's id. Other records keep their content in the JSON.
//
// Its operations run one at a time: each public operation holds the store's lock from start to
// end. Nothing is ever written before a load has succeeded, so a history that could not be read
// is never overwritten. A history whose file was read but does not decode is kept aside instead,
// under a dated name, with the payload folder it names, and a new one starts (see load()).
class MemoryHistoryStore {
public:
    static constexpr std::string_view payloadFolderName = "memory-payloads";
    // The most a payload file may hold: the whole clipboard byte budget.
    static constexpr std::size_t maxBlobBytes = MemoryArchive::maxClipboardBytes;

    // Errors of the store itself; file and decoding errors reach the caller unchanged.
    class StoreError : public Error {
    public:
        enum class Code {
            // The file's version is not 1.
            unsupportedVersion,
            // save() before any load() has succeeded.
            notLoaded,
        };
        explicit StoreError(Code code);
        Code code;
    };

    // Where a load kept a history that it could not decode: paths of the archive file and, when
    // there was one, of its payload folder.
    struct KeptAside {
        std::string file;
        std::optional<std::string> payloads;
    };

    // `url`: the archive file; `clock` dates what is kept aside. Touches no file.
    explicit MemoryHistoryStore(std::string url, FileSystem& fs = FileSystem::real(),
                                const Clock& clock = systemClock());
    MemoryHistoryStore(const MemoryHistoryStore&) = delete;
    MemoryHistoryStore& operator=(const MemoryHistoryStore&) = delete;

    const std::string& url() const { return url_; }

    // The archive with every payload and text read back from its file. Only a missing archive
    // file gives an empty archive (and nothing is created); a file that cannot be examined or
    // read is an error, and so is one that names another version than 1, decodable or not.
    // A file that was read but does not decode would fail every later start too: it is moved
    // aside as "memory-history.unreadable-<UTC date>.json" with its payload folder as
    // "memory-payloads.unreadable-<the same date>" (the folder first, so that a new history
    // never meets the old one's payloads), an empty archive is returned and keptAside() says
    // where they went; a move that a kill cut short is finished under the date it began. A
    // payload folder that is no folder is moved aside under the dated name, so that saves can
    // make one again. A payload file that is missing keeps its record's stored flag and leaves
    // the content absent; so does a payload file that cannot be read, is not a regular file, is
    // larger than maxBlobBytes, is shorter than its record's size or (for a text) is not UTF-8,
    // which payloadIssue() then names. Throws FileError (also when a damaged file cannot be
    // moved aside) or StoreError::unsupportedVersion, changing nothing else on disk; a failed
    // load leaves the store as open or closed for writing as it was.
    MemoryArchive load();
    // What the last load could not read of the payloads, naming the folder and a file; absent
    // when every payload it looked for was read or missing.
    std::optional<std::string> payloadIssue();
    // Where the last load kept the history it could not decode; absent when it decoded.
    std::optional<KeptAside> keptAside();

    // Writes the archive: the data folder (0700, also when it exists) and the payload folder
    // (0700 when created), the payload files not yet on disk (0600), then the JSON (0600), then
    // removes the store's own files (and leftovers of interrupted saves) that the archive no
    // longer names. A record whose stored flag was kept by load() without content keeps its
    // flag and its files. Takes the archive by value: a caller that moves it in copies no
    // payload. Throws StoreError::notLoaded before any successful load; FileError or
    // EncodingError at the first failed step, which leaves the files of the steps before it and
    // the previous JSON in place.
    void save(const MemoryArchive& archive);

private:
    using Names = std::set<std::string, std::less<>>;

    // The payload file name of a record: 64 lower-case hex digits of SHA-256(id), then suffix.
    static std::string blobName(std::string_view id, std::string_view suffix);

    std::string dataFolder() const;
    std::string payloadFolder() const;
    // Reads the archive file streamed, handing its root to `decode`.
    void readDocument(FunctionRef<void(JsonValue& root)> decode);
    MemoryArchive readArchive();
    // The version an archive that does not decode names, read on its own; nothing when even
    // that cannot be read.
    std::optional<std::int64_t> storedVersion();
    // Moves the undecodable archive file and its payload folder aside; throws FileError.
    KeptAside keepAside();
    // Moves a payload folder that is no folder aside; its new path, or nothing when it stays.
    std::optional<std::string> keepPayloadFileAside();
    // Puts the content of a record's payload files back into it. Missing files read as nothing.
    void restoreContent(const std::string& folder, MemoryRecord& record);
    std::optional<Bytes> readBlob(const std::string& folder, const std::string& name);
    // Writes one payload file unless it is known to be on disk; returns its name.
    std::string storeBlob(const std::string& folder, const std::string& id, std::string_view suffix,
                          std::string_view contents);
    bool isRegularFile(const std::string& path);
    void removeUnreferenced(const std::string& folder, const Names& referenced);

    const std::string url_;
    FileSystem& fs_;
    const Clock& clock_;

    std::mutex mutex_;
    bool readable_ = false;
    // Payload files known to be on disk with their content.
    Names savedBlobs_;
    // Paths of the payload files the last load found but could not use.
    std::vector<std::string> unreadablePayloads_;
    // Where the last load moved what it could not use.
    std::optional<KeptAside> keptAside_;
    std::optional<std::string> payloadFolderKeptAs_;
};

} // namespace kestrune
