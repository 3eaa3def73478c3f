#pragma once

#include "core/platform/Date.h"
#include "core/platform/Files.h"

#include <string>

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

} // namespace kestrune::Files
