#include "core/journal/OperatingSystemObservation.h"

#include "core/platform/Text.h"

#include <sys/utsname.h>

namespace kestrune {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A run of digits as a decimal number without leading zeros. Kept as text so that no number of
// digits can overflow.
std::string decimalNumber(std::string_view digits) {
    while (digits.size() > 1 && digits.front() == '0') {
        digits.remove_prefix(1);
    }
    return digits.empty() ? std::string("0") : std::string(digits);
}

} // namespace

OperatingSystemObservation
OperatingSystemObservation::fromKernelRelease(std::optional<std::string_view> release) {
    OperatingSystemObservation observation;
    std::string_view text = release.value_or(std::string_view());
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
        text = text.substr(0, nul);
    }

    // Only the leading run of "digits.digits.digits" counts: "6.1.0-18-amd64" is 6.1.0, and a
    // component stops the version at its first non-digit ("6.8-rc1" → 6.8.0).
    std::string version;
    std::string_view rest = text;
    bool more = true;
    for (int index = 0; index < 3; ++index) {
        std::string number = "0";
        if (more) {
            std::size_t digits = 0;
            while (digits < rest.size() && isDigit(rest[digits])) {
                ++digits;
            }
            number = decimalNumber(rest.substr(0, digits));
            rest.remove_prefix(digits);
            more = !rest.empty() && rest.front() == '.' && rest.size() > 1 && isDigit(rest[1]);
            if (more) {
                rest.remove_prefix(1);
            }
        }
        version += (index == 0 ? "" : ".") + number;
    }
    observation.version = version;
    if (release) {
        observation.build = Text::repairedUtf8(text);
    }
    return observation;
}

OperatingSystemObservation OperatingSystemObservation::collect() {
    utsname name{};
    if (uname(&name) != 0) {
        return fromKernelRelease(std::nullopt);
    }
    // The field is NUL-terminated by the kernel; bounding the view keeps a broken one safe.
    return fromKernelRelease(std::string_view(name.release, sizeof(name.release)));
}

std::string OperatingSystemObservation::label() const {
    std::string text = "Linux " + version;
    if (build) {
        text += " (" + *build + ")";
    }
    return text;
}

bool OperatingSystemObservation::differs(const OperatingSystemObservation& from) const {
    if (version != from.version) {
        return true;
    }
    if (!build || !from.build) {
        return false;
    }
    return *build != *from.build;
}

OperatingSystemObservation OperatingSystemObservation::decode(JsonValue& value) {
    OperatingSystemObservation o;
    value.readObject(field("version", o.version), field("build", o.build));
    return o;
}

void OperatingSystemObservation::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("version", version);
    writer.field("build", build);
    writer.endObject();
}

} // namespace kestrune
