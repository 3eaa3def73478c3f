#include "core/platform/UnreadableFile.h"

#include "core/platform/FileOpening.h"
#include "core/platform/FileStatusReads.h"
#include "core/platform/JsonReader.h"
#include "core/platform/Paths.h"

#include <algorithm>
#include <cerrno>

namespace kestrune::Files {

namespace {

// Enough for any number of failed starts within one second; beyond it the move fails as taken.
constexpr int maxAttempts = 1000;

// The room the JSON parser reads beyond a document (simdjson's padding); with it a store's text
// is parsed where it was read instead of in a copy.
constexpr std::size_t jsonPadding = 64;

// "2026-12-14T09:00:05Z" → "20261214T090005Z": no characters that some file systems refuse.
std::string compactStamp(Date now) {
    std::string stamp = iso8601(now);
    std::erase_if(stamp, [](char c) { return c == '-' || c == ':'; });
    return stamp;
}

std::string withoutJsonExtension(std::string name) {
    constexpr std::string_view extension = ".json";
    if (name.size() > extension.size() && name.ends_with(extension)) {
        name.resize(name.size() - extension.size());
    }
    return name;
}

} // namespace

std::string unreadableSuffix(Date now) {
    return ".unreadable-" + compactStamp(now);
}

std::string keepUnreadable(const std::string& path, Date now, FileSystem& fs) {
    const std::string folder = Paths::parent(path);
    const std::string base =
        withoutJsonExtension(Paths::lastComponent(path)) + unreadableSuffix(now);
    for (int attempt = 1;; ++attempt) {
        const std::string name =
            base + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + ".json";
        try {
            Files::renameNoReplace(path, Paths::appending(folder, name), fs);
            return name;
        } catch (const FileError& error) {
            if (error.code != EEXIST || attempt == maxAttempts) {
                throw;
            }
        }
    }
}

StoreRead readDecodableStore(const std::string& path, std::size_t maxBytes, Date now,
                             FileSystem& fs, FunctionRef<void(std::string& text)> decode) {
    StoreRead read;
    const std::optional<FileStatus> status =
        Files::statusReporting(path, true, "Couldn’t read", fs);
    if (status) {
        read.existed = true;
        // Kept for whoever wants to look at it; a damaged store must not stop what it serves.
        const auto setAside = [&] { read.setAsideName = keepUnreadable(path, now, fs); };
        std::string text;
        try {
            text = readBoundedText(path, maxBytes, jsonPadding, fs);
        } catch (const FileError& error) {
            if (error.code != EFBIG) {
                throw;
            }
            setAside();
        }
        if (!read.setAsideName) {
            try {
                decode(text);
            } catch (const DecodingError&) {
                setAside();
            }
        }
    }
    removeTemporaryFiles(path, fs);
    return read;
}

} // namespace kestrune::Files
