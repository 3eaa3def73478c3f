#pragma once

#include <stdexcept>
#include <string>

namespace kestrune {

// Base of every error the system throws. what() is the text shown to the user.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

} // namespace kestrune
