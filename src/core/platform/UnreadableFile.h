#pragma once

#include "core/platform/Date.h"
#include "core/platform/Files.h"
#include "core/platform/FunctionRef.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune::Files {

// Moves a stored file whose bytes were read but do not decode out of the way, so that the store
// can start afresh without losing it: "system-activity.json" becomes
// "system-activity.unreadable-YYYYMMDDTHHMMSSZ.json" (`now` in UTC) in the same folder, or
// "...Z-2.json", "...Z-3.json" and so on when that name is taken. Nothing is ever replaced.
// Returns the new name (without the folder). Throws FileError when the file cannot be moved, and
// the file then stays where it is.
std::string keepUnreadable(const std::string& path, Date now, FileSystem& fs = FileSystem::real());

// The part keepUnreadable puts before the extension: ".unreadable-YYYYMMDDTHHMMSSZ" (`now` in UTC),
// for stores that keep several things aside under one date.
std::string unreadableSuffix(Date now);

// What readDecodableStore found.
struct StoreRead {
    // Whether there was a file.
    bool existed = false;
    // The name the file was kept under when it did not decode (keepUnreadable).
    std::optional<std::string> setAsideName;
};

// Reads a store's file of at most `maxBytes` and hands its text to `decode`, with room beyond it
// for the JSON parser's padding (readJsonDocument of a std::string reads it where it lies). A file
// that cannot be read (a FIFO or a device in its place included) throws FileError and is left
// alone; one that is larger, or that `decode` refuses with a DecodingError, is kept aside
// (keepUnreadable), and a failure to move it throws FileError. Nothing is handed on without a
// file. Afterwards, temporary files that interrupted saves left behind are removed.
StoreRead readDecodableStore(const std::string& path, std::size_t maxBytes, Date now,
                             FileSystem& fs, FunctionRef<void(std::string& text)> decode);

} // namespace kestrune::Files
