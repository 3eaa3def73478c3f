#pragma once

#include "core/activity/SystemActivity.h"

#include <vector>

namespace kestrune {

// The kinds of the records, in order.
inline std::vector<SystemActivity::Kind> kindsOf(const std::vector<SystemActivity>& records) {
    std::vector<SystemActivity::Kind> kinds;
    for (const SystemActivity& record : records) {
        kinds.push_back(record.kind);
    }
    return kinds;
}

} // namespace kestrune
