/*
 * Checks the value rules, labels and JSON forms of battery observations, battery activities and
 * observed sessions. The types nest: an activity holds observations and a session, and a session
 * holds observations, so a malformed inner value must make the outer decode fail. The make
 * functions check their input, while decoding and direct construction take values as they are,
 * which is why the labels are also tested with times that make would refuse. Shared helpers run
 * the lists of accepted and rejected documents and the round trips.
 */
#include "ActivitySamples.h"
#include "DecodeCases.h"

#include "core/activity/BatteryActivity.h"
#include "core/activity/BatteryObservation.h"
#include "core/activity/ObservedSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using testing::expectDecodeCases;
using testing::expectRoundTrip;

// A percentage out of range becomes absent; it is not clamped to 0 or 100, and the rest of the
// observation is kept.
TEST(BatteryObservation, MakeKeepsOnlyPercentagesWithinZeroToHundred) {
    const struct {
        std::int64_t given;
        std::optional<std::int64_t> stored;
    } cases[] = {{0, 0},
                 {100, 100},
                 {57, 57},
                 {101, std::nullopt},
                 {-1, std::nullopt},
                 {std::numeric_limits<std::int64_t>::min(), std::nullopt},
                 {std::numeric_limits<std::int64_t>::max(), std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const auto observation = BatteryObservation::make(true, c.given, false, true);
        EXPECT_EQ(observation.percentage, c.stored);
        EXPECT_TRUE(observation.externalPower);
        // The flags are optional, so they are compared with a value. EXPECT_TRUE or EXPECT_FALSE
        // would only test whether a flag is present, and a stored false would pass as true.
        EXPECT_EQ(observation.charging, false);
        EXPECT_EQ(observation.fullyCharged, true);
    }
}

TEST(BatteryObservation, EncodesOnlyPresentFieldsAndKeepsFalseFlags) {
    EXPECT_EQ(encodeJson(BatteryObservation::make(false)), R"({"externalPower":false})");
    // The text is compared exactly, so key order counts. Charging is false and gets written, while
    // the fully charged flag was not given and leaves no key.
    EXPECT_EQ(encodeJson(BatteryObservation::make(true, 80, false)),
              R"({"externalPower":true,"percentage":80,"charging":false})");
    expectRoundTrip(BatteryObservation::make(true, 80, true, false));
    expectRoundTrip(BatteryObservation::make(false));
}

// Equality must keep unknown and false apart, for charging in the first pair and for fully charged
// in the second.
TEST(BatteryObservation, AnAbsentFlagIsNotFalse) {
    EXPECT_NE(BatteryObservation::make(true, 50, std::nullopt),
              BatteryObservation::make(true, 50, false));
    EXPECT_NE(BatteryObservation::make(true, 50, true, std::nullopt),
              BatteryObservation::make(true, 50, true, false));
}

// The range check belongs to make alone: 250 survives decoding but is dropped by make. Code that
// handles decoded observations therefore cannot count on 0 to 100.
TEST(BatteryObservation, DecodingTakesTheStoredPercentageAsItIs) {
    const auto observation =
        decodeJson<BatteryObservation>(R"({"externalPower":true,"percentage":250})");
    EXPECT_EQ(observation.percentage, 250);
    EXPECT_EQ(observation.charging, std::nullopt);
    EXPECT_EQ(BatteryObservation::make(true, 250).percentage, std::nullopt);
}

// Optional keys may be missing or null, but a value of the wrong type is an error even there.
// Nothing is converted: 1 is not true, "50" is not a number and 50.5 is not cut to 50.
TEST(BatteryObservation, DecodingIsStrict) {
    expectDecodeCases<BatteryObservation>({
        {"only the required key", R"({"externalPower":false})", true},
        {"nulls read as absent", R"({"externalPower":true,"percentage":null,"charging":null})",
         true},
        {"unknown keys are ignored", R"({"externalPower":true,"cycles":4})", true},
        {"no externalPower", R"({"percentage":50})", false},
        {"externalPower null", R"({"externalPower":null})", false},
        {"externalPower as a number", R"({"externalPower":1})", false},
        {"percentage as text", R"({"externalPower":true,"percentage":"50"})", false},
        {"percentage with a fraction", R"({"externalPower":true,"percentage":50.5})", false},
        {"charging as text", R"({"externalPower":true,"charging":"false"})", false},
    });
}

// The raw values are what the JSON form stores, so changing one would make documents already
// written with it unreadable. Titles are display text and are kept apart from them.
TEST(BatteryActivity, TitlesAndRawValues) {
    const struct {
        BatteryActivity::Kind kind;
        const char* raw;
        const char* title;
    } cases[] = {
        {BatteryActivity::Kind::powerConnected, "powerConnected", "Power Connected"},
        {BatteryActivity::Kind::switchedToBattery, "switchedToBattery", "Switched to Battery"},
        {BatteryActivity::Kind::fullyCharged, "fullyCharged", "Battery Fully Charged"},
        {BatteryActivity::Kind::low, "low", "Battery Low"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toRaw(c.kind), c.raw);
        EXPECT_EQ(fromRaw<BatteryActivity::Kind>(c.raw), c.kind);
        EXPECT_EQ(testing::batteryActivity(c.kind).title(), c.title);
    }
}

TEST(BatteryActivity, EncodesKindAndObservationAlwaysAndTheRestWhenPresent) {
    const BatteryActivity bare =
        testing::batteryActivity(BatteryActivity::Kind::low, BatteryObservation::make(false, 19));
    EXPECT_EQ(encodeJson(bare),
              R"({"kind":"low","observation":{"externalPower":false,"percentage":19}})");
    expectRoundTrip(bare);

    // Designated initializers must follow the order in which the members are declared. The dates
    // are fractions that a double holds exactly.
    const BatteryActivity full{
        .kind = BatteryActivity::Kind::switchedToBattery,
        .before = BatteryObservation::make(true, 100, false, true),
        .session = ObservedSession::make(Date(10.5), Date(3610.25),
                                         BatteryObservation::make(true, 40, true),
                                         BatteryObservation::make(true, 100, false, true)),
        .observation = BatteryObservation::make(false, 100, false, false)};
    expectRoundTrip(full);
}

TEST(BatteryActivity, DecodingIsStrict) {
    // A bare member without braces, so each case can join it with other members into one document.
    // Only the part that a case is about then differs.
    const std::string observation = R"("observation":{"externalPower":true})";
    expectDecodeCases<BatteryActivity>({
        {"kind and observation", R"({"kind":"low",)" + observation + "}", true},
        {"another kind", R"({"kind":"powerConnected",)" + observation + "}", true},
        {"null before and session",
         R"({"kind":"low","before":null,"session":null,)" + observation + "}", true},
        {"kind differing in case", R"({"kind":"Low",)" + observation + "}", false},
        {"unknown kind", R"({"kind":"charging",)" + observation + "}", false},
        {"no kind", "{" + observation + "}", false},
        {"no observation", R"({"kind":"low"})", false},
        {"bad nested before", R"({"kind":"low","before":{"percentage":3},)" + observation + "}",
         false},
        {"bad nested session", R"({"kind":"low","session":{"startedAt":1},)" + observation + "}",
         false},
    });
}

// An empty result means refusal. Equal times are accepted and give a session of no length.
TEST(ObservedSession, MakeRefusesAnEndBeforeTheStart) {
    EXPECT_FALSE(ObservedSession::make(Date(10), Date(9)));
    EXPECT_TRUE(ObservedSession::make(Date(10), Date(10)));
    // Every ordered comparison with NaN is false, so a check that only asks whether the end is
    // before the start would let this through.
    EXPECT_FALSE(ObservedSession::make(Date(std::nan("")), Date(10)));
    const auto session =
        ObservedSession::make(Date(10), Date(70), BatteryObservation::make(true, 5));
    ASSERT_TRUE(session);
    EXPECT_EQ(session->duration(), 60.0);
    EXPECT_EQ(session->initialBattery, BatteryObservation::make(true, 5));
    EXPECT_EQ(session->finalBattery, std::nullopt);
}

// Seconds are cut down to whole minutes, never rounded up: 479 seconds give 7 min. From 60 minutes
// on, hours are split off, so 95 minutes become 1 hr 35 min, and hours do not roll over into days.
// For huge times the minutes stop at the largest 64-bit signed value, 9223372036854775807, which
// is 153722867280912930 hours and 7 minutes. The limit has to apply before the conversion, since
// converting a double that does not fit is undefined.
TEST(ObservedSession, DurationLabelCountsWholeMinutes) {
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        double seconds;
        const char* label;
    } cases[] = {
        {0, "Under a minute"},
        {59.9, "Under a minute"},
        {-3600, "Under a minute"},
        {60, "1 min"},
        {7 * 60 + 59, "7 min"},
        {3599, "59 min"},
        {3600, "1 hr 0 min"},
        {95 * 60, "1 hr 35 min"},
        {26 * 3600 + 5 * 60, "26 hr 5 min"},
        // A damaged file can hold such times; they never crash the label.
        {std::nan(""), "Under a minute"},
        {-infinity, "Under a minute"},
        {infinity, "153722867280912930 hr 7 min"},
        {1e300, "153722867280912930 hr 7 min"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        // Built directly, because make would refuse the negative and NaN ends.
        const ObservedSession session{Date(0), Date(c.seconds), std::nullopt, std::nullopt};
        EXPECT_EQ(session.durationLabel(), c.label);
    }
}

// Dates are stored as plain numbers, and a whole one such as 2 is written without a fraction. They
// may also be negative.
TEST(ObservedSession, JsonForm) {
    const ObservedSession bare{Date(1.5), Date(2), std::nullopt, std::nullopt};
    EXPECT_EQ(encodeJson(bare), R"({"startedAt":1.5,"endedAt":2})");
    expectRoundTrip(bare);
    expectRoundTrip(*ObservedSession::make(Date(-5), Date(100.125), BatteryObservation::make(false),
                                           BatteryObservation::make(true, 1, true, false)));
    // An end reading may be null or left out, but an empty object fails because it lacks the
    // required externalPower.
    expectDecodeCases<ObservedSession>({
        {"both dates", R"({"startedAt":1,"endedAt":2})", true},
        {"unknown keys and null readings",
         R"({"startedAt":1,"endedAt":2,"initialBattery":null,"x":[1]})", true},
        {"no end", R"({"startedAt":1})", false},
        {"date as text", R"({"startedAt":"1","endedAt":2})", false},
        {"bad reading", R"({"startedAt":1,"endedAt":2,"finalBattery":{}})", false},
    });
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
