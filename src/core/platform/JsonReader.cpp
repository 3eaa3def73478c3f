#include "core/platform/JsonReader.h"

#include "core/platform/Text.h"
#include "core/platform/Translate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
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

// The pattern of a failure's message; the reader's own detail stays as it is, in English.
const char* describing(DecodingError::Kind kind, bool atTopLevel) {
    switch (kind) {
    case DecodingError::Kind::keyNotFound:
    case DecodingError::Kind::valueNotFound:
        return atTopLevel
                   // TRANSLATORS: {detail} is the reader's technical description, in English.
                   ? translatable("The data couldn’t be read because it is missing: {detail} (at "
                                  "the top level)")
                   // TRANSLATORS: {detail} is the reader's technical description, in English;
                   // {path} the place in the document, as "snapshots.3.id".
                   : translatable("The data couldn’t be read because it is missing: {detail} (at "
                                  "“{path}”)");
    case DecodingError::Kind::typeMismatch:
    case DecodingError::Kind::dataCorrupted:
        break;
    }
    return atTopLevel
               // TRANSLATORS: {detail} is the reader's technical description, in English.
               ? translatable("The data couldn’t be read because it isn’t in the correct format: "
                              "{detail} (at the top level)")
               // TRANSLATORS: {detail} is the reader's technical description, in English; {path}
               // the place in the document, as "snapshots.3.id".
               : translatable("The data couldn’t be read because it isn’t in the correct format: "
                              "{detail} (at “{path}”)");
}

} // namespace

DecodingError::DecodingError(Kind kind, std::string path, std::string debugDescription)
    : Error(fillIn(translate(describing(kind, path.empty())),
                   {{"detail", debugDescription}, {"path", path}}),
            fillIn(describing(kind, path.empty()), {{"detail", debugDescription}, {"path", path}})),
      kind(kind), path(std::move(path)), debugDescription(std::move(debugDescription)) {}

namespace {
class StreamedValue;
}

struct JsonValue::Impl {
    ondemand::value value;
    PathNode node;
    JsonDateStrategy dates;
    // Set for a value of a streamed document that has not been parsed yet.
    StreamedValue* stream = nullptr;
    // Set once anything reads the value; a member nobody read is checked as it is skipped.
    bool touched = false;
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

// Walks a value that no decoder reads, so that damage inside it fails the document as it would
// anywhere else: skipping alone only matches brackets.
void checkWellFormed(ondemand::value value) {
    ondemand::json_type type{};
    if (const auto error = value.type().get(type); error != simdjson::SUCCESS) {
        throwInvalidDocument(error);
    }
    simdjson::error_code error = simdjson::SUCCESS;
    switch (type) {
    case ondemand::json_type::array: {
        ondemand::array array;
        error = value.get_array().get(array);
        for (auto item = array.begin(); error == simdjson::SUCCESS && item != array.end(); ++item) {
            ondemand::value element;
            error = (*item).get(element);
            if (error == simdjson::SUCCESS) {
                checkWellFormed(element);
            }
        }
        break;
    }
    case ondemand::json_type::object: {
        ondemand::object object;
        error = value.get_object().get(object);
        for (auto item = object.begin(); error == simdjson::SUCCESS && item != object.end();
             ++item) {
            ondemand::field field;
            std::string_view key;
            error = (*item).get(field);
            if (error == simdjson::SUCCESS) {
                error = field.unescaped_key().get(key);
            }
            if (error == simdjson::SUCCESS) {
                checkWellFormed(field.value());
            }
        }
        break;
    }
    case ondemand::json_type::number: {
        // Numbers beyond every machine type are still well-formed JSON.
        double number = 0;
        error = value.get_double().get(number);
        if (error == simdjson::NUMBER_OUT_OF_RANGE) {
            error = simdjson::SUCCESS;
        }
        break;
    }
    case ondemand::json_type::string: {
        std::string_view text;
        error = value.get_string().get(text);
        break;
    }
    case ondemand::json_type::boolean: {
        bool flag = false;
        error = value.get_bool().get(flag);
        break;
    }
    case ondemand::json_type::null: {
        bool null = false;
        error = value.is_null().get(null);
        if (error == simdjson::SUCCESS && !null) {
            error = simdjson::N_ATOM_ERROR;
        }
        break;
    }
    }
    if (error != simdjson::SUCCESS) {
        throwInvalidDocument(error);
    }
}

// --- streamed documents
// ---------------------------------------------------------------------------

// Reads start small, since most streamed documents are, and grow while the reader fills them, up to
// a size that keeps large files' reads few.
constexpr std::size_t firstStreamChunkSize = 16 << 10;
constexpr std::size_t largestStreamChunkSize = 1 << 20;

[[noreturn]] void throwInvalidStream(const std::string& reason) {
    throw DecodingError(DecodingError::Kind::dataCorrupted, "",
                        "The given data was not valid JSON. " + reason);
}

// Whether token is exactly one JSON literal or number.
bool isJsonScalar(std::string_view token) {
    if (token == "true" || token == "false" || token == "null") {
        return true;
    }
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < token.size() && token[i] >= '0' && token[i] <= '9') {
            ++i;
        }
        return i > start;
    };
    if (i < token.size() && token[i] == '-') {
        ++i;
    }
    if (i < token.size() && token[i] == '0') {
        ++i;
    } else if (!digits()) {
        return false;
    }
    if (i < token.size() && token[i] == '.') {
        ++i;
        if (!digits()) {
            return false;
        }
    }
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
            ++i;
        }
        if (!digits()) {
            return false;
        }
    }
    return i == token.size();
}

bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The bytes of a streamed document, read ahead in chunks. Only the part from the current
// position on is kept; a value is copied out whole before its bytes are consumed.
class StreamInput {
public:
    StreamInput(FunctionRef<std::size_t(char*, std::size_t)> read, JsonDateStrategy dates)
        : dates(dates), read_(read) {}

    // The number of bytes available from the current position: at least `count` unless the
    // document ends first.
    std::size_t available(std::size_t count) {
        while (size_ - begin_ < count && !ended_) {
            if (begin_ > 0 && begin_ >= size_ / 2) {
                std::memmove(buffer_.get(), buffer_.get() + begin_, size_ - begin_);
                size_ -= begin_;
                begin_ = 0;
            }
            const std::size_t wanted = std::max(chunkSize_, count - (size_ - begin_));
            reserve(size_ + wanted);
            const std::size_t got = read_(buffer_.get() + size_, wanted);
            size_ += std::min(got, wanted);
            ended_ = got == 0;
            if (got >= wanted) {
                chunkSize_ = std::min(chunkSize_ * 2, largestStreamChunkSize);
            }
        }
        return size_ - begin_;
    }

    const char* data() const { return buffer_.get() + begin_; }
    void consume(std::size_t count) { begin_ += count; }

    // The next byte that is not white space, left unconsumed; -1 at the end of the document.
    int peek() {
        for (;;) {
            if (available(1) == 0) {
                return -1;
            }
            const char c = *data();
            if (!isJsonSpace(c)) {
                return static_cast<unsigned char>(c);
            }
            consume(1);
        }
    }

    // The length of the value that starts at the current position. Only the extent is found
    // here; the parser checks the value itself.
    std::size_t valueLength() {
        std::size_t size = available(1);
        const char* bytes = data();
        auto readable = [&](std::size_t index) {
            if (index < size) {
                return true;
            }
            size = available(index + 1);
            bytes = data();
            return index < size;
        };
        if (size == 0) {
            throwInvalidStream("Unexpected end of the document.");
        }
        std::size_t index = 0;
        // Moves `index` from an opening quote to just past the closing one.
        auto skipText = [&] {
            ++index;
            for (;;) {
                if (!readable(index)) {
                    throwInvalidStream("A text is not closed.");
                }
                const auto* quote =
                    static_cast<const char*>(std::memchr(bytes + index, '"', size - index));
                if (quote == nullptr) {
                    index = size;
                    continue;
                }
                std::size_t backslashes = 0;
                for (const char* before = quote; before > bytes && before[-1] == '\\'; --before) {
                    ++backslashes;
                }
                index = static_cast<std::size_t>(quote - bytes) + 1;
                if (backslashes % 2 == 0) {
                    return;
                }
            }
        };
        const char first = bytes[0];
        if (first == '"') {
            skipText();
            return index;
        }
        if (first == '{' || first == '[') {
            std::size_t depth = 0;
            for (;;) {
                if (!readable(index)) {
                    throwInvalidStream("An object or array is not closed.");
                }
                const char c = bytes[index];
                if (c == '"') {
                    skipText();
                    continue;
                }
                if (c == '{' || c == '[') {
                    ++depth;
                } else if ((c == '}' || c == ']') && --depth == 0) {
                    return index + 1;
                }
                ++index;
            }
        }
        while (readable(index) && !isJsonSpace(bytes[index]) && bytes[index] != ',' &&
               bytes[index] != '}' && bytes[index] != ']') {
            ++index;
        }
        if (index == 0) {
            throwInvalidStream("Expected a value.");
        }
        // The parser reads a scalar's first token only ("1:.5" as 1), where the whole document's
        // parser refuses the rest: the token must be one scalar and nothing else.
        if (!isJsonScalar(std::string_view(bytes, index))) {
            throwInvalidStream("A value is followed by something that is not JSON.");
        }
        return index;
    }

    // Parses the value of `length` bytes at the current position on its own and consumes it. A
    // scalar cannot be the root of a parsed document, so the value is parsed as the one element
    // of an array.
    ondemand::value parseValue(std::size_t length, ondemand::document& document) {
        scratch_.clear();
        scratch_.reserve(length + 2 + simdjson::SIMDJSON_PADDING);
        scratch_.push_back('[');
        scratch_.append(data(), length);
        scratch_.push_back(']');
        consume(length);
        if (const auto error =
                parser_.iterate(scratch_.data(), scratch_.size(), scratch_.capacity())
                    .get(document);
            error != simdjson::SUCCESS) {
            throwInvalidDocument(error);
        }
        ondemand::array array;
        if (const auto error = document.get_array().get(array); error != simdjson::SUCCESS) {
            throwInvalidDocument(error);
        }
        ondemand::value value;
        if (const auto error = (*array.begin()).get(value); error != simdjson::SUCCESS) {
            throwInvalidDocument(error);
        }
        return value;
    }

    // Skips the value at the current position after checking that it is well-formed.
    void skipValue() {
        ondemand::document document;
        checkWellFormed(parseValue(valueLength(), document));
    }

    const JsonDateStrategy dates;

private:
    // Grows the buffer to hold at least `capacity` bytes, keeping its contents. New room is left
    // uninitialised: the reader fills it, and only what it wrote is ever used.
    void reserve(std::size_t capacity) {
        if (capacity <= capacity_) {
            return;
        }
        const std::size_t grown = std::max(capacity, capacity_ * 2);
        std::unique_ptr<char[]> larger(new char[grown]);
        if (size_ > 0) {
            std::memcpy(larger.get(), buffer_.get(), size_);
        }
        buffer_ = std::move(larger);
        capacity_ = grown;
    }

    FunctionRef<std::size_t(char*, std::size_t)> read_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
    std::size_t begin_ = 0;
    bool ended_ = false;
    std::size_t chunkSize_ = firstStreamChunkSize;
    // One parser and one buffer serve every value: values are parsed one after another, and a
    // parsed value is done with before the next one is read.
    ondemand::parser parser_;
    std::string scratch_;
};

// A value of a streamed document that has not been read yet. Objects are walked member by
// member and arrays element by element, each element parsed on its own; any other read parses
// the whole value at once.
class StreamedValue {
public:
    StreamedValue(StreamInput& input, JsonValue::Impl& impl) : input_(input), impl_(impl) {}
    StreamedValue(const StreamedValue&) = delete;
    StreamedValue& operator=(const StreamedValue&) = delete;

    JsonValue::Impl& parsed() {
        if (state_ == State::parsed) {
            return parsed_;
        }
        if (state_ == State::walked) {
            throwInvalidStream("A value was read twice.");
        }
        input_.peek();
        parsed_.value = input_.parseValue(input_.valueLength(), document_);
        parsed_.node = impl_.node;
        parsed_.dates = impl_.dates;
        state_ = State::parsed;
        return parsed_;
    }

    // False without parsing anything when the value cannot be null.
    bool mayBeNull() { return state_ == State::parsed || input_.peek() == 'n'; }

    bool walkElements(FunctionRef<void(JsonValue&)> element) {
        if (state_ != State::untouched || input_.peek() != '[') {
            return false;
        }
        state_ = State::walked;
        input_.consume(1);
        if (input_.peek() == ']') {
            input_.consume(1);
            return true;
        }
        for (std::size_t index = 0;; ++index) {
            input_.peek();
            ondemand::document document;
            JsonValue::Impl child{input_.parseValue(input_.valueLength(), document),
                                  PathNode{&impl_.node, {}, index, true}, impl_.dates};
            JsonValue value(child);
            element(value);
            const int next = input_.peek();
            input_.consume(1);
            if (next == ']') {
                return true;
            }
            if (next != ',') {
                throwInvalidStream("Expected “,” or “]” after an array element.");
            }
        }
    }

    bool walkMembers(FunctionRef<void(std::string_view, JsonValue&)> member) {
        if (state_ != State::untouched || input_.peek() != '{') {
            return false;
        }
        state_ = State::walked;
        input_.consume(1);
        if (input_.peek() == '}') {
            input_.consume(1);
            return true;
        }
        for (;;) {
            if (input_.peek() != '"') {
                throwInvalidStream("Expected a key.");
            }
            const std::string key = readKey();
            if (input_.peek() != ':') {
                throwInvalidStream("Expected “:” after a key.");
            }
            input_.consume(1);
            JsonValue::Impl childImpl{{}, PathNode{&impl_.node, key, 0, false}, impl_.dates};
            StreamedValue child(input_, childImpl);
            childImpl.stream = &child;
            JsonValue value(childImpl);
            member(key, value);
            child.finish();
            const int next = input_.peek();
            input_.consume(1);
            if (next == '}') {
                return true;
            }
            if (next != ',') {
                throwInvalidStream("Expected “,” or “}” after an object member.");
            }
        }
    }

    // Skips the value when nothing read it.
    void finish() {
        if (state_ == State::untouched) {
            input_.peek();
            input_.skipValue();
        }
    }

private:
    std::string readKey() {
        const std::size_t length = input_.valueLength();
        const std::string_view quoted(input_.data(), length);
        if (quoted.find('\\') == std::string_view::npos) {
            std::string key(quoted.substr(1, length - 2));
            if (!Text::isValidUtf8(key)) {
                throwInvalidDocument(simdjson::UTF8_ERROR);
            }
            // Control characters must be escaped, as the parser checks everywhere else.
            if (std::any_of(key.begin(), key.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
                throwInvalidDocument(simdjson::UNESCAPED_CHARS);
            }
            input_.consume(length);
            return key;
        }
        ondemand::document document;
        ondemand::value value = input_.parseValue(length, document);
        std::string_view key;
        if (const auto error = value.get_string().get(key); error != simdjson::SUCCESS) {
            throwInvalidDocument(error);
        }
        return std::string(key);
    }

    enum class State { untouched, parsed, walked };

    StreamInput& input_;
    JsonValue::Impl& impl_;
    State state_ = State::untouched;
    ondemand::document document_;
    JsonValue::Impl parsed_{};
};

bool streamedValueIsNull(JsonValue::Impl& impl) {
    return impl.stream->mayBeNull();
}

bool streamElements(JsonValue::Impl& impl, FunctionRef<void(JsonValue&)> element) {
    return impl.stream->walkElements(element);
}

bool streamMembers(JsonValue::Impl& impl, FunctionRef<void(std::string_view, JsonValue&)> member) {
    return impl.stream->walkMembers(member);
}

} // namespace

JsonValue::Impl& JsonValue::target() {
    impl_->touched = true;
    return impl_->stream != nullptr ? impl_->stream->parsed() : *impl_;
}

bool JsonValue::isNull() {
    if (impl_->stream != nullptr && !streamedValueIsNull(*impl_)) {
        return false;
    }
    Impl& impl = target();
    bool null = false;
    if (impl.value.is_null().get(null) != simdjson::SUCCESS) {
        return false;
    }
    return null;
}

std::string JsonValue::readString() {
    Impl& impl = target();
    // Most texts hold no escape: copy them straight from the document, which the parser has
    // already checked to be valid UTF-8.
    const std::string_view token = impl.value.raw_json_token();
    if (!token.empty() && token.front() == '"' && token.find('\\') == std::string_view::npos) {
        ondemand::raw_json_string raw;
        check(impl.value.get_raw_json_string().get(raw), impl, "a string");
        const char* start = raw.raw();
        const char* end = static_cast<const char*>(
            std::memchr(start, '"', static_cast<std::size_t>(token.data() + token.size() - start)));
        if (end != nullptr) {
            return std::string(start, end);
        }
        throwInvalidDocument(simdjson::UNCLOSED_STRING);
    }
    std::string_view text;
    check(impl.value.get_string().get(text), impl, "a string");
    return std::string(text);
}

std::int64_t JsonValue::readInt64() {
    return readIntegerIn(std::numeric_limits<std::int64_t>::min(),
                         std::numeric_limits<std::int64_t>::max());
}

std::int64_t JsonValue::readIntegerIn(std::int64_t lowest, std::int64_t highest) {
    Impl& impl = target();
    std::int64_t integer = 0;
    const auto error = impl.value.get_int64().get(integer);
    if (error != simdjson::SUCCESS) {
        // A failed read leaves the value where it was.
        const std::string_view token = impl.value.raw_json_token();
        ondemand::json_type type{};
        check(impl.value.type().get(type), impl, "an integer");
        if (type != ondemand::json_type::number) {
            throwMismatch(impl, "an integer");
        }
        // A number written with a fraction part or exponent still fits when its value is whole.
        // Only below 2^53 is the double exactly the number written, so that rounding can neither
        // change it nor carry it into range; digits alone beyond 64 bits never fit.
        const bool plainDigits = token.find_first_of(".eE") == std::string_view::npos;
        double number = 0;
        constexpr double twoTo53 = 9007199254740992.0;
        if (plainDigits || impl.value.get_double().get(number) != simdjson::SUCCESS ||
            !std::isfinite(number) || number != std::trunc(number) ||
            std::fabs(number) >= twoTo53) {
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
    Impl& impl = target();
    double number = 0;
    const auto error = impl.value.get_double().get(number);
    if (error == simdjson::NUMBER_ERROR || error == simdjson::NUMBER_OUT_OF_RANGE) {
        fail("Parsed JSON number does not fit in a double.");
    }
    check(error, impl, "a number");
    return number;
}

bool JsonValue::readBool() {
    Impl& impl = target();
    bool value = false;
    check(impl.value.get_bool().get(value), impl, "a Boolean");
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

namespace {

// Walks the elements of an array; `count`, when given, hears first how many there are.
void walkElements(JsonValue::Impl& impl, FunctionRef<void(std::size_t count)>* count,
                  FunctionRef<void(JsonValue&)> element) {
    ondemand::array array;
    check(impl.value.get_array().get(array), impl, "an array");
    // Counting walks the array once more, so only a caller that reserves room asks for it.
    if (count != nullptr) {
        std::size_t elements = 0;
        if (const auto error = array.count_elements().get(elements); error != simdjson::SUCCESS) {
            throwInvalidDocument(error);
        }
        (*count)(elements);
    }
    std::size_t index = 0;
    for (auto item : array) {
        JsonValue::Impl child{{}, PathNode{&impl.node, {}, index, true}, impl.dates};
        if (const auto error = std::move(item).get(child.value); error != simdjson::SUCCESS) {
            throwInvalidDocument(error);
        }
        JsonValue value(child);
        element(value);
        ++index;
    }
}

} // namespace

void JsonValue::forEachElement(FunctionRef<void(JsonValue&)> element) {
    impl_->touched = true;
    if (impl_->stream != nullptr && streamElements(*impl_, element)) {
        return;
    }
    walkElements(target(), nullptr, element);
}

void JsonValue::forEachElement(FunctionRef<void(std::size_t count)> count,
                               FunctionRef<void(JsonValue&)> element) {
    impl_->touched = true;
    if (impl_->stream != nullptr && streamElements(*impl_, element)) {
        return;
    }
    walkElements(target(), &count, element);
}

namespace {

// A key as it stands in the document when it holds no escape; nothing otherwise.
std::optional<std::string_view> plainKey(ondemand::field& field) {
    const char* raw = field.key().raw();
    const char* quote = std::strchr(raw, '"');
    if (quote == nullptr ||
        std::memchr(raw, '\\', static_cast<std::size_t>(quote - raw)) != nullptr) {
        return std::nullopt;
    }
    return std::string_view(raw, static_cast<std::size_t>(quote - raw));
}

void walkFields(ondemand::object& object, JsonValue::Impl& impl,
                FunctionRef<void(std::string_view, JsonValue&)> member) {
    for (auto item : object) {
        ondemand::field field;
        if (const auto error = std::move(item).get(field); error != simdjson::SUCCESS) {
            throwInvalidDocument(error);
        }
        // Keys without escapes are compared where they stand in the document.
        std::string_view key;
        if (const auto plain = plainKey(field)) {
            key = *plain;
        } else if (const auto error = field.unescaped_key().get(key); error != simdjson::SUCCESS) {
            throwInvalidDocument(error);
        }
        JsonValue::Impl child{field.value(), PathNode{&impl.node, key, 0, false}, impl.dates};
        JsonValue value(child);
        member(key, value);
        if (!child.touched) {
            checkWellFormed(child.value);
        }
    }
}

} // namespace

void JsonValue::forEachField(FunctionRef<void(std::string_view, JsonValue&)> member) {
    impl_->touched = true;
    if (impl_->stream != nullptr && streamMembers(*impl_, member)) {
        return;
    }
    Impl& impl = target();
    ondemand::object object;
    check(impl.value.get_object().get(object), impl, "a dictionary");
    walkFields(object, impl, member);
}

void JsonValue::forEachFieldKeysFirst(FunctionRef<void(std::string_view key)> key,
                                      FunctionRef<void(std::string_view, JsonValue&)> member) {
    Impl& impl = target();
    ondemand::object object;
    check(impl.value.get_object().get(object), impl, "a dictionary");
    for (auto item : object) {
        ondemand::field field;
        if (const auto error = std::move(item).get(field); error != simdjson::SUCCESS) {
            throwInvalidDocument(error);
        }
        // Unescaping a key twice is not safe in the parser's buffer; such keys wait for `member`.
        if (const auto plain = plainKey(field)) {
            key(*plain);
        }
    }
    bool rewound = false;
    if (const auto error = object.reset().get(rewound); error != simdjson::SUCCESS) {
        throwInvalidDocument(error);
    }
    walkFields(object, impl, member);
}

void JsonValue::failIfNull() {
    if (isNull()) {
        throw DecodingError(DecodingError::Kind::valueNotFound, path(),
                            "Expected a value but found null instead.");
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

void readJsonStream(FunctionRef<std::size_t(char*, std::size_t)> read,
                    FunctionRef<void(JsonValue&)> root, JsonDateStrategy dates) {
    StreamInput input(read, dates);
    JsonValue::Impl rootImpl{{}, PathNode{}, dates};
    StreamedValue rootValue(input, rootImpl);
    rootImpl.stream = &rootValue;
    JsonValue value(rootImpl);
    root(value);
    rootValue.finish();
    if (input.peek() != -1) {
        throwInvalidDocument(simdjson::TRAILING_CONTENT);
    }
}

} // namespace kestrune
