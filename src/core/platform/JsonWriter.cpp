/*
 * Turns calls that open containers, name members and write values into compact JSON text,
 * collected in one buffer or handed to an output callback in pieces. Value writers go through
 * beforeValue(), which uses the innermost frame to separate array elements; key() separates object
 * members, so each value in an object needs its key() call first. When buffer space runs out,
 * grow() enlarges the buffer of a collecting writer and empties that of a streaming one. Begin and
 * end calls must pair up, because each end pops the frame its begin pushed.
 */
#include "core/platform/JsonWriter.h"

#include "core/platform/Text.h"
#include "core/platform/Translate.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace kestrune {

JsonWriter::JsonWriter(Options options, FunctionRef<void(std::string_view)> output)
    : options_(options), output_(output) {
    // Sorting rewinds the buffer to an object's first member in endObject(), which is impossible
    // once that text has gone to the output.
    if (options.sortedKeys) {
        throw std::logic_error("A streaming JSON writer cannot sort keys.");
    }
}

void JsonWriter::grow(std::size_t needed) {
    if (!output_) {
        // Doubling keeps the total copying proportional to the text length; the extra 4096 bytes
        // give an empty buffer a useful first size.
        buffer_.resize(std::max(needed, buffer_.size() * 2 + 4096));
        return;
    }
    // Take the size of the pending write before finish() resets used_ to 0. room() reads used_
    // only after grow() returns, so it then writes at the start of the buffer.
    const std::size_t count = needed - used_;
    finish();
    // True on the first write, when the buffer is still empty, and for a single write larger than
    // the whole buffer.
    if (count > buffer_.size()) {
        buffer_.resize(std::max(count, outputPieceSize));
    }
}

std::string JsonWriter::take() {
    // Cuts off the spare room behind used_, which is not part of the text.
    buffer_.resize(used_);
    used_ = 0;
    return std::move(buffer_);
}

void JsonWriter::finish() {
    if (output_ && used_ > 0) {
        (*output_)(std::string_view(buffer_.data(), used_));
        // The output has received a view into buffer_, and later writes overwrite those bytes, so
        // the view is good only during the call.
        used_ = 0;
    }
}

void JsonWriter::writeEncoded(std::string_view json) {
    beforeValue();
    // A large piece goes out as it is rather than through the buffer.
    if (output_ && json.size() >= outputPieceSize / 2) {
        // beforeValue() may just have put a comma in the buffer, so the buffered text must go out
        // before this piece to keep the order.
        finish();
        (*output_)(json);
        return;
    }
    put(json);
}

void JsonWriter::beforeValue() {
    if (frames_.empty()) {
        return;
    }
    Frame& frame = frames_.back();
    if (frame.isObject) {
        // The key already wrote the separator.
        return;
    }
    if (!frame.empty) {
        put(',');
    }
    // Cleared even for the first element, so that the next one gets its comma.
    frame.empty = false;
}

void JsonWriter::beginObject() {
    // Must run before the push: the separator belongs to the enclosing container, not to the new
    // one.
    beforeValue();
    put('{');
    frames_.push_back(Frame{true, true, {}});
}

void JsonWriter::endObject() {
    // Moved out rather than referenced, because the key views taken below must stay valid after
    // the pop.
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    if (options_.sortedKeys && frame.members.size() > 1) {
        // Members were written in call order; rebuild them in key order. The first member carries
        // no comma, the others one, so cut each member without its leading comma.
        const std::size_t end = used_;
        // The pieces are copies, since the rebuild overwrites the range they come from. For
        // {"b":1,"a":2 with the brace at offset 0, the members start at 1 and 6; the second skips
        // its comma and is cut from 7 to 12.
        std::vector<std::pair<std::string_view, std::string>> members;
        members.reserve(frame.members.size());
        for (std::size_t i = 0; i < frame.members.size(); ++i) {
            std::size_t start = frame.members[i].second;
            const std::size_t stop =
                i + 1 < frame.members.size() ? frame.members[i + 1].second : end;
            if (buffer_[start] == ',') {
                ++start;
            }
            members.emplace_back(frame.members[i].first, buffer_.substr(start, stop - start));
        }
        // Stable, so members with equal keys stay in call order.
        std::stable_sort(members.begin(), members.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // Rewind and write over the old members. Pieces and commas add up to the same length as
        // before, so used_ ends where it was.
        used_ = frame.members.front().second;
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (i > 0) {
                put(',');
            }
            put(members[i].second);
        }
    }
    put('}');
}

void JsonWriter::beginArray() {
    beforeValue();
    put('[');
    frames_.push_back(Frame{false, true, {}});
}

void JsonWriter::endArray() {
    frames_.pop_back();
    put(']');
}

void JsonWriter::key(std::string_view key) {
    Frame& frame = frames_.back();
    // The offset is taken before the comma is written; endObject() relies on that when it cuts the
    // members. The key is stored repaired to match the text appendEscaped() writes.
    if (options_.sortedKeys) {
        // Keys compare by their UTF-8 bytes, which is code-point order.
        frame.members.emplace_back(Text::repairedUtf8(key), used_);
    }
    if (!frame.empty) {
        put(',');
    }
    frame.empty = false;
    appendEscaped(key);
    put(':');
}

void JsonWriter::writeString(std::string_view text) {
    beforeValue();
    appendEscaped(text);
}

void JsonWriter::writeInt(std::int64_t value) {
    beforeValue();
    // The longest value, -9223372036854775808, takes 20 characters.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    put(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

void JsonWriter::writeDouble(double value) {
    // Checked before beforeValue(), so a rejected number leaves no stray comma in the text.
    if (!std::isfinite(value)) {
        // TRANSLATORS: {number} is a number that is not finite, as "inf" or "nan".
        constexpr const char* pattern =
            translatable("Unable to encode the number {number} directly in JSON.");
        const std::string number = std::to_string(value);
        throw EncodingError(fillIn(translate(pattern), {{"number", number}}),
                            fillIn(pattern, {{"number", number}}));
    }
    beforeValue();
    // Plain digits for everyday magnitudes (dates, durations, sizes), as other JSON writers do;
    // exponent form only where plain digits would run long. Both read back bit for bit.
    char digits[40];
    const double magnitude = std::fabs(value);
    // So 1e15 is written as 1000000000000000, while 1e16 becomes 1e+16. Zero is tested on its own
    // because it lies below the lower bound.
    const bool plain = magnitude == 0 || (magnitude >= 1e-5 && magnitude < 1e16);
    const auto result =
        plain ? std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed)
              : std::to_chars(digits, digits + sizeof digits, value);
    put(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

void JsonWriter::writeBool(bool value) {
    beforeValue();
    put(value ? "true" : "false");
}

void JsonWriter::writeNull() {
    beforeValue();
    put("null");
}

void JsonWriter::writeDate(Date date) {
    if (options_.dates == JsonDateStrategy::iso8601) {
        writeString(iso8601(date));
    } else {
        // A date in this form follows the rules of writeDouble(), including the exception for a
        // value that is not finite.
        writeDouble(date.secondsSince2001);
    }
}

void JsonWriter::writeUuid(const Uuid& uuid) {
    writeString(uuid.text());
}

void JsonWriter::writeData(const Bytes& bytes) {
    writeString(base64Encode(bytes));
}

namespace {

// True when some byte of the eight needs escaping or is not ASCII (bit tricks on one word: a
// byte below 0x20, a quote, a backslash, a slash when asked, or a set high bit).
bool wordNeedsCare(std::uint64_t word, bool escapeSlash) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    // Subtracting 1 from a zero byte borrows and sets its high bit, and ~value rules out bytes
    // that had it already. A borrow can mark a higher byte wrongly, but only above a real zero
    // byte, so the yes-or-no answer stays exact.
    auto hasZeroByte = [](std::uint64_t value) { return (value - ones) & ~value & highs; };
    std::uint64_t found = word & highs;
    found |= (word - ones * 0x20) & ~word & highs;
    // XOR turns a matching byte into zero: a quote, 0x22, gives 0x00, then 0xFF after the
    // subtraction, and its high bit survives the mask.
    found |= hasZeroByte(word ^ (ones * '"'));
    found |= hasZeroByte(word ^ (ones * '\\'));
    if (escapeSlash) {
        found |= hasZeroByte(word ^ (ones * '/'));
    }
    return found != 0;
}

bool byteNeedsCare(unsigned char c, bool escapeSlash) {
    return c >= 0x80 || c < 0x20 || c == '"' || c == '\\' || (c == '/' && escapeSlash);
}

// Plain ASCII without anything to escape: most names, paths and identifiers.
bool isPlainText(std::string_view text, bool escapeSlash) {
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word = 0;
        // memcpy reads the eight bytes without needing an aligned address; byte order does not
        // matter, as only the presence of a match counts.
        std::memcpy(&word, text.data() + i, 8);
        if (wordNeedsCare(word, escapeSlash)) {
            return false;
        }
    }
    // Checks the last bytes, up to seven, one at a time by the same rules.
    for (; i < text.size(); ++i) {
        if (byteNeedsCare(static_cast<unsigned char>(text[i]), escapeSlash)) {
            return false;
        }
    }
    return true;
}

} // namespace

void JsonWriter::appendEscaped(std::string_view text) {
    if (isPlainText(text, options_.escapeSlash)) {
        char* out = room(text.size() + 2);
        out[0] = '"';
        if (!text.empty()) {
            std::memcpy(out + 1, text.data(), text.size());
        }
        out[text.size() + 1] = '"';
        return;
    }
    // Declared outside the branch because text may point into it for the rest of the function.
    std::string repaired;
    if (!Text::isValidUtf8(text)) {
        repaired = Text::repairedUtf8(text);
        text = repaired;
    }
    static constexpr char hex[] = "0123456789abcdef";
    put('"');
    // Start of the run not yet written. Runs are copied whole between escapes: for a, newline, b
    // the loop writes "a" and \n, and the final put writes "b". Bytes from 0x80 up stay in the
    // runs unchanged.
    std::size_t plainStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool needsEscape =
            c < 0x20 || c == '"' || c == '\\' || (c == '/' && options_.escapeSlash);
        if (!needsEscape) {
            continue;
        }
        put(text.substr(plainStart, i - plainStart));
        plainStart = i + 1;
        switch (c) {
        case '"':
            put("\\\"");
            break;
        case '\\':
            put("\\\\");
            break;
        case '/':
            put("\\/");
            break;
        case '\b':
            put("\\b");
            break;
        case '\f':
            put("\\f");
            break;
        case '\n':
            put("\\n");
            break;
        case '\r':
            put("\\r");
            break;
        case '\t':
            put("\\t");
            break;
        default:
            put("\\u00");
            put(hex[c >> 4]);
            put(hex[c & 0x0F]);
        }
    }
    put(text.substr(plainStart));
    put('"');
}

std::string shortestDecimal(double value) {
    // Fixed notation can run long: the largest double has 309 digits before the point, and the
    // tiniest ones need over 300 places after it.
    char digits[400];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
    std::string text(digits, result.ptr);
    // Infinities and NaN keep their bare text, without ".0".
    if (std::isfinite(value) && text.find('.') == std::string::npos) {
        text += ".0";
    }
    return text;
}

} // namespace kestrune
