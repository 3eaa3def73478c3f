#pragma once

#include <string>
#include <string_view>

namespace kestrune::Paths {

// dataHome()/Trash: the user's Trash as the XDG rules place it.
std::string trashFolder();
// True for trashFolder() and for any folder named ".Trash", however the path is written.
bool isTrashFolder(std::string_view path);
// True for trashFolder() alone, written either way or with its links resolved: the Trash whose
// items lie in its "files" folder.
bool isXdgTrash(std::string_view path);

} // namespace kestrune::Paths
