#pragma once

#include "core/journal/FolderSize.h"

namespace kestrune {

// The before and after measurement of the one folder the folder-sizes inspector compares. Kept
// with the window until the inspector that reads it lands.
struct FolderEventComparison {
    FolderSize before;
    FolderSize after;

    friend bool operator==(const FolderEventComparison&, const FolderEventComparison&) = default;
};

} // namespace kestrune
