/*
 * Orders, searches, measures and reshapes UTF-8 text with ICU, taking byte-level shortcuts where
 * ASCII allows. Most operations first pass their input through validView, which borrows the text
 * or fills a repaired copy in the caller's storage, so that storage must outlive the view.
 * Comparison goes from the collator to NFC code points and then to raw bytes, each step deciding
 * only what the one before left equal. The locale id and its change counter are the shared state:
 * setLocale updates both under one mutex, and each thread rebuilds its own collator when it sees a
 * new count. ICU failures are not reported; the code falls back to a simpler result.
 */
#include "core/platform/Text.h"
#include "core/platform/LanguageState.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace kestrune::Text {

namespace {

// --- bytes ---------------------------------------------------------------------------------------

bool isAscii(std::string_view text) {
    const char* p = text.data();
    std::size_t n = text.size();
    while (n >= 8) {
        std::uint64_t chunk;
        // memcpy loads eight bytes at any alignment, and the mask then tests the top bit of all
        // eight at once, whatever the byte order.
        std::memcpy(&chunk, p, 8);
        if (chunk & 0x8080808080808080ULL) {
            return false;
        }
        p += 8;
        n -= 8;
    }
    for (; n > 0; --n, ++p) {
        if (static_cast<unsigned char>(*p) & 0x80) {
            return false;
        }
    }
    return true;
}

// The length (1 to 4) of the well-formed sequence at `p`, or 0 when it is ill-formed; `subpart`
// then holds the length of its maximal subpart, at least 1. Byte ranges as in the Unicode table
// of well-formed UTF-8, which excludes overlongs, surrogates and code points above U+10FFFF.
std::size_t sequenceAt(const unsigned char* p, std::size_t remaining, std::size_t& subpart) {
    // Reads the lead byte before looking at `remaining`, so the caller must have at least one byte
    // left. `subpart` is left untouched on success.
    const unsigned char lead = p[0];
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    // Bounds for the second byte only; later bytes take the full range 80 to BF. Narrowing the
    // second byte is enough to exclude every overlong, surrogate and too-large code point.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 followed by 80 to 9F would be an overlong form, and ED followed by A0 to BF a
        // surrogate.
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // F0 followed by 80 to 8F would be overlong, and F4 followed by 90 or more would pass
        // U+10FFFF.
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        // Stray continuation bytes, C0, C1 and F5 to FF cannot start a sequence, so each is an
        // error of its own, one byte long.
        subpart = 1;
        return 0;
    }
    std::size_t i = 1;
    for (; i < length && i < remaining; ++i) {
        const unsigned char byte = p[i];
        if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF)) {
            break;
        }
    }
    if (i == length) {
        return length;
    }
    // The offending byte is not part of the subpart and is read again as a possible lead. In E2 82
    // 41 the loop stops at i = 2, so the subpart is 2 and 41 survives as "A"; E2 82 at the end of
    // the text also gives 2.
    subpart = i;
    return 0;
}

// The text itself when it is valid UTF-8, otherwise its repaired copy kept in `storage`.
std::string_view validView(std::string_view text, std::string& storage) {
    // The result points into `text` or into `storage`, so both must stay alive and unchanged while
    // it is used.
    if (isValidUtf8(text)) {
        return text;
    }
    storage = repairedUtf8(text);
    return storage;
}

// ICU counts in int32_t; texts handled here are far shorter, but never hand it a wrapped length.
icu::StringPiece piece(std::string_view text) {
    const auto length =
        text.size() > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(text.size());
    return icu::StringPiece(text.data(), length);
}

// Offsets into the result count UTF-16 units and cannot be used on the UTF-8 input.
icu::UnicodeString utf16(std::string_view validText) {
    return icu::UnicodeString::fromUTF8(piece(validText));
}

int byteCompare(std::string_view a, std::string_view b) {
    // char_traits<char> compares as unsigned char, which for UTF-8 is code-point order.
    const int result = a.compare(b);
    // compare() promises only the sign, so the result is brought to exactly -1, 0 or 1.
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

// --- normalisation -------------------------------------------------------------------------------

const icu::Normalizer2* normalizer(bool compose) {
    // ICU owns these instances, so they are never deleted here. A failed load is remembered as
    // null for the life of the process, and callers then go on with text that is not normalised.
    static const icu::Normalizer2* const nfcInstance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* instance = icu::Normalizer2::getNFCInstance(status);
        return U_SUCCESS(status) ? instance : nullptr;
    }();
    static const icu::Normalizer2* const nfdInstance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* instance = icu::Normalizer2::getNFDInstance(status);
        return U_SUCCESS(status) ? instance : nullptr;
    }();
    return compose ? nfcInstance : nfdInstance;
}

// The NFC form as a view: the input itself when it is already NFC, otherwise `storage`.
std::string_view nfcView(std::string_view text, std::string& storage) {
    if (isAscii(text)) {
        return text;
    }
    std::string repaired;
    const std::string_view valid = validView(text, repaired);
    const icu::Normalizer2* n = normalizer(true);
    if (n == nullptr) {
        // `valid` may point into the local `repaired`, which dies on return, so the text is copied
        // to the caller's storage.
        storage = std::string(valid);
        return storage;
    }
    UErrorCode status = U_ZERO_ERROR;
    if (n->isNormalizedUTF8(piece(valid), status) && U_SUCCESS(status)) {
        // The same address means validView repaired nothing, so the caller's own text can be
        // returned without a copy. Otherwise the repaired copy has to move to `storage` to outlive
        // this call.
        if (valid.data() == text.data()) {
            return text;
        }
        storage = std::move(repaired);
        return storage;
    }
    // The sink appends, so anything the caller left in `storage` would end up in front of the
    // result. The status is reset as well, because ICU functions do nothing when handed an earlier
    // failure.
    storage.clear();
    status = U_ZERO_ERROR;
    icu::StringByteSink<std::string> sink(&storage, piece(valid).length());
    n->normalizeUTF8(0, piece(valid), sink, nullptr, status);
    // A failed run may have written part of its output; the valid text, not normalised, replaces
    // it.
    if (U_FAILURE(status)) {
        storage = std::string(valid);
    }
    return storage;
}

// Leaves `text` as it was when the normalizer is unavailable or fails.
void normalizeInPlace(icu::UnicodeString& text, bool compose) {
    const icu::Normalizer2* n = normalizer(compose);
    if (n == nullptr) {
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    // Only a definite yes skips the work: quickCheck may also answer "maybe", which needs the full
    // normalisation just as "no" does.
    if (n->quickCheck(text, status) == UNORM_YES && U_SUCCESS(status)) {
        return;
    }
    status = U_ZERO_ERROR;
    icu::UnicodeString result = n->normalize(text, status);
    if (U_SUCCESS(status)) {
        text = std::move(result);
    }
}

// --- collation -----------------------------------------------------------------------------------

std::mutex localeMutex;
std::string localeId;                           // guarded by localeMutex
std::atomic<std::uint64_t> localeGeneration{1}; // bumped under localeMutex on every change

// Returns null when not even the root collator can be made or an attribute cannot be set; the
// localized comparison then falls back to code-point order.
std::unique_ptr<icu::Collator> makeCollator(const std::string& id) {
    icu::Locale locale =
        id.empty() ? icu::Locale::getDefault() : icu::Locale::createFromName(id.c_str());
    // The C/POSIX locale's collation is plain ASCII order, which is not the file browser's order;
    // "no language preference" means the root order here.
    if (std::strcmp(locale.getVariant(), "POSIX") == 0) {
        locale = icu::Locale::getRoot();
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || collator == nullptr) {
        // Without this reset the second createInstance would see the old failure and return at
        // once.
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || collator == nullptr) {
            return nullptr;
        }
    }
    // Tertiary strength lets case and width decide after letters and accents. Numeric collation
    // puts "file2" before "file10", and normalisation lets input that is not normalised compare
    // correctly. One status runs through all three calls, so the first failure is still seen at
    // the end.
    collator->setAttribute(UCOL_STRENGTH, UCOL_TERTIARY, status);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    collator->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
    return U_SUCCESS(status) ? std::move(collator) : nullptr;
}

// A collator may not be configured or used from two threads at once, so each thread keeps its own,
// rebuilt when the locale changes.
icu::Collator* threadCollator() {
    struct Cache {
        // The shared counter starts at 1, so 0 never matches it and the first use on each thread
        // builds a collator.
        std::uint64_t generation = 0;
        std::unique_ptr<icu::Collator> collator;
    };
    thread_local Cache cache;
    // The usual path is one atomic load with no lock.
    if (cache.generation != localeGeneration.load(std::memory_order_acquire)) {
        std::string id;
        std::uint64_t generation = 0;
        {
            // The id and its generation are copied under one lock, so they belong to the same
            // setting. The slow build runs after the lock is released; if the locale changes
            // meanwhile, the older generation is stored and the next call rebuilds.
            std::lock_guard lock(localeMutex);
            id = localeId;
            generation = localeGeneration.load(std::memory_order_relaxed);
        }
        cache.collator = makeCollator(id);
        // Stored even when the collator is null, so a failed build is not retried until the locale
        // changes again.
        cache.generation = generation;
    }
    // The cache keeps ownership. The pointer is good only on this thread, and only until a later
    // call here rebuilds the collator.
    return cache.collator.get();
}

// --- graphemes -----------------------------------------------------------------------------------

icu::BreakIterator* threadCharacterIterator() {
    // Setting a text changes the iterator, so each thread has its own. Null, and kept so, when ICU
    // cannot create it.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(created) : nullptr;
    }();
    return iterator.get();
}

// Walks the grapheme boundaries of valid UTF-8 text. Stops after `limit` characters; returns the
// number of characters walked and sets `endOffset` to the byte offset where the walk stopped.
std::size_t walkGraphemes(std::string_view validText, std::size_t limit, std::size_t& endOffset) {
    endOffset = 0;
    if (isAscii(validText)) {
        // In ASCII only CR LF joins two code points into one character.
        std::size_t count = 0;
        std::size_t i = 0;
        // With "a\r\nb" and a limit of 2, `i` goes from 0 to 1 and then to 3, so the walk ends
        // after the line break with endOffset 3.
        while (i < validText.size() && count < limit) {
            i += (validText[i] == '\r' && i + 1 < validText.size() && validText[i + 1] == '\n') ? 2
                                                                                                : 1;
            ++count;
        }
        endOffset = i;
        return count;
    }
    icu::BreakIterator* iterator = threadCharacterIterator();
    UErrorCode status = U_ZERO_ERROR;
    // The UText reads the UTF-8 in place, so the iterator's offsets are byte offsets and need no
    // conversion from UTF-16. It makes no copy: `validText` must stay alive until the close.
    UText* ut = utext_openUTF8(nullptr, validText.data(), piece(validText).length(), &status);
    if (iterator == nullptr || U_FAILURE(status)) {
        utext_close(ut);
        // Without ICU data, count code points: better than nothing and never splits a sequence.
        std::size_t count = 0;
        std::size_t i = 0;
        while (i < validText.size() && count < limit) {
            std::size_t subpart = 1;
            std::size_t length =
                sequenceAt(reinterpret_cast<const unsigned char*>(validText.data()) + i,
                           validText.size() - i, subpart);
            // An ill-formed spot advances by its subpart, which is at least 1, so the loop always
            // moves on.
            i += length == 0 ? subpart : length;
            ++count;
        }
        endOffset = i;
        return count;
    }
    iterator->setText(ut, status);
    std::size_t count = 0;
    // first() gives 0, which remains the answer for a limit of 0.
    std::int32_t offset = iterator->first();
    while (count < limit) {
        const std::int32_t next = iterator->next();
        // At the end of the text `offset` keeps the last boundary, so endOffset is then the full
        // length.
        if (next == icu::BreakIterator::DONE) {
            break;
        }
        offset = next;
        ++count;
    }
    // Detach the iterator from the text before the text goes away.
    static const icu::UnicodeString empty;
    iterator->setText(empty);
    utext_close(ut);
    endOffset = static_cast<std::size_t>(offset);
    return count;
}

// --- search --------------------------------------------------------------------------------------

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// The needle must not be empty, since its first byte is read at once; containsCaseInsensitive
// answers that case before calling.
bool asciiContainsCaseInsensitive(std::string_view haystack, std::string_view needle) {
    if (needle.size() > haystack.size()) {
        return false;
    }
    const char first = asciiLower(needle[0]);
    // The loop condition keeps haystack[i + j] in range for every j below the needle's length.
    for (std::size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
        if (asciiLower(haystack[i]) != first) {
            continue;
        }
        std::size_t j = 1;
        while (j < needle.size() && asciiLower(haystack[i + j]) == asciiLower(needle[j])) {
            ++j;
        }
        if (j == needle.size()) {
            return true;
        }
    }
    return false;
}

// Canonical caseless form (fold the decomposed text, then compose), so that canonically
// equivalent texts of any case fold to the same code points.
icu::UnicodeString caselessForm(std::string_view text) {
    std::string storage;
    icu::UnicodeString result = utf16(validView(text, storage));
    // Decomposing first makes both spellings of a letter fold alike: U+00C9 and "E" with U+0301
    // both become "E" U+0301, then "e" U+0301, and compose to U+00E9.
    normalizeInPlace(result, false);
    result.foldCase(U_FOLD_CASE_DEFAULT);
    normalizeInPlace(result, true);
    return result;
}

// True when the code point continues the character before it, so a match ending there would cut
// a character in two (a base letter without its accent, an emoji without its joined part).
bool continuesCharacter(UChar32 c) {
    const auto kind = u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
    return kind == U_GCB_EXTEND || kind == U_GCB_ZWJ || kind == U_GCB_SPACING_MARK;
}

// --- case mapping --------------------------------------------------------------------------------

enum class CaseMapping { upper, lower, title };

std::string mapCase(std::string_view text, CaseMapping mapping) {
    std::string storage;
    const std::string_view valid = validView(text, storage);
    std::string out;
    // The length only tells the sink how much to reserve; the mapped text may be longer or
    // shorter.
    icu::StringByteSink<std::string> sink(&out, piece(valid).length());
    UErrorCode status = U_ZERO_ERROR;
    switch (mapping) {
    case CaseMapping::upper:
        // The empty locale id selects the root locale, which keeps the result independent of the
        // setLocale setting.
        icu::CaseMap::utf8ToUpper("", 0, piece(valid), sink, nullptr, status);
        break;
    case CaseMapping::lower:
        icu::CaseMap::utf8ToLower("", 0, piece(valid), sink, nullptr, status);
        break;
    case CaseMapping::title:
        // With no break iterator passed, ICU finds the word starts with its own.
        icu::CaseMap::utf8ToTitle("", 0, nullptr, piece(valid), sink, nullptr, status);
        break;
    }
    // A failed mapping returns the valid text with its case unchanged rather than partial output.
    if (U_FAILURE(status)) {
        return std::string(valid);
    }
    return out;
}

} // namespace

// --- UTF-8 validity ------------------------------------------------------------------------------

bool isValidUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // The check keeps the eight-byte load inside the text. When a block holds a non-ASCII
        // byte, the code below advances by one character and the block test is tried again from
        // there.
        if (i + 8 <= n) {
            std::uint64_t chunk;
            std::memcpy(&chunk, p + i, 8);
            if ((chunk & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        std::size_t subpart = 0;
        const std::size_t length = sequenceAt(p + i, n - i, subpart);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string repairedUtf8(std::string_view bytes) {
    // Valid input, the common case, costs one scan and one copy.
    if (isValidUtf8(bytes)) {
        return std::string(bytes);
    }
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::string out;
    // A starting size, not a bound: a one-byte error grows to the three bytes of U+FFFD, so badly
    // damaged text can outgrow it.
    out.reserve(n + 8);
    std::size_t i = 0;
    while (i < n) {
        std::size_t subpart = 0;
        const std::size_t length = sequenceAt(p + i, n - i, subpart);
        // For the bytes 61 FF 62, FF has a subpart of 1 and becomes EF BF BD, while 61 and 62 are
        // copied as they are.
        if (length == 0) {
            out += replacement;
            i += subpart;
        } else {
            out.append(bytes.data() + i, length);
            i += length;
        }
    }
    return out;
}

// --- normalisation and plain order ---------------------------------------------------------------

std::string nfc(std::string_view text) {
    std::string storage;
    const std::string_view result = nfcView(text, storage);
    // The same address means nfcView put its result in `storage`, which can then be returned as a
    // local without another copy.
    if (result.data() == storage.data()) {
        return storage;
    }
    return std::string(result);
}

// The view borrows from `text` or `storage`; neither may change or go away while it is used.
std::string_view nfcOf(std::string_view text, std::string& storage) {
    return nfcView(text, storage);
}

int codePointCompare(std::string_view a, std::string_view b) {
    // Identical bytes are equal in any form, which saves normalising both sides.
    if (a == b) {
        return 0;
    }
    std::string storageA;
    std::string storageB;
    return byteCompare(nfcView(a, storageA), nfcView(b, storageB));
}

bool codePointLess(std::string_view a, std::string_view b) {
    return codePointCompare(a, b) < 0;
}

// --- localized standard order --------------------------------------------------------------------

void setLocale(const std::string& icuLocaleId) {
    // The id and the counter change under one lock, so a thread that copies both under it never
    // gets a mismatched pair. Setting the same id again still counts as a change and makes each
    // thread rebuild its collator at its next comparison.
    std::lock_guard lock(localeMutex);
    localeId = icuLocaleId;
    localeGeneration.fetch_add(1, std::memory_order_release);
}

std::string locale() {
    std::lock_guard lock(localeMutex);
    return localeId;
}

// Reads without the lock. A value different from one kept earlier means setLocale has run in
// between.
std::uint64_t localeChanges() { return localeGeneration.load(std::memory_order_acquire); }

int localizedStandardCompare(std::string_view a, std::string_view b) {
    if (a == b) {
        return 0;
    }
    if (icu::Collator* collator = threadCollator()) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result = collator->compareUTF8(piece(a), piece(b), status);
        // Equal here does not mean identical: numeric collation ignores leading zeros, so "file1"
        // and "file01" tie. The code-point step below then puts "file01" first, as "0" is less
        // than "1".
        if (U_SUCCESS(status) && result != UCOL_EQUAL) {
            return result == UCOL_LESS ? -1 : 1;
        }
    }
    if (const int result = codePointCompare(a, b); result != 0) {
        return result;
    }
    // Reached by canonically equivalent spellings: "é" as 65 CC 81 sorts before C3 A9 because 65
    // is less than C3. Without this step different byte strings could compare equal.
    return byteCompare(a, b);
}

bool localizedStandardLess(std::string_view a, std::string_view b) {
    return localizedStandardCompare(a, b) < 0;
}

// --- search --------------------------------------------------------------------------------------

bool containsCaseInsensitive(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) {
        return true;
    }
    // Non-ASCII haystacks can still match ASCII needles (U+212A KELVIN SIGN folds to "k"), so the
    // fast path needs both sides ASCII.
    if (isAscii(haystack) && isAscii(needle)) {
        return asciiContainsCaseInsensitive(haystack, needle);
    }
    // Both sides take the same folded and composed form, so a plain search for UTF-16 units finds
    // matches across case and normalisation.
    const icu::UnicodeString folded = caselessForm(haystack);
    const icu::UnicodeString foldedNeedle = caselessForm(needle);
    if (foldedNeedle.isEmpty()) {
        return true;
    }
    std::int32_t from = 0;
    while (true) {
        const std::int32_t at = folded.indexOf(foldedNeedle, from);
        if (at < 0) {
            return false;
        }
        const std::int32_t end = at + foldedNeedle.length();
        // Refuses a match that stops inside a character. Searching "x" in "x" followed by U+0301
        // matches at 0 with end 1, but U+0301 continues the "x", so the search goes on from 1 and
        // fails. A match that reaches the end of the text has nothing after it to check.
        if (end >= folded.length() || !continuesCharacter(folded.char32At(end))) {
            return true;
        }
        // Steps one unit past the start, not past the whole match, so an overlapping later match
        // is still tried.
        from = at + 1;
    }
}

std::string caseless(std::string_view text) {
    // For ASCII, full folding and composing would only lower A to Z, so this shortcut yields the
    // same form without ICU.
    if (isAscii(text)) {
        std::string lower(text);
        for (char& c : lower) {
            c = asciiLower(c);
        }
        return lower;
    }
    std::string folded;
    caselessForm(text).toUTF8String(folded);
    return folded;
}

// Both arguments must come from caseless(); nothing is folded here, so an upper-case needle would
// miss its match.
bool containsCaseless(std::string_view foldedHaystack, std::string_view foldedNeedle) {
    if (foldedNeedle.empty()) {
        return true;
    }
    std::size_t from = 0;
    while (true) {
        // A byte search is enough: in UTF-8 a lead byte never looks like a continuation byte, so a
        // match of well-formed text starts and ends between code points.
        const std::size_t at = foldedHaystack.find(foldedNeedle, from);
        if (at == std::string_view::npos) {
            return false;
        }
        const std::size_t end = at + foldedNeedle.size();
        // No ASCII character continues the one before it.
        if (end >= foldedHaystack.size() ||
            static_cast<unsigned char>(foldedHaystack[end]) < 0x80) {
            return true;
        }
        // U8_NEXT takes signed 32-bit offsets and moves the one it is given, so it works on a copy
        // of `end`.
        std::int32_t offset = static_cast<std::int32_t>(end);
        UChar32 next = 0;
        U8_NEXT(foldedHaystack.data(), offset, static_cast<std::int32_t>(foldedHaystack.size()),
                next);
        if (!continuesCharacter(next)) {
            return true;
        }
        from = at + 1;
    }
}

// --- characters ----------------------------------------------------------------------------------

std::size_t graphemeCount(std::string_view text) {
    std::string storage;
    std::size_t end = 0;
    // SIZE_MAX lifts the limit, so the walk runs to the end of the text.
    return walkGraphemes(validView(text, storage), SIZE_MAX, end);
}

std::string graphemePrefix(std::string_view text, std::size_t count) {
    std::string storage;
    const std::string_view valid = validView(text, storage);
    std::size_t end = 0;
    walkGraphemes(valid, count, end);
    // `end` is a character boundary in `valid`, so the cut splits neither a character nor a UTF-8
    // sequence. The prefix is copied out because `valid` may point into the local storage.
    return std::string(valid.substr(0, end));
}

std::string trimmed(std::string_view text) {
    std::string storage;
    const std::string_view valid = validView(text, storage);
    const auto* p = reinterpret_cast<const std::uint8_t*>(valid.data());
    const auto length = static_cast<std::int32_t>(piece(valid).length());
    std::int32_t start = 0;
    while (start < length) {
        // U8_NEXT moves past the code point it reads, so it works on a copy; `start` follows only
        // when that code point is white space.
        std::int32_t next = start;
        UChar32 c;
        U8_NEXT(p, next, length, c);
        if (!u_isUWhiteSpace(c)) {
            break;
        }
        start = next;
    }
    std::int32_t end = length;
    // Stopping at `start` keeps this scan out of what the first loop removed. Text that is all
    // white space arrives with both equal and gives an empty result.
    while (end > start) {
        std::int32_t previous = end;
        UChar32 c;
        U8_PREV(p, start, previous, c);
        if (!u_isUWhiteSpace(c)) {
            break;
        }
        end = previous;
    }
    // Both offsets count bytes: for " a " start is 1 and end is 2, which leaves the single byte
    // "a".
    return std::string(
        valid.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

// --- case mapping --------------------------------------------------------------------------------

std::string uppercased(std::string_view text) {
    // The number of characters can change, as "ß" becomes "SS", so positions in the input do not
    // carry over to the result.
    return mapCase(text, CaseMapping::upper);
}

std::string lowercased(std::string_view text) {
    return mapCase(text, CaseMapping::lower);
}

std::string capitalized(std::string_view text) {
    return mapCase(text, CaseMapping::title);
}

} // namespace kestrune::Text
