#pragma once

#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"

#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// The operating-system version and build one capture ran on. On Linux the version is the
// kernel's (major.minor.patch of `uname -r`) and the build is the full kernel release text.
struct OperatingSystemObservation {
    // Three decimal components joined by "."; a patch of 0 is written too ("6.1.0").
    std::string version;
    // Absent when the kernel could not be asked.
    std::optional<std::string> build;

    // Reads the running kernel. Never fails.
    static OperatingSystemObservation collect();

    // The observation for a kernel release text as uname(2) fills it, or for no answer at all.
    // The version is the leading digits of the first three "."-separated components, missing or
    // digitless ones counting as 0 ("5.15" → "5.15.0", "6.8.0-rc1" → "6.8.0"); the build is the
    // text before any NUL byte with invalid UTF-8 replaced by U+FFFD, and absent without an answer.
    static OperatingSystemObservation fromKernelRelease(std::optional<std::string_view> release);

    // "version" alone, or "version (build)" when the build is present (even when empty).
    std::string label() const;

    // True when the versions differ, or both builds are present and differ. A build missing on
    // one side never makes two observations differ, though it makes them unequal.
    bool differs(const OperatingSystemObservation& from) const;

    static OperatingSystemObservation decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    friend bool operator==(const OperatingSystemObservation&,
                           const OperatingSystemObservation&) = default;
};

} // namespace kestrune
