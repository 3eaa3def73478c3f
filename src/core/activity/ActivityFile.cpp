#include "core/activity/ActivityFile.h"

#include <cerrno>

namespace kestrune::ActivityFile {

namespace {

std::string parentFolder(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

} // namespace

std::vector<SystemActivity> read(const std::string& path, FileSystem& fs) {
    Bytes bytes;
    try {
        bytes = Files::readFile(path, fs);
    } catch (const FileError& error) {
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
    Files::createDirectories(parentFolder(path), fs);
    Files::writeAtomically(path, json, fs);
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
