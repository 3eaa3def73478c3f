#pragma once

#include "core/platform/Bytes.h"
#include "core/platform/Date.h"
#include "core/platform/Error.h"
#include "core/platform/FunctionRef.h"
#include "core/platform/JsonReader.h"
#include "core/platform/RawEnum.h"
#include "core/platform/Shared.h"
#include "core/platform/Uuid.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kestrune {

// A value that has no JSON form, such as a number that is not finite.
class EncodingError : public Error {
public:
    explicit EncodingError(const std::string& message) : Error(message) {}
    EncodingError(const std::string& shown, std::string english)
        : Error(shown, std::move(english)) {}
};

class JsonWriter;

// Records encode themselves with `void encode(JsonWriter&) const`.
template <class T>
concept JsonEncodable = requires(const T& value, JsonWriter& writer) {
    value.encode(writer);
};

// Streams compact JSON into one buffer. Keys are written in the order the caller gives them, or
// sorted by code point in `sortedKeys` mode. Texts are written as UTF-8 with invalid sequences
// replaced by U+FFFD, so a file name that is not valid UTF-8 never makes a save fail.
class JsonWriter {
public:
    struct Options {
        bool sortedKeys = false;
        // Writes "/" as "\/", as the platform's JSON writer does by default.
        bool escapeSlash = false;
        JsonDateStrategy dates = JsonDateStrategy::secondsSince2001;
    };

    // The size of the pieces a streaming writer hands out, and of the one buffer it keeps.
    static constexpr std::size_t outputPieceSize = std::size_t{1} << 20;

    JsonWriter() = default;
    explicit JsonWriter(Options options) : options_(options) {}
    // Streams instead of keeping the text: whenever its buffer of outputPieceSize bytes is full,
    // the writer hands the text so far to `output` and starts again; finish() hands out the rest.
    // Memory stays bounded whatever the size of the document. Not with sortedKeys, which needs
    // the whole object at hand; `output` must outlive the writer.
    JsonWriter(Options options, FunctionRef<void(std::string_view text)> output);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(std::string_view key);

    void writeString(std::string_view text);
    void writeInt(std::int64_t value);
    // Shortest round-trip digits. Throws EncodingError for NaN and infinities.
    void writeDouble(double value);
    void writeBool(bool value);
    void writeNull();
    void writeDate(Date date);
    void writeUuid(const Uuid& uuid);
    void writeData(const Bytes& bytes);

    // Writes any type that JsonValue::read can read back.
    template <class T> void write(const T& value);
    // Writes the same text as write(items), encoding a few elements at once on threads of their
    // own: for arrays of large records, whose encoding waits mostly on memory. At most
    // parallelElements encoded elements are held at a time.
    template <class T> void writeInParallel(const std::vector<T>& items);
    static constexpr std::size_t parallelElements = 3;

    // Writes a member; an absent optional writes nothing at all.
    template <class T> void field(std::string_view name, const T& value) {
        if constexpr (IsOptional<T>::value) {
            if (!value) {
                return;
            }
            key(name);
            write(*value);
        } else {
            key(name);
            write(value);
        }
    }

    std::string_view text() const { return std::string_view(buffer_.data(), used_); }
    // The text written so far; the writer is empty afterwards.
    std::string take();
    // A streaming writer hands the text it still holds to its output.
    void finish();

private:
    struct Frame {
        bool isObject = false;
        bool empty = true;
        // Sorted-keys mode: where each member starts in the buffer, and its key.
        std::vector<std::pair<std::string, std::size_t>> members;
    };

    void beforeValue();
    void appendEscaped(std::string_view text);
    // A value already encoded by another writer.
    void writeEncoded(std::string_view json);

    // The output is kept in buffer_[0, used_); the rest of buffer_ is room to write into, so
    // that appending a byte is a store rather than a library call.
    char* room(std::size_t count) {
        if (used_ + count > buffer_.size()) {
            grow(used_ + count);
        }
        char* start = buffer_.data() + used_;
        used_ += count;
        return start;
    }
    void put(char c) { *room(1) = c; }
    void put(std::string_view text) {
        if (!text.empty()) {
            std::memcpy(room(text.size()), text.data(), text.size());
        }
    }
    void grow(std::size_t needed);

    Options options_;
    std::optional<FunctionRef<void(std::string_view)>> output_;
    std::string buffer_;
    std::size_t used_ = 0;
    std::vector<Frame> frames_;
};

// Encodes a value as one compact JSON document.
template <class T> std::string encodeJson(const T& value, JsonWriter::Options options = {}) {
    JsonWriter writer(options);
    writer.write(value);
    return writer.take();
}

// Encodes a value as one compact JSON document handed to `output` in pieces, for documents too
// large to hold twice; see the streaming JsonWriter.
template <class T>
void encodeJson(const T& value, FunctionRef<void(std::string_view text)> output,
                JsonWriter::Options options = {}) {
    JsonWriter writer(options, output);
    writer.write(value);
    writer.finish();
}

// The shortest decimal text that reads back as the same double, in fixed notation, with ".0"
// added to whole values: 1700000000 → "1700000000.0", 0.1 → "0.1". Identifiers are built from it.
std::string shortestDecimal(double value);

template <class T> void JsonWriter::writeInParallel(const std::vector<T>& items) {
    Options elementOptions = options_;
    auto encodeAt = [&items, elementOptions](std::size_t index) {
        return encodeJson(items[index], elementOptions);
    };
    beginArray();
    // The elements in flight, oldest first; each one is written as soon as it is the oldest.
    std::deque<std::future<std::string>> pending;
    std::size_t next = 0;
    while (next < items.size() || !pending.empty()) {
        while (next < items.size() && pending.size() < parallelElements) {
            pending.push_back(std::async(std::launch::async, encodeAt, next++));
        }
        writeEncoded(pending.front().get());
        pending.pop_front();
    }
    endArray();
}

template <class T> void JsonWriter::write(const T& value) {
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view> ||
                  std::is_convertible_v<T, std::string_view>) {
        writeString(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        writeBool(value);
    } else if constexpr (std::is_integral_v<T>) {
        writeInt(static_cast<std::int64_t>(value));
    } else if constexpr (std::is_floating_point_v<T>) {
        writeDouble(static_cast<double>(value));
    } else if constexpr (std::is_same_v<T, Date>) {
        writeDate(value);
    } else if constexpr (std::is_same_v<T, Uuid>) {
        writeUuid(value);
    } else if constexpr (std::is_same_v<T, Bytes>) {
        writeData(value);
    } else if constexpr (RawEnum<T>) {
        writeString(toRaw(value));
    } else if constexpr (IsOptional<T>::value) {
        if (value) {
            write(*value);
        } else {
            writeNull();
        }
    } else if constexpr (IsShared<T>::value) {
        write(*value);
    } else if constexpr (IsVector<T>::value || IsSet<T>::value) {
        beginArray();
        for (const auto& element : value) {
            write(element);
        }
        endArray();
    } else if constexpr (IsTextMap<T>::value) {
        beginObject();
        for (const auto& [name, element] : value) {
            key(name);
            write(element);
        }
        endObject();
    } else {
        static_assert(JsonEncodable<T>, "type has no JSON form");
        value.encode(*this);
    }
}

} // namespace kestrune
