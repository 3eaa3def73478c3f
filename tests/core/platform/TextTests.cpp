/*
 * Pins down how text is repaired, normalised, ordered, searched, counted, trimmed and case-mapped,
 * mostly through tables of inputs and expected results. Invalid UTF-8 runs through many of the
 * tables, since the functions take raw bytes and must give a defined result for them. Two orders
 * are kept apart: a code-point order that does not depend on a locale, whose fast sorts are
 * compared with a plain reference sort, and a localized order that follows a process-wide locale.
 * Tests of the localized order share a fixture that sets that locale and puts the old one back.
 */
#include "core/platform/Text.h"
#include "core/platform/TextSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// Escapes non-ASCII bytes so failures show which bytes differ.
std::string shown(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // Where char is signed, a byte such as 0xC3 would be negative and the shift below would
        // give a negative index into the digits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            // High half first, then low: 0xC3 becomes \xC3. A composed é thus prints as \xC3\xA9
            // and a decomposed one as e\xCC\x81, which look alike on a screen otherwise.
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 0x0F];
        }
    }
    return out;
}

// The same letter in two canonically equivalent spellings: three bytes here (65 CC 81), two in the
// composed form (C3 A9). Tests use the pair wherever equal text must not depend on equal bytes.
const std::string decomposedE = "e\u0301";
const std::string composedE = "\u00e9";

// --- UTF-8 ---------------------------------------------------------------------------------------

TEST(TextUtf8, ValidatesAndRepairsPerMaximalSubpart) {
    // One replacement character stands for each maximal subpart, so the number of them in a row
    // matters.
    const std::string r = "\uFFFD";
    struct Case {
        std::string name;
        std::string bytes;
        bool valid;
        std::string repaired;
    };
    // E2 82 is a proper beginning of a three-byte character, so both bytes together give one mark.
    // In E0 80 AF the 80 may not follow E0, so no byte belongs to a longer beginning and there are
    // three marks. Literals are split before letters like A and b because a hex escape would
    // otherwise take them in as further digits.
    const Case cases[] = {
        {"empty", "", true, ""},
        {"ascii", "plain ascii text", true, "plain ascii text"},
        {"two-byte", "caf\xc3\xa9", true, "caf\xc3\xa9"},
        {"valid four-byte", "\xf0\x9f\x98\x80", true, "\xf0\x9f\x98\x80"},
        {"highest code point", "\xf4\x8f\xbf\xbf", true, "\xf4\x8f\xbf\xbf"},
        {"multibyte across chunks", "abcdefg\xc3\xa9hijklmnop", true, "abcdefg\xc3\xa9hijklmnop"},
        {"truncated three-byte at end", "\xe2\x82", false, r},
        {"truncated three-byte before ascii", "\xe2\x82x", false, r + "x"},
        {"truncated four-byte",
         "\xf0\x9f\x98"
         "A",
         false, r + "A"},
        {"overlong two-byte", "\xc0\xaf", false, r + r},
        {"overlong three-byte", "\xe0\x80\xaf", false, r + r + r},
        {"overlong four-byte", "\xf0\x80\x80\xaf", false, r + r + r + r},
        {"surrogate", "\xed\xa0\x80", false, r + r + r},
        {"above U+10FFFF", "\xf4\x90\x80\x80", false, r + r + r + r},
        {"lone continuation byte",
         "a\x80"
         "b",
         false, "a" + r + "b"},
        {"bytes never in UTF-8", "\xff\xfe\xf5\x80", false, r + r + r + r},
        {"invalid after ascii chunks", "abcdefghijklmnop\x80", false, "abcdefghijklmnop" + r},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text::isValidUtf8(c.bytes), c.valid) << c.name;
        const std::string repaired = Text::repairedUtf8(c.bytes);
        EXPECT_EQ(shown(repaired), shown(c.repaired)) << c.name;
        // Repair must leave nothing to repair, whatever came in.
        EXPECT_TRUE(Text::isValidUtf8(repaired)) << c.name;
    }
}

// --- normalisation and plain order ---------------------------------------------------------------

TEST(TextNfc, ComposesCanonicallyEquivalentForms) {
    struct Case {
        std::string input;
        std::string expected;
    };
    // Text already composed comes back unchanged, and the last row shows that an invalid byte is
    // repaired on the way instead of being passed through.
    const Case cases[] = {
        {decomposedE, composedE},
        {composedE, composedE},
        {"\u212B", "\u00C5"}, // ANGSTROM SIGN is a singleton decomposition
        {"Cafe\u0301 au lait", "Caf\u00e9 au lait"},
        {"plain", "plain"},
        {"a\xff", "a\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown(Text::nfc(c.input)), shown(c.expected)) << shown(c.input);
    }
}

TEST(TextCodePointOrder, OrdersByCodePointAfterComposition) {
    struct Case {
        std::string lower;
        std::string higher;
    };
    // In the last row UTF-16 order would differ because U+10000 is stored there as D800 DC00, and
    // D800 is below FF61.
    const Case cases[] = {
        {"B", "a"}, // upper case before lower case
        {"Z", "a"},
        {"", "a"},
        {"a", "ab"},
        {"z", composedE},
        {"f", decomposedE}, // composed, é is U+00E9, after "f"; raw bytes would say "e" < "f"
        {composedE, "\u4e00"},
        {"\uFF61", "\U00010000"}, // code-point order, not UTF-16 order
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Text::codePointLess(c.lower, c.higher))
            << shown(c.lower) << " < " << shown(c.higher);
        // Asking both ways round catches an order that answers true for every pair.
        EXPECT_FALSE(Text::codePointLess(c.higher, c.lower))
            << shown(c.higher) << " < " << shown(c.lower);
        // The three-way form must agree in sign with the less-than form.
        EXPECT_LT(Text::codePointCompare(c.lower, c.higher), 0);
        EXPECT_GT(Text::codePointCompare(c.higher, c.lower), 0);
    }
}

// Zero here means canonically equivalent, not identical bytes. A sort that needs one fixed result
// for such texts has to break the tie itself.
TEST(TextCodePointOrder, CanonicallyEquivalentTextsCompareEqual) {
    EXPECT_EQ(Text::codePointCompare(decomposedE, composedE), 0);
    EXPECT_EQ(Text::codePointCompare("\u212B", "\u00C5"), 0);
    EXPECT_FALSE(Text::codePointLess(decomposedE, composedE));
    EXPECT_FALSE(Text::codePointLess(composedE, decomposedE));
}

TEST(TextCodePointOrder, SortsByCodePointWithBytesBreakingTies) {
    // Keys of one folder, alike in their first sixteen bytes after it or ending inside them, with
    // NUL bytes, canonically equivalent forms and a duplicate; then the same with a key that
    // shortens what all of them begin with.
    const std::string folder = "/var/lib/dpkg/info/";
    // Keys with NUL bytes are built with explicit lengths, 4 and 3, as the literals would
    // otherwise end at the NUL and turn into more copies of "ab".
    std::vector<std::string> keys = {
        folder + "libpackage-1234:amd64.list",
        folder + "libpackage-1234:i386.list",
        folder + "libpackage-1234.list",
        folder + "libpackage-12345.list",
        folder + "package-0123456789-b",
        folder + "package-0123456789-a",
        folder + "package-0123456789",
        folder + "package-012345",
        folder + "ab",
        folder + std::string("ab\0x", 4),
        folder + std::string("ab\0", 3),
        folder + "ab",
        folder + "z" + decomposedE,
        folder + "z" + composedE,
        folder + "f",
        folder + composedE + "x",
        folder,
    };
    for (const bool widerFolder : {false, true}) {
        if (widerFolder) {
            // The shared beginning shrinks from "/var/lib/dpkg/info/" to "/var/lib/dpkg/", so what
            // a sort may skip as common changes for all the other keys.
            keys.emplace_back("/var/lib/dpkg/status");
        }
        std::vector<std::string> expected = keys;
        // The two keys ending in é tie by code point, and bytes then put the decomposed one first
        // (65 before C3). The keys still tied after that are identical strings, so an unstable
        // sort is enough here.
        std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
            const int order = Text::codePointCompare(a, b);
            return order != 0 ? order < 0 : a < b;
        });
        // Each rotation is another starting order of the same keys, and all must end in the same
        // sequence.
        for (std::size_t start = 0; start < keys.size(); ++start) {
            std::vector<std::string> values = keys;
            std::rotate(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(start),
                        values.end());
            Text::sortByCodePoints(
                values, [](const std::string& value) -> std::string_view { return value; });
            EXPECT_EQ(values, expected) << "rotated by " << start;
        }
        const std::vector<std::size_t> order = Text::orderByCodePoints(
            expected.size(), [&](std::size_t i) -> std::string_view { return expected[i]; });
        // "ab" occurs twice in the sorted keys, so getting exactly 0, 1, 2 and so on also requires
        // equal keys to stay in order of position.
        for (std::size_t i = 0; i < order.size(); ++i) {
            EXPECT_EQ(order[i], i) << "keys in order keep their places";
        }
    }
}

// The order the sorts must give: code points after NFC, then bytes, then position.
std::vector<std::size_t> referenceOrder(const std::vector<std::string>& keys) {
    std::vector<std::size_t> order(keys.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    // The indices start in ascending order and the sort is stable, so keys with identical bytes
    // keep that order; this is where position becomes the last tie-breaker.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int byCodePoints = Text::codePointCompare(keys[a], keys[b]);
        return byCodePoints != 0 ? byCodePoints < 0 : keys[a] < keys[b];
    });
    return order;
}

// Checks both ways of sorting against one reference: the one that returns positions and the one
// that moves the values themselves.
void expectReferenceOrder(const std::vector<std::string>& keys, const std::string& what) {
    const std::vector<std::size_t> expected = referenceOrder(keys);
    EXPECT_EQ(Text::orderByCodePoints(
                  keys.size(), [&](std::size_t i) -> std::string_view { return keys[i]; }),
              expected)
        << what;
    // Each value carries its starting index, because identical keys could trade places unseen if
    // only the strings were compared. Two "a.list" at 0 and 1 must come out as 0, then 1.
    std::vector<std::pair<std::string, std::size_t>> values;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        values.emplace_back(keys[i], i);
    }
    Text::sortByCodePoints(values, [](const auto& value) -> std::string_view {
        return value.first;
    });
    for (std::size_t i = 0; i < values.size(); ++i) {
        ASSERT_EQ(values[i].second, expected[i]) << what << ", at " << i;
    }
}

TEST(TextCodePointOrder, FileListsInPackageNameOrderSortByPath) {
    // dpkg keeps its database in package name order; the file lists' paths differ where a name
    // extends another one ("-", "+" and "." before ".list", digits and letters after it) or
    // carries an architecture (":" after "."), and a package may be listed twice.
    const std::string info = "/var/lib/dpkg/info/";
    // In the first row "gcc-12-base:amd64.list" comes before "gcc-12.list", as "-" (2D) is below
    // "." (2E), while "gcc12.list" follows "gcc.list", as "1" (31) is above it. Package name order
    // therefore has to be rearranged both forwards and backwards.
    const struct {
        const char* name;
        std::vector<std::string> lists;
    } cases[] = {
        {"names extending others",
         {"gcc.list", "gcc-12.list", "gcc-12-base:amd64.list", "gcc-12-base:i386.list",
          "gcc+x.list", "gcc.d.list", "gcc12.list", "gccgo.list"}},
        {"architectures before longer names",
         {"libc6:amd64.list", "libc6:i386.list", "libc6-dev:amd64.list", "libc6.1.list",
          "libc60.list", "libc6x.list"}},
        {"one name at the end of a run of longer ones",
         {"python3.list", "python3-apt.list", "python3-b.list", "python3-c.list",
          "python3-d.list", "python3.11.list", "python3.11-minimal.list", "python3a.list"}},
        {"the same path twice and NUL bytes",
         {"a.list", "a.list", std::string("a\0.list", 7), "a-b.list", "a.list", "b.list",
          std::string("b.list\0", 7), "b.list"}},
        {"canonically equivalent names", {"z" + decomposedE + ".list", "f.list",
                                          "z" + composedE + ".list", composedE + ".list"}},
        {"everything in order", {"a.list", "b.list", "c.list"}},
        {"everything reversed", {"c.list", "b.list", "a.list"}},
        {"nothing", {}},
    };
    for (const auto& test : cases) {
        std::vector<std::string> paths;
        for (const std::string& list : test.lists) {
            paths.push_back(info + list);
        }
        expectReferenceOrder(paths, test.name);
        // The same lists without the folder check keys that share little or nothing at their
        // start.
        expectReferenceOrder(test.lists, std::string(test.name) + ", without their folder");
    }
}

TEST(TextCodePointOrder, SortsLikeTheFullComparisonWhateverTheStartingOrder) {
    // Short keys over an alphabet that makes prefixes, NUL bytes, equal keys, canonically
    // equivalent forms and long shared beginnings, starting shuffled, sorted, reversed or sorted
    // with a few keys moved away.
    const std::string pieces[] = {"a", "b", "-", ".", ":", std::string(1, '\0'), "B",
                                  composedE, decomposedE, "\u4e00", "0123456789abcdef"};
    // With a fixed seed the generator gives the same numbers in every run, and they are reduced
    // with % instead of a library distribution, so a failing round can be repeated.
    std::mt19937 random(57);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::string> keys(random() % 200);
        // Even rounds share a folder, which goes with the unsorted and the nearly sorted start;
        // odd rounds have none and start sorted or reversed.
        const std::string folder = round % 2 == 0 ? "/var/lib/dpkg/info/" : "";
        for (std::string& key : keys) {
            key = folder;
            // Zero to four pieces per key, so some keys are nothing but the folder, or empty in
            // odd rounds, and duplicates are likely.
            for (std::size_t length = random() % 5; length > 0; --length) {
                key += pieces[random() % std::size(pieces)];
            }
        }
        const std::vector<std::size_t> sorted = referenceOrder(keys);
        std::vector<std::string> arranged;
        switch (round % 4) {
        case 0:
            arranged = keys;
            break;
        case 1:
        case 2:
            for (const std::size_t i : sorted) {
                arranged.push_back(keys[i]);
            }
            // Only rounds with remainder 2 move keys, up to three of them; remainder 1 passes
            // through with none and stays fully sorted. Fewer than two keys leave nothing to move.
            for (std::size_t moves = round % 4 == 2 ? random() % 4 : 0;
                 moves > 0 && arranged.size() > 1; --moves) {
                const auto from = arranged.begin() + random() % arranged.size();
                std::string moved = std::move(*from);
                arranged.erase(from);
                // The key is already out of the list, so the + 1 lets it land behind the last
                // remaining key as well.
                arranged.insert(arranged.begin() + random() % (arranged.size() + 1),
                                std::move(moved));
            }
            break;
        default:
            // Walking the reference backwards also reverses keys that are equal, so ties do not
            // start in their sorted places.
            for (auto i = sorted.rbegin(); i != sorted.rend(); ++i) {
                arranged.push_back(keys[*i]);
            }
        }
        // Lists the keys in escaped form so that a failure can be reproduced from its message, NUL
        // bytes included.
        std::string shownKeys;
        for (const std::string& key : arranged) {
            shownKeys += " \"" + shown(key) + "\"";
        }
        // The reference is computed anew from the arranged keys, because positions decide ties and
        // have changed since the first sort.
        expectReferenceOrder(arranged, "keys" + shownKeys);
    }
}

// --- localized standard order --------------------------------------------------------------------

class TextLocalizedOrder : public ::testing::Test {
protected:
    // The locale belongs to the whole process, so it is saved before being changed; a test left to
    // the machine's own locale could order differently elsewhere.
    void SetUp() override {
        saved = Text::locale();
        Text::setLocale("en_US");
    }
    // Runs after a failed assertion too, so a locale chosen inside a test does not reach the tests
    // after it.
    void TearDown() override { Text::setLocale(saved); }

    std::string saved;
};

TEST_F(TextLocalizedOrder, OrdersLikeAFileBrowser) {
    struct Case {
        std::string first;
        std::string second;
    };
    // A run of digits compares by value, so "file2" precedes "file10" although "2" is above "1" as
    // a character.
    const Case cases[] = {
        {"file2", "file10"},
        {"File2", "file10"},      // case is ignored before the numbers decide
        {"file\uFF12", "file10"}, // full-width digits count as numbers too
        {"a", "B"},
        {"apple", "Zebra"},
        {"resume", "r\u00e9sum\u00e9"},
        {"r\u00e9sum\u00e9", "resumes"}, // accents matter only after the letters
        {"x9", "x10"},
        {"Report 3.pdf", "report 20.pdf"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Text::localizedStandardLess(c.first, c.second))
            << shown(c.first) << " < " << shown(c.second);
        EXPECT_FALSE(Text::localizedStandardLess(c.second, c.first))
            << shown(c.second) << " < " << shown(c.first);
    }
}

TEST_F(TextLocalizedOrder, IsTotalOverDistinctByteStrings) {
    // Several of these collate equal or differ only in case, width or normalisation form.
    std::vector<std::string> names{"file10",     "file2",      "File2",     "FILE2",
                                   "file\uFF12", "\uFF46ile2", decomposedE, composedE,
                                   "E",          "e",          "a\xff",     "a\xfe",
                                   "a\uFFFD",    "resume",     "Resume",    "r\u00e9sum\u00e9",
                                   "x010",       "x10"};
    for (const auto& a : names) {
        for (const auto& b : names) {
            const int ab = Text::localizedStandardCompare(a, b);
            const int ba = Text::localizedStandardCompare(b, a);
            if (a == b) {
                EXPECT_EQ(ab, 0) << shown(a);
            } else {
                EXPECT_NE(ab, 0) << shown(a) << " vs " << shown(b);
                // Swapping the arguments must flip the sign. The check before it is needed as
                // well, since two zeros would pass this one.
                EXPECT_EQ(ab<0, ba> 0) << shown(a) << " vs " << shown(b);
            }
        }
    }
    std::sort(names.begin(), names.end(), Text::localizedStandardLess);
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        // Compares every later name and not just the neighbour, so a cycle such as a < b < c < a
        // would be found.
        for (std::size_t j = i + 1; j < names.size(); ++j) {
            EXPECT_TRUE(Text::localizedStandardLess(names[i], names[j]))
                << shown(names[i]) << " < " << shown(names[j]);
        }
    }
}

TEST_F(TextLocalizedOrder, FollowsTheChosenLocaleOnEveryThread) {
    // Swedish sorts "ö" after "z"; English sorts it with "o".
    EXPECT_TRUE(Text::localizedStandardLess("\u00f6", "z"));
    // Takes effect for the comparisons that follow, without any object to rebuild on the caller's
    // side.
    Text::setLocale("sv_SE");
    EXPECT_TRUE(Text::localizedStandardLess("z", "\u00f6"));
    bool swedishOnOtherThread = false;
    // Joined at once, so the result is written before it is read and the locale does not change
    // while the other thread compares.
    std::thread([&] { swedishOnOtherThread = Text::localizedStandardLess("z", "\u00f6"); }).join();
    EXPECT_TRUE(swedishOnOtherThread);
    // Going back shows that the Swedish order is not kept once it has been used.
    Text::setLocale("en_US");
    EXPECT_TRUE(Text::localizedStandardLess("\u00f6", "z"));
}

// By character code "B" (42) would come before "a" (61), the order this locale is known for, so
// ignoring case first has to be ensured separately.
TEST_F(TextLocalizedOrder, PosixLocaleStillIgnoresCaseFirst) {
    Text::setLocale("en_US_POSIX");
    EXPECT_TRUE(Text::localizedStandardLess("a", "B"));
    EXPECT_TRUE(Text::localizedStandardLess("file2", "file10"));
}

// --- search --------------------------------------------------------------------------------------

TEST(TextContains, IgnoresCaseButNotDiacritics) {
    struct Case {
        std::string haystack;
        std::string needle;
        bool expected;
    };
    // Case folding may change lengths: ß matches "SS", in either direction. A match must also
    // begin and end between whole characters, which is why a woman joined to a laptop does not
    // contain the woman alone. An empty needle is found everywhere, even in an empty haystack.
    const Case cases[] = {
        {"Stra\u00dfe", "STRASSE", true},
        {"STRASSE", "stra\u00dfe", true},
        {"Hello World", "o w", true},
        {"Hello World", "WORLDS", false},
        {"Hello", "", true},
        {"", "", true},
        {"", "a", false},
        {"Caf\u00e9", "CAF\u00c9", true},
        {"Cafe\u0301", "CAF\u00c9", true}, // decomposed haystack, composed needle
        {"Caf\u00e9", "cafe", false},
        {"Cafe\u0301", "cafe", false},     // the needle would end inside the character "é"
        {"Cafe\u0301 cafe", "cafe", true}, // a later, whole match still counts
        {"\u03a3\u038a\u03a3\u03a5\u03a6\u039f\u03a3", "\u03c3\u03af\u03c3\u03c5\u03c6\u03bf\u03c2",
         true},                    // Greek capitals against lower case with final sigma
        {"100 \u212A", "k", true}, // KELVIN SIGN folds to k
        {"\U0001F469\u200D\U0001F4BB at work", "\U0001F469", false},
        {"name\xff", "NAME", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text::containsCaseInsensitive(c.haystack, c.needle), c.expected)
            << shown(c.haystack) << " contains " << shown(c.needle);
    }
}

// --- characters ----------------------------------------------------------------------------------

TEST(TextGraphemes, CountsUserPerceivedCharacters) {
    struct Case {
        std::string text;
        std::size_t count;
    };
    // Joined emoji count once however many code points they have, seven in the family. Regional
    // indicators pair up from the left, so four of them make two flags. An invalid byte counts as
    // one character, and the cut E2 82 as one too, since it repairs to a single mark.
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"\r\n", 1},
        {"a\r\nb", 3},
        {decomposedE, 1},
        {"a\u0308\u0301", 1}, // two combining marks
        {"\U0001F469\u200D\U0001F4BB", 1},
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466", 1},
        {"\U0001F44D\U0001F3FD", 1},                     // skin-tone modifier
        {"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 2}, // two flags
        {"a\xff"
         "b",
         3},
        {"\xe2\x82", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text::graphemeCount(c.text), c.count) << shown(c.text);
    }
}

TEST(TextGraphemes, PrefixKeepsWholeCharacters) {
    struct Case {
        std::string text;
        std::size_t count;
        std::string expected;
    };
    // A count beyond the end gives the whole text. "a\r\nb" cut to 2 keeps three bytes, because
    // the line break is one character. The decomposed é stays decomposed: the prefix is repaired
    // where needed but not composed.
    const Case cases[] = {
        {"hello", 3, "hel"},
        {"he\u0301llo", 2, "he\u0301"},
        {"\U0001F469\u200D\U0001F4BBx", 1, "\U0001F469\u200D\U0001F4BB"},
        {"a\r\nb", 2, "a\r\n"},
        {"ab", 10, "ab"},
        {"abc", 0, ""},
        {"\xff\xfe", 1, "\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown(Text::graphemePrefix(c.text, c.count)), shown(c.expected)) << shown(c.text);
    }
}

TEST(TextTrim, RemovesUnicodeWhiteSpaceAtBothEnds) {
    struct Case {
        std::string input;
        std::string expected;
    };
    // Inner spaces stay, and text of nothing but white space becomes empty. In the last row the
    // space goes and the invalid byte before it is repaired.
    const Case cases[] = {
        {"  a b  ", "a b"},
        {"\n\tname\r\n", "name"},
        {"\u00a0x\u00a0", "x"},
        {"\u3000\u5168\u3000", "\u5168"},
        {"\u2028x\u2029\u0085", "x"},
        {" \u2003 ", ""},
        {"", ""},
        {"\u200bx", "\u200bx"}, // ZERO WIDTH SPACE is not white space
        {"a\xff ", "a\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown(Text::trimmed(c.input)), shown(c.expected)) << shown(c.input);
    }
}

TEST(TextCase, MapsWithTheRootLocale) {
    // The result can be longer than the input: six letters become seven, as ß has two capitals.
    EXPECT_EQ(Text::uppercased("stra\u00dfe"), "STRASSE");
    EXPECT_EQ(Text::uppercased("istanbul"), "ISTANBUL"); // no Turkish dotted capital I
    EXPECT_EQ(Text::lowercased("HELLO World"), "hello world");
    EXPECT_EQ(Text::lowercased("\u03a3\u0391\u03a3"), "\u03c3\u03b1\u03c2"); // final sigma
    EXPECT_EQ(Text::lowercased("A\xff"), "a\uFFFD");

    struct Case {
        std::string input;
        std::string expected;
    };
    // Letters after the first of a word are lowered, so "wORLD" gives "World". A word that starts
    // with a digit gets no capital further in.
    const Case titles[] = {
        {"hello wORLD", "Hello World"},
        {"\u00e9lan vital", "\u00c9lan Vital"},
        {"123abc", "123abc"},
        {"", ""},
    };
    for (const auto& c : titles) {
        EXPECT_EQ(Text::capitalized(c.input), c.expected) << c.input;
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
