/*
 * Tests the JSON reader and writer against literal texts and against each other. Sample and Inner
 * map JSON members to typed fields, and many cases start from validSample, changed by withMember,
 * withoutMember or a local replacement. The EitherReader tests run twice, once on the whole
 * document in memory and once on a stream delivered a few bytes at a time, so both readers must
 * agree on values, error kinds and error paths. The writer tests compare exact text, including
 * streamed and parallel output against that of a plain encodeJson.
 */
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

enum class Shade { light, dark };

} // namespace KESTRUNE_THIS_FILE
} // namespace

// A specialization has to be declared in a namespace that encloses the primary template, so the
// unnamed namespace is closed before it and opened again afterwards.
template <> struct RawValues<KESTRUNE_THIS_FILE::Shade> {
    using Shade = KESTRUNE_THIS_FILE::Shade;
    // The text for dark differs from the enumerator's name, so decoding has to go through this
    // table; the plain text dark is rejected further down.
    static constexpr std::pair<Shade, std::string_view> table[] = {{Shade::light, "light"},
                                                                   {Shade::dark, "Dark Mode"}};
};

namespace {
namespace KESTRUNE_THIS_FILE {

// The record nested in Sample's list: count is required, while note may be absent because it is
// optional.
struct Inner {
    std::int64_t count = 0;
    std::optional<std::string> note;

    static Inner decode(JsonValue& value) {
        Inner inner;
        value.readObject(field("count", inner.count), field("note", inner.note));
        return inner;
    }
    void encode(JsonWriter& writer) const {
        writer.beginObject();
        writer.field("count", count);
        writer.field("note", note);
        writer.endObject();
    }
    friend bool operator==(const Inner&, const Inner&) = default;
};

// Has fields of many kinds, so that one document covers numbers, text, dates, raw values, nested
// records and containers. Of these, seen and notes are the optional ones, and validSample leaves
// them out.
struct Sample {
    std::string name;
    std::int32_t small = 0;
    double ratio = 0;
    bool flag = false;
    Date when;
    Uuid id;
    Bytes blob;
    Shade shade = Shade::light;
    std::vector<Inner> inners;
    std::set<std::string> tags;
    std::map<std::string, std::int64_t> sizes;
    std::optional<Date> seen;
    std::optional<std::vector<std::string>> notes;

    static Sample decode(JsonValue& value) {
        Sample s;
        value.readObject(field("name", s.name), field("small", s.small), field("ratio", s.ratio),
                         field("flag", s.flag), field("when", s.when), field("id", s.id),
                         field("blob", s.blob), field("shade", s.shade), field("inners", s.inners),
                         field("tags", s.tags), field("sizes", s.sizes), field("seen", s.seen),
                         field("notes", s.notes));
        return s;
    }
    void encode(JsonWriter& writer) const {
        writer.beginObject();
        writer.field("name", name);
        writer.field("small", small);
        writer.field("ratio", ratio);
        writer.field("flag", flag);
        writer.field("when", when);
        writer.field("id", id);
        writer.field("blob", blob);
        writer.field("shade", shade);
        writer.field("inners", inners);
        writer.field("tags", tags);
        writer.field("sizes", sizes);
        writer.field("seen", seen);
        writer.field("notes", notes);
        writer.endObject();
    }
    // Compares member by member, so a ratio of -0.0 equals 0.0; the round-trip test checks the
    // sign separately for that reason.
    friend bool operator==(const Sample&, const Sample&) = default;
};

// The tags repeat a, which the set keeps once, and the Base64 text AAEC stands for the bytes 0, 1
// and 2. The text must end with the closing brace of the outer object, because withMember inserts
// right before it.
const char* const validSample = R"({"name":"a/b","small":-3,"ratio":0.1,"flag":true,
    "when":725760000.123456,"id":"0e6a2bb1-9d0c-4c4f-8f3b-7a5c5e2f1d00","blob":"AAEC",
    "shade":"Dark Mode","inners":[{"count":1},{"count":2,"note":"x"}],"tags":["b","a","a"],
    "sizes":{"Files in folder":5}})";

// Decodes through the streaming reader, handing it the text a few bytes at a time so that values
// straddle its reads.
template <class T> T decodeStreamed(std::string_view json, std::size_t piece = 7) {
    std::size_t offset = 0;
    std::optional<T> result;
    readJsonStream(
        [&](char* buffer, std::size_t size) {
            // Hands out the smallest of the buffer's room, the piece size and what is left. Once
            // everything has been handed out this is 0, which tells the reader that the input has
            // ended.
            const std::size_t count = std::min({size, piece, json.size() - offset});
            std::memcpy(buffer, json.data() + offset, count);
            offset += count;
            return count;
        },
        [&](JsonValue& root) { result.emplace(root.read<T>()); });
    // Relies on the root callback having run; a text that cannot be decoded leaves by exception
    // before this line.
    return std::move(*result);
}

enum class Reading { wholeDocument, streamed };

template <class T> T decodeBy(Reading reading, std::string_view json) {
    return reading == Reading::streamed ? decodeStreamed<T>(json) : decodeJson<T>(json);
}

// The parameter selects the reader; each test passes it on to decodeBy.
class EitherReader : public ::testing::TestWithParam<Reading> {};

INSTANTIATE_TEST_SUITE_P(JsonReader, EitherReader,
                         ::testing::Values(Reading::wholeDocument, Reading::streamed));

TEST_P(EitherReader, DecodesEveryKindOfField) {
    const Sample sample = decodeBy<Sample>(GetParam(), validSample);
    EXPECT_EQ(sample.name, "a/b");
    EXPECT_EQ(sample.small, -3);
    EXPECT_EQ(sample.ratio, 0.1);
    EXPECT_TRUE(sample.flag);
    EXPECT_EQ(sample.when, Date(725760000.123456));
    // The id is lower case in the JSON, but text() gives it in upper case.
    EXPECT_EQ(sample.id.text(), "0E6A2BB1-9D0C-4C4F-8F3B-7A5C5E2F1D00");
    EXPECT_EQ(sample.blob, (Bytes{0, 1, 2}));
    EXPECT_EQ(sample.shade, Shade::dark);
    ASSERT_EQ(sample.inners.size(), 2u);
    EXPECT_EQ(sample.inners[1].note, "x");
    EXPECT_EQ(sample.tags, (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(sample.sizes.at("Files in folder"), 5);
    EXPECT_FALSE(sample.seen);
    EXPECT_FALSE(sample.notes);
}

TEST_P(EitherReader, RoundTripKeepsEveryValueExactly) {
    Sample sample = decodeJson<Sample>(validSample);
    // The next double above 1e9 is only about 0.00000012 larger, so the value survives only if the
    // writer gives enough digits.
    sample.seen = Date(std::nextafter(1.0e9, 2.0e9));
    // Besides escapes and a control character, one text holds a quote followed by closing
    // brackets, which a reader looking for the end of a value must not take for structure.
    sample.notes = std::vector<std::string>{"é \"quoted\" \\ \n\t\x01", "\\", "a\"]}"};
    sample.sizes["key \"with\" escapes\\"] = 1;
    // Negative zero equals zero under ==, hence the extra signbit check below.
    sample.ratio = -0.0;
    const std::string json = encodeJson(sample);
    const Sample again = decodeBy<Sample>(GetParam(), json);
    EXPECT_EQ(again, sample);
    EXPECT_TRUE(std::signbit(again.ratio));
    // Encoding the decoded copy must also give the same text, so nothing is lost that the
    // comparison of fields would overlook.
    EXPECT_EQ(encodeJson(again), json);
}

// Inserts the member before the final brace, so it comes last. For a key that validSample already
// has, the document then holds it twice, and the tests rely on the later one being decoded: small
// is first -3 and then 4.0, and 4 is expected.
std::string withMember(const std::string& member) {
    std::string json = validSample;
    json.insert(json.size() - 1, "," + member);
    return json;
}

std::string withoutMember(const std::string& key) {
    std::string json = validSample;
    const auto start = json.find("\"" + key + "\"");
    auto end = json.find(",\"", start + 1);
    if (key == "inners") {
        end = json.find("],", start) + 1;
    }
    // Removes everything from the key's opening quote up to and including the comma after its
    // value. For name, start is 1 and the comma is at 13, so 13 characters go and the object
    // begins with the next key.
    json.erase(start, end - start + 1);
    return json;
}

struct Rejection {
    const char* situation;
    std::string json;
    DecodingError::Kind kind;
    // Keys are joined by dots and list positions stand in brackets, as in inners[1].count; empty
    // means the document as a whole.
    const char* path;
};

TEST_P(EitherReader, RejectsWhatTheConventionsForbid) {
    // A missing key is reported at the record that lacks it, such as inners[0], while a null is
    // reported at the key or element that holds it. 3000000000 is valid JSON but exceeds the
    // 2147483647 of a 32-bit field, and 1e19 likewise exceeds 64 bits.
    const Rejection cases[] = {
        {"required key missing", withoutMember("name"), DecodingError::Kind::keyNotFound, ""},
        {"required key null", withMember("\"flag\":null"), DecodingError::Kind::valueNotFound,
         "flag"},
        {"fraction in an integer", withMember("\"small\":1.5"), DecodingError::Kind::dataCorrupted,
         "small"},
        {"integer out of its field's range", withMember("\"small\":3000000000"),
         DecodingError::Kind::dataCorrupted, "small"},
        {"integer beyond 64 bits", withMember("\"sizes\":{\"a\":9223372036854775808}"),
         DecodingError::Kind::dataCorrupted, "sizes.a"},
        {"integer below 64 bits", withMember("\"sizes\":{\"a\":-9223372036854775809}"),
         DecodingError::Kind::dataCorrupted, "sizes.a"},
        {"integer below 64 bits with a fraction part",
         withMember("\"sizes\":{\"a\":-9223372036854775809.0}"), DecodingError::Kind::dataCorrupted,
         "sizes.a"},
        {"integer beyond 64 bits with an exponent", withMember("\"sizes\":{\"a\":1e19}"),
         DecodingError::Kind::dataCorrupted, "sizes.a"},
        {"text where a number belongs", withMember("\"ratio\":\"0.1\""),
         DecodingError::Kind::typeMismatch, "ratio"},
        {"number where a Boolean belongs", withMember("\"flag\":1"),
         DecodingError::Kind::typeMismatch, "flag"},
        {"unknown raw value", withMember("\"shade\":\"dark\""), DecodingError::Kind::dataCorrupted,
         "shade"},
        {"invalid UUID", withMember("\"id\":\"not-a-uuid\""), DecodingError::Kind::dataCorrupted,
         "id"},
        {"invalid Base64", withMember("\"blob\":\"AAE\""), DecodingError::Kind::dataCorrupted,
         "blob"},
        {"one bad element fails the list",
         withMember("\"inners\":[{\"count\":1},{\"count\":\"2\"}]"),
         DecodingError::Kind::typeMismatch, "inners[1].count"},
        {"missing key in a nested record", withMember("\"inners\":[{\"note\":\"x\"}]"),
         DecodingError::Kind::keyNotFound, "inners[0]"},
        {"null element of a list", withMember("\"tags\":[\"a\",null]"),
         DecodingError::Kind::valueNotFound, "tags[1]"},
        {"optional of the wrong type", withMember("\"notes\":\"x\""),
         DecodingError::Kind::typeMismatch, "notes"},
        {"not JSON at all", "{\"name\":", DecodingError::Kind::dataCorrupted, ""},
        {"trailing content", std::string(validSample) + " {}", DecodingError::Kind::dataCorrupted,
         ""},
        {"invalid UTF-8", withMember("\"name\":\"\xff\""), DecodingError::Kind::dataCorrupted, ""},
    };
    for (const auto& rejection : cases) {
        SCOPED_TRACE(rejection.situation);
        // A try block is used instead of EXPECT_THROW because both the kind and the path of the
        // error are compared.
        try {
            decodeBy<Sample>(GetParam(), rejection.json);
            ADD_FAILURE() << "decoded";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind, rejection.kind) << error.what();
            EXPECT_EQ(error.path, rejection.path) << error.what();
        }
    }
}

// A null for an optional field counts as absent, and an unknown key is skipped with all that is
// nested in it. 4.0 has no fractional part, so it fits an integer field, and 7 fits a
// floating-point one.
TEST_P(EitherReader, AcceptsWhatTheConventionsAllow) {
    const Sample sample = decodeBy<Sample>(
        GetParam(),
        withMember("\"seen\":null,\"notes\":null,\"comment\":{\"deep\":[1,{\"x\":null}]},"
                   "\"small\":4.0,\"ratio\":7"));
    EXPECT_FALSE(sample.seen);
    EXPECT_FALSE(sample.notes);
    EXPECT_EQ(sample.small, 4);
    EXPECT_EQ(sample.ratio, 7.0);
    // Unknown members are dropped on decoding and do not come back when the record is written
    // again.
    EXPECT_EQ(encodeJson(sample).find("comment"), std::string::npos);
}

// Neither Sample nor Inner reads a key named junk, so its value is merely skipped, and skipping
// must still check the syntax. Each value is tried at the top level and inside a list element.
TEST_P(EitherReader, ValuesNoDecoderReadsMustStillBeWellFormed) {
    for (const char* member :
         {"[1,,2]", "[1,2,]", "tru", "nul", "{\"a\" 1 2}", "{\"a\":1,}", "{1:2}", "01", "1.", "-",
          "\"\\x\"", "\"\t\"", "[\"a\" \"b\"]", "{\"deep\":[{\"x\":[1 2]}]}"}) {
        SCOPED_TRACE(member);
        EXPECT_THROW(decodeBy<Sample>(GetParam(), withMember("\"junk\":" + std::string(member))),
                     DecodingError);
        EXPECT_THROW(decodeBy<Sample>(GetParam(), withMember("\"inners\":[{\"count\":1,\"junk\":" +
                                                             std::string(member) + "}]")),
                     DecodingError);
    }
    // Well-formed values must pass whatever their size: the number of 30 digits fits no integer
    // field, but none is asked to take it.
    for (const char* member : {"[1,[2,{}],{\"a\":null}]", "123456789012345678901234567890",
                               "\"\\u00e9\\n\"", "false", "null", "-0.5E-3"}) {
        SCOPED_TRACE(member);
        EXPECT_NO_THROW(
            decodeBy<Sample>(GetParam(), withMember("\"junk\":" + std::string(member))));
    }
}

TEST_P(EitherReader, IntegersAcceptTheWholeRangeOfTheirField) {
    // The lambda returns the number by value, so it is copied out before the temporary Sample is
    // destroyed.
    const auto sizeIn = [&](const std::string& number) {
        return decodeBy<Sample>(GetParam(), withMember("\"sizes\":{\"a\":" + number + "}"))
            .sizes.at("a");
    };
    EXPECT_EQ(sizeIn("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(sizeIn("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(sizeIn("1700000000.0"), 1700000000);
    // An exponent is accepted as long as the result is whole: 2.5e3 is 2500.
    EXPECT_EQ(sizeIn("2.5e3"), 2500);
}

TEST_P(EitherReader, RefusesJunkAfterAScalar) {
    const std::string valid = validSample;
    // Replaces the first occurrence, so from has to be present in validSample.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string json = valid;
        json.replace(json.find(from), from.size(), to);
        return json;
    };
    // Most of these begin with a valid scalar, such as -3 in -3:.5. A reader that stopped at the
    // end of the number without looking at the next character would accept them.
    for (const std::string& json :
         {replaced("\"small\":-3", "\"small\":-3:.5"), replaced("\"small\":-3", "\"small\":01"),
          replaced("\"ratio\":0.1", "\"ratio\":0.1["), replaced("\"flag\":true", "\"flag\":truex"),
          replaced("\"ratio\":0.1", "\"ratio\":1."),
          replaced("\"name\"", "\"unknown\":1:.5,\"name\""),
          replaced("\"count\":2", "\"count\":2-")}) {
        EXPECT_THROW(decodeBy<Sample>(GetParam(), json), DecodingError) << json;
    }
    // The counterpart to the cases above: a signed exponent and an unknown null must not be
    // refused by too strict a check.
    for (const std::string& json : {replaced("\"ratio\":0.1", "\"ratio\":-0.1e+2"),
                                    replaced("\"name\"", "\"unknown\":null,\"name\"")}) {
        EXPECT_NO_THROW(decodeBy<Sample>(GetParam(), json)) << json;
    }
}

TEST(JsonReader, StreamingRejectsBrokenStructure) {
    for (const char* json : {"", "{", "{\"name\"", "{\"name\":\"a}", "{\"inners\":[{\"count\":1}",
                             "{\"inners\":[{\"count\":1},]}", "{\"name\":\"a\" \"small\":1}",
                             "{\"unknown\":\"\xff\"}", "{} []", "{\"tab\tin key\":1}"}) {
        EXPECT_THROW(decodeStreamed<Sample>(json), DecodingError) << json;
    }
}

// ReadFailure is local to the test and has no base class, so it must come through as thrown and
// not be turned into a DecodingError.
TEST(JsonReader, StreamingPassesOnTheReadersFailure) {
    struct ReadFailure {};
    EXPECT_THROW(readJsonStream([](char*, std::size_t) -> std::size_t { throw ReadFailure{}; },
                                [](JsonValue&) {}),
                 ReadFailure);
}

TEST(JsonReader, ReadsIso8601DatesWhenAsked) {
    struct Stamp {
        Date at;
        static Stamp decode(JsonValue& value) {
            Stamp stamp;
            value.readObject(field("at", stamp.at));
            return stamp;
        }
    };
    // One o'clock at an offset of +01:00 is midnight UTC on 1 January 2001, the moment that
    // Date(0) stands for.
    const auto stamp =
        decodeJson<Stamp>(R"({"at":"2001-01-01T01:00:00+01:00"})", JsonDateStrategy::iso8601);
    EXPECT_EQ(stamp.at, Date(0));
    // With this strategy a plain number is no longer accepted as a date.
    EXPECT_THROW(decodeJson<Stamp>(R"({"at":0})", JsonDateStrategy::iso8601), DecodingError);
}

TEST(JsonReader, ReadsFromAStringWithoutCopying) {
    std::string buffer = R"([1,2,3])";
    std::vector<std::int64_t> values;
    // The root value is handed to the callback only, so the result leaves through the captured
    // vector.
    readJsonDocument(buffer,
                     [&](JsonValue& root) { values = root.read<std::vector<std::int64_t>>(); });
    EXPECT_EQ(values, (std::vector<std::int64_t>{1, 2, 3}));
}

TEST(JsonWriter, StreamingWriterHandsOutTheSameTextInBoundedPieces) {
    // Large enough for several pieces, with texts longer than a piece among them.
    std::vector<Sample> samples(8000, decodeJson<Sample>(validSample));
    // A text three times as long as a piece may come out as one oversized piece, which the check
    // of piece sizes below has to allow for.
    samples[7990].name = std::string(3 * JsonWriter::outputPieceSize, 'x');
    samples[9].name = "é \"quoted\" \n";
    const std::string whole = encodeJson(samples);

    std::string streamed;
    std::size_t pieces = 0;
    std::size_t largestRegularPiece = 0;
    encodeJson(samples, [&](std::string_view piece) {
        streamed.append(piece);
        ++pieces;
        // Pieces of at least twice the regular size are put down to the long text and left out;
        // any smaller one must keep to outputPieceSize.
        if (piece.size() < 2 * JsonWriter::outputPieceSize) {
            largestRegularPiece = std::max(largestRegularPiece, piece.size());
        }
    });
    EXPECT_EQ(streamed, whole);
    EXPECT_GT(pieces, 3u);
    EXPECT_LE(largestRegularPiece, JsonWriter::outputPieceSize);

    // Elements encoded in parallel come out in order, in the same text.
    samples.erase(samples.begin() + 200, samples.end() - 20);
    // The first 200 and the last 20 samples remain. Both altered ones are among them, the one at
    // 7990 now at 210, so escapes and the long text also pass through the parallel path.
    const std::string shorter = encodeJson(samples);
    JsonWriter parallel;
    parallel.writeInParallel(samples);
    EXPECT_EQ(parallel.take(), shorter);
    std::string parallelStreamed;
    const auto append = [&](std::string_view piece) { parallelStreamed.append(piece); };
    // append is declared before the writer, so it is still alive when finish hands out the last
    // text.
    JsonWriter streaming({}, append);
    streaming.writeInParallel(samples);
    // Text may still be held back until finish, so the comparison has to come after it.
    streaming.finish();
    EXPECT_EQ(parallelStreamed, shorter);
    JsonWriter empty;
    empty.writeInParallel(std::vector<Sample>{});
    // A list without elements must still give both brackets.
    EXPECT_EQ(empty.take(), "[]");
}

// Fields are written out of order on two levels. Upper case comes first, as Z is 0x5A and z is
// 0x7A, and é at 0xE9 comes last; an alphabetical order would mix the cases.
TEST(JsonWriter, SortedKeysOrderEveryLevelByCodePoint) {
    JsonWriter writer({.sortedKeys = true});
    writer.beginArray();
    writer.beginObject();
    writer.field("b", 1);
    writer.key("a");
    writer.beginObject();
    writer.field("z", true);
    writer.field("é", 1);
    writer.field("Z", false);
    writer.endObject();
    writer.field("A", std::string("x"));
    writer.endObject();
    writer.endArray();
    EXPECT_EQ(writer.text(), R"([{"A":"x","a":{"Z":false,"z":true,"é":1},"b":1}])");
}

TEST(JsonWriter, EscapesSlashOnlyWhenAsked) {
    EXPECT_EQ(encodeJson(std::vector<std::string>{"/a/b"}), R"(["/a/b"])");
    EXPECT_EQ(encodeJson(std::vector<std::string>{"/a/b"}, {.escapeSlash = true}), R"(["\/a\/b"])");
}

TEST(JsonWriter, RefusesNumbersThatAreNotFinite) {
    // JSON has no notation for these values, so writing them would give a text that no reader
    // accepts.
    for (const double value : {std::nan(""), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(encodeJson(std::vector<double>{value}), EncodingError);
    }
}

TEST(JsonWriter, ReplacesInvalidUtf8) {
    // The literal is split because a hex escape takes in as many hex digits as follow, and b is
    // one. The expected bytes EF BF BD are the UTF-8 form of U+FFFD, the replacement character.
    EXPECT_EQ(encodeJson(std::vector<std::string>{"a\xff"
                                                  "b"}),
              "[\"a\xEF\xBF\xBD"
              "b\"]");
}

TEST(JsonWriter, WritesNumbersInPlainDigitsWhereTheyStayShort) {
    EXPECT_EQ(
        encodeJson(std::vector<double>{800000000.0, 0.1, -2.5, 1e16, 1e-7, 0.0, 725760000.123456}),
        "[800000000,0.1,-2.5,1e+16,1e-07,0,725760000.123456]");
}

TEST(JsonWriter, WritesDatesByStrategy) {
    EXPECT_EQ(encodeJson(std::vector<Date>{Date(0.5)}), "[0.5]");
    // The ISO 8601 form has whole seconds, so the half second of Date(0.5) does not appear in it,
    // whereas the default number keeps it.
    EXPECT_EQ(encodeJson(std::vector<Date>{Date(0.5)}, {.dates = JsonDateStrategy::iso8601}),
              R"(["2001-01-01T00:00:00Z"])");
}

TEST(JsonWriter, ShortestDecimal) {
    // Unlike the writer's numbers, these keep a decimal point even when whole, and 1e20 is written
    // out in full digits. One third needs sixteen digits to read back as the same double.
    const std::pair<double, const char*> cases[] = {
        {1700000000.0, "1700000000.0"},    {0.1, "0.1"}, {-2.5, "-2.5"},
        {1e20, "100000000000000000000.0"}, {0.0, "0.0"}, {1700000000.125, "1700000000.125"},
        {1.0 / 3.0, "0.3333333333333333"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(shortestDecimal(value), text);
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
