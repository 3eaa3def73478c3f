#include "core/platform/JsonReader.h"

#include <cmath>
#include <simdjson.h>

namespace kestrune {

namespace ondemand = simdjson::ondemand;

namespace {

// One step of the path from the root to a value; lives on the stack of the reading call.
struct PathNode {
    const PathNode* parent = nullptr;
    std::string_view key;
    std::size_t index = 0;
    bool isIndex = false;
};

std::string pathText(const PathNode* node) {
    std::vector<const PathNode*> steps;
    for (; node != nullptr; node = node->parent) {
        steps.push_back(node);
    }
    std::string text;
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        if ((*step)->isIndex) {
            text.push_back('[');
            text.append(std::to_string((*step)->index));
            text.push_back(']');
        } else {
            if (!text.empty()) {
                text += ".";
            }
            text += (*step)->key;
        }
    }
    return text;
}

const char* typeName(ondemand::json_type type) {
    switch (type) {
    case ondemand::json_type::array:
        return "an array";
    case ondemand::json_type::object:
        return "an object";
    case ondemand::json_type::number:
        return "a number";
    case ondemand::json_type::string:
        return "a string";
    case ondemand::json_type::boolean:
        return "a Boolean";
    case ondemand::json_type::null:
        return "null";
    }
    return "an unknown value";
}

std::string describe(DecodingError::Kind kind, const std::string& path,
                     const std::string& debugDescription) {
    const std::string where = path.empty() ? "the top level" : "“" + path + "”";
    switch (kind) {
    case DecodingError::Kind::keyNotFound:
        return "The data couldn’t be read because it is missing: " + debugDescription +
               " (at " + where + ")";
    case DecodingError::Kind::valueNotFound:
        return "The data couldn’t be read because it is missing: " + debugDescription + " (at " +
               where + ")";
    case DecodingError::Kind::typeMismatch:
    case DecodingError::Kind::dataCorrupted:
        break;
    }
    return "The data couldn’t be read because it isn’t in the correct format: " +
           debugDescription + " (at " + where + ")";
}

} // namespace

DecodingError::DecodingError(Kind kind, std::string path, std::string debugDescription)
    : Error(describe(kind, path, debugDescription)), kind(kind), path(std::move(path)),
      debugDescription(std::move(debugDescription)) {}

struct JsonValue::Impl {
    ondemand::value value;
    PathNode node;
    JsonDateStrategy dates;
};

namespace {

[[noreturn]] void throwInvalidDocument(simdjson::error_code error) {
    throw DecodingError(DecodingError::Kind::dataCorrupted, "",
                        std::string("The given data was not valid JSON. ") +
                            simdjson::error_message(error));
}

[[noreturn]] void throwMismatch(JsonValue::Impl& impl, const char* expected) {
    ondemand::json_type actual{};
    if (const auto error = impl.value.type().get(actual); error != simdjson::SUCCESS) {
        throwInvalidDocument(error);
    }
    throw DecodingError(DecodingError::Kind::typeMismatch, pathText(&impl.node),
                        std::string("Expected to decode ") + expected + " but found " +
                            typeName(actual) + " instead.");
}

// A read that failed because the value has another type is a mismatch at its path; any other
// failure means the document itself is broken.
void check(simdjson::error_code error, JsonValue::Impl& impl, const char* expected) {
    if (error == simdjson::INCORRECT_TYPE) {
        throwMismatch(impl, expected);
    }
    if (error != simdjson::SUCCESS) {
        throwInvalidDocument(error);
    }
}

} // namespace

bool JsonValue::isNull() {
    bool null = false;
    if (impl_->value.is_null().get(null) != simdjson::SUCCESS) {
        return false;
    }
    return null;
}

std::string JsonValue::readString() {
    std::string_view text;
    check(impl_->value.get_string().get(text), *impl_, "a string");
    return std::string(text);
}

std::int64_t JsonValue::readInt64() {
    return readIntegerIn(std::numeric_limits<std::int64_t>::min(),
                         std::numeric_limits<std::int64_t>::max());
}

std::int64_t JsonValue::readIntegerIn(std::int64_t lowest, std::int64_t highest) {
    std::int64_t integer = 0;
    const std::string_view token = impl_->value.raw_json_token();
    const auto error = impl_->value.get_int64().get(integer);
    if (error != simdjson::SUCCESS) {
        ondemand::json_type type{};
        check(impl_->value.type().get(type), *impl_, "an integer");
        if (type != ondemand::json_type::number) {
            throwMismatch(*impl_, "an integer");
        }
        // A number written with a fraction part or exponent still fits when its value is whole.
        double number = 0;
        constexpr double twoTo63 = 9223372036854775808.0;
        if (impl_->value.get_double().get(number) != simdjson::SUCCESS || !std::isfinite(number) ||
            number != std::trunc(number) || number < -twoTo63 || number >= twoTo63) {
            fail("Parsed JSON number <" + std::string(token) + "> does not fit in an integer.");
        }
        integer = static_cast<std::int64_t>(number);
    }
    if (integer < lowest || integer > highest) {
        fail("Parsed JSON number <" + std::to_string(integer) + "> does not fit in the field.");
    }
    return integer;
}

double JsonValue::readDouble() {
    double number = 0;
    const auto error = impl_->value.get_double().get(number);
    if (error == simdjson::NUMBER_ERROR || error == simdjson::NUMBER_OUT_OF_RANGE) {
        fail("Parsed JSON number does not fit in a double.");
    }
    check(error, *impl_, "a number");
    return number;
}

bool JsonValue::readBool() {
    bool value = false;
    check(impl_->value.get_bool().get(value), *impl_, "a Boolean");
    return value;
}

Date JsonValue::readDate() {
    if (impl_->dates == JsonDateStrategy::iso8601) {
        const std::string text = readString();
        if (auto date = parseIso8601(text)) {
            return *date;
        }
        fail("Expected date string to be ISO8601-formatted.");
    }
    return Date(readDouble());
}

Uuid JsonValue::readUuid() {
    const std::string text = readString();
    if (auto uuid = Uuid::parse(text)) {
        return *uuid;
    }
    fail("Attempted to decode UUID from invalid UUID string.");
}

Bytes JsonValue::readData() {
    const std::string text = readString();
    if (auto bytes = base64Decode(text)) {
        return std::move(*bytes);
    }
    fail("Encountered Data is not valid Base64.");
}

void JsonValue::forEachElement(FunctionRef<void(JsonValue&)> element) {
    ondemand::array array;
    check(impl_->value.get_array().get(array), *impl_, "an array");
    std::size_t index = 0;
    for (auto item : array) {
        Impl child{{}, PathNode{&impl_->node, {}, index, true}, impl_->dates};
        if (const auto error = std::move(item).get(child.value); error != simdjson::SUCCESS) {
            throwInvalidDocument(error);
        }
        JsonValue value(child);
        element(value);
        ++index;
    }
}

void JsonValue::forEachField(FunctionRef<void(std::string_view, JsonValue&)> member) {
    ondemand::object object;
    check(impl_->value.get_object().get(object), *impl_, "a dictionary");
    for (auto item : object) {
        ondemand::field field;
        if (const auto error = std::move(item).get(field); error != simdjson::SUCCESS) {
            throwInvalidDocument(error);
        }
        std::string_view key;
        if (const auto error = field.unescaped_key().get(key); error != simdjson::SUCCESS) {
            throwInvalidDocument(error);
        }
        Impl child{field.value(), PathNode{&impl_->node, key, 0, false}, impl_->dates};
        JsonValue value(child);
        member(key, value);
    }
}

void JsonValue::fail(const std::string& debugDescription) const {
    throw DecodingError(DecodingError::Kind::dataCorrupted, path(), debugDescription);
}

void JsonValue::failMissingKey(std::string_view key) const {
    throw DecodingError(DecodingError::Kind::keyNotFound, path(),
                        "No value associated with key “" + std::string(key) + "”.");
}

std::string JsonValue::path() const {
    return pathText(&impl_->node);
}

JsonDateStrategy JsonValue::dateStrategy() const {
    return impl_->dates;
}

namespace {

void readPadded(const char* data, std::size_t length, std::size_t capacity,
                FunctionRef<void(JsonValue&)> root, JsonDateStrategy dates) {
    ondemand::parser parser;
    ondemand::document document;
    if (const auto error = parser.iterate(data, length, capacity).get(document);
        error != simdjson::SUCCESS) {
        throwInvalidDocument(error);
    }
    JsonValue::Impl impl{{}, PathNode{}, dates};
    if (const auto error = document.get_value().get(impl.value); error != simdjson::SUCCESS) {
        throwInvalidDocument(error);
    }
    JsonValue value(impl);
    root(value);
    // Whatever follows the root value makes the document invalid.
    const char* trailing = nullptr;
    if (document.current_location().get(trailing) == simdjson::SUCCESS) {
        throwInvalidDocument(simdjson::TRAILING_CONTENT);
    }
}

} // namespace

void readJsonDocument(std::string_view json, FunctionRef<void(JsonValue&)> root,
                      JsonDateStrategy dates) {
    const simdjson::padded_string padded(json);
    readPadded(padded.data(), padded.size(), padded.size() + simdjson::SIMDJSON_PADDING, root,
               dates);
}

void readJsonDocument(std::string& buffer, FunctionRef<void(JsonValue&)> root,
                      JsonDateStrategy dates) {
    const std::size_t length = buffer.size();
    buffer.reserve(length + simdjson::SIMDJSON_PADDING);
    readPadded(buffer.data(), length, buffer.capacity(), root, dates);
}

} // namespace kestrune
