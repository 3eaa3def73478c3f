#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

namespace kestrune {

// Base of every error the system throws. what() is the text shown to the user, in their
// language; english() is the same in English, for what is stored or logged.
class Error : public std::runtime_error {
public:
    // A message that reads the same in every language.
    explicit Error(const std::string& message) : std::runtime_error(message), english_(message) {}
    Error(const std::string& shown, std::string english)
        : std::runtime_error(shown), english_(std::move(english)) {}

    const std::string& english() const noexcept { return english_; }

private:
    std::string english_;
};

// A failure's message for a store or a log: an Error's English, any other exception's what().
inline std::string englishMessage(const std::exception& failure) {
    if (const auto* error = dynamic_cast<const Error*>(&failure)) {
        return error->english();
    }
    return failure.what();
}

} // namespace kestrune
