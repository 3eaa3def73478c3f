/*
 * The activity record is tested as plain data: the text names of its kinds, its timeline rule, its
 * JSON form, its equality and how strictly it decodes. A sample record with its payloads filled in
 * serves both the round trip, where a payload lost in encoding would show, and the equality test,
 * which alters one field at a time. Expected JSON is compared as exact text, so key order and
 * number format are part of what is checked.
 */
#include "ActivitySamples.h"
#include "DecodeCases.h"

#include "core/activity/SystemActivity.h"

#include <gtest/gtest.h>

#include <functional>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using testing::expectDecodeCases;
using testing::expectRoundTrip;
using Kind = SystemActivity::Kind;

// Given in lower case, while the encoded form is expected in upper case: parsing accepts lower
// case and writing normalises it.
const Uuid someID = *Uuid::parse("0e6a2bb1-9d0c-4c4f-8f3b-7a5c5e2f1d00");

// The payloads deliberately do not fit the one kind; nothing in make ties them together. A payload
// left empty here would not be exercised by the round trip, so a new field belongs here and in the
// list of changes below.
SystemActivity everyPayload() {
    auto record = SystemActivity::make(someID, Date(725760000.25), Kind::wifiChanged);
    record.powerObservation = BatteryObservation::make(true, 80, false, true);
    record.observedSession =
        ObservedSession::make(Date(1), Date(61), BatteryObservation::make(false));
    record.wifiContext = WiFiContext{"B", std::nullopt, 36, std::nullopt, std::nullopt, 866.5};
    record.previousWiFi = testing::wifiNamed("A");
    record.environmentActivity =
        EnvironmentActivity::make("Mac", std::nullopt, std::nullopt, "fair");
    record.lowPowerModeEnabled = false;
    record.batteryActivity =
        testing::batteryActivity(BatteryActivity::Kind::low, BatteryObservation::make(false, 19));
    record.bluetoothPoweredOn = true;
    record.wifiConnected = false;
    record.networkChange = NetworkConnectionChange{
        NetworkConnectionState::make(NetworkConnectionState::Availability::unavailable, {}),
        NetworkConnectionState::make(NetworkConnectionState::Availability::available,
                                     {NetworkConnectionState::Interface::wifi})};
    record.bluetoothChange = BluetoothConnectionChange::make("Mouse", false, "Mouse");
    return record;
}

TEST(SystemActivity, KindRawValuesAreCaseNames) {
    const char* names[] = {"sleepRequested",    "woke",
                           "powerOffRequested", "volumeChanged",
                           "displayChanged",    "thermalChanged",
                           "networkChanged",    "bluetoothChanged",
                           "wifiChanged",       "bluetoothPowerChanged",
                           "batteryChanged",    "lowPowerModeChanged"};
    // The names are matched to allKinds by position, so both must have the same length and order;
    // a mismatch in length stops the test before the loop indexes past an end.
    ASSERT_EQ(std::size(names), SystemActivity::allKinds.size());
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(toRaw(SystemActivity::allKinds[i]), names[i]);
        EXPECT_EQ(fromRaw<Kind>(names[i]), SystemActivity::allKinds[i]);
    }
    // The lookup is exact: neither a difference in case nor a trailing space is forgiven.
    EXPECT_EQ(fromRaw<Kind>("Woke"), std::nullopt);
    EXPECT_EQ(fromRaw<Kind>("woke "), std::nullopt);
}

TEST(SystemActivity, OnlyPowerOffIsKeptOffTheTimeline) {
    // Runs over all kinds, so a newly added kind is expected on the timeline unless this condition
    // is changed.
    for (const Kind kind : SystemActivity::allKinds) {
        EXPECT_EQ(SystemActivity::make(someID, Date(0), kind).isTimelineEligible(),
                  kind != Kind::powerOffRequested)
            << toRaw(kind);
    }
}

TEST(SystemActivity, JsonForm) {
    const auto bare = SystemActivity::make(someID, Date(1.5), Kind::woke);
    // Empty payloads are left out of the text and not written as null.
    EXPECT_EQ(encodeJson(bare),
              R"({"id":"0E6A2BB1-9D0C-4C4F-8F3B-7A5C5E2F1D00","timestamp":1.5,"kind":"woke"})");
    auto lowPower = SystemActivity::make(someID, Date(2), Kind::lowPowerModeChanged);
    // False is a value, not an absence, so the key has to appear in the encoded text.
    lowPower.lowPowerModeEnabled = false;
    EXPECT_EQ(encodeJson(lowPower), R"({"id":"0E6A2BB1-9D0C-4C4F-8F3B-7A5C5E2F1D00",)"
                                    R"("timestamp":2,"kind":"lowPowerModeChanged",)"
                                    R"("lowPowerModeEnabled":false})");
    expectRoundTrip(bare);
    expectRoundTrip(lowPower);
    expectRoundTrip(everyPayload());
}

TEST(SystemActivity, EveryFieldCountsForEquality) {
    const SystemActivity full = everyPayload();
    // Each entry must really alter the sample to prove anything, so its values depend on
    // everyPayload: the Bluetooth flag is true there and becomes false here. Low power mode is
    // false there and is reset here, which shows that false and unknown count as different.
    // Several entries reach inside a payload, so equality has to compare nested fields as well.
    const std::function<void(SystemActivity&)> changes[] = {
        [](auto& r) { r.id = Uuid{}; },
        [](auto& r) { r.timestamp = Date(0); },
        [](auto& r) { r.kind = Kind::woke; },
        [](auto& r) { r.powerObservation->charging.reset(); },
        [](auto& r) { r.observedSession.reset(); },
        [](auto& r) { r.wifiContext->channel = 40; },
        [](auto& r) { r.previousWiFi.reset(); },
        [](auto& r) { r.environmentActivity->state = "nominal"; },
        [](auto& r) { r.lowPowerModeEnabled.reset(); },
        [](auto& r) { r.batteryActivity->kind = BatteryActivity::Kind::fullyCharged; },
        [](auto& r) { r.bluetoothPoweredOn = false; },
        [](auto& r) { r.wifiConnected.reset(); },
        [](auto& r) { r.networkChange->after.expensive = true; },
        [](auto& r) { r.bluetoothChange->deviceClass.reset(); },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        // A fresh copy for each change keeps an earlier difference from hiding a field that
        // equality ignores.
        SystemActivity changed = full;
        changes[i](changed);
        EXPECT_NE(changed, full) << "change " << i;
    }
}

TEST(SystemActivity, DecodingIsStrict) {
    // Ends in a comma with the object still open, so a case adds its remaining keys and the
    // closing brace.
    const std::string head = R"({"id":"0e6a2bb1-9d0c-4c4f-8f3b-7a5c5e2f1d00","timestamp":1,)";
    // The last value says whether decoding must succeed. Null or unknown keys are tolerated, but a
    // missing required key or a value of the wrong JSON type fails the whole record: "1" is not
    // taken as a time, nor "true" as a flag.
    expectDecodeCases<SystemActivity>({
        {"the three required keys", head + R"("kind":"woke"})", true},
        {"null payloads and unknown keys",
         head + R"("kind":"wifiChanged","wifiContext":null,"wifiConnected":null,"extra":{"a":1}})",
         true},
        {"kind differing in case", head + R"("kind":"Woke"})", false},
        {"kind with a trailing space", head + R"("kind":"woke "})", false},
        {"no kind", head + R"("wifiConnected":true})", false},
        {"no id", R"({"timestamp":1,"kind":"woke"})", false},
        {"no timestamp", R"({"id":"0e6a2bb1-9d0c-4c4f-8f3b-7a5c5e2f1d00","kind":"woke"})", false},
        {"timestamp as text",
         R"({"id":"0e6a2bb1-9d0c-4c4f-8f3b-7a5c5e2f1d00","timestamp":"1","kind":"woke"})", false},
        {"id that is no UUID", R"({"id":"activity-1","timestamp":1,"kind":"woke"})", false},
        {"flag as text", head + R"("kind":"wifiChanged","wifiConnected":"true"})", false},
        {"bad nested payload", head + R"("kind":"networkChanged","networkChange":{"before":{}})",
         false},
    });
    // A null payload decodes to the same empty state as an absent key. The unknown key is dropped
    // on reading, so encoding the record again does not bring it back.
    const auto withNullContext = decodeJson<SystemActivity>(
        head + R"("kind":"wifiChanged","wifiContext":null,"unknown":1})");
    EXPECT_EQ(withNullContext.wifiContext, std::nullopt);
    EXPECT_EQ(encodeJson(withNullContext).find("unknown"), std::string::npos);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
