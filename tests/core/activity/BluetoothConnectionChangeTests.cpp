/*
 * Checks the JSON form and the equality of Bluetooth connection changes. Name and connection state
 * are required, while device class and session are optional and leave no key when absent.
 */
#include "DecodeCases.h"

#include "core/activity/BluetoothConnectionChange.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using testing::expectDecodeCases;
using testing::expectRoundTrip;

TEST(BluetoothConnectionChange, JsonForm) {
    const auto bare = BluetoothConnectionChange::make("Keyboard", true);
    EXPECT_EQ(encodeJson(bare), R"({"deviceName":"Keyboard","connected":true})");
    expectRoundTrip(bare);
    expectRoundTrip(BluetoothConnectionChange::make("Headphones", false, "Headphones",
                                                    ObservedSession::make(Date(100), Date(460.5))));
    // The session is optional, yet one that is present must be complete: with only an end, the
    // whole document is rejected.
    expectDecodeCases<BluetoothConnectionChange>({
        {"nulls and unknown keys",
         R"({"deviceName":"A","connected":false,"deviceClass":null,"session":null,"rssi":-3})",
         true},
        {"no name", R"({"connected":true})", false},
        {"no connected", R"({"deviceName":"A"})", false},
        {"connected as text", R"({"deviceName":"A","connected":"true"})", false},
        {"bad session", R"({"deviceName":"A","connected":false,"session":{"endedAt":1}})", false},
    });
}

// Each comparison changes one field of mouse. The round trips above rely on this equality: if it
// ignored a field that was also left out of the JSON, they would pass although the value was lost.
TEST(BluetoothConnectionChange, EveryFieldCounts) {
    const auto mouse = BluetoothConnectionChange::make("Mouse", false, "Mouse");
    EXPECT_NE(mouse, BluetoothConnectionChange::make("Mouse", false));
    EXPECT_NE(mouse, BluetoothConnectionChange::make("Mouse", false, "Pointing device"));
    EXPECT_NE(mouse, BluetoothConnectionChange::make("Mouse", true, "Mouse"));
    EXPECT_NE(mouse, BluetoothConnectionChange::make("Mouse", false, "Mouse",
                                                     ObservedSession::make(Date(1), Date(2))));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
