#pragma once

#include "core/journal/SizesByName.h"

namespace kestrune {

// Logical size of each regular file lying directly in a folder, by file name.
using FileSizes = SizesByName;

} // namespace kestrune
