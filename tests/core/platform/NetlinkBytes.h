#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace kestrune {

// Builds netlink messages byte by byte, as the kernel lays them out (host order, 4-byte
// alignment), for parser fixtures.
class NetlinkBytes {
public:
    using Bytes = std::vector<std::uint8_t>;

    template <class T> static Bytes of(const T& value) {
        Bytes bytes(sizeof value);
        std::memcpy(bytes.data(), &value, sizeof value);
        return bytes;
    }
    static Bytes text(const std::string& value, bool terminated = true) {
        Bytes bytes(value.begin(), value.end());
        if (terminated) {
            bytes.push_back(0);
        }
        return bytes;
    }
    static Bytes join(std::initializer_list<Bytes> parts) {
        Bytes bytes;
        for (const Bytes& part : parts) {
            bytes.insert(bytes.end(), part.begin(), part.end());
        }
        return bytes;
    }
    // One attribute, padded to 4 bytes.
    static Bytes attribute(std::uint16_t type, const Bytes& payload) {
        Bytes bytes = of(static_cast<std::uint16_t>(4 + payload.size()));
        const Bytes typeBytes = of(type);
        bytes.insert(bytes.end(), typeBytes.begin(), typeBytes.end());
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        pad(bytes);
        return bytes;
    }

    // Appends one message: a 16-byte header, then the body (fixed header and attributes).
    NetlinkBytes& message(std::uint16_t type, std::uint16_t flags, const Bytes& body) {
        const std::uint32_t length = static_cast<std::uint32_t>(16 + body.size());
        Bytes header =
            join({of(length), of(type), of(flags), of(std::uint32_t{1}), of(std::uint32_t{0})});
        bytes.insert(bytes.end(), header.begin(), header.end());
        bytes.insert(bytes.end(), body.begin(), body.end());
        pad(bytes);
        return *this;
    }

    Bytes bytes;

private:
    static void pad(Bytes& bytes) {
        while (bytes.size() % 4 != 0) {
            bytes.push_back(0);
        }
    }
};

} // namespace kestrune
