#pragma once

#include "core/activity/MountInfo.h"

#include <string>
#include <vector>

namespace kestrune {

// The mount points a user sees as drives: those inside /media/, /run/media/ or /mnt/ (never those
// folders themselves, never "/"), with no component starting with "." (hidden). Each once, in
// the order first listed.
std::vector<std::string> visibleVolumePaths(const std::vector<MountEntry>& mounts);

} // namespace kestrune
