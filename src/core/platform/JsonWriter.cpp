#include "core/platform/JsonWriter.h"

#include "core/platform/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kestrune {

void JsonWriter::beforeValue() {
    if (frames_.empty()) {
        return;
    }
    Frame& frame = frames_.back();
    if (frame.isObject) {
        // The key already wrote the separator.
        pendingKey_ = false;
        return;
    }
    if (!frame.empty) {
        buffer_.push_back(',');
    }
    frame.empty = false;
}

void JsonWriter::beginObject() {
    beforeValue();
    buffer_.push_back('{');
    frames_.push_back(Frame{true, true, {}});
}

void JsonWriter::endObject() {
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    if (options_.sortedKeys && frame.members.size() > 1) {
        // Members were written in call order; rebuild them in key order. The first member carries
        // no comma, the others one, so cut each member without its leading comma.
        const std::size_t end = buffer_.size();
        std::vector<std::pair<std::string_view, std::string>> members;
        members.reserve(frame.members.size());
        for (std::size_t i = 0; i < frame.members.size(); ++i) {
            std::size_t start = frame.members[i].second;
            const std::size_t stop = i + 1 < frame.members.size() ? frame.members[i + 1].second : end;
            if (buffer_[start] == ',') {
                ++start;
            }
            members.emplace_back(frame.members[i].first, buffer_.substr(start, stop - start));
        }
        std::stable_sort(members.begin(), members.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        buffer_.resize(frame.members.front().second);
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (i > 0) {
                buffer_.push_back(',');
            }
            buffer_.append(members[i].second);
        }
    }
    buffer_.push_back('}');
}

void JsonWriter::beginArray() {
    beforeValue();
    buffer_.push_back('[');
    frames_.push_back(Frame{false, true, {}});
}

void JsonWriter::endArray() {
    frames_.pop_back();
    buffer_.push_back(']');
}

void JsonWriter::key(std::string_view key) {
    Frame& frame = frames_.back();
    if (options_.sortedKeys) {
        // Keys compare by their UTF-8 bytes, which is code-point order.
        frame.members.emplace_back(Text::repairedUtf8(key), buffer_.size());
    }
    if (!frame.empty) {
        buffer_.push_back(',');
    }
    frame.empty = false;
    appendEscaped(key);
    buffer_.push_back(':');
    pendingKey_ = true;
}

void JsonWriter::writeString(std::string_view text) {
    beforeValue();
    appendEscaped(text);
}

void JsonWriter::writeInt(std::int64_t value) {
    beforeValue();
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    buffer_.append(digits, result.ptr);
}

void JsonWriter::writeDouble(double value) {
    if (!std::isfinite(value)) {
        throw EncodingError("Unable to encode the number " + std::to_string(value) +
                            " directly in JSON.");
    }
    beforeValue();
    // Plain digits for everyday magnitudes (dates, durations, sizes), as other JSON writers do;
    // exponent form only where plain digits would run long. Both read back bit for bit.
    char digits[40];
    const double magnitude = std::fabs(value);
    const bool plain = magnitude == 0 || (magnitude >= 1e-5 && magnitude < 1e16);
    const auto result = plain ? std::to_chars(digits, digits + sizeof digits, value,
                                              std::chars_format::fixed)
                              : std::to_chars(digits, digits + sizeof digits, value);
    buffer_.append(digits, result.ptr);
}

void JsonWriter::writeBool(bool value) {
    beforeValue();
    buffer_.append(value ? "true" : "false");
}

void JsonWriter::writeNull() {
    beforeValue();
    buffer_.append("null");
}

void JsonWriter::writeDate(Date date) {
    if (options_.dates == JsonDateStrategy::iso8601) {
        writeString(iso8601(date));
    } else {
        writeDouble(date.secondsSince2001);
    }
}

void JsonWriter::writeUuid(const Uuid& uuid) {
    writeString(uuid.text());
}

void JsonWriter::writeData(const Bytes& bytes) {
    writeString(base64Encode(bytes));
}

void JsonWriter::appendEscaped(std::string_view text) {
    std::string repaired;
    if (!Text::isValidUtf8(text)) {
        repaired = Text::repairedUtf8(text);
        text = repaired;
    }
    static constexpr char hex[] = "0123456789abcdef";
    buffer_.push_back('"');
    std::size_t plainStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool needsEscape = c < 0x20 || c == '"' || c == '\\' || (c == '/' && options_.escapeSlash);
        if (!needsEscape) {
            continue;
        }
        buffer_.append(text.substr(plainStart, i - plainStart));
        plainStart = i + 1;
        switch (c) {
        case '"':
            buffer_.append("\\\"");
            break;
        case '\\':
            buffer_.append("\\\\");
            break;
        case '/':
            buffer_.append("\\/");
            break;
        case '\b':
            buffer_.append("\\b");
            break;
        case '\f':
            buffer_.append("\\f");
            break;
        case '\n':
            buffer_.append("\\n");
            break;
        case '\r':
            buffer_.append("\\r");
            break;
        case '\t':
            buffer_.append("\\t");
            break;
        default:
            buffer_.append("\\u00");
            buffer_.push_back(hex[c >> 4]);
            buffer_.push_back(hex[c & 0x0F]);
        }
    }
    buffer_.append(text.substr(plainStart));
    buffer_.push_back('"');
}

std::string shortestDecimal(double value) {
    char digits[400];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
    std::string text(digits, result.ptr);
    if (std::isfinite(value) && text.find('.') == std::string::npos) {
        text += ".0";
    }
    return text;
}

} // namespace kestrune
