#pragma once

#include <string>
#include <vector>

namespace kestrune {

// The names under which folders are listed together, told apart the way file managers do: each
// folder goes by its last component, and folders sharing it by the shortest run of their last
// components that no other folder of the list ends with ("Client 1/build", "Client 10/build").
// A folder whose whole path is the end of another's is named by its whole path, with the home
// folder written "~". Names are joined with "/"; the result is in the order of `paths`. Equal
// paths get equal names.
std::vector<std::string> distinguishingNames(const std::vector<std::string>& paths,
                                             const std::string& home);

} // namespace kestrune
