#pragma once

#include "core/platform/Files.h"

#include <optional>
#include <string>
#include <string_view>

// A path's status where its read may fail. The status is only ever returned, never assigned to
// an optional across a call that throws: GCC 12 at -O2 drops the empty start of an optional
// assigned in a `try` whose call throws, and the code after the `catch` then reads what the same
// place held before, the status of an earlier path.
namespace kestrune::Files {

// Nullopt when there is none or it cannot be examined (any error).
std::optional<FileStatus> statusIfReadable(const std::string& path, bool followLinks,
                                           FileSystem& fs = FileSystem::real());

// Nullopt only when the path is not there; any other failure is thrown as FileError naming path
// under action ("Couldn’t read").
std::optional<FileStatus> statusReporting(const std::string& path, bool followLinks,
                                          std::string_view action,
                                          FileSystem& fs = FileSystem::real());

} // namespace kestrune::Files
