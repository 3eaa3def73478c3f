#pragma once

#include "core/platform/Bytes.h"

#include <optional>
#include <string>

// Remembered folders. Linux has no file-system bookmarks and no sandbox scopes, so a bookmark is
// the folder's path, encoded with a marker that says what the bytes are. Such a bookmark never
// goes stale and opens nothing.
namespace kestrune::Bookmarks {

Bytes make(const std::string& path);

// The path a bookmark names; nothing for bytes that are not a bookmark or name no absolute path.
std::optional<std::string> resolve(const Bytes& bookmark);

} // namespace kestrune::Bookmarks
