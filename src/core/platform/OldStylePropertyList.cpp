/*
 * Parses the old text form of property lists, with braces, parentheses, angle brackets and quoted
 * or bare texts, into a PlistValue. The entry point at the end checks the whole text as UTF-8 and
 * then runs a Reader over it. The Reader is a recursive descent parser: its methods share one
 * position in the text, and each leaves it just after what it has read. readValue() picks a method
 * by the first character, and containers call it again one level deeper. Errors are thrown as
 * PropertyListError, those of the Reader with a line number.
 */
#include "core/platform/OldStylePropertyList.h"

#include "core/platform/Hex.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrune {
namespace {

// Spelled out so that the result does not depend on the C locale.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// '/' is among these, so a bare path needs no quotes, and `a//b` is one text: a comment can start
// only where a new token may.
bool isUnquotedCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
}

// Decodes each character to check it. E2 82 AC gives 2, then 0x82, then 0x20AC, which is in range
// and needs three bytes, so it passes.
bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t codePoint = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            codePoint = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            codePoint = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            codePoint = lead & 0x07;
        } else {
            return false;
        }
        // The character is cut off by the end of the text; without this the loop below would read
        // past it.
        if (text.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // Written with more bytes than needed, as E0 80 80 is for 0.
        const bool overlong =
            (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
        // Surrogates belong to UTF-16 alone and are not valid in UTF-8.
        const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
        if (overlong || surrogate || codePoint > 0x10FFFF) {
            return false;
        }
        i += length;
    }
    return true;
}

// The reverse of the decoding above: 0x20AC becomes E2 82 AC. It does not check for surrogates, as
// readUnicodeEscape() never returns one.
void appendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Holds only a view, so the text must outlive the reader. Methods that call peek() rely on an
// atEnd() check made before.
class Reader {
public:
    explicit Reader(std::string_view text) : text(text) {}

    // Reads one value first and settles the form by what follows. For `a = b;` it reads `a`, finds
    // '=' left over, goes back and reads the text again as a dictionary. For `hello` alone nothing
    // is left over and the text itself is the result.
    PlistValue readDocument() {
        skipSpaceAndComments();
        if (atEnd()) {
            throw PropertyListError("The property list is empty.");
        }
        const std::size_t start = pos;
        const bool startsWithText = startsText(peek());
        PlistValue value = readValue(1);
        skipSpaceAndComments();
        if (atEnd()) {
            return value;
        }
        // "key = value;" lines without enclosing braces.
        if (startsWithText) {
            pos = start;
            return readDictionaryBody(1, false);
        }
        fail("unexpected text after the value");
    }

private:
    std::string_view text;
    std::size_t pos = 0;

    bool atEnd() const { return pos >= text.size(); }
    char peek() const { return text[pos]; }
    static bool startsText(char c) { return c == '"' || c == '\'' || isUnquotedCharacter(c); }

    [[noreturn]] void fail(const std::string& what) const {
        const std::size_t end = std::min(pos, text.size());
        // Counts the line breaks before the position, so the first line is 1. Methods move `pos`
        // before failing when another place describes the error better.
        const auto line = 1 + std::count(text.begin(), text.begin() + end, '\n');
        throw PropertyListError("The property list text could not be read: " + what + " (line " +
                                std::to_string(line) + ").");
    }

    void skipSpaceAndComments() {
        while (!atEnd()) {
            if (isSpace(peek())) {
                ++pos;
            } else if (text.substr(pos, 2) == "//") {
                const std::size_t newline = text.find('\n', pos);
                pos = newline == std::string_view::npos ? text.size() : newline + 1;
            } else if (text.substr(pos, 2) == "/*") {
                const std::size_t close = text.find("*/", pos + 2);
                if (close == std::string_view::npos) {
                    // `pos` still stands at the comment's opening, so the error names that line
                    // and not the last one.
                    fail("unterminated comment");
                }
                pos = close + 2;
            } else {
                return;
            }
        }
    }

    // `depth` counts the containers down to and including the value about to be read.
    PlistValue readValue(int depth) {
        skipSpaceAndComments();
        if (atEnd()) {
            fail("unexpected end of text");
        }
        const char c = peek();
        // Checked only for the two kinds that recurse. It bounds the depth of the call stack,
        // whatever the input; a container exactly at the limit is still read.
        if ((c == '{' || c == '(') && depth > maxPropertyListDepth) {
            fail("nested more than " + std::to_string(maxPropertyListDepth) + " levels deep");
        }
        if (c == '{') {
            ++pos;
            return readDictionaryBody(depth, true);
        }
        if (c == '(') {
            ++pos;
            return readArray(depth);
        }
        if (c == '<') {
            ++pos;
            return readData();
        }
        if (startsText(c)) {
            return readText();
        }
        fail(std::string("unexpected character '") + c + "'");
    }

    // With `braced` the opening brace has been read already and only '}' ends the dictionary;
    // without it only the end of the text does. When a key comes twice, the last value stays.
    PlistValue readDictionaryBody(int depth, bool braced) {
        PlistValue::Dictionary dictionary;
        for (;;) {
            skipSpaceAndComments();
            if (atEnd()) {
                if (braced) {
                    fail("unterminated dictionary");
                }
                return dictionary;
            }
            if (braced && peek() == '}') {
                ++pos;
                return dictionary;
            }
            if (!startsText(peek())) {
                fail("a dictionary key must be a text");
            }
            std::string key = readText();
            skipSpaceAndComments();
            if (!atEnd() && peek() == ';') {
                // The shorthand `"key";` stands for `"key" = "key";`.
                ++pos;
                dictionary.insert_or_assign(key, PlistValue(key));
                continue;
            }
            if (atEnd() || peek() != '=') {
                fail("expected '=' after the key \"" + key + "\"");
            }
            ++pos;
            PlistValue value = readValue(depth + 1);
            dictionary.insert_or_assign(std::move(key), std::move(value));
            skipSpaceAndComments();
            if (atEnd()) {
                if (braced) {
                    fail("unterminated dictionary");
                }
                return dictionary;
            }
            // The ';' may be missing after the last entry, before '}' or, without braces, at the
            // end of the text. A '}' without an opening brace is an error.
            if (peek() == ';') {
                ++pos;
            } else if (!braced || peek() != '}') {
                fail("expected ';' after a dictionary value");
            }
        }
    }

    // A comma may follow the last item, so `(a,)` has one item. `(,)` fails, since readValue()
    // finds no value at the comma.
    PlistValue readArray(int depth) {
        PlistValue::Array array;
        for (;;) {
            skipSpaceAndComments();
            if (atEnd()) {
                fail("unterminated array");
            }
            if (peek() == ')') {
                ++pos;
                return array;
            }
            array.push_back(readValue(depth + 1));
            skipSpaceAndComments();
            if (atEnd()) {
                fail("unterminated array");
            }
            if (peek() == ',') {
                ++pos;
            } else if (peek() != ')') {
                fail("expected ',' or ')' in an array");
            }
        }
    }

    // Joins hex digits in pairs, even across spaces: `<0f a b>` gives 0x0F and 0xAB. Comments are
    // not recognised here, and `<>` gives empty data.
    PlistValue readData() {
        Bytes bytes;
        // The first digit of an unfinished pair; -1 means none, because 0 is itself a digit.
        int pending = -1;
        for (;;) {
            if (atEnd()) {
                fail("unterminated data");
            }
            const char c = text[pos++];
            if (c == '>') {
                break;
            }
            if (isSpace(c)) {
                continue;
            }
            const int digit = hexDigitValue(c);
            if (digit < 0) {
                --pos;
                fail(std::string("unexpected character '") + c + "' in data");
            }
            if (pending < 0) {
                pending = digit;
            } else {
                bytes.push_back(static_cast<std::uint8_t>(pending * 16 + digit));
                pending = -1;
            }
        }
        if (pending >= 0) {
            fail("data with an odd number of hex digits");
        }
        return bytes;
    }

    // The caller must have checked startsText(). That ensures at least one character for a bare
    // text, so no empty text is returned without moving on. Bare numbers stay texts.
    std::string readText() {
        const char c = peek();
        if (c == '"' || c == '\'') {
            ++pos;
            return readQuoted(c);
        }
        const std::size_t start = pos;
        while (!atEnd() && isUnquotedCharacter(peek())) {
            ++pos;
        }
        return std::string(text.substr(start, pos - start));
    }

    std::string readQuoted(char quote) {
        // Just after the opening quote; errors go back here to name the line where the text began.
        const std::size_t start = pos;
        std::string out;
        for (;;) {
            if (atEnd()) {
                pos = start;
                fail("unterminated quoted text");
            }
            const char c = text[pos++];
            if (c == quote) {
                return out;
            }
            // Everything else is copied byte by byte, line breaks and the other kind of quote
            // included. Bytes of multi-byte characters are all 0x80 or above, so none is mistaken
            // for a quote or a backslash.
            if (c != '\\') {
                out += c;
                continue;
            }
            if (atEnd()) {
                pos = start;
                fail("unterminated quoted text");
            }
            readEscape(out);
        }
    }

    // Reads what follows a backslash.
    void readEscape(std::string& out) {
        const char c = text[pos++];
        switch (c) {
        case 'a':
            out += '\a';
            return;
        case 'b':
            out += '\b';
            return;
        case 'f':
            out += '\f';
            return;
        case 'n':
            out += '\n';
            return;
        case 'r':
            out += '\r';
            return;
        case 't':
            out += '\t';
            return;
        case 'v':
            out += '\v';
            return;
        case 'U':
            appendUtf8(out, readUnicodeEscape());
            return;
        // Of a multi-byte character only the first byte is added below; readQuoted() then copies
        // the rest, so it stays whole.
        default:
            break;
        }
        if (c >= '0' && c <= '7') {
            int value = c - '0';
            // At most three digits in all: `\101` is 65, or 'A', and a fourth digit would be
            // ordinary text.
            for (int i = 0; i < 2 && !atEnd() && peek() >= '0' && peek() <= '7'; ++i) {
                value = value * 8 + (text[pos++] - '0');
            }
            // Above 0177 the octal escapes name characters of the NeXT encoding, not Unicode.
            if (value > 0177) {
                fail("octal escape above \\177");
            }
            // At most 127 here, so this one byte is valid UTF-8 by itself.
            out += static_cast<char>(value);
            return;
        }
        // Any other escaped character stands for itself.
        out += c;
    }

    // One to four hex digits after "\U", a UTF-16 code unit; a surrogate pair spans two escapes.
    char32_t readUnicodeEscape() {
        const char32_t unit = readHexUnit();
        // The second half of a pair cannot come first.
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            fail("unpaired surrogate in a \\U escape");
        }
        if (unit < 0xD800 || unit > 0xDBFF) {
            return unit;
        }
        // The other half must follow at once as an escape of its own.
        if (text.substr(pos, 2) != "\\U") {
            fail("unpaired surrogate in a \\U escape");
        }
        pos += 2;
        const char32_t low = readHexUnit();
        if (low < 0xDC00 || low > 0xDFFF) {
            fail("unpaired surrogate in a \\U escape");
        }
        // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }

    // Stops at the fourth digit or at the first character that is not one. `\U41` followed by a
    // space is 0x41, but followed by `b` it is 0x41B.
    char32_t readHexUnit() {
        char32_t unit = 0;
        int digits = 0;
        while (digits < 4 && !atEnd() && hexDigitValue(peek()) >= 0) {
            unit = unit * 16 + static_cast<char32_t>(hexDigitValue(text[pos++]));
            ++digits;
        }
        if (digits == 0) {
            fail("\\U escape without hex digits");
        }
        return unit;
    }
};

} // namespace

// The check comes first because the Reader copies bytes unchecked; together with escapes that
// yield only whole characters, it keeps the texts in the result valid UTF-8.
PlistValue parseOldStylePropertyList(std::string_view text) {
    if (!isValidUtf8(text)) {
        throw PropertyListError("The property list text is not valid UTF-8.");
    }
    return Reader(text).readDocument();
}

} // namespace kestrune
