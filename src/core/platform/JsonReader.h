#pragma once

#include "core/platform/Bytes.h"
#include "core/platform/Date.h"
#include "core/platform/Error.h"
#include "core/platform/FunctionRef.h"
#include "core/platform/RawEnum.h"
#include "core/platform/Shared.h"
#include "core/platform/Uuid.h"

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace kestrune {

// How dates appear in a document: numbers of seconds since 2001 (the stores) or ISO 8601 texts
// (the export).
enum class JsonDateStrategy { secondsSince2001, iso8601 };

// A document that cannot be decoded. `debugDescription` is the reason alone; what() adds where in
// the document it happened.
class DecodingError : public Error {
public:
    enum class Kind { keyNotFound, valueNotFound, typeMismatch, dataCorrupted };

    DecodingError(Kind kind, std::string path, std::string debugDescription);

    Kind kind;
    std::string path;
    std::string debugDescription;
};

class JsonValue;

template <class T> struct JsonField {
    std::string_view key;
    T& target;
};

// Binds a key to a record field for JsonValue::readObject. A field of type std::optional<U> is
// optional (missing or null leaves it absent); any other type is required.
template <class T> JsonField<T> field(std::string_view key, T& target) {
    return JsonField<T>{key, target};
}

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};

// Records decode themselves with `static T decode(JsonValue&)`.
template <class T>
concept JsonDecodable = requires(JsonValue& value) {
    { T::decode(value) } -> std::same_as<T>;
};

// One value of a document being read in a single forward pass. A value can be read once; reading
// consumes it. Every read checks the document's conventions and throws DecodingError naming the
// key path on any mismatch.
class JsonValue {
public:
    struct Impl;
    explicit JsonValue(Impl& impl) : impl_(&impl) {}
    JsonValue(const JsonValue&) = delete;
    JsonValue& operator=(const JsonValue&) = delete;

    // True (and the null consumed) when the value is null.
    bool isNull();

    std::string readString();
    std::int64_t readInt64();
    double readDouble();
    bool readBool();
    Date readDate();
    Uuid readUuid();
    Bytes readData();

    void forEachElement(FunctionRef<void(JsonValue&)> element);
    // The same, telling `count` first how many elements follow when that is known without
    // reading them (it is not for an array read as a stream).
    void forEachElement(FunctionRef<void(std::size_t count)> count,
                        FunctionRef<void(JsonValue&)> element);
    void forEachField(FunctionRef<void(std::string_view key, JsonValue&)> member);
    // For objects whose meaning depends on which keys they hold: hands every key to `key` before
    // any value is read, then walks the object as forEachField does. A key written with escapes
    // reaches only `member`.
    void forEachFieldKeysFirst(FunctionRef<void(std::string_view key)> key,
                               FunctionRef<void(std::string_view key, JsonValue&)> member);

    // Reads an object into bound fields in one pass: unknown keys are skipped, a required key that
    // is missing or null fails, an optional one that is missing or null stays absent.
    template <class... T> void readObject(JsonField<T>... fields);

    // Reads any supported type: texts, integers, doubles, Booleans, Date, Uuid, Bytes, raw-value
    // enumerations, records with decode(), and vectors, sets, text-keyed maps and optionals of
    // them.
    template <class T> T read();

    // Fails with a value-not-found error when the value is null.
    void failIfNull();
    // Fails with a data-corrupted error at this value's path.
    [[noreturn]] void fail(const std::string& debugDescription) const;
    [[noreturn]] void failMissingKey(std::string_view key) const;
    std::string path() const;
    JsonDateStrategy dateStrategy() const;

private:
    // The value to read from: for a value of a streamed document, its text parsed on demand.
    Impl& target();
    template <class T> void readField(T& target);
    std::int64_t readIntegerIn(std::int64_t lowest, std::int64_t highest);

    Impl* impl_;
};

// Parses `json` and hands its root value (an object or an array) to `root`. Copies the text into a
// padded buffer unless `json` comes from a std::string that can be padded in place.
void readJsonDocument(std::string_view json, FunctionRef<void(JsonValue&)> root,
                      JsonDateStrategy dates = JsonDateStrategy::secondsSince2001);
// Same, without a copy: `buffer` gets spare capacity for the parser's padding.
void readJsonDocument(std::string& buffer, FunctionRef<void(JsonValue&)> root,
                      JsonDateStrategy dates = JsonDateStrategy::secondsSince2001);

// Reads a document piece by piece from `read`, which fills the buffer it is given and returns
// how many bytes it wrote, 0 at the end. Objects are walked member by member and each element of
// an array is parsed on its own, so memory holds the text of one element at a time rather than
// the whole document: meant for large files whose root is an object of arrays. The same rules
// apply as for readJsonDocument, and errors name the same paths. Exceptions of `read` pass through.
void readJsonStream(FunctionRef<std::size_t(char* buffer, std::size_t size)> read,
                    FunctionRef<void(JsonValue&)> root,
                    JsonDateStrategy dates = JsonDateStrategy::secondsSince2001);

template <class T>
T decodeJson(std::string_view json, JsonDateStrategy dates = JsonDateStrategy::secondsSince2001) {
    std::optional<T> result;
    readJsonDocument(
        json, [&](JsonValue& root) { result.emplace(root.read<T>()); }, dates);
    return std::move(*result);
}

// --- template definitions -----------------------------------------------------------------------

template <class T> void JsonValue::readField(T& target) {
    if constexpr (IsOptional<T>::value) {
        if (isNull()) {
            target.reset();
        } else {
            target.emplace(read<typename T::value_type>());
        }
    } else {
        failIfNull();
        target = read<T>();
    }
}

template <class... T> void JsonValue::readObject(JsonField<T>... fields) {
    constexpr std::size_t count = sizeof...(T);
    const std::array<std::string_view, count> keys{fields.key...};
    std::tuple<JsonField<T>&...> bindings{fields...};
    std::array<bool, count> seen{};
    // Documents are written in field order, so the search starts after the last key found.
    std::size_t next = 0;
    forEachField([&](std::string_view key, JsonValue& value) {
        for (std::size_t step = 0; step < count; ++step) {
            const std::size_t index = next + step < count ? next + step : next + step - count;
            if (keys[index] == key) {
                [&]<std::size_t... I>(std::index_sequence<I...>) {
                    ((I == index ? value.readField(std::get<I>(bindings).target) : void()), ...);
                }
                (std::index_sequence_for<T...>{});
                seen[index] = true;
                next = index + 1 < count ? index + 1 : 0;
                return;
            }
        }
    });
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        auto checkRequired = [&](std::size_t index, auto& binding) {
            using Field = std::remove_cvref_t<decltype(binding.target)>;
            if (!IsOptional<Field>::value && !seen[index]) {
                failMissingKey(binding.key);
            }
        };
        (checkRequired(I, std::get<I>(bindings)), ...);
    }
    (std::index_sequence_for<T...>{});
}

template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type {};
template <class T> struct IsSet : std::false_type {};
template <class T> struct IsSet<std::set<T>> : std::true_type {};
template <class T> struct IsTextMap : std::false_type {};
template <class T> struct IsTextMap<std::map<std::string, T>> : std::true_type {};

template <class T> T JsonValue::read() {
    if constexpr (std::is_same_v<T, std::string>) {
        return readString();
    } else if constexpr (std::is_same_v<T, bool>) {
        return readBool();
    } else if constexpr (std::is_integral_v<T>) {
        return static_cast<T>(
            readIntegerIn(std::numeric_limits<T>::min(),
                          static_cast<std::int64_t>(std::numeric_limits<T>::max())));
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(readDouble());
    } else if constexpr (std::is_same_v<T, Date>) {
        return readDate();
    } else if constexpr (std::is_same_v<T, Uuid>) {
        return readUuid();
    } else if constexpr (std::is_same_v<T, Bytes>) {
        return readData();
    } else if constexpr (RawEnum<T>) {
        const std::string raw = readString();
        if (auto value = fromRaw<T>(raw)) {
            return *value;
        }
        fail("Cannot initialize value from invalid String value " + raw);
    } else if constexpr (IsOptional<T>::value) {
        if (isNull()) {
            return std::nullopt;
        }
        return read<typename T::value_type>();
    } else if constexpr (IsShared<T>::value) {
        return T(read<typename T::element_type>());
    } else if constexpr (IsVector<T>::value) {
        T result;
        forEachElement([&](std::size_t count) { result.reserve(count); },
                       [&](JsonValue& element) {
                           if constexpr (IsOptional<typename T::value_type>::value) {
                               result.push_back(element.read<typename T::value_type>());
                           } else {
                               element.failIfNull();
                               result.push_back(element.read<typename T::value_type>());
                           }
                       });
        return result;
    } else if constexpr (IsSet<T>::value) {
        T result;
        forEachElement([&](JsonValue& element) {
            typename T::value_type item{};
            element.readField(item);
            result.insert(result.end(), std::move(item));
        });
        return result;
    } else if constexpr (IsTextMap<T>::value) {
        T result;
        forEachField([&](std::string_view key, JsonValue& member) {
            typename T::mapped_type item{};
            member.readField(item);
            // Writers emit keys in order, so the end is the right place almost always.
            result.insert_or_assign(result.end(), std::string(key), std::move(item));
        });
        return result;
    } else {
        static_assert(JsonDecodable<T>, "type has no JSON form");
        return T::decode(*this);
    }
}

} // namespace kestrune
