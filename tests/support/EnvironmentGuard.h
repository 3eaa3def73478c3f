/*
 * Saves a variable's state, changes it, and restores it on destruction, unsetting it if it was
 * unset before. Guards on the same name must end in reverse order.
 */
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace kestrune {

// Sets or clears an environment variable for one scope.
class EnvironmentGuard {
public:
    EnvironmentGuard(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // Copied before apply(), because setenv may invalidate the pointer from getenv.
            previous_ = old;
        }
        apply(value);
    }
    ~EnvironmentGuard() { apply(previous_); }
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

private:
    void apply(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

    // Not copied, so the string must outlive the guard.
    const char* name_;
    std::optional<std::string> previous_;
};

} // namespace kestrune
