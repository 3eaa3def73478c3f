/*
 * Builds netlink messages byte by byte and feeds them to the link parser, so that interrupted,
 * refused, malformed and cut dumps can be checked without waiting for the kernel to produce one.
 * The helpers nest: attributes go behind an interface header, and NetlinkBytes puts a message
 * header before that body and appends it to one buffer in call order. The parser's result carries
 * the links together with flags telling how the dump ended. Further cases check what an
 * operational state says about a link, how a folder tree marks an interface as wireless, and one
 * dump from the running kernel.
 */
#include "core/platform/Rtnetlink.h"

#include "core/platform/NetlinkBytes.h"
#include "support/FixtureTree.h"

#include <linux/if.h>
#include <linux/rtnetlink.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Rtnetlink::Link;
using Bytes = NetlinkBytes::Bytes;

// The fixed ifinfomsg has to come first, since attributes are looked for right behind it. Fields
// other than family and index stay zero.
Bytes linkBody(int index, const Bytes& attributes) {
    ifinfomsg info{};
    info.ifi_family = AF_UNSPEC;
    info.ifi_index = index;
    return NetlinkBytes::join({NetlinkBytes::of(info), attributes});
}

// Without a state the attribute is left out altogether, which is not the same as a state of 0:
// that one is sent as an attribute holding a zero byte.
Bytes namedLink(int index, const std::string& name, std::optional<std::uint8_t> operState) {
    Bytes attributes = NetlinkBytes::attribute(IFLA_IFNAME, NetlinkBytes::text(name));
    if (operState) {
        attributes =
            NetlinkBytes::join({attributes, NetlinkBytes::attribute(IFLA_OPERSTATE, {*operState})});
    }
    return linkBody(index, attributes);
}

// NLMSG_DONE carries a 32-bit status as its body, and 0 means that the dump ended well.
Bytes done() {
    return NetlinkBytes::of(std::int32_t{0});
}

TEST(RtnetlinkTest, ReadsTheLinksOfADump) {
    NetlinkBytes dump;
    // Index 3 is sent before index 2, so the expected list below also shows that parsing keeps
    // message order and leaves sorting to others.
    dump.message(RTM_NEWLINK, NLM_F_MULTI, namedLink(3, "wlan0", IF_OPER_UP))
        .message(RTM_NEWLINK, NLM_F_MULTI, namedLink(2, "eth0", std::nullopt))
        .message(NLMSG_DONE, NLM_F_MULTI, done());

    const auto parsed = Rtnetlink::parseLinkMessages(dump.bytes);
    EXPECT_EQ(parsed.links,
              (std::vector<Link>{{3, "wlan0", IF_OPER_UP}, {2, "eth0", std::nullopt}}));
    EXPECT_TRUE(parsed.done);
    EXPECT_FALSE(parsed.interrupted);
    EXPECT_FALSE(parsed.failed);
}

TEST(RtnetlinkTest, TellsInterruptedDumpsAndErrors) {
    NetlinkBytes interrupted;
    // Only the link's message has the interruption flag, not the closing one, so a single flagged
    // message must mark the whole dump.
    interrupted.message(RTM_NEWLINK, NLM_F_MULTI | NLM_F_DUMP_INTR, namedLink(1, "lo", 0))
        .message(NLMSG_DONE, NLM_F_MULTI, done());
    EXPECT_TRUE(Rtnetlink::parseLinkMessages(interrupted.bytes).interrupted);

    nlmsgerr busy{};
    busy.error = -EBUSY;
    NetlinkBytes error;
    error.message(NLMSG_ERROR, 0, NetlinkBytes::of(busy));
    EXPECT_TRUE(Rtnetlink::parseLinkMessages(error.bytes).failed);

    // An NLMSG_ERROR whose error is 0 is an acknowledgement; only a nonzero one, such as -EBUSY
    // above, counts as failure.
    nlmsgerr ack{};
    NetlinkBytes acknowledged;
    acknowledged.message(NLMSG_ERROR, 0, NetlinkBytes::of(ack));
    EXPECT_FALSE(Rtnetlink::parseLinkMessages(acknowledged.bytes).failed);
}

TEST(RtnetlinkTest, SkipsMalformedMessagesAndStopsAtACutOne) {
    NetlinkBytes messages;
    messages
        // An operational state without its byte.
        .message(RTM_NEWLINK, NLM_F_MULTI, linkBody(4, NetlinkBytes::attribute(IFLA_OPERSTATE, {})))
        // Too short for the interface header.
        .message(RTM_NEWLINK, NLM_F_MULTI, Bytes{1, 2})
        // Another kind of message.
        .message(RTM_NEWADDR, NLM_F_MULTI, namedLink(9, "addr", IF_OPER_UP))
        .message(RTM_NEWLINK, NLM_F_MULTI, namedLink(5, "wlan1", IF_OPER_DOWN));
    Bytes bytes = messages.bytes;
    // A last message whose length runs past the end.
    NetlinkBytes cut;
    cut.message(RTM_NEWLINK, NLM_F_MULTI, namedLink(6, "wlan2", IF_OPER_UP));
    // Dropping bytes from the tail leaves the message header whole, with a length that still
    // counts the eight missing bytes.
    bytes.insert(bytes.end(), cut.bytes.begin(), cut.bytes.end() - 8);

    const auto parsed = Rtnetlink::parseLinkMessages(bytes);
    // Link 5 follows three skipped messages, so a bad message must not end the parsing. Link 4 is
    // absent because its body holds no name.
    EXPECT_EQ(parsed.links, (std::vector<Link>{{5, "wlan1", IF_OPER_DOWN}}));
    EXPECT_FALSE(parsed.done);
    EXPECT_TRUE(Rtnetlink::parseLinkMessages({}).links.empty());
}

TEST(RtnetlinkTest, OnlyAnUpLinkIsUpAndUnknownIsAbsent) {
    struct Case {
        std::optional<std::uint8_t> state;
        std::optional<bool> up;
    };
    const Case cases[] = {
        {IF_OPER_UP, true},           {IF_OPER_UNKNOWN, std::nullopt},
        {std::nullopt, std::nullopt}, {IF_OPER_DOWN, false},
        {IF_OPER_DORMANT, false},     {IF_OPER_LOWERLAYERDOWN, false},
        {IF_OPER_NOTPRESENT, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rtnetlink::linkUp(Link{1, "wlan0", c.state}), c.up);
    }
}

TEST(RtnetlinkTest, WirelessInterfacesHaveAWirelessOrPhyEntry) {
    FixtureTree tree;
    tree.folder("net/wlan0/wireless");
    tree.folder("phy0");
    tree.symlink("net/wlp2s0/phy80211", "../../phy0");
    tree.folder("net/eth0/statistics");
    // A plain join of net, ".." and "wireless" would find this folder, so the name ".." has to be
    // refused for itself.
    tree.folder("wireless");
    const std::string net = tree.path("net");
    EXPECT_TRUE(Rtnetlink::isWireless("wlan0", net));
    EXPECT_TRUE(Rtnetlink::isWireless("wlp2s0", net));
    EXPECT_FALSE(Rtnetlink::isWireless("eth0", net));
    EXPECT_FALSE(Rtnetlink::isWireless("missing", net));
    EXPECT_FALSE(Rtnetlink::isWireless("..", net));
    EXPECT_FALSE(Rtnetlink::isWireless("", net));
}

// Needs a kernel that answers netlink requests; the loopback is the one link to count on in any
// network namespace.
TEST(RtnetlinkTest, ARealDumpListsTheLoopbackInIndexOrder) {
    const auto links = Rtnetlink::dumpLinks();
    ASSERT_TRUE(links);
    EXPECT_TRUE(std::is_sorted(links->begin(), links->end(),
                               [](const Link& a, const Link& b) { return a.index < b.index; }));
    EXPECT_TRUE(std::any_of(links->begin(), links->end(),
                            [](const Link& link) { return link.name == "lo"; }));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
