#pragma once

#include <optional>
#include <string>

// Where the program reads its translations (the gettext catalogues of po/, laid out as
// share/locale): a test's KESTRUNE_LOCALE_DIR, the build folder's own for a program run where it
// was built, else the installed ones.
namespace kestrune {

struct CatalogueFolders {
    std::optional<std::string> fromEnvironment; // KESTRUNE_LOCALE_DIR, when set and not empty
    std::string program;                        // the running executable's path
    std::optional<std::string> buildFolder;     // known only to a build that may run uninstalled
    std::string installed;
};

std::string chooseCatalogueFolder(const CatalogueFolders& folders);

// The choice for this process.
std::string catalogueFolder();

} // namespace kestrune
