/*
 * Turns the bytes of a property list into a tree of PlistValue and supplies the typed accessors
 * for reading one. parsePropertyList at the end picks the route. Binary input is walked by
 * BinaryStructureCheck, then libplist builds its node tree, and convert copies that tree into
 * values that no longer depend on libplist. Text is brought to UTF-8 first, then goes through
 * checkXmlPropertyList and libplist when it looks like XML, and to parseOldStylePropertyList
 * otherwise. The checks have to run before libplist, because cycles, shared objects or bad keys
 * must be refused before its reader meets them. Failures found here surface as PropertyListError.
 */
#include "core/platform/PropertyList.h"

#include "core/platform/OldStylePropertyList.h"
#include "core/platform/XmlPropertyListCheck.h"

#include <plist/plist.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace kestrune {

std::optional<std::int64_t> PlistValue::integer() const {
    if (const auto* value = std::get_if<std::int64_t>(&storage)) {
        return *value;
    }
    return std::nullopt;
}

std::optional<double> PlistValue::real() const {
    if (const auto* value = std::get_if<double>(&storage)) {
        return *value;
    }
    return std::nullopt;
}

std::optional<bool> PlistValue::boolean() const {
    if (const auto* value = std::get_if<bool>(&storage)) {
        return *value;
    }
    return std::nullopt;
}

std::optional<Date> PlistValue::date() const {
    if (const auto* value = std::get_if<Date>(&storage)) {
        return *value;
    }
    return std::nullopt;
}

// Integers beyond 2^53 in magnitude may be rounded by the conversion, so exact comparisons belong
// on integer().
std::optional<double> PlistValue::number() const {
    if (const auto* value = std::get_if<std::int64_t>(&storage)) {
        return static_cast<double>(*value);
    }
    return real();
}

// The pointer leads into this value's own map, so it holds only while this value lives and the
// entry stays in place. A value that is not a dictionary and a missing key both give nullptr.
const PlistValue* PlistValue::find(const std::string& key) const {
    const Dictionary* entries = dictionary();
    if (entries == nullptr) {
        return nullptr;
    }
    const auto found = entries->find(key);
    return found == entries->end() ? nullptr : &found->second;
}

namespace {

// Shared by the walk over the binary objects and by convert, so both depth checks fail with the
// same text.
const std::string tooDeep = "The property list is nested more than " +
                            std::to_string(maxPropertyListDepth) + " levels deep.";

// libplist gives up to this many nodes for a binary property list: its reader copies an object
// once for every reference to it, so a small file that shares objects could expand without bound.
constexpr std::uint64_t maxExpandedObjects = std::uint64_t{1} << 22;

[[noreturn]] void failBinary(const std::string& what) {
    throw PropertyListError("The binary property list is damaged: " + what + ".");
}

// Walks the object graph of a binary property list before libplist reads it, checking the offsets
// and references, and refusing cycles, deep nesting and runaway expansion of shared objects.
class BinaryStructureCheck {
public:
    // Keeps a reference, not a copy: the bytes must outlive the check.
    explicit BinaryStructureCheck(const Bytes& bytes) : bytes(bytes) {}

    // Checks the trailer, then the offset table, then the graph, since each stage reads with
    // numbers the previous one has bounded. The scratch vectors are sized from an object count
    // that has already been held against the file's length.
    void run() {
        constexpr std::size_t headerSize = 8;
        constexpr std::size_t trailerSize = 32;
        // The smallest file has 42 bytes: 8 of header, 32 of trailer, one object of one byte and
        // one table entry of one byte. Passing this also makes the fixed trailer reads below stay
        // inside the buffer.
        if (bytes.size() < headerSize + trailerSize + 2) {
            failBinary("it is too short");
        }
        if (bytes[6] != '0' || bytes[7] != '0') {
            throw PropertyListError("The binary property list has an unsupported version.");
        }
        const std::size_t trailer = bytes.size() - trailerSize;
        offsetSize = bytes[trailer + 6];
        refSize = bytes[trailer + 7];
        const std::uint64_t objectCount = readNumber(trailer + 8, 8);
        const std::uint64_t top = readNumber(trailer + 16, 8);
        const std::uint64_t tableOffset = readNumber(trailer + 24, 8);
        // Must come before the next check, which divides by offsetSize. Widths above 8 would not
        // fit the 64-bit result of readNumber.
        if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8) {
            failBinary("the trailer is invalid");
        }
        // The comparison divides instead of multiplying, so a huge objectCount cannot overflow
        // past it. With the trailer at 68, the table at 60 and 2-byte offsets, (68 - 60) / 2
        // allows at most 4 objects. The subtraction cannot wrap, because a table at or past the
        // trailer has already been refused by then.
        if (tableOffset < headerSize || tableOffset >= trailer || objectCount == 0 ||
            objectCount > (trailer - tableOffset) / offsetSize || top >= objectCount) {
            failBinary("the trailer is invalid");
        }
        objectsEnd = tableOffset;
        offsets.resize(objectCount);
        for (std::uint64_t i = 0; i < objectCount; ++i) {
            offsets[i] = readNumber(tableOffset + i * offsetSize, offsetSize);
            if (offsets[i] < headerSize || offsets[i] >= objectsEnd) {
                failBinary("an object offset is out of range");
            }
        }
        walkFrom(top);
    }

private:
    // `start` is a byte position in the file; `count` is the number of references there, which for
    // a dictionary is twice its number of entries.
    struct References {
        std::uint64_t start = 0;
        std::uint64_t count = 0;
    };
    // A container being walked. `next` is the index of the reference to follow next, `expanded`
    // counts the container itself plus the values absorbed so far, and `height` is that of its
    // tallest child, 0 while it has only scalars.
    struct Frame {
        std::uint64_t object;
        References references;
        std::uint64_t next = 0;
        std::uint64_t expanded = 1;
        int height = 0;
    };
    // An open object is on the stack right now, so meeting it again means a cycle. Meeting a done
    // one only means sharing, which is allowed.
    enum class State : std::uint8_t { unvisited, open, done };

    const Bytes& bytes;
    std::size_t offsetSize = 0;
    std::size_t refSize = 0;
    // One past the last byte an object may use, which is where the offset table starts. Sizes of
    // containers and keys are measured against it.
    std::uint64_t objectsEnd = 0;
    std::vector<std::uint64_t> offsets;
    // This vector and the two below are indexed by object number, like offsets. The counts and
    // heights mean something only once the state is done.
    std::vector<State> states;
    std::vector<std::uint32_t> expandedCounts;
    std::vector<std::uint16_t> heights;

    // Reads a big-endian number: the bytes 01 02 give 258. It checks no bounds, so the caller must
    // know that `at + width` lies within the file.
    std::uint64_t readNumber(std::uint64_t at, std::size_t width) const {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            value = (value << 8) | bytes[at + i];
        }
        return value;
    }

    // The count in an object's marker, or in the integer after it; `at` moves past both.
    std::uint64_t countAt(std::uint64_t& at) const {
        // A marker 0xA3 is an array of 3. With 0xAF the count follows as an integer object: AF 10
        // 14 means a one-byte integer, 0x14, so 20 elements, and `at` ends three bytes further on.
        const std::uint8_t marker = bytes[at++];
        std::uint64_t count = marker & 0x0F;
        if (count == 0x0F) {
            if (at >= objectsEnd || (bytes[at] >> 4) != 0x1 || (bytes[at] & 0x0F) > 3) {
                failBinary("an object has an invalid size");
            }
            const std::size_t width = std::size_t{1} << (bytes[at] & 0x0F);
            if (objectsEnd - at - 1 < width) {
                failBinary("an object has an invalid size");
            }
            count = readNumber(at + 1, width);
            at += 1 + width;
        }
        return count;
    }

    // Arrays, sets and dictionaries; other objects hold no references.
    std::optional<References> referencesOf(std::uint64_t object) const {
        std::uint64_t at = offsets[object];
        const int type = bytes[at] >> 4;
        if (type != 0xA && type != 0xC && type != 0xD) {
            return std::nullopt;
        }
        const std::uint64_t count = countAt(at);
        const std::uint64_t room = (objectsEnd - at) / refSize;
        // Dictionaries store their key references first and then as many value references, so they
        // need twice the room. Comparing with room / 2 keeps the doubling below from overflowing.
        if (count > room || (type == 0xD && count > room / 2)) {
            failBinary("a container runs past the end of the objects");
        }
        const References references{at, type == 0xD ? count * 2 : count};
        for (std::uint64_t key = 0; type == 0xD && key < count; ++key) {
            checkKey(referenceAt(references, key));
        }
        return references;
    }

    // A key must be a text without a zero character: libplist aborts the process on one.
    void checkKey(std::uint64_t object) const {
        std::uint64_t at = offsets[object];
        const int type = bytes[at] >> 4;
        if (type != 0x5 && type != 0x6) {
            failBinary("a dictionary key is not a text");
        }
        // The count is in characters of one byte for type 5 and in UTF-16 units of two bytes for
        // type 6, so the room left is divided by that width.
        const std::uint64_t count = countAt(at);
        const std::uint64_t width = type == 0x5 ? 1 : 2;
        if (count > (objectsEnd - at) / width) {
            failBinary("a text runs past the end of the objects");
        }
        for (std::uint64_t unit = 0; unit < count; ++unit) {
            if (readNumber(at + unit * width, width) == 0) {
                failBinary("a dictionary key holds a zero character");
            }
        }
    }

    std::uint64_t referenceAt(const References& references, std::uint64_t index) const {
        const std::uint64_t target = readNumber(references.start + index * refSize, refSize);
        if (target >= offsets.size()) {
            failBinary("a reference points to no object");
        }
        return target;
    }

    // A depth-first walk with its own stack, so deep input does not use up the call stack. An
    // object is expanded once and its totals are reused for later references. If an array of three
    // scalars counts 4, an outer array referring to it twice counts 1 + 4 + 4 = 9, as many nodes
    // as libplist would create.
    void walkFrom(std::uint64_t top) {
        states.assign(offsets.size(), State::unvisited);
        expandedCounts.assign(offsets.size(), 0);
        heights.assign(offsets.size(), 0);
        const auto topReferences = referencesOf(top);
        // A scalar at the top refers to nothing, so there is no graph to walk.
        if (!topReferences) {
            return;
        }
        std::vector<Frame> stack;
        states[top] = State::open;
        stack.push_back(Frame{top, *topReferences});
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next == frame.references.count) {
                // Copied because pop_back destroys the frame that `frame` refers to.
                const Frame finished = frame;
                stack.pop_back();
                states[finished.object] = State::done;
                // Neither cast loses anything: absorb keeps the total within 2^22, and the depth
                // checks keep the height within maxPropertyListDepth.
                expandedCounts[finished.object] = static_cast<std::uint32_t>(finished.expanded);
                heights[finished.object] = static_cast<std::uint16_t>(finished.height + 1);
                if (!stack.empty()) {
                    absorb(stack.back(), finished.expanded, finished.height + 1);
                }
                continue;
            }
            // Advances before a child is pushed: push_back may move the frames, which would leave
            // `frame` dangling.
            const std::uint64_t child = referenceAt(frame.references, frame.next++);
            if (states[child] == State::open) {
                failBinary("an object contains itself");
            }
            if (states[child] == State::done) {
                // A finished child is not walked again, yet it may now hang deeper than where it
                // was first met. With 510 containers open, a child of height 3 would reach level
                // 513 and is refused; at 509 it still fits.
                if (stack.size() + heights[child] >
                    static_cast<std::size_t>(maxPropertyListDepth)) {
                    throw PropertyListError(tooDeep);
                }
                absorb(frame, expandedCounts[child], heights[child]);
                continue;
            }
            const auto childReferences = referencesOf(child);
            if (!childReferences) {
                states[child] = State::done;
                expandedCounts[child] = 1;
                absorb(frame, 1, 0);
                continue;
            }
            if (stack.size() + 1 > static_cast<std::size_t>(maxPropertyListDepth)) {
                throw PropertyListError(tooDeep);
            }
            states[child] = State::open;
            stack.push_back(Frame{child, *childReferences});
        }
    }

    // Checking after each addition keeps the sum small: both terms are at most 2^22, so it cannot
    // overflow however often an object is shared.
    static void absorb(Frame& parent, std::uint64_t expanded, int height) {
        parent.expanded += expanded;
        if (parent.expanded > maxExpandedObjects) {
            failBinary("shared objects expand to too many values");
        }
        parent.height = std::max(parent.height, height);
    }
};

struct PlistFree {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistHandle = std::unique_ptr<void, PlistFree>;

struct CFree {
    void operator()(void* memory) const { std::free(memory); }
};

// libplist keeps integers as 64-bit patterns; a negative number and an unsigned one above the
// signed range share a pattern, and only a comparison against a plain node tells them apart.
bool holdsUnsignedAboveSignedRange(plist_t node, std::uint64_t value) {
    // Up to 2^63 - 1 the pattern reads the same signed or unsigned, so no probe node is needed.
    if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return false;
    }
    const PlistHandle signedProbe(plist_new_uint(value));
    return plist_compare_node_value(node, signedProbe.get()) == 0;
}

// Nothing for a date beyond the whole seconds libplist keeps in 32 bits.
std::optional<Date> dateOf(plist_t node) {
    std::int32_t seconds = 0;
    std::int32_t microseconds = 0;
    plist_get_date_val(node, &seconds, &microseconds);
    // A date beyond them arrives as the smallest value.
    if (seconds == std::numeric_limits<std::int32_t>::min()) {
        return std::nullopt;
    }
    // Microseconds carry no sign of their own: they extend the seconds away from zero. Within
    // the second before 2001 the seconds are 0 and only a comparison tells the sign.
    const double fraction = microseconds / 1e6;
    bool negative = seconds < 0;
    if (seconds == 0 && microseconds != 0) {
        const PlistHandle before2001(plist_new_date(0, -microseconds));
        // The comparison answers true (1) for equal values.
        negative = plist_compare_node_value(node, before2001.get()) != 0;
    }
    // For -2 seconds and 500000 microseconds this gives -2 - 0.5 = -2.5; for 2 seconds it gives
    // 2.5.
    return Date(negative ? seconds - fraction : seconds + fraction);
}

// Nothing for a value the reader does not support (a binary UID) or a date out of range: such a
// value is left out where it stands instead of making the whole file unreadable.
std::optional<PlistValue> convert(plist_t node, int depth) {
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        if (depth > maxPropertyListDepth) {
            throw PropertyListError(tooDeep);
        }
        PlistValue::Dictionary entries;
        plist_dict_iter rawIterator = nullptr;
        plist_dict_new_iter(node, &rawIterator);
        // Owned here so that the iterator is freed also when a nested convert throws.
        const std::unique_ptr<void, CFree> iterator(rawIterator);
        for (;;) {
            char* rawKey = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, rawIterator, &rawKey, &value);
            const std::unique_ptr<char, CFree> key(rawKey);
            // A null value marks the end of the dictionary, so it has to be tested before the key,
            // which is null then as well.
            if (value == nullptr) {
                break;
            }
            if (key == nullptr) {
                throw PropertyListError(
                    "The property list holds a dictionary key that is not a text.");
            }
            if (auto converted = convert(value, depth + 1)) {
                // When a key comes up twice, the later value that can be converted wins.
                entries.insert_or_assign(std::string(key.get()), std::move(*converted));
            }
        }
        return entries;
    }
    case PLIST_ARRAY: {
        if (depth > maxPropertyListDepth) {
            throw PropertyListError(tooDeep);
        }
        PlistValue::Array elements;
        elements.reserve(plist_array_get_size(node));
        // The iterator walks the elements in order; indexing may cost a walk per element.
        plist_array_iter rawIterator = nullptr;
        plist_array_new_iter(node, &rawIterator);
        const std::unique_ptr<void, CFree> iterator(rawIterator);
        for (;;) {
            plist_t element = nullptr;
            plist_array_next_item(node, rawIterator, &element);
            if (element == nullptr) {
                break;
            }
            if (auto converted = convert(element, depth + 1)) {
                elements.push_back(std::move(*converted));
            }
        }
        return elements;
    }
    case PLIST_STRING: {
        std::uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return std::string(text == nullptr ? "" : text, text == nullptr ? 0 : length);
    }
    case PLIST_BOOLEAN: {
        std::uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return value != 0;
    }
    case PLIST_UINT: {
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // The pattern with all 64 bits set is either -1 or 2^64 - 1. The first must come back as
        // an integer, the second as a real, because the signed cast below would make it negative.
        if (holdsUnsignedAboveSignedRange(node, value)) {
            return static_cast<double>(value);
        }
        return static_cast<std::int64_t>(value);
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_DATE:
        if (auto date = dateOf(node)) {
            return *date;
        }
        return std::nullopt;
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const auto* data = reinterpret_cast<const std::uint8_t*>(plist_get_data_ptr(node, &length));
        return data == nullptr ? Bytes() : Bytes(data, data + length);
    }
    default:
        return std::nullopt;
    }
}

// Takes ownership of `root`, which is freed on return and on a throw alike. Unlike a nested value,
// an unsupported root cannot simply be left out, so it is an error.
PlistValue convertParsed(plist_t root, const char* failure) {
    const PlistHandle handle(root);
    if (root == nullptr) {
        throw PropertyListError(failure);
    }
    if (auto value = convert(root, 1)) {
        return std::move(*value);
    }
    throw PropertyListError("The property list holds nothing the reader supports.");
}

// Text after a UTF-16 byte-order mark, as UTF-8. Unpaired surrogates make it unreadable.
std::string utf8FromUtf16(const Bytes& bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0) {
        throw PropertyListError("The property list text is not valid UTF-16.");
    }
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // Starts at 2 to skip the byte-order mark. In little-endian text the bytes 41 00 become the
    // unit 0x0041.
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
        const int high = bigEndian ? bytes[i] : bytes[i + 1];
        const int low = bigEndian ? bytes[i + 1] : bytes[i];
        units.push_back(static_cast<char16_t>((high << 8) | low));
    }
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t length = 0;
    // The first call only measures: with no buffer, ICU reports an overflow yet still sets the
    // length, so that status is expected. The size limit in parsePropertyList keeps the number of
    // units within 32 signed bits.
    u_strToUTF8(nullptr, 0, &length, units.data(), static_cast<std::int32_t>(units.size()),
                &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        throw PropertyListError("The property list text is not valid UTF-16.");
    }
    std::string out(static_cast<std::size_t>(length), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), length, &length, units.data(), static_cast<std::int32_t>(units.size()),
                &status);
    if (U_FAILURE(status)) {
        throw PropertyListError("The property list text is not valid UTF-16.");
    }
    return out;
}

// Drops a byte-order mark, converting only when it announces UTF-16. Bytes without a mark are
// passed on unchanged.
std::string textOf(const Bytes& bytes) {
    if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        return utf8FromUtf16(bytes, true);
    }
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        return utf8FromUtf16(bytes, false);
    }
    const std::size_t skip =
        bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(skip), bytes.end());
}

// Expects leading white space to be gone already. A lone "<" does not settle it, because old-style
// lists write data as hexadecimal digits between angle brackets.
bool looksLikeXml(std::string_view text) {
    return text.starts_with("<?xml") || text.starts_with("<!DOCTYPE") ||
           text.starts_with("<plist") || text.starts_with("<!--");
}

} // namespace

PlistValue parsePropertyList(const Bytes& bytes) {
    if (bytes.empty()) {
        throw PropertyListError("The property list is empty.");
    }
    // libplist takes the length as a 32-bit number, so the casts below would cut off a larger one.
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw PropertyListError("The property list is too large.");
    }
    if (bytes.size() >= 6 && std::memcmp(bytes.data(), "bplist", 6) == 0) {
        // Throws on damage, so plist_from_bin is reached only after the walk has finished.
        BinaryStructureCheck(bytes).run();
        plist_t root = nullptr;
        plist_from_bin(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::uint32_t>(bytes.size()), &root);
        return convertParsed(root, "The binary property list could not be read.");
    }
    const std::string text = textOf(bytes);
    // Leading white space may precede the XML declaration here, but `content` starts right at the
    // markup for the check and for libplist.
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) {
        throw PropertyListError("The property list is empty.");
    }
    const std::string_view content = std::string_view(text).substr(start);
    if (looksLikeXml(content)) {
        checkXmlPropertyList(content);
        plist_t root = nullptr;
        plist_from_xml(content.data(), static_cast<std::uint32_t>(content.size()), &root);
        return convertParsed(root, "The XML property list could not be read.");
    }
    return parseOldStylePropertyList(text);
}

} // namespace kestrune
