#pragma once

#include "core/journal/FolderSize.h"

namespace kestrune {

// The earlier and later measurement of the one folder of a folder-size event, which the
// folder-sizes inspector compares. `after.path` names the folder.
struct FolderEventComparison {
    FolderSize before;
    FolderSize after;

    friend bool operator==(const FolderEventComparison&, const FolderEventComparison&) = default;
};

} // namespace kestrune
