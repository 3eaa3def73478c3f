/*
 * Converts preference values to and from JSON, wrapping each value in an object whose single field
 * names its kind, such as {"integer": 5}. Decoding walks the root object and lets readValue() open
 * each wrapper and readKind() read its content; the two call each other for lists and
 * dictionaries. Encoding mirrors this through writeValue(), so the kind names in both directions
 * must stay the same.
 */
#include "core/platform/PreferencesFile.h"

#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"

#include <optional>

namespace kestrune {
namespace {

// Declared ahead because readKind() needs it for nested elements.
PreferenceValue readValue(JsonValue& json);

PreferenceValue readKind(std::string_view kind, JsonValue& json) {
    if (kind == "bool") {
        return {json.readBool()};
    }
    if (kind == "integer") {
        return {json.readInt64()};
    }
    if (kind == "double") {
        return {json.readDouble()};
    }
    if (kind == "text") {
        return {json.readString()};
    }
    if (kind == "data") {
        return {json.readData()};
    }
    if (kind == "date") {
        return {json.readDate()};
    }
    if (kind == "list") {
        PreferenceValue::List list;
        json.forEachElement([&](JsonValue& element) { list.push_back(readValue(element)); });
        return {std::move(list)};
    }
    if (kind == "dictionary") {
        PreferenceValue::Dictionary dictionary;
        json.forEachField([&](std::string_view key, JsonValue& member) {
            // Should the same key be handed over twice, the later value replaces the earlier one.
            dictionary.insert_or_assign(std::string(key), readValue(member));
        });
        return {std::move(dictionary)};
    }
    // No return follows, so this function relies on fail() not returning.
    json.fail("Unknown kind of setting \"" + std::string(kind) + "\".");
}

PreferenceValue readValue(JsonValue& json) {
    std::optional<PreferenceValue> result;
    json.forEachField([&](std::string_view kind, JsonValue& member) {
        // Tested before the second field is read, so a wrapper such as {"bool": true, "integer":
        // 1} is refused instead of one of its values winning.
        if (result) {
            json.fail("A setting holds more than one value.");
        }
        result = readKind(kind, member);
    });
    // Reached with result unset when the wrapper is an empty object.
    if (!result) {
        json.fail("A setting holds no value.");
    }
    return std::move(*result);
}

// The kind follows the type held, not the number's look: a double of 3 is written under "double"
// and so comes back as a double. Nested elements get wrappers of their own, as in {"list":
// [{"bool": true}, {"integer": 5}]}.
void writeValue(JsonWriter& writer, const PreferenceValue& value) {
    writer.beginObject();
    std::visit(
        [&](const auto& held) {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, bool>) {
                writer.field("bool", held);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                writer.field("integer", held);
            } else if constexpr (std::is_same_v<T, double>) {
                writer.field("double", held);
            } else if constexpr (std::is_same_v<T, std::string>) {
                writer.field("text", held);
            } else if constexpr (std::is_same_v<T, Bytes>) {
                writer.field("data", held);
            } else if constexpr (std::is_same_v<T, Date>) {
                writer.field("date", held);
            } else if constexpr (std::is_same_v<T, PreferenceValue::List>) {
                writer.key("list");
                writer.beginArray();
                for (const PreferenceValue& element : held) {
                    writeValue(writer, element);
                }
                writer.endArray();
            } else {
                // This last branch takes whatever type the tests above do not name. A new
                // alternative in PreferenceValue needs its own branch before it, and a matching
                // kind in readKind().
                writer.key("dictionary");
                writer.beginObject();
                for (const auto& [key, element] : held) {
                    writer.key(key);
                    writeValue(writer, element);
                }
                writer.endObject();
            }
        },
        value.value);
    writer.endObject();
}

} // namespace

namespace PreferencesFile {

PreferenceValues decode(std::string_view json) {
    PreferenceValues values;
    readJsonDocument(json, [&](JsonValue& root) {
        root.forEachField([&](std::string_view key, JsonValue& member) {
            // Top-level keys are plain setting names; only their values carry a kind.
            values.insert_or_assign(std::string(key), readValue(member));
        });
    });
    return values;
}

std::string encode(const PreferenceValues& values) {
    JsonWriter writer;
    writer.beginObject();
    for (const auto& [key, value] : values) {
        writer.key(key);
        writeValue(writer, value);
    }
    writer.endObject();
    return writer.take();
}

} // namespace PreferencesFile

} // namespace kestrune
