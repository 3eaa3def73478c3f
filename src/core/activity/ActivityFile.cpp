/*
 * Moves activity records between memory and their JSON file. read() passes the file's bytes to
 * decode(), and the record form of write() goes through encode() to the text form, which does the
 * disk work.
 */
#include "core/activity/ActivityFile.h"

#include "core/platform/Paths.h"

#include <cerrno>

namespace kestrune::ActivityFile {

std::vector<SystemActivity> read(const std::string& path, FileSystem& fs) {
    Bytes bytes;
    try {
        bytes = Files::readFile(path, fs);
    } catch (const FileError& error) {
        // Only a missing file means no records yet; other errors go on to the caller, who could
        // not otherwise tell them from an empty list.
        if (error.code == ENOENT) {
            return {};
        }
        throw;
    }
    return decode(std::string(bytes.begin(), bytes.end()));
}

void write(const std::string& path, const std::vector<SystemActivity>& records, FileSystem& fs) {
    write(path, encode(records), fs);
}

void write(const std::string& path, std::string_view json, FileSystem& fs) {
    // A bare file name lives in the current folder, which exists.
    if (const std::string folder = Paths::parent(path); !folder.empty()) {
        Files::createDirectories(folder, fs);
    }
    Files::writeAtomically(path, json, fs);
    // Reached only when the write did not throw.
    Files::removeTemporaryFiles(path, fs);
}

std::vector<SystemActivity> decode(std::string json) {
    std::vector<SystemActivity> records;
    readJsonDocument(json,
                     [&](JsonValue& root) { records = root.read<std::vector<SystemActivity>>(); });
    return records;
}

std::string encode(const std::vector<SystemActivity>& records) {
    return encodeJson(records);
}

} // namespace kestrune::ActivityFile
