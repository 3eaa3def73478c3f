#pragma once

#include "core/platform/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kestrune {

class JsonValue;
class JsonWriter;

// Bytes that never change once made, shared by every copy: copying a record that holds a large
// payload costs a reference count, not the payload. Reads like `const Bytes&`; the JSON form is
// that of Bytes (Base64 text).
class SharedBytes {
public:
    SharedBytes() = default;
    SharedBytes(Bytes bytes) // NOLINT(google-explicit-constructor): stands for Bytes
        : bytes_(std::make_shared<const Bytes>(std::move(bytes))) {}

    const Bytes& bytes() const { return bytes_ ? *bytes_ : none(); }
    operator const Bytes&() const { return bytes(); } // NOLINT(google-explicit-constructor)

    std::size_t size() const { return bytes().size(); }
    bool empty() const { return bytes().empty(); }
    const std::uint8_t* data() const { return bytes().data(); }
    Bytes::const_iterator begin() const { return bytes().begin(); }
    Bytes::const_iterator end() const { return bytes().end(); }

    static SharedBytes decode(JsonValue& value);
    void encode(JsonWriter& writer) const;

    // Equal bytes, whether shared or not; shared ones are not compared byte by byte.
    friend bool operator==(const SharedBytes& a, const SharedBytes& b) {
        return a.bytes_ == b.bytes_ || a.bytes() == b.bytes();
    }

private:
    static const Bytes& none() {
        static const Bytes empty;
        return empty;
    }

    std::shared_ptr<const Bytes> bytes_;
};

} // namespace kestrune
