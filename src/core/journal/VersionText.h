#pragma once

#include <string>
#include <utility>

namespace kestrune {

// A version as shown: a Debian epoch ("8:" in "8:6.9.11.60+dfsg") is left out, as package tools
// show it. Stored versions keep it, so versions still compare in full.
inline std::string withoutEpoch(const std::string& version) {
    // An epoch is a run of digits before the first ":", and a Debian version goes on with a digit.
    std::size_t digits = 0;
    while (digits < version.size() && version[digits] >= '0' && version[digits] <= '9') {
        ++digits;
    }
    if (digits == 0 || digits + 1 >= version.size() || version[digits] != ':' ||
        version[digits + 1] < '0' || version[digits + 1] > '9') {
        return version;
    }
    return version.substr(digits + 1);
}

// Two versions shown side by side ("before → after"): without their epochs, unless only the epochs
// tell them apart, when both are shown in full.
inline std::pair<std::string, std::string> withoutEpochs(const std::string& before,
                                                         const std::string& after) {
    std::pair<std::string, std::string> shown{withoutEpoch(before), withoutEpoch(after)};
    if (shown.first == shown.second && before != after) {
        return {before, after};
    }
    return shown;
}

} // namespace kestrune
