/*
 * Feeds hand-built netlink replies to the Nl80211 parsers and compares the parsed items with
 * expected values, so all but the last test run without wireless hardware. The helpers work from
 * the inside out: attributes are joined into a body behind a generic netlink header, and
 * NetlinkBytes::message puts the netlink header in front. A dump is several such messages in one
 * buffer, closed by NLMSG_DONE.
 */
#include "core/platform/Nl80211.h"

#include "core/platform/NetlinkBytes.h"

#include <linux/genetlink.h>
#include <linux/netlink.h>
#include <linux/nl80211.h>

#include <gtest/gtest.h>

#include <cerrno>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Bytes = NetlinkBytes::Bytes;
using NB = NetlinkBytes;

// Generic netlink ids are assigned at run time, so this value only has to be at least 16
// (NLMSG_MIN_TYPE), because lower types are reserved for control messages such as NLMSG_ERROR and
// NLMSG_DONE.
constexpr std::uint16_t family = 28;

// The generic header is 4 bytes, so the attributes behind it stay 4-byte aligned without padding.
Bytes generic(std::uint8_t command, const Bytes& attributes) {
    genlmsghdr header{};
    header.cmd = command;
    return NB::join({NB::of(header), attributes});
}

Bytes u32(std::uint32_t value) {
    return NB::of(value);
}

// The SSID goes in without a closing zero, because its length comes from the attribute header:
// four bytes of text give a length field of 8.
Bytes interfaceBody(const std::string& ssid, std::uint32_t frequency) {
    return generic(NL80211_CMD_NEW_INTERFACE,
                   NB::join({NB::attribute(NL80211_ATTR_IFINDEX, u32(3)),
                             NB::attribute(NL80211_ATTR_SSID, NB::text(ssid, false)),
                             NB::attribute(NL80211_ATTR_WIPHY_FREQ, u32(frequency))}));
}

// `info` must already be encoded attributes; nesting is just using them as the payload of another
// attribute.
Bytes stationBody(const Bytes& mac, const Bytes& info) {
    return generic(NL80211_CMD_NEW_STATION, NB::join({NB::attribute(NL80211_ATTR_IFINDEX, u32(3)),
                                                      NB::attribute(NL80211_ATTR_MAC, mac),
                                                      NB::attribute(NL80211_ATTR_STA_INFO, info)}));
}

Bytes surveyBody(std::uint32_t frequency, bool inUse, std::int8_t noise) {
    // The noise is a signed number in one byte, so -95 is stored as 0xA1. Its attribute has length
    // 5 and is padded to 8 bytes.
    Bytes info =
        NB::join({NB::attribute(NL80211_SURVEY_INFO_FREQUENCY, u32(frequency)),
                  NB::attribute(NL80211_SURVEY_INFO_NOISE, {static_cast<std::uint8_t>(noise)})});
    // This attribute is a flag: its presence is the whole message, so its payload is empty.
    if (inUse) {
        info = NB::join({info, NB::attribute(NL80211_SURVEY_INFO_IN_USE, {})});
    }
    return generic(NL80211_CMD_NEW_SURVEY_RESULTS,
                   NB::join({NB::attribute(NL80211_ATTR_IFINDEX, u32(3)),
                             NB::attribute(NL80211_ATTR_SURVEY_INFO, info)}));
}

const Bytes mac = {0xA4, 0x2B, 0xB0, 0x01, 0x02, 0xFF};

TEST(Nl80211Test, ReadsTheInterfacesNetworkAsBytes) {
    NB reply;
    // A lone 0xE9 is not valid UTF-8, so the match below holds only if the name is passed on
    // undecoded.
    reply.message(family, 0, interfaceBody("Caf\xe9", 5180));
    const auto parsed = Nl80211::parseInterfaceMessages(reply.bytes);
    ASSERT_EQ(parsed.items.size(), 1u);
    EXPECT_EQ(parsed.items[0], (Nl80211::Interface{std::string("Caf\xe9"), 5180}));

    // Not associated: neither attribute.
    NB idle;
    idle.message(family, 0,
                 generic(NL80211_CMD_NEW_INTERFACE, NB::attribute(NL80211_ATTR_IFINDEX, u32(3))));
    // One item with default fields is expected, so an idle interface is still reported and not
    // dropped.
    EXPECT_EQ(Nl80211::parseInterfaceMessages(idle.bytes).items,
              (std::vector<Nl80211::Interface>{{}}));
}

TEST(Nl80211Test, ReadsStationsSignalAndRateFromNestedAttributes) {
    // Bitrates count in units of 100 kbit/s, so 8667 is read as 866.7 and 540 as 54.0. The second
    // station carries only the 16-bit form, which must be enough.
    const Bytes rate32 = NB::attribute(NL80211_STA_INFO_TX_BITRATE,
                                       NB::attribute(NL80211_RATE_INFO_BITRATE32, u32(8667)));
    const Bytes rate16 =
        NB::attribute(NL80211_STA_INFO_TX_BITRATE,
                      NB::attribute(NL80211_RATE_INFO_BITRATE, NB::of(std::uint16_t{540})));
    const Bytes signal = NB::attribute(NL80211_STA_INFO_SIGNAL, {static_cast<std::uint8_t>(-67)});
    NB dump;
    dump.message(family, NLM_F_MULTI, stationBody(mac, NB::join({signal, rate32})))
        .message(family, NLM_F_MULTI, stationBody(mac, rate16))
        // A MAC address of the wrong length.
        .message(family, NLM_F_MULTI, stationBody(Bytes{1, 2, 3, 4, 5, 6, 7}, signal))
        // A signal attribute without its byte: the station is kept, its details are not.
        .message(family, NLM_F_MULTI, stationBody(mac, NB::attribute(NL80211_STA_INFO_SIGNAL, {})))
        .message(NLMSG_DONE, NLM_F_MULTI, NB::of(std::int32_t{0}));

    const auto parsed = Nl80211::parseStationMessages(dump.bytes);
    EXPECT_TRUE(parsed.done);
    // Four stations go in and three come out: the one with a seven-byte address is left out, and
    // its neighbours are unaffected.
    EXPECT_EQ(parsed.items,
              (std::vector<Nl80211::Station>{{"a4:2b:b0:01:02:ff", -67, 866.7},
                                             {"a4:2b:b0:01:02:ff", std::nullopt, 54.0},
                                             {"a4:2b:b0:01:02:ff", std::nullopt, std::nullopt}}));
}

TEST(Nl80211Test, ReadsTheNoiseOfEachSurveyedChannel) {
    NB dump;
    dump.message(family, NLM_F_MULTI, surveyBody(2412, false, -95))
        .message(family, NLM_F_MULTI, surveyBody(5180, true, -92))
        .message(NLMSG_DONE, NLM_F_MULTI, NB::of(std::int32_t{0}));
    const auto parsed = Nl80211::parseSurveyMessages(dump.bytes);
    EXPECT_EQ(parsed.items, (std::vector<Nl80211::Survey>{{2412, false, -95}, {5180, true, -92}}));
}

TEST(Nl80211Test, ErrorsAndCutMessagesEndTheBatch) {
    nlmsgerr noDevice{};
    // The kernel reports errors as negative errno values; a zero here would be an acknowledgement.
    noDevice.error = -ENODEV;
    NB error;
    error.message(NLMSG_ERROR, 0, NB::of(noDevice));
    EXPECT_TRUE(Nl80211::parseInterfaceMessages(error.bytes).failed);

    NB whole;
    whole.message(family, 0, interfaceBody("Home", 2437));
    // The last 4 bytes are the frequency value, while the header still states the full length. The
    // message is dropped whole, although its SSID is intact.
    const Bytes cut(whole.bytes.begin(), whole.bytes.end() - 4);
    EXPECT_TRUE(Nl80211::parseInterfaceMessages(cut).items.empty());
    EXPECT_TRUE(Nl80211::parseSurveyMessages({}).items.empty());
}

TEST(Nl80211Test, AnInterfaceThatIsNotWiFiIsNotKnown) {
    EXPECT_FALSE(Nl80211::read("lo", std::nullopt).known);
    EXPECT_FALSE(Nl80211::read("no-such-interface", std::nullopt).known);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
