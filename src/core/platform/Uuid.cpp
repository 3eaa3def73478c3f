/*
 * Makes, reads, writes and hashes UUIDs held as sixteen raw bytes. Random ones come from OpenSSL's
 * generator, and its failure throws instead of giving a value; parsing and writing share the
 * 36-character 8-4-4-4-12 layout.
 */
#include "core/platform/Uuid.h"

#include "core/platform/Error.h"
#include "core/platform/Hex.h"
#include "core/platform/Translate.h"

#include <cstring>
#include <openssl/rand.h>

namespace kestrune {
namespace {

bool isDashPosition(std::size_t index) {
    return index == 8 || index == 13 || index == 18 || index == 23;
}

} // namespace

Uuid Uuid::random() {
    Uuid uuid;
    if (RAND_bytes(uuid.bytes.data(), static_cast<int>(uuid.bytes.size())) != 1) {
        constexpr const char* unavailable =
            translatable("The system’s random number source is unavailable.");
        throw Error(translate(unavailable), unavailable);
    }
    // The high four bits become 4, the version of random UUIDs, and the next line makes the top
    // two bits of byte 8 the standard variant: 0xFF becomes 0x4F here and 0xBF there.
    uuid.bytes[6] = static_cast<std::uint8_t>((uuid.bytes[6] & 0x0F) | 0x40);
    uuid.bytes[8] = static_cast<std::uint8_t>((uuid.bytes[8] & 0x3F) | 0x80);
    return uuid;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) {
        return std::nullopt;
    }
    Uuid uuid;
    std::size_t byte = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (isDashPosition(i)) {
            if (text[i] != '-') {
                return std::nullopt;
            }
            ++i;
            continue;
        }
        // Each group has an even number of digits, so the last pair starts at index 34 and text[i
        // + 1] stays within the 36 characters.
        const int high = hexDigitValue(text[i]);
        const int low = hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0 || isDashPosition(i + 1)) {
            return std::nullopt;
        }
        uuid.bytes[byte++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    return uuid;
}

std::string Uuid::text() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text.push_back('-');
        }
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return text;
}

} // namespace kestrune

std::size_t std::hash<kestrune::Uuid>::operator()(const kestrune::Uuid& uuid) const noexcept {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    std::memcpy(&high, uuid.bytes.data(), 8);
    std::memcpy(&low, uuid.bytes.data() + 8, 8);
    // The multiplication keeps the halves from being interchangeable: with a plain XOR, any UUID
    // with two equal halves would give 0.
    return std::hash<std::uint64_t>{}(high ^ (low * 0x9E3779B97F4A7C15ULL));
}
