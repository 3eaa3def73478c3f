#pragma once

#include "core/activity/SystemActivity.h"
#include "core/platform/Files.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// "system-activity.json": one JSON array of activity records, oldest first. Only the activity
// recorder writes it.
namespace ActivityFile {

constexpr std::string_view fileName = "system-activity.json";
// The file never holds more records than this; the recorder keeps the newest.
constexpr std::size_t recordLimit = 2000;

// The records in the file at path; empty when no file exists there. Anything else that goes wrong
// (an unreadable file, text that is not JSON, one record that fails to decode) throws FileError or
// DecodingError: there is no partial result, and the file is left as it is.
std::vector<SystemActivity> read(const std::string& path, FileSystem& fs = FileSystem::real());

// Replaces the file at path atomically with the records (mode 0600 from creation), creating the
// folder and any missing parents with mode 0700 first. On failure the previous file stays whole;
// on success the temporary files of killed writes are removed.
void write(const std::string& path, const std::vector<SystemActivity>& records,
           FileSystem& fs = FileSystem::real());
// The same with the records already encoded, as encode() gives them.
void write(const std::string& path, std::string_view json, FileSystem& fs = FileSystem::real());

std::vector<SystemActivity> decode(std::string json);
std::string encode(const std::vector<SystemActivity>& records);

} // namespace ActivityFile

} // namespace kestrune
