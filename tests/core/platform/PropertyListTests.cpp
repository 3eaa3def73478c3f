/*
 * Checks that XML, binary and old-style property lists parse into the same kind of value tree, and
 * that malformed, too deep or exploding input ends in PropertyListError. The XML and old-style
 * cases are mostly plain text, while binary input comes either from libplist or from small
 * builders that lay out objects, offset table and trailer by hand. The hand-made form allows files
 * that a normal writer would not produce, such as an array that contains itself. Table-driven
 * tests attach the row's name or text to a failure, and PrintTo makes the compared values readable
 * there.
 */
#include "core/platform/PropertyList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <plist/plist.h>

#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace kestrune {

// Readable failure output for value comparisons.
static void PrintTo(const PlistValue& value, std::ostream* out) {
    // GoogleTest finds this function through the namespace of PlistValue, so it has to stay
    // outside the unnamed namespace below. Accessors for another kind give null or an empty
    // optional, which is how the chain picks its branch; containers recurse into their elements.
    if (const auto* entries = value.dictionary()) {
        *out << "{";
        for (const auto& [key, entry] : *entries) {
            *out << key << " = ";
            PrintTo(entry, out);
            *out << "; ";
        }
        *out << "}";
    } else if (const auto* elements = value.array()) {
        *out << "(";
        for (const auto& element : *elements) {
            PrintTo(element, out);
            *out << ", ";
        }
        *out << ")";
    } else if (const auto* text = value.text()) {
        *out << '"' << *text << '"';
    } else if (auto integer = value.integer()) {
        *out << "integer " << *integer;
    } else if (auto real = value.real()) {
        *out << "real " << *real;
    } else if (auto boolean = value.boolean()) {
        *out << (*boolean ? "true" : "false");
    } else if (auto date = value.date()) {
        *out << "date " << date->secondsSince2001;
    } else if (const auto* data = value.data()) {
        *out << "data " << base64Encode(*data);
    }
}

namespace {
namespace KESTRUNE_THIS_FILE {

using Dictionary = PlistValue::Dictionary;
using Array = PlistValue::Array;

// The parser receives only bytes, so it has to recognise the format from the content, just as it
// would for a file.
PlistValue parseText(std::string_view text) {
    return parsePropertyList(bytesOf(text));
}

// The body goes in unescaped, which lets the malformed cases pass broken markup through the same
// frame.
std::string xmlDocument(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

// The binary form libplist writes for an XML property list.
Bytes binaryFromXml(const std::string& xml) {
    // libplist allocates both the tree and the output buffer. The bytes are copied into the result
    // before either is freed, and each is released with libplist's own function.
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<std::uint32_t>(xml.size()), &root);
    EXPECT_NE(root, nullptr) << xml;
    char* out = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root, &out, &length);
    Bytes binary(out, out + length);
    plist_to_bin_free(out);
    plist_free(root);
    return binary;
}

// Writes the lowest `width` bytes of the value, most significant first, and drops higher ones.
// With value 300 and width 2 the shifts by 8 and 0 give 0x01 0x2C.
void appendBigEndian(Bytes& out, std::uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void appendTrailer(Bytes& out, std::uint64_t objectCount, std::uint64_t tableOffset) {
    // The trailer is 32 bytes: six zeros, the two widths, then three eight-byte numbers. The
    // widths must match the 4 that the builders pass when they write offsets and references.
    out.insert(out.end(), {0, 0, 0, 0, 0, 0, 4, 4}); // 4-byte offsets and references
    appendBigEndian(out, objectCount, 8);
    appendBigEndian(out, 0, 8); // the first object is the top
    appendBigEndian(out, tableOffset, 8);
}

// A binary property list from raw object encodings; the first object is the top.
Bytes binaryPlist(const std::vector<Bytes>& objects) {
    // Offsets count from the start of the file, so the eight-byte header puts the first object at
    // 8. References between objects are positions in the vector, not offsets. For the single
    // object 0x10 0xFF, the table holds 8 and starts at 10.
    Bytes out = bytesOf("bplist00");
    std::vector<std::size_t> offsets;
    for (const Bytes& object : objects) {
        offsets.push_back(out.size());
        out.insert(out.end(), object.begin(), object.end());
    }
    const std::size_t table = out.size();
    for (std::size_t offset : offsets) {
        appendBigEndian(out, offset, 4);
    }
    appendTrailer(out, objects.size(), table);
    return out;
}

// The low half of the marker byte holds the count up to 14. The value 15 says that an integer
// object with the count follows, here 0x11 for two bytes. Two references start with 0xA2, twenty
// with 0xAF 0x11 0x00 0x14. More than 65535 references would not fit the two bytes.
Bytes binaryArray(const std::vector<std::uint32_t>& references) {
    Bytes out;
    if (references.size() < 15) {
        out.push_back(static_cast<std::uint8_t>(0xA0 | references.size()));
    } else {
        out.insert(out.end(), {0xAF, 0x11});
        appendBigEndian(out, references.size(), 2);
    }
    for (std::uint32_t reference : references) {
        appendBigEndian(out, reference, 4);
    }
    return out;
}

// The bit pattern of the double is copied unchanged, so fractions and negative values reach the
// file exactly; 0x33 marks an eight-byte date, counted in seconds since 2001.
Bytes binaryDate(double seconds) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &seconds, sizeof bits);
    Bytes out{0x33};
    appendBigEndian(out, bits, 8);
    return out;
}

const Bytes binaryTrue{0x09};

// Arrays nested `depth` levels deep around one Boolean, written in one pass: large depths are
// built here too.
Bytes deepBinary(int depth) {
    // One marker byte plus a four-byte reference. As the arrays all have this size, offsets can be
    // calculated instead of stored: at depth 2 the arrays start at 8 and 13, the Boolean at 18 and
    // the table at 19.
    constexpr std::size_t arraySize = 5;
    Bytes out = bytesOf("bplist00");
    for (int i = 0; i < depth; ++i) {
        out.push_back(0xA1);
        appendBigEndian(out, static_cast<std::uint64_t>(i) + 1, 4);
    }
    out.push_back(0x09);
    const std::size_t table = out.size();
    // The upper bound is inclusive because the Boolean, object number `depth`, needs an offset
    // too.
    for (int i = 0; i <= depth; ++i) {
        appendBigEndian(out, 8 + arraySize * static_cast<std::size_t>(i), 4);
    }
    appendTrailer(out, static_cast<std::uint64_t>(depth) + 1, table);
    return out;
}

// Depth 2 gives "((x))". The text is made without recursion, so only the parser's own stack use is
// tested.
std::string deepOldStyle(int depth) {
    return std::string(depth, '(') + "x" + std::string(depth, ')');
}

std::string deepXml(int depth) {
    std::string body;
    for (int i = 0; i < depth; ++i) {
        body += "<array>";
    }
    body += "<true/>";
    for (int i = 0; i < depth; ++i) {
        body += "</array>";
    }
    return xmlDocument(body);
}

// Combines nested containers, a key and text beyond ASCII, character references and a negative
// integer in one definition. The Base64 text AAEC/w== stands for the bytes 00 01 02 FF.
const std::string launchdXml = xmlDocument(R"(<dict>
    <key>Label</key><string>com.example.agent</string>
    <key>ProgramArguments</key>
    <array><string>/usr/local/bin/agent</string><string>--verbose</string></array>
    <key>RunAtLoad</key><true/>
    <key>KeepAlive</key><dict><key>SuccessfulExit</key><false/></dict>
    <key>StartInterval</key><integer>300</integer>
    <key>ThrottleInterval</key><real>2.5</real>
    <key>EnvironmentVariables</key>
    <dict><key>PATH</key><string>/usr/bin:/bin</string><key>LANG</key><string>en_US.UTF-8</string><key>GRÜSSE</key><string>1</string></dict>
    <key>Sockets</key>
    <dict><key>Listener</key><dict><key>SockServiceName</key><string>8080</string></dict></dict>
    <key>Nice</key><integer>-5</integer>
    <key>Comment</key><string>caf&#233; &amp; “quotes”</string>
    <key>Created</key><date>2024-03-01T12:00:05Z</date>
    <key>Token</key><data>AAEC/w==</data>
</dict>)");

// The expected tree for both the XML and the binary form. 1709294405 is the Unix time of
// 2024-03-01T12:00:05Z.
const PlistValue launchdValue = Dictionary{
    {"Label", "com.example.agent"},
    {"ProgramArguments", Array{"/usr/local/bin/agent", "--verbose"}},
    {"RunAtLoad", true},
    {"KeepAlive", Dictionary{{"SuccessfulExit", false}}},
    {"StartInterval", 300},
    {"ThrottleInterval", 2.5},
    {"EnvironmentVariables",
     Dictionary{{"PATH", "/usr/bin:/bin"}, {"LANG", "en_US.UTF-8"}, {"GRÜSSE", "1"}}},
    {"Sockets", Dictionary{{"Listener", Dictionary{{"SockServiceName", "8080"}}}}},
    {"Nice", -5},
    {"Comment", "café & “quotes”"},
    {"Created", Date::fromUnix(1709294405)},
    {"Token", Bytes{0x00, 0x01, 0x02, 0xFF}},
};

// Uses the looser forms the syntax allows: comments, a trailing comma, unquoted words, a last
// entry without semicolon, and a space within the hex data. The \U escapes must give the same
// characters as the XML version.
const std::string launchdOldStyle = R"(// launchd agent
{
    Label = com.example.agent;
    ProgramArguments = ( "/usr/local/bin/agent", "--verbose", );
    RunAtLoad = YES;
    KeepAlive = { SuccessfulExit = NO; };
    StartInterval = 300;
    ThrottleInterval = 2.5;
    EnvironmentVariables = { PATH = "/usr/bin:/bin"; LANG = en_US.UTF-8; "GRÜSSE" = 1; };
    Sockets = { Listener = { SockServiceName = 8080 } }; /* last ";" left out inside */
    Nice = -5;
    Comment = "caf\U00e9 & \U201cquotes\U201d";
    Token = <0001 02ff>
}
)";

// The old-style format has only texts for scalars, and no dates.
const PlistValue launchdOldStyleValue = Dictionary{
    {"Label", "com.example.agent"},
    {"ProgramArguments", Array{"/usr/local/bin/agent", "--verbose"}},
    {"RunAtLoad", "YES"},
    {"KeepAlive", Dictionary{{"SuccessfulExit", "NO"}}},
    {"StartInterval", "300"},
    {"ThrottleInterval", "2.5"},
    {"EnvironmentVariables",
     Dictionary{{"PATH", "/usr/bin:/bin"}, {"LANG", "en_US.UTF-8"}, {"GRÜSSE", "1"}}},
    {"Sockets", Dictionary{{"Listener", Dictionary{{"SockServiceName", "8080"}}}}},
    {"Nice", "-5"},
    {"Comment", "café & “quotes”"},
    {"Token", Bytes{0x00, 0x01, 0x02, 0xFF}},
};

TEST(PropertyList, LaunchdDefinitionReadsAlikeInEveryFormat) {
    EXPECT_EQ(parseText(launchdXml), launchdValue);
    // The binary form is written by libplist rather than by the builders above, so this reads the
    // output of a real writer.
    EXPECT_EQ(parsePropertyList(binaryFromXml(launchdXml)), launchdValue);
    EXPECT_EQ(parseText(launchdOldStyle), launchdOldStyleValue);

    const PlistValue value = parseText(launchdXml);
    ASSERT_NE(value.find("KeepAlive"), nullptr);
    EXPECT_TRUE(value.find("KeepAlive")->isDictionary());
    EXPECT_EQ(value.find("Missing"), nullptr);
    // Label is a text; looking up a key in something that isn't a dictionary gives null, so
    // lookups can be chained once each step is checked.
    EXPECT_EQ(value.find("Label")->find("x"), nullptr);
}

TEST(PropertyList, IntegersKeepTheirSignInXmlAndBinary) {
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // The two limits of the signed range must survive exactly, and the last row lies beyond it at
    // 2^64 - 1.
    const struct {
        std::string text;
        PlistValue expected;
    } cases[] = {
        {"0", 0},
        {"-5", -5},
        {"-9223372036854775808", min},
        {"9223372036854775807", max},
        // Beyond the signed range there is no integer to give; the magnitude survives as a real.
        {"18446744073709551615", 18446744073709551615.0},
    };
    for (const auto& c : cases) {
        const std::string xml = xmlDocument("<integer>" + c.text + "</integer>");
        EXPECT_EQ(parseText(xml), c.expected) << c.text;
        EXPECT_EQ(parsePropertyList(binaryFromXml(xml)), c.expected) << c.text;
    }

    // Integers as other writers lay them out: one byte is unsigned, eight bytes are signed.
    const Bytes minusFive{0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFB};
    // The low digit of the marker is a power of two: 0x13 means 2^3 = 8 bytes, read as two's
    // complement, so FF…FB is -5.
    EXPECT_EQ(parsePropertyList(binaryPlist({minusFive})), PlistValue(-5));
    // 0x10 means 2^0 = 1 byte. Read as signed, 0xFF would wrongly come out as -1.
    EXPECT_EQ(parsePropertyList(binaryPlist({{0x10, 0xFF}})), PlistValue(255));
}

TEST(PropertyList, BooleanIntegerRealAndTextStayDistinct) {
    const std::string xml = xmlDocument(
        "<array><true/><integer>1</integer><real>1</real><string>1</string><false/></array>");
    for (const Bytes& bytes : {bytesOf(xml), binaryFromXml(xml)}) {
        const PlistValue value = parsePropertyList(bytes);
        ASSERT_TRUE(value.isArray());
        const Array& items = *value.array();
        ASSERT_EQ(items.size(), 5u);
        EXPECT_EQ(items[0].kind(), PlistKind::boolean);
        EXPECT_EQ(items[1].kind(), PlistKind::integer);
        EXPECT_EQ(items[2].kind(), PlistKind::real);
        EXPECT_EQ(items[3].kind(), PlistKind::text);
        EXPECT_EQ(items[4], PlistValue(false));
        // Equality takes the kind into account: true, integer 1 and real 1 all differ, even though
        // number() gives 1.0 for both numeric kinds. It gives nothing for the Boolean or for the
        // text "1".
        EXPECT_NE(items[0], items[1]);
        EXPECT_NE(items[1], items[2]);
        EXPECT_EQ(items[0].number(), std::nullopt);
        EXPECT_EQ(items[1].number(), 1.0);
        EXPECT_EQ(items[2].number(), 1.0);
        EXPECT_EQ(items[3].number(), std::nullopt);
        EXPECT_EQ(items[0].integer(), std::nullopt);
    }
}

TEST(PropertyList, DatesKeepTheirFractionAndSign) {
    // The fractions are exact or tiny on purpose. -0.5 and -0.000001 have a whole part of zero, so
    // a reader that splits seconds from fraction and takes the sign from the whole part would lose
    // it.
    const struct {
        double seconds;
    } cases[] = {{730987205.25}, {-1.5}, {0}, {-86400.75}, {-0.5}, {0.5}, {-0.000001}};
    for (const auto& c : cases) {
        EXPECT_EQ(parsePropertyList(binaryPlist({binaryDate(c.seconds)})),
                  PlistValue(Date(c.seconds)))
            << c.seconds;
    }
    EXPECT_EQ(parseText(xmlDocument("<date>2001-01-01T00:00:00Z</date>")), PlistValue(Date(0)));
}

// A binary dictionary { a = 1; b = value } from the raw encoding of value.
Bytes binaryDictionaryWith(const Bytes& value) {
    // 0xD2 is a dictionary with two entries: all key references come first, then all value
    // references. Keys 1 and 2 are "a" and "b", and they pair with objects 3 and 4, the integer 1
    // and the given value.
    return binaryPlist({{0xD2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4},
                        {0x51, 'a'},
                        {0x51, 'b'},
                        {0x10, 0x01},
                        value});
}

TEST(PropertyList, ValuesTheReaderCannotRepresentAreLeftOutRatherThanWrapped) {
    // An object of the UID type, for which the value tree has no kind. The two dates beside it lie
    // far outside the range the reader accepts; -3e9 seconds is about 95 years before 2001.
    const Bytes uid{0x80, 0x07};
    for (const Bytes& value :
         {binaryDate(Date::distantFuture().secondsSince2001), binaryDate(-3e9), uid}) {
        // The entry disappears together with its key, and in the array below the remaining element
        // stands alone with no placeholder for the missing one.
        EXPECT_EQ(parsePropertyList(binaryDictionaryWith(value)), PlistValue(Dictionary{{"a", 1}}));
        EXPECT_EQ(parsePropertyList(binaryPlist({binaryArray({1, 2}), binaryTrue, value})),
                  PlistValue(Array{true}));
        // With nothing else in the file there is nothing to read.
        EXPECT_THROW(parsePropertyList(binaryPlist({value})), PropertyListError);
    }
    // The XML reader follows the same rule: a well-formed date that is too early drops its entry
    // instead of failing the whole file.
    EXPECT_EQ(parseText(xmlDocument("<dict><key>old</key><date>1900-01-01T00:00:00Z</date>"
                                    "<key>a</key><true/></dict>")),
              PlistValue(Dictionary{{"a", true}}));
}

TEST(PropertyList, XmlScalarsInEveryFormTheWriterUses) {
    // Covers hexadecimal, an explicit plus sign, white space around scalars, Base64 broken over
    // lines, CDATA next to an entity, and comments in and around containers. Empty data and string
    // elements must give empty values, not errors.
    const struct {
        const char* body;
        PlistValue expected;
    } cases[] = {
        {"<integer> 0x1F </integer>", 31},
        {"<integer>+12</integer>", 12},
        {"<integer>-9223372036854775808</integer>", std::numeric_limits<std::int64_t>::min()},
        {"<real>1e3</real>", 1000.0},
        {"<real>-.5</real>", -0.5},
        {"<real>+infinity</real>", std::numeric_limits<double>::infinity()},
        {"<date>\n2024-03-01T12:00:05Z </date>", Date::fromUnix(1709294405)},
        {"<data>\n  AAEC\n  /w==\n</data>", Bytes{0x00, 0x01, 0x02, 0xFF}},
        {"<data/>", Bytes{}},
        {"<string><![CDATA[a<b>]]> &amp; c</string>", "a<b> & c"},
        {"<!-- note --><dict><!-- inside --><key>k</key><string/></dict>", Dictionary{{"k", ""}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseText(xmlDocument(c.body)), c.expected) << c.body;
    }
    // Kept out of the table because NaN is not equal to itself, so a comparison with an expected
    // value would fail.
    EXPECT_TRUE(std::isnan(*parseText(xmlDocument("<real>nan</real>")).real()));
}

TEST(PropertyList, OldStyleSyntax) {
    // In the first row octal \101 is 65, the letter A, and the surrogates D83D and DE00 join to
    // U+1F600. An unknown escape such as \q yields the bare letter. Entries at top level without
    // braces form a dictionary, and a key there with no equals sign becomes its own value, as with
    // "OK". A lone word with neither equals sign nor semicolon is a plain text.
    const struct {
        const char* name;
        std::string text;
        PlistValue expected;
    } cases[] = {
        {"escapes", R"("q\"b\\n\n t\t o\101\0 u\U00e9 pair\UD83D\UDE00 other\q")",
         std::string("q\"b\\n\n t\t oA") + '\0' + " u\u00e9 pair\U0001F600 otherq"},
        {"control escapes", R"("\a\b\f\r\v")", "\a\b\f\r\v"},
        {"single quotes", R"('it"s')", "it\"s"},
        {"unquoted characters", "a-Z_0$+/:.9", "a-Z_0$+/:.9"},
        {"raw UTF-8 and newline", "\"é\nx\"", "é\nx"},
        {"empty containers", "{ a = {}; b = (); c = <>; }",
         Dictionary{{"a", Dictionary{}}, {"b", Array{}}, {"c", Bytes{}}}},
        {"semicolon before brace optional", "{a=b}", Dictionary{{"a", "b"}}},
        {"trailing comma", "(a, b,)", Array{"a", "b"}},
        {"comments everywhere", "/* x */ ( // y\n a /* z */ , b ) // end", Array{"a", "b"}},
        {"data with spaces", "< 0F bd\n77 77 >", Bytes{0x0F, 0xBD, 0x77, 0x77}},
        {"later duplicate key wins", "{a = 1; a = 2;}", Dictionary{{"a", "2"}}},
        {"strings file", "\"greeting\" = \"Hello\";\n// note\nfarewell = Bye;\n",
         Dictionary{{"greeting", "Hello"}, {"farewell", "Bye"}}},
        {"strings file without final semicolon", "a = b", Dictionary{{"a", "b"}}},
        {"key shorthand", "\"OK\";\nCancel = Abbrechen;",
         Dictionary{{"OK", "OK"}, {"Cancel", "Abbrechen"}}},
        {"bare text", "  hello  ", "hello"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseText(c.text), c.expected) << c.name;
    }
}

TEST(PropertyList, TextEncodingsAreRecognised) {
    const PlistValue expected = Dictionary{{"k", "é"}};

    Bytes utf8Bom{0xEF, 0xBB, 0xBF};
    const Bytes xml = bytesOf(xmlDocument("<dict><key>k</key><string>é</string></dict>"));
    utf8Bom.insert(utf8Bom.end(), xml.begin(), xml.end());
    EXPECT_EQ(parsePropertyList(utf8Bom), expected);

    // The same strings-file text is written in both byte orders after its byte order mark. é is
    // the unit 0x00E9, so it becomes E9 00 in the first buffer and 00 E9 in the second; a mix-up
    // of the orders can't give the expected value.
    const std::u16string strings = u"\"k\" = \"é\";";
    Bytes littleEndian{0xFF, 0xFE};
    Bytes bigEndian{0xFE, 0xFF};
    for (char16_t unit : strings) {
        littleEndian.insert(littleEndian.end(), {static_cast<std::uint8_t>(unit & 0xFF),
                                                 static_cast<std::uint8_t>(unit >> 8)});
        bigEndian.insert(bigEndian.end(), {static_cast<std::uint8_t>(unit >> 8),
                                           static_cast<std::uint8_t>(unit & 0xFF)});
    }
    EXPECT_EQ(parsePropertyList(littleEndian), expected);
    EXPECT_EQ(parsePropertyList(bigEndian), expected);
}

TEST(PropertyList, MalformedInputThrows) {
    const Bytes binary = binaryFromXml(launchdXml);
    const auto truncated = [&](std::size_t size) {
        return Bytes(binary.begin(), binary.begin() + size);
    };
    // The one-byte object sits at 8, so the table starts at 9. Overwriting the byte there changes
    // the offset from 0x00000008 to 0xFF000008.
    Bytes badOffset = binaryPlist({binaryTrue});
    badOffset[8 + 1] = 0xFF; // the only offset points past the objects
    Bytes badVersion = binaryPlist({binaryTrue});
    // Byte 7 is the last character of the header, which now reads "bplist01".
    badVersion[7] = '1';

    // Some binary rows announce more than they hold: 0xAF 0x11 0x7F 0xFF claims 32767 elements,
    // and 0x5F 0x10 0x7F claims 127 characters where one follows. The keys with a zero character
    // must be refused because, handled as a C string, "a\0b" would silently shrink to "a" and
    // could collide with another key. In the last rows C3 28 is not a valid UTF-8 sequence, and 3D
    // D8 is a high surrogate with nothing after it.
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"only white space", bytesOf(" \n\t ")},
        {"only a comment", bytesOf("// nothing\n")},
        {"binary header only", bytesOf("bplist00")},
        {"binary cut in the objects", truncated(binary.size() / 2)},
        {"binary without its last byte", truncated(binary.size() - 1)},
        {"binary offset out of range", badOffset},
        {"binary of another version", badVersion},
        {"binary reference to no object", binaryPlist({binaryArray({7})})},
        {"binary array longer than the file", binaryPlist({{0xAF, 0x11, 0x7F, 0xFF}})},
        {"binary text longer than the file", binaryPlist({{0x5F, 0x10, 0x7F, 'a'}})},
        {"binary integer as a key",
         binaryPlist({{0xD1, 0, 0, 0, 1, 0, 0, 0, 2}, {0x10, 0x01}, binaryTrue})},
        {"binary null", binaryPlist({{0x00}})},
        {"unclosed XML tag", bytesOf(xmlDocument("<dict><key>a</key><string>b</dict>"))},
        {"unclosed XML container", bytesOf(xmlDocument("<array><true/>"))},
        {"unknown XML element", bytesOf(xmlDocument("<thing/>"))},
        {"XML integer that is not a number", bytesOf(xmlDocument("<integer>abc</integer>"))},
        {"empty XML integer", bytesOf(xmlDocument("<integer></integer>"))},
        {"XML integer beyond 64 bits",
         bytesOf(xmlDocument("<integer>99999999999999999999999</integer>"))},
        {"XML integer with a fraction", bytesOf(xmlDocument("<integer>1.5</integer>"))},
        {"XML real that is not a number", bytesOf(xmlDocument("<real>abc</real>"))},
        {"XML real with trailing text", bytesOf(xmlDocument("<real>1.5x</real>"))},
        {"XML date that is not a date", bytesOf(xmlDocument("<date>yesterday</date>"))},
        {"XML date with a fraction", bytesOf(xmlDocument("<date>2024-03-01T12:00:05.5Z</date>"))},
        {"XML date in month 13", bytesOf(xmlDocument("<date>2024-13-01T12:00:05Z</date>"))},
        {"XML data that is not Base64", bytesOf(xmlDocument("<data>!!!</data>"))},
        {"XML Boolean with text", bytesOf(xmlDocument("<true>yes</true>"))},
        {"XML key without a value",
         bytesOf(xmlDocument("<dict><key>a</key><true/><key>b</key></dict>"))},
        {"XML value without a key", bytesOf(xmlDocument("<dict><true/></dict>"))},
        {"XML key outside a dictionary", bytesOf(xmlDocument("<array><key>a</key></array>"))},
        {"second XML value", bytesOf(xmlDocument("<true/><false/>"))},
        {"second XML root element", bytesOf(xmlDocument("<true/>") + "<plist><false/></plist>")},
        {"text between XML elements", bytesOf(xmlDocument("<array>junk<true/></array>"))},
        {"element inside an XML scalar", bytesOf(xmlDocument("<string>a<true/></string>"))},
        {"binary key with a zero character",
         binaryPlist({{0xD1, 0, 0, 0, 1, 0, 0, 0, 2}, {0x53, 'a', 0, 'b'}, binaryTrue})},
        {"binary UTF-16 key with a zero character",
         binaryPlist({{0xD1, 0, 0, 0, 1, 0, 0, 0, 2}, {0x62, 0, 'a', 0, 0}, binaryTrue})},
        {"XML without a value", bytesOf(xmlDocument(""))},
        {"unterminated XML comment", bytesOf("<?xml version=\"1.0\"?><plist><!-- <true/>")},
        {"XML external entity", bytesOf("<?xml version=\"1.0\"?>\n<!DOCTYPE plist [<!ENTITY x "
                                        "SYSTEM \"file:///etc/hostname\">]>\n"
                                        "<plist><string>&x;</string></plist>")},
        {"unterminated quoted text", bytesOf("{ a = \"open; }")},
        {"bad hex in data", bytesOf("<0fzz>")},
        {"odd hex digits in data", bytesOf("<0fb>")},
        {"unterminated data", bytesOf("<0fbd")},
        {"unterminated dictionary", bytesOf("{ a = b;")},
        {"unterminated array", bytesOf("(a, b")},
        {"missing semicolon", bytesOf("{ a = b c = d; }")},
        {"missing comma", bytesOf("(a b)")},
        {"missing equals", bytesOf("{ a b; }")},
        {"container as key", bytesOf("{ (a) = b; }")},
        {"missing value", bytesOf("{ a = ; }")},
        {"text after the value", bytesOf("(a) b")},
        {"unterminated comment", bytesOf("(a) /* open")},
        {"unexpected character", bytesOf("{ a = #; }")},
        {"octal escape outside ASCII", bytesOf(R"("\351")")},
        {"unpaired surrogate escape", bytesOf(R"("\UD83D")")},
        {"escape without hex digits", bytesOf(R"("\Uzz")")},
        {"invalid UTF-8", Bytes{'"', 0xC3, 0x28, '"'}},
        {"odd-length UTF-16", Bytes{0xFF, 0xFE, 'a'}},
        {"unpaired UTF-16 surrogate", Bytes{0xFF, 0xFE, 0x3D, 0xD8}},
    };
    for (const auto& c : cases) {
        // Another exception type fails the row as well, so errors from lower layers must arrive as
        // PropertyListError.
        EXPECT_THROW(parsePropertyList(c.bytes), PropertyListError) << c.name;
    }
}

TEST(PropertyList, OldStyleErrorNamesTheLine) {
    try {
        parseText("{\n  a = b;\n  c = \"open;\n}");
        FAIL() << "no error";
    } catch (const PropertyListError& error) {
        EXPECT_NE(std::string(error.what()).find("unterminated quoted text (line 3)"),
                  std::string::npos)
            << error.what();
    }
}

TEST(PropertyList, NestingIsLimitedInEveryFormat) {
    // The depth counts containers, not the scalar at the centre, so exactly `limit` arrays must
    // pass and one more must fail, in all three formats.
    const int limit = maxPropertyListDepth;
    EXPECT_NO_THROW(parseText(deepOldStyle(limit)));
    EXPECT_NO_THROW(parseText(deepXml(limit)));
    EXPECT_NO_THROW(parsePropertyList(deepBinary(limit)));
    // libplist itself overflows the stack on the deepest of these.
    for (int depth : {limit + 1, 10000, 200000}) {
        EXPECT_THROW(parseText(deepOldStyle(depth)), PropertyListError) << depth;
        EXPECT_THROW(parseText(deepXml(depth)), PropertyListError) << depth;
        EXPECT_THROW(parsePropertyList(deepBinary(depth)), PropertyListError) << depth;
    }
    // No brace is ever closed or given a key. Input like this must end in an ordinary error rather
    // than exhaust the stack.
    EXPECT_THROW(parseText(std::string(10000, '{')), PropertyListError);
}

TEST(PropertyList, HostileBinaryObjectGraphsThrow) {
    // An array that holds itself.
    EXPECT_THROW(parsePropertyList(binaryPlist({binaryArray({0})})), PropertyListError);
    // A deep object reached again through a short path still counts at its full depth.
    std::vector<Bytes> objects{binaryArray({2, 1})};
    objects.push_back(binaryArray({2})); // 1: one level above the chain that starts at 2
    // Each array refers to the next object, and the last one to the Boolean. The chain from object
    // 2 is limit - 1 arrays long, so 0 → 2 just reaches the limit while 0 → 1 → 2 exceeds it by
    // one. Object 0 lists the short way first, so a reader that merely skips objects it has
    // already visited would miss the excess.
    for (int i = 0; i < maxPropertyListDepth - 1; ++i) {
        objects.push_back(binaryArray({static_cast<std::uint32_t>(objects.size() + 1)}));
    }
    objects.push_back(binaryTrue);
    EXPECT_THROW(parsePropertyList(binaryPlist(objects)), PropertyListError);
    // Sixty levels of [x, x] are a small file that would expand to 2^60 values.
    std::vector<Bytes> doubling;
    // Object i holds two references to object i + 1, which doubles the number of values at each
    // level. The whole file takes 825 bytes, 540 of them for the arrays, so a check on input size
    // would not catch it.
    for (std::uint32_t i = 0; i < 60; ++i) {
        doubling.push_back(
            binaryArray({static_cast<std::uint32_t>(i + 1), static_cast<std::uint32_t>(i + 1)}));
    }
    doubling.push_back(binaryTrue);
    EXPECT_THROW(parsePropertyList(binaryPlist(doubling)), PropertyListError);
    // Sharing in moderation is ordinary: writers store equal values once.
    const PlistValue shared = parsePropertyList(binaryPlist({binaryArray({1, 1, 1}), binaryTrue}));
    // Three references to one stored Boolean must come out as three elements, so the limit on
    // expansion can't simply forbid shared objects.
    EXPECT_EQ(shared, PlistValue(Array{true, true, true}));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
