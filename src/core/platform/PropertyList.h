#pragma once

#include "core/platform/Bytes.h"
#include "core/platform/Date.h"
#include "core/platform/Error.h"

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace kestrune {

// Containers nested deeper than this make a property list unreadable, whatever its format, so that
// a hostile file cannot exhaust the stack.
inline constexpr int maxPropertyListDepth = 512;

enum class PlistKind { dictionary, array, text, integer, real, boolean, date, data };

// One value of a property list. Booleans, integers and reals stay distinct kinds.
struct PlistValue {
    using Dictionary = std::map<std::string, PlistValue>;
    using Array = std::vector<PlistValue>;

    // An empty dictionary.
    PlistValue() = default;
    PlistValue(Dictionary value) : storage(std::move(value)) {}
    PlistValue(Array value) : storage(std::move(value)) {}
    PlistValue(std::string value) : storage(std::move(value)) {}
    PlistValue(const char* value) : storage(std::string(value)) {}
    PlistValue(bool value) : storage(value) {}
    template <std::integral T>
    requires(!std::same_as<T, bool> && (std::is_signed_v<T> || sizeof(T) < 8)) PlistValue(T value)
        : storage(static_cast<std::int64_t>(value)) {}
    PlistValue(double value) : storage(value) {}
    PlistValue(Date value) : storage(value) {}
    PlistValue(Bytes value) : storage(std::move(value)) {}

    PlistKind kind() const { return static_cast<PlistKind>(storage.index()); }

    bool isDictionary() const { return kind() == PlistKind::dictionary; }
    bool isArray() const { return kind() == PlistKind::array; }
    bool isText() const { return kind() == PlistKind::text; }
    bool isInteger() const { return kind() == PlistKind::integer; }
    bool isReal() const { return kind() == PlistKind::real; }
    bool isBoolean() const { return kind() == PlistKind::boolean; }
    bool isDate() const { return kind() == PlistKind::date; }
    bool isData() const { return kind() == PlistKind::data; }

    // Each accessor gives nothing (nullptr or nullopt) when the value is of another kind.
    const Dictionary* dictionary() const { return std::get_if<Dictionary>(&storage); }
    const Array* array() const { return std::get_if<Array>(&storage); }
    const std::string* text() const { return std::get_if<std::string>(&storage); }
    const Bytes* data() const { return std::get_if<Bytes>(&storage); }
    std::optional<std::int64_t> integer() const;
    std::optional<double> real() const;
    std::optional<bool> boolean() const;
    std::optional<Date> date() const;

    // An integer or a real as a double; a Boolean is not a number here.
    std::optional<double> number() const;

    // The value under `key` when this is a dictionary holding it.
    const PlistValue* find(const std::string& key) const;

    friend bool operator==(const PlistValue&, const PlistValue&) = default;

private:
    // The order of the alternatives follows PlistKind.
    std::variant<Dictionary, Array, std::string, std::int64_t, double, bool, Date, Bytes> storage;
};

class PropertyListError : public Error {
public:
    using Error::Error;
};

// Reads a binary ("bplist00"), XML or old-style text property list; the format is recognised from
// the first bytes. Text may be UTF-8 (with or without byte-order mark) or UTF-16 with a byte-order
// mark. Throws PropertyListError for empty, malformed or too deeply nested input, a scalar whose
// text does not parse included.
//
// A value the reader cannot represent is left out where it stands, its key or array element
// dropped, rather than making the whole file unreadable: a value of an unsupported kind (a binary
// UID) and a date beyond the XML and binary readers' range of about 68 years around 2001. Those
// readers keep microseconds of a date; an integer above the signed 64-bit range comes back as a
// real.
PlistValue parsePropertyList(const Bytes& bytes);

} // namespace kestrune
