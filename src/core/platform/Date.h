#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// A point in time as seconds since 2001-01-01 00:00:00 UTC. The double is kept exactly as given,
// so a date survives a JSON round trip bit for bit.
struct Date {
    // Seconds between 1970-01-01 and 2001-01-01.
    static constexpr double unixEpochOffset = 978307200.0;

    double secondsSince2001 = 0;

    constexpr Date() = default;
    constexpr explicit Date(double seconds) : secondsSince2001(seconds) {}

    static constexpr Date fromUnix(double unixSeconds) { return Date(unixSeconds - unixEpochOffset); }
    constexpr double unixSeconds() const { return secondsSince2001 + unixEpochOffset; }

    // The platform's "distant past", the first moment of the year 1 in the Julian calendar:
    // earlier than any real date.
    static constexpr Date distantPast() { return Date(-63114076800.0); }
    static constexpr Date distantFuture() { return Date(63113904000.0); }

    constexpr Date addingSeconds(double seconds) const { return Date(secondsSince2001 + seconds); }
    constexpr double secondsSince(Date other) const { return secondsSince2001 - other.secondsSince2001; }

    friend constexpr bool operator==(Date, Date) = default;
    friend constexpr auto operator<=>(Date a, Date b) { return a.secondsSince2001 <=> b.secondsSince2001; }
};

// ISO 8601 in UTC with whole seconds: "2024-03-01T12:00:05Z". Fractions are dropped (floor).
std::string iso8601(Date date);

// Reads "YYYY-MM-DDTHH:MM:SS" with optional fractional seconds, followed by "Z" or a ±hh:mm offset.
// Returns nothing for any other text.
std::optional<Date> parseIso8601(std::string_view text);

} // namespace kestrune
