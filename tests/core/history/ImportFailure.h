#pragma once

#include "core/history/InstallationHistory.h"

#include <gtest/gtest.h>

#include <functional>

namespace kestrune {

// The code of the import error that `action` throws; a test failure when it throws none.
inline InstallationHistory::ImportError::Code importFailure(const std::function<void()>& action) {
    try {
        action();
    } catch (const InstallationHistory::ImportError& error) {
        return error.code;
    }
    ADD_FAILURE() << "no import error";
    return InstallationHistory::ImportError::Code::reportFailed;
}

// The names of the preview's records, in order.
inline std::vector<std::string> recordNames(const InstallationPreview& preview) {
    std::vector<std::string> names;
    for (const InstallationRecord& record : preview.records) {
        names.push_back(record.name);
    }
    return names;
}

} // namespace kestrune
