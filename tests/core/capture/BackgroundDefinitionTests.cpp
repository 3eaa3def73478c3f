/*
 * Checks how a launch definition becomes comparable data and how two such states are compared. A
 * dictionary is turned into fingerprints, one digest per listed key, and into safe settings, short
 * texts for a few keys. Both are stored in a BackgroundItem, from which changedKeys finds the keys
 * that differ and changeDescriptions words them. Fingerprints therefore decide whether something
 * changed, and safe settings only whether old and new values can be named. Most inputs are
 * dictionaries in memory; property list files are parsed only where the format matters.
 */
#include "core/capture/BackgroundDefinition.h"

#include "core/platform/Sha256.h"
#include "support/FixtureTree.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Dictionary = PlistValue::Dictionary;
using Array = PlistValue::Array;
using StringMap = std::map<std::string, std::string>;

// A Label already in the definition is kept, because emplace does not overwrite.
Dictionary labelled(Dictionary definition) {
    definition.emplace("Label", "com.example.agent");
    return definition;
}

// Fills both derived fields from one definition, as the comparisons need. Identifier, path and
// kind are fixed, so two items from this helper differ only in what their definitions gave.
BackgroundItem itemFrom(const Dictionary& definition) {
    BackgroundItem item =
        BackgroundItem::make("com.example.agent", "/L/a.plist", BackgroundItem::Kind::agent);
    item.safeSettings = BackgroundDefinition::safeSettings(definition);
    item.definitionFingerprints = BackgroundDefinition::fingerprints(definition);
    return item;
}

// A std::map iterates in ascending key order, so the returned vector is sorted and can be compared
// with a literal list.
std::vector<std::string> keysOf(const StringMap& map) {
    std::vector<std::string> keys;
    for (const auto& entry : map) {
        keys.push_back(entry.first);
    }
    return keys;
}

// Pins the size of the key table and its first, fourteenth and last entries, so that inserting,
// dropping or moving a key is likely to show. The table is not sorted: Program comes first,
// although EnvironmentVariables is fingerprinted too.
TEST(BackgroundDefinition, TablesHoldTheFixedKeysAndLabels) {
    const auto& keys = BackgroundDefinition::keys();
    ASSERT_EQ(keys.size(), 20u);
    EXPECT_EQ(keys.front(), "Program");
    EXPECT_EQ(keys[13], "Disabled");
    EXPECT_EQ(keys.back(), "LimitLoadToSessionType");
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "Label"), 0);
    // These are the keys that can also appear in the safe settings. Descriptions of other keys
    // take their wording from elsewhere, as "Executable changed" for Program shows.
    EXPECT_EQ(BackgroundDefinition::labels(),
              (StringMap{{"RunAtLoad", "Starts when loaded"},
                         {"KeepAlive", "Keep running"},
                         {"Disabled", "Disabled in definition"},
                         {"StartInterval", "Run interval (seconds)"},
                         {"ThrottleInterval", "Minimum restart interval (seconds)"}}));
}

// The digest of each value is the SHA-256 of the JSON array holding its normalised form, with
// sorted keys and "\/" for every slash.
TEST(BackgroundDefinition, FingerprintIsDigestOfCanonicalText) {
    // The outer brackets belong to the wrapping array, so the list b, a becomes [["b","a"]] with
    // the value as the inner pair. Data and dates have no JSON form of their own and become small
    // objects: the bytes of "hi!" give aGkh in Base64, and one day after the reference date gives
    // 86400.
    const struct {
        const char* situation;
        PlistValue value;
        std::string canonical;
    } cases[] = {
        {"text with slashes", "/usr/bin/tool", R"(["\/usr\/bin\/tool"])"},
        {"integer", 300, "[300]"},
        {"negative integer", -5, "[-5]"},
        {"Boolean true", true, "[true]"},
        {"Boolean false", false, "[false]"},
        {"real", 2.5, "[2.5]"},
        {"array keeps order", Array{"b", "a"}, R"([["b","a"]])"},
        {"dictionary keys sorted at every level",
         Dictionary{{"z", Dictionary{{"y", 1}, {"x", 2}}}, {"a", "/"}},
         R"([{"a":"\/","z":{"x":2,"y":1}}])"},
        {"data as Base64", Bytes{'h', 'i', '!'}, R"([{"data":"aGkh"}])"},
        {"date as seconds since 2001", Date(86400), R"([{"date":86400}])"},
    };
    for (const auto& c : cases) {
        // The value always goes under Program, whatever its kind, because fingerprinting does not
        // demand a certain kind for a key.
        const StringMap fingerprints =
            BackgroundDefinition::fingerprints(labelled({{"Program", c.value}}));
        ASSERT_TRUE(fingerprints.contains("Program")) << c.situation;
        EXPECT_EQ(fingerprints.at("Program"), sha256Hex(c.canonical)) << c.situation;
    }
}

// RunAtLoad, KeepAlive and Disabled are fingerprinted as false when absent. A definition that
// merely starts to spell out a false value therefore has the same digests as before and reports no
// change.
TEST(BackgroundDefinition, MissingBooleansCountAsFalse) {
    const StringMap bare = BackgroundDefinition::fingerprints(labelled({{"Program", "/bin/x"}}));
    EXPECT_EQ(keysOf(bare),
              (std::vector<std::string>{"Disabled", "KeepAlive", "Program", "RunAtLoad"}));
    EXPECT_EQ(bare.at("RunAtLoad"), sha256Hex("[false]"));

    const StringMap explicitFalse = BackgroundDefinition::fingerprints(labelled(
        {{"Program", "/bin/x"}, {"RunAtLoad", false}, {"KeepAlive", false}, {"Disabled", false}}));
    EXPECT_EQ(bare, explicitFalse);
    EXPECT_TRUE(BackgroundDefinition::changedKeys(
                    itemFrom(labelled({{"Program", "/bin/x"}})),
                    itemFrom(labelled({{"Program", "/bin/x"}, {"RunAtLoad", false}})))
                    .empty());

    // An empty definition still has the three implied keys.
    EXPECT_EQ(BackgroundDefinition::fingerprints({}).size(), 3u);
}

// The two definitions differ in Label and Nice, and only the first has a Comment, yet their
// fingerprints are equal. An edit to a key outside the table is thus invisible to the comparison.
TEST(BackgroundDefinition, OnlyListedKeysAreFingerprinted) {
    const StringMap a = BackgroundDefinition::fingerprints(
        {{"Label", "one"}, {"Program", "/bin/x"}, {"Nice", 5}, {"Comment", "a"}});
    const StringMap b =
        BackgroundDefinition::fingerprints({{"Label", "two"}, {"Program", "/bin/x"}, {"Nice", 10}});
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a.contains("Label"));
    EXPECT_FALSE(a.contains("Nice"));
}

// The kind of a value is part of its canonical text, so values that look alike stay apart: true
// gives [true] and 1 gives [1], while the text abc and the bytes of abc differ because data is
// wrapped in an object.
TEST(BackgroundDefinition, DistinctKindsGiveDistinctFingerprints) {
    const auto programPrint = [](const PlistValue& value) {
        return BackgroundDefinition::fingerprints({{"Program", value}}).at("Program");
    };
    EXPECT_NE(programPrint(true), programPrint(1));
    EXPECT_NE(programPrint(false), programPrint(0));
    EXPECT_NE(programPrint(1), programPrint(1.5));
    EXPECT_NE(programPrint("abc"), programPrint(Bytes{'a', 'b', 'c'}));
    EXPECT_NE(programPrint(Array{"a", "b"}), programPrint(Array{"b", "a"}));
}

// JSON has no form for infinity or NaN, so such a value has no canonical text. The whole top-level
// key is left out, even if the bad number is one element of a list or lies several levels down,
// and the other keys are unaffected.
TEST(BackgroundDefinition, NonFiniteRealLeavesOnlyItsKeyOut) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const PlistValue& bad :
         {PlistValue(inf), PlistValue(-inf), PlistValue(nan), PlistValue(Array{"ok", nan}),
          PlistValue(Dictionary{{"deep", Array{Dictionary{{"x", inf}}}}})}) {
        const StringMap fingerprints = BackgroundDefinition::fingerprints(
            labelled({{"Program", "/bin/x"}, {"StartCalendarInterval", bad}}));
        EXPECT_FALSE(fingerprints.contains("StartCalendarInterval"));
        EXPECT_TRUE(fingerprints.contains("Program"));
        // Program and the three implied Booleans remain.
        EXPECT_EQ(fingerprints.size(), 4u);
    }
}

// Fingerprints taken from memory, from XML and from binary must agree, or converting a file from
// one format to another would be reported as a change.
TEST(BackgroundDefinition, FingerprintsIgnoreKeyOrderAndFileFormat) {
    const Dictionary definition = labelled({
        {"Program", "/Applications/Tool.app/Contents/MacOS/helper"},
        {"ProgramArguments", Array{"helper", "--serve", "/tmp/socket"}},
        {"EnvironmentVariables", Dictionary{{"PATH", "/usr/bin"}, {"HOME", "/Users/x"}}},
        {"StartInterval", 300},
        {"KeepAlive", Dictionary{{"SuccessfulExit", false}}},
        {"Sockets", Dictionary{{"Listener", Dictionary{{"SockServiceName", "8080"}}}}},
        {"WatchPaths", Array{"/etc/hosts"}},
    });
    const StringMap expected = BackgroundDefinition::fingerprints(definition);

    const PlistValue fromXml = parsePropertyList(bytesOf(xmlPropertyList(definition)));
    const PlistValue fromBinary = parsePropertyList(binaryPropertyList(definition));
    // dictionary() is dereferenced below, so a parse result of another kind has to stop the test
    // here.
    ASSERT_NE(fromXml.dictionary(), nullptr);
    ASSERT_NE(fromBinary.dictionary(), nullptr);
    EXPECT_EQ(BackgroundDefinition::fingerprints(*fromXml.dictionary()), expected);
    EXPECT_EQ(BackgroundDefinition::fingerprints(*fromBinary.dictionary()), expected);

    // The same environment written with its keys in the other order.
    const std::string reordered = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>EnvironmentVariables</key><dict><key>PATH</key><string>/usr/bin</string>
<key>HOME</key><string>/Users/x</string></dict>
<key>Label</key><string>other</string>
</dict></plist>)";
    const PlistValue parsed = parsePropertyList(bytesOf(reordered));
    // Only this key is compared, since the hand-written file has a different label and lacks the
    // other settings.
    EXPECT_EQ(BackgroundDefinition::fingerprints(*parsed.dictionary()).at("EnvironmentVariables"),
              expected.at("EnvironmentVariables"));
}

// A Boolean setting shows Yes only for a real true; a text "true" or the number 1 shows No.
// KeepAlive as a dictionary shows Conditional, even when it is empty. An interval appears only if
// it is a finite number that is not negative, and otherwise has no entry at all instead of a
// default.
TEST(BackgroundDefinition, SafeSettings) {
    const double inf = std::numeric_limits<double>::infinity();
    const StringMap defaults{{"RunAtLoad", "No"}, {"Disabled", "No"}, {"KeepAlive", "No"}};
    // Assignment through map[key] replaces a default, which the KeepAlive cases need:
    // "Conditional" has to displace "No".
    const auto with = [&](StringMap extra) {
        StringMap map = defaults;
        for (auto& [key, value] : extra) {
            map[key] = value;
        }
        return map;
    };
    // Numbers are shown without needless digits: 600.0 becomes "600" while 2.5 stays "2.5".
    // Negative zero is not less than zero, so it passes as an interval, and its sign is dropped to
    // give "0".
    const struct {
        const char* situation;
        Dictionary definition;
        StringMap expected;
    } cases[] = {
        {"nothing given", {}, defaults},
        {"Booleans true",
         {{"RunAtLoad", true}, {"Disabled", true}, {"KeepAlive", true}},
         {{"RunAtLoad", "Yes"}, {"Disabled", "Yes"}, {"KeepAlive", "Yes"}}},
        {"Booleans false", {{"RunAtLoad", false}, {"KeepAlive", false}}, defaults},
        {"other kinds are No",
         {{"RunAtLoad", "true"}, {"Disabled", 1}, {"KeepAlive", Array{true}}},
         defaults},
        {"KeepAlive conditions",
         {{"KeepAlive", Dictionary{{"NetworkState", true}}}},
         with({{"KeepAlive", "Conditional"}})},
        {"empty KeepAlive dictionary",
         {{"KeepAlive", Dictionary{}}},
         with({{"KeepAlive", "Conditional"}})},
        {"integer intervals",
         {{"StartInterval", 300}, {"ThrottleInterval", 0}},
         with({{"StartInterval", "300"}, {"ThrottleInterval", "0"}})},
        {"whole real without fraction digits",
         {{"StartInterval", 600.0}},
         with({{"StartInterval", "600"}})},
        {"fractional real", {{"ThrottleInterval", 2.5}}, with({{"ThrottleInterval", "2.5"}})},
        {"negative zero", {{"StartInterval", -0.0}}, with({{"StartInterval", "0"}})},
        {"negative interval", {{"StartInterval", -5}}, defaults},
        {"interval as text", {{"StartInterval", "300"}}, defaults},
        {"interval as Boolean", {{"StartInterval", true}}, defaults},
        {"infinite interval", {{"StartInterval", inf}}, defaults},
        {"not a number",
         {{"ThrottleInterval", std::numeric_limits<double>::quiet_NaN()}},
         defaults},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BackgroundDefinition::safeSettings(c.definition), c.expected) << c.situation;
    }
}

// A negative interval read from a file stays negative: it is fingerprinted but not shown.
TEST(BackgroundDefinition, NegativeIntervalFromEveryFileFormat) {
    // The fingerprint must keep the sign, so that a change from or to a negative interval is still
    // noticed although the safe settings have no entry for it.
    const Dictionary definition = labelled({{"StartInterval", -5}});
    const std::string oldText = "{ Label = com.example.agent; StartInterval = -5; }";
    const std::vector<std::pair<const char*, Bytes>> files = {
        {"xml", bytesOf(xmlPropertyList(definition))},
        {"binary", binaryPropertyList(definition)},
    };
    for (const auto& [format, bytes] : files) {
        const PlistValue parsed = parsePropertyList(bytes);
        ASSERT_NE(parsed.dictionary(), nullptr) << format;
        EXPECT_EQ(parsed.find("StartInterval")->integer(), -5) << format;
        EXPECT_FALSE(
            BackgroundDefinition::safeSettings(*parsed.dictionary()).contains("StartInterval"))
            << format;
        EXPECT_EQ(BackgroundDefinition::fingerprints(*parsed.dictionary()).at("StartInterval"),
                  sha256Hex("[-5]"))
            << format;
    }
    // The old text format has only texts: the interval is a text, fingerprinted as one.
    const PlistValue parsed = parsePropertyList(bytesOf(oldText));
    EXPECT_EQ(*parsed.find("StartInterval")->text(), "-5");
    // The quotes make this digest differ from that of [-5] above. Rewriting such an old-style file
    // as XML with a real integer would therefore count as a change of StartInterval.
    EXPECT_EQ(BackgroundDefinition::fingerprints(*parsed.dictionary()).at("StartInterval"),
              sha256Hex(R"(["-5"])"));
}

// A key counts as changed when it exists on one side only or when its digests differ. With A and B
// before and B and C after, B has the same digest and drops out, leaving A and C. The result is
// sorted by code point, so upper-case B comes before a and b.
TEST(BackgroundDefinition, ChangedKeys) {
    // Invented keys and short strings stand in for real digests, so these cases test the
    // comparison alone and not the hashing.
    const auto withPrints = [](StringMap prints) {
        BackgroundItem item = BackgroundItem::make("x", "/p", BackgroundItem::Kind::daemon);
        item.definitionFingerprints = std::move(prints);
        return item;
    };
    // This item has no fingerprints set, which is not the same as an empty map. Without them there
    // is nothing to compare and no change is reported, whereas an empty map makes each key of the
    // other side count as changed. Its kind also differs from the other items, and that adds
    // nothing to the result.
    const BackgroundItem unprinted = BackgroundItem::make("x", "/p", BackgroundItem::Kind::agent);
    const struct {
        const char* situation;
        BackgroundItem before;
        BackgroundItem after;
        std::vector<std::string> expected;
    } cases[] = {
        {"one side only, equal digest shared",
         withPrints({{"A", "1"}, {"B", "2"}}),
         withPrints({{"B", "2"}, {"C", "3"}}),
         {"A", "C"}},
        {"digest differs", withPrints({{"B", "2"}}), withPrints({{"B", "9"}}), {"B"}},
        {"sorted by code point",
         withPrints({{"b", "1"}, {"B", "1"}, {"a", "1"}}),
         withPrints({}),
         {"B", "a", "b"}},
        {"same", withPrints({{"A", "1"}}), withPrints({{"A", "1"}}), {}},
        {"earlier never fingerprinted", unprinted, withPrints({{"A", "1"}}), {}},
        {"later never fingerprinted", withPrints({{"A", "1"}}), unprinted, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BackgroundDefinition::changedKeys(c.before, c.after), c.expected) << c.situation;
        // Each changed key yields one description, even a key such as A that is in no table.
        EXPECT_EQ(BackgroundDefinition::changeDescriptions(c.before, c.after).size(),
                  c.expected.size())
            << c.situation;
    }
}

// A description names values only if both items have a safe setting for the key and the two texts
// differ; otherwise it just says that the setting changed. Two different KeepAlive dictionaries
// both show as Conditional, so no values are given. An interval going from 300 to -5 has no safe
// setting afterwards, with the same effect.
TEST(BackgroundDefinition, ChangeDescriptions) {
    // Descriptions follow the sorted order of the changed keys, not that of their wording:
    // EnvironmentVariables, ProgramArguments, StartCalendarInterval, ThrottleInterval. Disabled
    // can go from No to Yes without being present before, because its default is in both the
    // fingerprints and the safe settings. A different Label gives nothing, as it has no
    // fingerprint.
    const struct {
        const char* situation;
        Dictionary before;
        Dictionary after;
        std::vector<std::string> expected;
    } cases[] = {
        {"interval",
         {{"StartInterval", 300}},
         {{"StartInterval", 600}},
         {"Run interval (seconds): 300 → 600"}},
        {"KeepAlive becomes conditional",
         {{"KeepAlive", true}},
         {{"KeepAlive", Dictionary{{"SuccessfulExit", false}}}},
         {"Keep running: Yes → Conditional"}},
        {"KeepAlive conditions change",
         {{"KeepAlive", Dictionary{{"SuccessfulExit", false}}}},
         {{"KeepAlive", Dictionary{{"SuccessfulExit", true}}}},
         {"Keep running changed"}},
        {"interval becomes negative",
         {{"StartInterval", 300}},
         {{"StartInterval", -5}},
         {"Run interval (seconds) changed"}},
        {"second table and own names, in key order",
         {{"Program", "/bin/a"}, {"Sockets", Dictionary{}}, {"WatchPaths", Array{"/a"}}},
         {{"Program", "/bin/b"}, {"Sockets", Dictionary{{"x", "y"}}}, {"WatchPaths", Array{}}},
         {"Executable changed", "Sockets changed", "Watched paths changed"}},
        {"added and removed keys",
         {{"ProgramArguments", Array{"a"}}, {"StartCalendarInterval", Dictionary{{"Hour", 3}}}},
         {{"EnvironmentVariables", Dictionary{}}, {"ThrottleInterval", 10}},
         {"Environment settings changed", "Launch arguments changed", "Calendar schedule changed",
          "Minimum restart interval (seconds) changed"}},
        {"Disabled from implied false",
         {},
         {{"Disabled", true}},
         {"Disabled in definition: No → Yes"}},
        {"Label alone", {{"Label", "a"}}, {{"Label", "b"}}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BackgroundDefinition::changeDescriptions(itemFrom(c.before), itemFrom(c.after)),
                  c.expected)
            << c.situation;
    }

    // Without safe settings on one side the change is described without values.
    BackgroundItem before = itemFrom({{"StartInterval", 300}});
    const BackgroundItem after = itemFrom({{"StartInterval", 600}});
    // The fingerprints stay in place, so the change from 300 to 600 is still detected; only the
    // old value is no longer available for the text.
    before.safeSettings.reset();
    EXPECT_EQ(BackgroundDefinition::changeDescriptions(before, after),
              std::vector<std::string>{"Run interval (seconds) changed"});
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
