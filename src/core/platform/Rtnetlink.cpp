/*
 * Asks the kernel for its network interfaces over a route netlink socket, decodes the answers into
 * Link records and notices later link announcements. For a dump, dumpLinks calls dumpOnce, which
 * sends one request and passes each received buffer through parseLinkMessages until a part says
 * the dump is done. LinkListener works apart from that on its own socket and reports only that
 * something was announced or lost, so learning the new state takes a fresh dump.
 */
#include "core/platform/Rtnetlink.h"

#include "core/platform/Files.h"

#include <linux/if.h>
#include <linux/rtnetlink.h>
#include <netlink/msg.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace kestrune::Rtnetlink {
namespace {

// Counts the attempts after the first, so a dump is tried at most four times.
constexpr int dumpRetries = 3;

std::optional<Link> parseLink(nlmsghdr* header) {
    // The policy makes nlmsg_parse refuse a message whose state attribute is shorter than one
    // byte, so nla_get_u8 below has a byte to read.
    nla_policy policy[IFLA_MAX + 1] = {};
    policy[IFLA_IFNAME].type = NLA_STRING;
    policy[IFLA_OPERSTATE].type = NLA_U8;
    nlattr* attributes[IFLA_MAX + 1] = {};
    if (nlmsg_parse(header, sizeof(ifinfomsg), attributes, IFLA_MAX, policy) != 0) {
        return std::nullopt;
    }
    Link link;
    const auto* info = static_cast<const ifinfomsg*>(nlmsg_data(header));
    link.index = info->ifi_index;
    if (attributes[IFLA_IFNAME]) {
        const auto* name = static_cast<const char*>(nla_data(attributes[IFLA_IFNAME]));
        // Copying stops at the first zero byte or at the payload's end, so the terminator does not
        // become part of the name.
        link.name.assign(name,
                         strnlen(name, static_cast<std::size_t>(nla_len(attributes[IFLA_IFNAME]))));
    }
    if (attributes[IFLA_OPERSTATE]) {
        link.operState = nla_get_u8(attributes[IFLA_OPERSTATE]);
    }
    return link;
}

} // namespace

LinkMessages parseLinkMessages(std::span<const std::uint8_t> bytes) {
    LinkMessages result;
    const MessageBatch batch = walkMessages(bytes, [&](nlmsghdr* header) {
        if (header->nlmsg_type != RTM_NEWLINK) {
            return;
        }
        if (auto link = parseLink(header)) {
            result.links.push_back(std::move(*link));
        }
    });
    result.done = batch.done;
    result.failed = batch.failed;
    result.interrupted = batch.interrupted;
    return result;
}

std::optional<bool> linkUp(const Link& link) {
    if (!link.operState || *link.operState == IF_OPER_UNKNOWN) {
        return std::nullopt;
    }
    return *link.operState == IF_OPER_UP;
}

bool isWireless(const std::string& name, const std::string& classNet) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        return false;
    }
    const std::string folder = classNet + "/" + name;
    return Files::exists(folder + "/wireless") || Files::exists(folder + "/phy80211");
}

std::vector<std::uint8_t> linkDumpRequest(std::uint32_t sequence) {
    struct Request {
        nlmsghdr header;
        ifinfomsg info;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = sequence;
    request.info.ifi_family = AF_UNSPEC;
    std::vector<std::uint8_t> bytes(sizeof request);
    std::memcpy(bytes.data(), &request, sizeof request);
    return bytes;
}

namespace {

// One attempt; `interrupted` tells whether a retry may help.
std::optional<std::vector<Link>> dumpOnce(int timeoutMs, bool& interrupted) {
    NetlinkSocket socket(NETLINK_ROUTE, 0, false);
    if (!socket.valid() || !socket.send(linkDumpRequest(1))) {
        return std::nullopt;
    }
    std::vector<Link> links;
    std::vector<std::uint8_t> buffer;
    for (;;) {
        // The timeout applies to each receive, so a dump that arrives in several parts may take
        // longer than timeoutMs in all.
        if (socket.receive(buffer, timeoutMs) != NetlinkSocket::Received::data) {
            return std::nullopt;
        }
        LinkMessages part = parseLinkMessages(buffer);
        interrupted = interrupted || part.interrupted;
        if (part.failed) {
            return std::nullopt;
        }
        links.insert(links.end(), std::make_move_iterator(part.links.begin()),
                     std::make_move_iterator(part.links.end()));
        if (part.done) {
            break;
        }
    }
    // One interrupted part spoils the whole list, even when the parts after it were consistent.
    // The flag stays set for dumpLinks, which then starts again with a new socket.
    if (interrupted) {
        return std::nullopt;
    }
    std::stable_sort(links.begin(), links.end(),
                     [](const Link& a, const Link& b) { return a.index < b.index; });
    return links;
}

} // namespace

std::optional<std::vector<Link>> dumpLinks(int timeoutMs) {
    for (int attempt = 0; attempt <= dumpRetries; ++attempt) {
        bool interrupted = false;
        if (auto links = dumpOnce(timeoutMs, interrupted)) {
            return links;
        }
        // A timeout or a kernel error with no interrupted part before it ends the dump here,
        // without using up the remaining attempts.
        if (!interrupted) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

LinkListener::LinkListener() : socket_(NETLINK_ROUTE, RTMGRP_LINK, true) {}

LinkListener::Drained LinkListener::drain() {
    Drained drained;
    for (;;) {
        // The zero timeout keeps this from waiting. Each break leaves only the switch, so reading
        // goes on after a loss and both flags may be set; any other result ends the drain.
        switch (socket_.receive(buffer_, 0)) {
        case NetlinkSocket::Received::data:
            drained.announced = true;
            break;
        case NetlinkSocket::Received::lost:
            drained.lost = true;
            break;
        default:
            return drained;
        }
    }
}

} // namespace kestrune::Rtnetlink
