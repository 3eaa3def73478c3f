#pragma once

#include "core/memory/MemoryArchive.h"
#include "core/platform/Error.h"
#include "core/platform/Files.h"

#include <cstddef>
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
// is never overwritten.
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

    // `url`: the archive file. Touches no file.
    explicit MemoryHistoryStore(std::string url, FileSystem& fs = FileSystem::real());
    MemoryHistoryStore(const MemoryHistoryStore&) = delete;
    MemoryHistoryStore& operator=(const MemoryHistoryStore&) = delete;

    const std::string& url() const { return url_; }

    // The archive with every payload and text read back from its file. Only a missing archive
    // file gives an empty archive (and nothing is created); a file that cannot be examined or
    // read is an error. A payload file that is missing keeps its record's stored flag and
    // leaves the content absent; so does a payload file that cannot be read, is not a regular
    // file, is larger than maxBlobBytes, is shorter than its record's size or (for a text) is not
    // UTF-8, which payloadIssue() then names. Throws FileError, DecodingError or
    // StoreError::unsupportedVersion, changing nothing on disk; a failed load leaves the store as
    // open or closed for writing as it was.
    MemoryArchive load();
    // What the last load could not read of the payloads, naming the folder and a file; absent
    // when every payload it looked for was read or missing.
    std::optional<std::string> payloadIssue();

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
    MemoryArchive readArchive();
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

    std::mutex mutex_;
    bool readable_ = false;
    // Payload files known to be on disk with their content.
    Names savedBlobs_;
    // Paths of the payload files the last load found but could not use.
    std::vector<std::string> unreadablePayloads_;
};

} // namespace kestrune
