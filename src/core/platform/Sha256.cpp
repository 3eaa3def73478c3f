/*
 * Computes SHA-256 digests with OpenSSL's one-shot EVP_Digest and writes them out as hexadecimal
 * text. The overloads for string views and Bytes share digestOf and hexOf, so equal bytes give
 * equal results whichever type holds them.
 */
#include "core/platform/Sha256.h"

#include "core/platform/Error.h"
#include "core/platform/Translate.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace kestrune {

namespace {

Sha256Digest digestOf(const void* data, std::size_t size) {
    Sha256Digest digest{};
    unsigned int length = 0;
    // A length other than the array's 32 bytes counts as a failure too, so a partly filled digest
    // is not returned.
    if (EVP_Digest(data, size, digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != digest.size()) {
        constexpr const char* unavailable = translatable("SHA-256 is unavailable");
        throw Error(translate(unavailable), unavailable);
    }
    return digest;
}

std::string hexOf(const Sha256Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(digest.size() * 2, '0');
    for (std::size_t i = 0; i < digest.size(); ++i) {
        // The high four bits come first: 0xA7 becomes 'a', then '7'.
        text[2 * i] = digits[digest[i] >> 4];
        text[2 * i + 1] = digits[digest[i] & 0x0F];
    }
    return text;
}

} // namespace

void prepareDigestsWithoutExitCleanup() {
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}

Sha256Digest sha256(std::string_view bytes) {
    return digestOf(bytes.data(), bytes.size());
}

Sha256Digest sha256(const Bytes& bytes) {
    return digestOf(bytes.data(), bytes.size());
}

std::string sha256Hex(std::string_view bytes) {
    return hexOf(sha256(bytes));
}

std::string sha256Hex(const Bytes& bytes) {
    return hexOf(sha256(bytes));
}

} // namespace kestrune
