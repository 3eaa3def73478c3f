#pragma once

#include "core/platform/Translate.h"

#include <exception>
#include <string>

namespace kestrune {

// The text of a thrown failure, for the messages that end in it.
inline std::string describeFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return translate("Unknown error.");
    }
}

} // namespace kestrune
