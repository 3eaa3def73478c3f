/*
 * Checks the network connection state, its label, the title of a change between two states, and
 * the JSON form of both. States made in code pass through make(), which enforces that interfaces
 * belong to an available connection, while states read from JSON or built field by field keep what
 * they were given. The tests use both routes on purpose, because label() has to cope with either.
 */
#include "DecodeCases.h"

#include "core/activity/NetworkConnection.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using testing::expectDecodeCases;
using testing::expectRoundTrip;
using Availability = NetworkConnectionState::Availability;
using Interface = NetworkConnectionState::Interface;

// Goes through make(), so interfaces given with a state other than available are dropped before a
// test sees them. The two flags stay absent.
NetworkConnectionState state(Availability availability, std::set<Interface> interfaces = {}) {
    return NetworkConnectionState::make(availability, std::move(interfaces));
}

TEST(NetworkConnectionState, MakeDropsInterfacesUnlessAvailable) {
    EXPECT_TRUE(state(Availability::unavailable, {Interface::wifi}).interfaces.empty());
    EXPECT_TRUE(state(Availability::connectionRequired, {Interface::wifi}).interfaces.empty());
    EXPECT_EQ(state(Availability::available, {Interface::wifi}).interfaces,
              std::set<Interface>{Interface::wifi});
    // The flags follow the interfaces in the order expensive, constrained. Opposite values are
    // used so that swapping them would show.
    const auto flagged =
        NetworkConnectionState::make(Availability::available, {Interface::cellular}, true, false);
    EXPECT_EQ(flagged.expensive, true);
    EXPECT_EQ(flagged.constrained, false);
}

TEST(NetworkConnectionState, LabelNamesInterfacesInTheirFixedOrder) {
    // An available state without interfaces falls back to "Available"; otherwise the names are
    // joined with " + ", in the order Wi-Fi, Ethernet, Cellular, Other network. The last case is
    // built field by field because make() would drop its Wi-Fi interface and leave nothing to
    // test.
    const struct {
        NetworkConnectionState state;
        const char* label;
    } cases[] = {
        {state(Availability::available), "Available"},
        {state(Availability::unavailable, {Interface::wifi}), "Unavailable"},
        {state(Availability::connectionRequired), "Connection required"},
        {state(Availability::available, {Interface::wifi}), "Wi-Fi"},
        {state(Availability::available, {Interface::other, Interface::wifi}),
         "Wi-Fi + Other network"},
        {state(Availability::available, {Interface::other, Interface::ethernet}),
         "Ethernet + Other network"},
        {state(Availability::available,
               {Interface::other, Interface::cellular, Interface::ethernet, Interface::wifi}),
         "Wi-Fi + Ethernet + Cellular + Other network"},
        // A stored state keeps its interfaces, but the label shows only the availability.
        {NetworkConnectionState{
             Availability::unavailable, std::nullopt, std::nullopt, {Interface::wifi}},
         "Unavailable"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.state.label(), c.label);
    }
}

// Leaving available gives "Unavailable", even when the new state is "Connection required", and
// entering it gives "Available". The remaining pairs read "Changed": both sides lack a connection,
// or both are available and just the interface differs.
TEST(NetworkConnectionChange, TitleLooksOnlyAtAvailability) {
    const struct {
        NetworkConnectionState before;
        NetworkConnectionState after;
        const char* title;
    } cases[] = {
        {state(Availability::available), state(Availability::unavailable),
         "Network Connection Unavailable"},
        {state(Availability::available), state(Availability::connectionRequired),
         "Network Connection Unavailable"},
        {state(Availability::unavailable), state(Availability::available),
         "Network Connection Available"},
        {state(Availability::connectionRequired), state(Availability::available),
         "Network Connection Available"},
        {state(Availability::unavailable), state(Availability::connectionRequired),
         "Network Connection Changed"},
        {state(Availability::available, {Interface::wifi}),
         state(Availability::available, {Interface::ethernet}), "Network Connection Changed"},
    };
    for (const auto& c : cases) {
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((NetworkConnectionChange{c.before, c.after}.title()), c.title);
    }
}

// Neither order nor repetition in the JSON array matters: two "Wi-Fi" entries decode to a single
// interface instead of being rejected.
TEST(NetworkConnectionState, InterfacesAreASet) {
    const auto a = decodeJson<NetworkConnectionState>(
        R"({"availability":"Available","interfaces":["Other network","Wi-Fi"]})");
    const auto b = decodeJson<NetworkConnectionState>(
        R"({"availability":"Available","interfaces":["Wi-Fi","Other network","Wi-Fi"]})");
    EXPECT_EQ(a, b);
    EXPECT_EQ(decodeJson<NetworkConnectionState>(
                  R"({"availability":"Available","interfaces":["Wi-Fi","Wi-Fi"]})")
                  .interfaces,
              std::set<Interface>{Interface::wifi});
}

TEST(NetworkConnectionState, FlagsCountWhenPresent) {
    auto flagged = state(Availability::available, {Interface::wifi});
    // An absent flag is not the same as a flag that is set, so the two states differ although
    // availability and interfaces match.
    flagged.expensive = true;
    EXPECT_NE(flagged, state(Availability::available, {Interface::wifi}));

    // A null flag and a missing flag both decode to nullopt. Encoding then leaves the key out, so
    // the null does not come back in the text.
    const auto bare = decodeJson<NetworkConnectionState>(
        R"({"availability":"Unavailable","interfaces":[],"expensive":null})");
    EXPECT_EQ(bare.expensive, std::nullopt);
    EXPECT_EQ(bare.constrained, std::nullopt);
    EXPECT_EQ(encodeJson(bare), R"({"availability":"Unavailable","interfaces":[]})");
}

// Decoding does not apply the rule of make(): history that was stored with interfaces on an
// unavailable path is read back unchanged.
TEST(NetworkConnectionState, DecodingKeepsStoredInterfacesOfAnUnavailablePath) {
    const auto stored = decodeJson<NetworkConnectionState>(
        R"({"availability":"Unavailable","interfaces":["Ethernet"]})");
    EXPECT_EQ(stored.interfaces, std::set<Interface>{Interface::ethernet});
}

TEST(NetworkConnection, RoundTrips) {
    // Both flags are present with different values, so a flag that is false has to survive the
    // trip and must not turn into an absent one.
    expectRoundTrip(NetworkConnectionState::make(Availability::available,
                                                 {Interface::wifi, Interface::other}, false, true));
    // The nested states cover the other shapes: one without flags, and one with just the first
    // flag set.
    expectRoundTrip(NetworkConnectionChange{
        state(Availability::connectionRequired),
        NetworkConnectionState::make(Availability::available, {Interface::ethernet}, true)});
}

TEST(NetworkConnection, DecodingIsStrict) {
    // Each row gives a description, the JSON and whether decoding must succeed. Unknown keys are
    // ignored, but texts must match exactly: "available" and "WiFi" are refused. "interfaces" is
    // required even when empty, unlike the flags, which may be absent but not of another type.
    expectDecodeCases<NetworkConnectionState>({
        {"every availability text", R"({"availability":"Connection required","interfaces":[]})",
         true},
        {"unknown keys", R"({"availability":"Available","interfaces":[],"vpn":true})", true},
        {"availability in lower case", R"({"availability":"available","interfaces":[]})", false},
        {"unknown interface", R"({"availability":"Available","interfaces":["WiFi"]})", false},
        {"no interfaces", R"({"availability":"Available"})", false},
        {"interfaces null", R"({"availability":"Available","interfaces":null})", false},
        {"no availability", R"({"interfaces":[]})", false},
        {"flag as text", R"({"availability":"Available","interfaces":[],"expensive":"no"})", false},
    });
    // A valid state that is spliced into the texts below, so a failing row can fail only because
    // of the part that differs.
    const std::string ok = R"({"availability":"Available","interfaces":[]})";
    // Both sides are required and null does not stand in for a state. An error inside a nested
    // state, here the missing availability, fails the whole change.
    expectDecodeCases<NetworkConnectionChange>({
        {"both states", R"({"before":)" + ok + R"(,"after":)" + ok + "}", true},
        {"no before", R"({"after":)" + ok + "}", false},
        {"after null", R"({"before":)" + ok + R"(,"after":null})", false},
        {"bad nested state", R"({"before":)" + ok + R"(,"after":{"interfaces":[]}})", false},
    });
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
