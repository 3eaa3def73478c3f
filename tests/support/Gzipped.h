#pragma once

#include "core/platform/Bytes.h"

#include <string_view>

namespace kestrune {

// The text compressed as one gzip member, as gzip(1) and logrotate write it.
Bytes gzipped(std::string_view text);

} // namespace kestrune
