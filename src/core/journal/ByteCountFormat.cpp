#include "core/journal/ByteCountFormat.h"

#include "core/platform/Text.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include <array>
#include <optional>
#include <unordered_map>

namespace kestrune {

namespace {

struct Unit {
    const char* name;
    std::uint64_t size;
    int fractionDigits;
};

constexpr std::array<Unit, 6> units = {{
    {"KB", 1'000ULL, 0},
    {"MB", 1'000'000ULL, 1},
    {"GB", 1'000'000'000ULL, 2},
    {"TB", 1'000'000'000'000ULL, 2},
    {"PB", 1'000'000'000'000'000ULL, 2},
    {"EB", 1'000'000'000'000'000'000ULL, 2},
}};

constexpr std::uint64_t powerOfTen(int exponent) {
    std::uint64_t value = 1;
    for (int i = 0; i < exponent; ++i) {
        value *= 10;
    }
    return value;
}

// Formatters are costly to build; each thread keeps one for the locale it last saw, with the
// texts it made: byte counts come down to a few thousand decimal texts (at most three integer
// digits and the unit's fraction), and a list of file sizes formats the same ones again and again.
struct LocalizedNumbers {
    static constexpr std::size_t kept = 4096;
    std::optional<std::string> localeId;
    icu::number::LocalizedNumberFormatter formatter;
    std::unordered_map<std::string, std::string> made;
};

LocalizedNumbers& numbersFor(const std::string& localeId) {
    thread_local LocalizedNumbers cache;
    if (cache.localeId != localeId) {
        const icu::Locale locale = localeId.empty() ? icu::Locale::getDefault()
                                                    : icu::Locale::createFromName(localeId.c_str());
        cache.formatter = icu::number::NumberFormatter::withLocale(locale)
                              .precision(icu::number::Precision::unlimited())
                              .grouping(UNUM_GROUPING_AUTO);
        cache.localeId = localeId;
        cache.made.clear();
    }
    return cache;
}

// Formats an exact decimal text such as "-1.5" with the locale's symbols.
std::string localizedNumber(const std::string& decimal) {
    LocalizedNumbers& numbers = numbersFor(Text::locale());
    if (const auto known = numbers.made.find(decimal); known != numbers.made.end()) {
        return known->second;
    }
    UErrorCode status = U_ZERO_ERROR;
    const auto formatted = numbers.formatter.formatDecimal(decimal.c_str(), status);
    icu::UnicodeString text = formatted.toString(status);
    if (U_FAILURE(status)) {
        return decimal;
    }
    std::string result;
    text.toUTF8String(result);
    if (numbers.made.size() >= LocalizedNumbers::kept) {
        numbers.made.clear();
    }
    numbers.made.emplace(decimal, result);
    return result;
}

// `scaled` in units of 10^-digits as a plain decimal text without trailing fraction zeros.
std::string decimalText(bool negative, std::uint64_t scaled, int digits) {
    const std::uint64_t divisor = powerOfTen(digits);
    std::string text = (negative ? "-" : "") + std::to_string(scaled / divisor);
    if (digits > 0) {
        std::string fraction = std::to_string(scaled % divisor);
        fraction.insert(0, static_cast<std::size_t>(digits) - fraction.size(), '0');
        while (!fraction.empty() && fraction.back() == '0') {
            fraction.pop_back();
        }
        if (!fraction.empty()) {
            text += "." + fraction;
        }
    }
    return text;
}

// English writes the decimal text as it is: at most three integer digits, so no grouping, and
// the minus and separator en_US has, whatever locale the process runs in.
std::string formatMagnitude(bool negative, std::uint64_t magnitude, EventWording wording) {
    if (magnitude == 0) {
        return wording.translate("Zero KB");
    }
    const auto number = [&](std::uint64_t scaled, int digits) {
        const std::string decimal = decimalText(negative, scaled, digits);
        return wording.isShown() ? localizedNumber(decimal) : decimal;
    };
    if (magnitude < units[0].size) {
        // TRANSLATORS: {count} is a number of bytes below 1,000, as "512".
        return fillIn(wording.translatePlural("{count} byte", "{count} bytes", magnitude),
                      {{"count", number(magnitude, 0)}});
    }
    std::size_t index = 0;
    while (index + 1 < units.size() && magnitude >= units[index + 1].size) {
        ++index;
    }
    // Integer rounding, half away from zero, so that 1,150,000 bytes is 1.2 MB exactly.
    for (;; ++index) {
        const Unit& unit = units[index];
        const std::uint64_t step = unit.size / powerOfTen(unit.fractionDigits);
        std::uint64_t scaled = magnitude / step;
        if (magnitude % step >= step - magnitude % step) {
            ++scaled;
        }
        if (scaled >= 1000 * powerOfTen(unit.fractionDigits) && index + 1 < units.size()) {
            continue;
        }
        return number(scaled, unit.fractionDigits) + " " + unit.name;
    }
}

} // namespace

std::string byteString(std::int64_t bytes, EventWording wording) {
    const bool negative = bytes < 0;
    // Negating in unsigned arithmetic gives 2^63 for the most negative value without overflow.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(bytes) : static_cast<std::uint64_t>(bytes);
    return formatMagnitude(negative, magnitude, wording);
}

std::string signedBytes(std::int64_t bytes, EventWording wording) {
    if (bytes >= 0) {
        return "+" + formatMagnitude(false, static_cast<std::uint64_t>(bytes), wording);
    }
    return "\u2212" + formatMagnitude(false, 0 - static_cast<std::uint64_t>(bytes), wording);
}

} // namespace kestrune
