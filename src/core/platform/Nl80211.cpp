/*
 * Asks the kernel's nl80211 interface about one Wi-Fi interface and gathers the answers into a
 * Reading. read() finds the interface index and the family number, then sends three requests in
 * turn over one socket: interface, stations, survey. Each goes through request(), which builds the
 * bytes, and query(), which collects datagrams and passes them to one of the public parse
 * functions. Those share parseMessages(), which turns netlink attributes into items. A single
 * deadline runs through all the steps.
 */
#include "core/platform/Nl80211.h"

#include "core/platform/NetlinkSocket.h"

#include <linux/genetlink.h>
#include <linux/netlink.h>
#include <linux/nl80211.h>
#include <net/if.h>
#include <netlink/genl/ctrl.h>
#include <netlink/genl/genl.h>
#include <netlink/msg.h>
#include <netlink/socket.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

namespace kestrune::Nl80211 {
namespace {

constexpr std::size_t macLength = 6;
// The longest network name that 802.11 allows, in bytes.
constexpr std::size_t longestSsid = 32;

// Calls `item` with the attributes of every nl80211 message in the batch.
template <class Item>
Messages<Item> parseMessages(std::span<const std::uint8_t> bytes, const nla_policy* policy,
                             const std::function<std::optional<Item>(nlattr**)>& item) {
    // A message that does not parse, or for which `item` returns nothing, is left out without
    // ending the batch.
    Messages<Item> result;
    const MessageBatch batch = walkMessages(bytes, [&](nlmsghdr* header) {
        // Indexed by attribute number and null where the message lacks one. The array is made anew
        // for each message, so nothing carries over from the one before.
        nlattr* attributes[NL80211_ATTR_MAX + 1] = {};
        // The 0 is the length of a family header between the generic netlink header and the
        // attributes; nl80211 has none.
        if (genlmsg_parse(header, 0, attributes, NL80211_ATTR_MAX,
                          const_cast<nla_policy*>(policy)) != 0) {
            return;
        }
        if (auto parsed = item(attributes)) {
            result.items.push_back(std::move(*parsed));
        }
    });
    result.done = batch.done;
    result.failed = batch.failed;
    return result;
}

// A signed dBm value carried in an unsigned byte.
std::int64_t dbm(const nlattr* attribute) {
    // The byte is read as two's complement: 0xC4 is 196 unsigned and becomes 196 - 256 = -60 dBm.
    return static_cast<std::int8_t>(nla_get_u8(const_cast<nlattr*>(attribute)));
}

std::string macText(const std::uint8_t* bytes) {
    // Six pairs of digits, five colons and the terminating zero make 18.
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", bytes[0], bytes[1], bytes[2],
                  bytes[3], bytes[4], bytes[5]);
    return text;
}

std::string lowercase(std::string text) {
    // The character goes through unsigned char because tolower() is undefined for negative values
    // other than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The types and lengths libnl checks while parsing; an attribute that breaks its rule makes the
// whole parse fail. Nested attributes have numbers of their own, so each nesting needs its own
// table. Entries not set here stay zero, which puts no demand on the attribute.
struct Policies {
    nla_policy top[NL80211_ATTR_MAX + 1] = {};
    nla_policy station[NL80211_STA_INFO_MAX + 1] = {};
    nla_policy rate[NL80211_RATE_INFO_MAX + 1] = {};
    nla_policy survey[NL80211_SURVEY_INFO_MAX + 1] = {};

    Policies() {
        top[NL80211_ATTR_IFINDEX].type = NLA_U32;
        // Not declared as a string, because an SSID is plain bytes without a terminator.
        top[NL80211_ATTR_SSID].type = NLA_UNSPEC;
        top[NL80211_ATTR_SSID].maxlen = longestSsid;
        top[NL80211_ATTR_WIPHY_FREQ].type = NLA_U32;
        top[NL80211_ATTR_MAC].type = NLA_UNSPEC;
        // Only a lower bound: parseStationMessages() checks for the exact length itself.
        top[NL80211_ATTR_MAC].minlen = macLength;
        top[NL80211_ATTR_STA_INFO].type = NLA_NESTED;
        top[NL80211_ATTR_SURVEY_INFO].type = NLA_NESTED;
        station[NL80211_STA_INFO_SIGNAL].type = NLA_U8;
        station[NL80211_STA_INFO_TX_BITRATE].type = NLA_NESTED;
        rate[NL80211_RATE_INFO_BITRATE].type = NLA_U16;
        rate[NL80211_RATE_INFO_BITRATE32].type = NLA_U32;
        survey[NL80211_SURVEY_INFO_FREQUENCY].type = NLA_U32;
        survey[NL80211_SURVEY_INFO_NOISE].type = NLA_U8;
        survey[NL80211_SURVEY_INFO_IN_USE].type = NLA_FLAG;
    }
};

Policies& policies() {
    // Filled on first use and then shared; C++ makes this initialisation happen once even with
    // several threads.
    static Policies shared;
    return shared;
}

// The transmit rate in Mbit/s; the kernel counts in 100 kbit/s.
std::optional<double> bitrate(nlattr* txBitrate) {
    nlattr* rate[NL80211_RATE_INFO_MAX + 1] = {};
    if (nla_parse_nested(rate, NL80211_RATE_INFO_MAX, txBitrate, policies().rate) != 0) {
        return std::nullopt;
    }
    // The 32-bit field comes first because the 16-bit one ends at 65535, or 6553.5 Mbit/s. A value
    // of 8667 gives 866.7.
    if (rate[NL80211_RATE_INFO_BITRATE32]) {
        return nla_get_u32(rate[NL80211_RATE_INFO_BITRATE32]) / 10.0;
    }
    if (rate[NL80211_RATE_INFO_BITRATE]) {
        return nla_get_u16(rate[NL80211_RATE_INFO_BITRATE]) / 10.0;
    }
    return std::nullopt;
}

} // namespace

// A message with neither attribute still yields an item: read() takes the presence of an item as
// proof that nl80211 knows the interface.
Messages<Interface> parseInterfaceMessages(std::span<const std::uint8_t> bytes) {
    return parseMessages<Interface>(bytes, policies().top, [](nlattr** attributes) {
        Interface interface;
        if (nlattr* ssid = attributes[NL80211_ATTR_SSID]) {
            // Copied by length, since the name may contain zero bytes.
            interface.ssid.emplace(static_cast<const char*>(nla_data(ssid)),
                                   static_cast<std::size_t>(nla_len(ssid)));
        }
        if (nlattr* frequency = attributes[NL80211_ATTR_WIPHY_FREQ]) {
            interface.frequencyMHz = nla_get_u32(frequency);
        }
        return std::optional<Interface>(std::move(interface));
    });
}

// A station without a six-byte address is left out, as it could not be matched. One whose details
// are missing or malformed is kept, with signal and bitrate absent.
Messages<Station> parseStationMessages(std::span<const std::uint8_t> bytes) {
    return parseMessages<Station>(bytes, policies().top, [](nlattr** attributes) {
        nlattr* mac = attributes[NL80211_ATTR_MAC];
        if (!mac || static_cast<std::size_t>(nla_len(mac)) != macLength) {
            return std::optional<Station>();
        }
        Station station;
        station.bssid = macText(static_cast<const std::uint8_t*>(nla_data(mac)));
        nlattr* info[NL80211_STA_INFO_MAX + 1] = {};
        if (attributes[NL80211_ATTR_STA_INFO] &&
            nla_parse_nested(info, NL80211_STA_INFO_MAX, attributes[NL80211_ATTR_STA_INFO],
                             policies().station) == 0) {
            if (info[NL80211_STA_INFO_SIGNAL]) {
                station.signalDBM = dbm(info[NL80211_STA_INFO_SIGNAL]);
            }
            if (info[NL80211_STA_INFO_TX_BITRATE]) {
                station.bitrateMbps = bitrate(info[NL80211_STA_INFO_TX_BITRATE]);
            }
        }
        return std::optional<Station>(std::move(station));
    });
}

// Unlike a station, a survey entry without readable details is left out, because all its fields
// come from there.
Messages<Survey> parseSurveyMessages(std::span<const std::uint8_t> bytes) {
    return parseMessages<Survey>(bytes, policies().top, [](nlattr** attributes) {
        nlattr* info[NL80211_SURVEY_INFO_MAX + 1] = {};
        if (!attributes[NL80211_ATTR_SURVEY_INFO] ||
            nla_parse_nested(info, NL80211_SURVEY_INFO_MAX, attributes[NL80211_ATTR_SURVEY_INFO],
                             policies().survey) != 0) {
            return std::optional<Survey>();
        }
        Survey survey;
        if (info[NL80211_SURVEY_INFO_FREQUENCY]) {
            survey.frequencyMHz = nla_get_u32(info[NL80211_SURVEY_INFO_FREQUENCY]);
        }
        // A flag attribute carries no value; being present is what means true.
        survey.inUse = info[NL80211_SURVEY_INFO_IN_USE] != nullptr;
        if (info[NL80211_SURVEY_INFO_NOISE]) {
            survey.noiseDBM = dbm(info[NL80211_SURVEY_INFO_NOISE]);
        }
        return std::optional<Survey>(std::move(survey));
    });
}

namespace {

using Steady = std::chrono::steady_clock;

// Counts whole milliseconds and never goes below 0, so less than one millisecond left already
// reads as 0.
int millisecondsLeft(Steady::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
    return static_cast<int>(std::max<long long>(left, 0));
}

// The nl80211 family number, looked up with libnl on a socket that waits at most `timeoutMs`.
std::optional<int> familyId(int timeoutMs) {
    // Freeing the socket also closes it, on every way out.
    std::unique_ptr<nl_sock, decltype(&nl_socket_free)> socket(nl_socket_alloc(), &nl_socket_free);
    if (!socket || genl_connect(socket.get()) != 0) {
        return std::nullopt;
    }
    // At least 1 ms, because a receive timeout of zero would mean waiting without limit. 1500 ms
    // splits into 1 s and 500000 µs.
    const int waitMs = std::max(timeoutMs, 1);
    timeval timeout{waitMs / 1000, (waitMs % 1000) * 1000};
    setsockopt(nl_socket_get_fd(socket.get()), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // Failures come back as negative error codes.
    const int id = genl_ctrl_resolve(socket.get(), "nl80211");
    return id > 0 ? std::optional<int>(id) : std::nullopt;
}

// Builds a complete request as bytes ready for NetlinkSocket::send(). An empty result means that
// building failed, and query() treats it so.
std::vector<std::uint8_t> request(int family, std::uint8_t command, int flags,
                                  unsigned interfaceIndex) {
    std::unique_ptr<nl_msg, decltype(&nlmsg_free)> message(nlmsg_alloc(), &nlmsg_free);
    if (!message ||
        !genlmsg_put(message.get(), 0, 1, family, 0, NLM_F_REQUEST | flags, command, 0) ||
        nla_put_u32(message.get(), NL80211_ATTR_IFINDEX, interfaceIndex) != 0) {
        return {};
    }
    const nlmsghdr* header = nlmsg_hdr(message.get());
    const auto* start = reinterpret_cast<const std::uint8_t*>(header);
    // nlmsg_len counts the header as well as the attributes, so this copies the whole message
    // before it is freed.
    return std::vector<std::uint8_t>(start, start + header->nlmsg_len);
}

// Sends one request and collects the items of its answer until the dump ends (or, for a single
// answer, until the first item). Absent on failure or when the deadline passes.
template <class Item>
std::optional<std::vector<Item>>
query(NetlinkSocket& socket, const std::vector<std::uint8_t>& message, bool dump,
      Messages<Item> (*parse)(std::span<const std::uint8_t>), Steady::time_point deadline) {
    if (message.empty() || !socket.send(message)) {
        return std::nullopt;
    }
    std::vector<Item> items;
    std::vector<std::uint8_t> buffer;
    for (;;) {
        const int left = millisecondsLeft(deadline);
        // Any outcome but `data` ends the query, and items already collected are given up: a
        // partial list is not returned.
        if (left <= 0 || socket.receive(buffer, left) != NetlinkSocket::Received::data) {
            return std::nullopt;
        }
        Messages<Item> part = parse(buffer);
        if (part.failed) {
            return std::nullopt;
        }
        items.insert(items.end(), std::make_move_iterator(part.items.begin()),
                     std::make_move_iterator(part.items.end()));
        // A dump may span several datagrams and is complete only at its end marker, possibly with
        // no items at all. A single answer has no such marker, so its first item ends it.
        if (part.done || (!dump && !items.empty())) {
            return items;
        }
    }
}

} // namespace

// Only the interface query decides `known`. The station and survey queries each add their own
// fields, and when one fails those fields stay absent while the rest of the reading stands.
Reading read(const std::string& interfaceName, const std::optional<std::string>& bssid,
             int budgetMs) {
    Reading reading;
    const auto deadline = Steady::now() + std::chrono::milliseconds(budgetMs);
    const unsigned index = if_nametoindex(interfaceName.c_str());
    // 0 is not a valid index; it means that no interface has this name.
    if (index == 0) {
        return reading;
    }
    // Looked up each time: the family appears only once a Wi-Fi driver is loaded.
    const std::optional<int> family = familyId(millisecondsLeft(deadline));
    if (!family) {
        return reading;
    }
    NetlinkSocket socket(NETLINK_GENERIC, 0, true);
    if (!socket.valid()) {
        return reading;
    }
    // Without NLM_F_DUMP the kernel answers for this one interface, so query() stops at the first
    // item.
    const auto interfaces =
        query<Interface>(socket, request(*family, NL80211_CMD_GET_INTERFACE, 0, index), false,
                         &parseInterfaceMessages, deadline);
    if (!interfaces || interfaces->empty()) {
        return reading;
    }
    reading.known = true;
    reading.ssid = interfaces->front().ssid;
    reading.frequencyMHz = interfaces->front().frequencyMHz;

    const auto stations =
        query<Station>(socket, request(*family, NL80211_CMD_GET_STATION, NLM_F_DUMP, index), true,
                       &parseStationMessages, deadline);
    if (stations) {
        // macText() writes lowercase digits, so the caller's address must be lowercase to compare
        // equal.
        const std::string wanted = bssid ? lowercase(*bssid) : std::string();
        for (const Station& station : *stations) {
            // Without a wanted address the first station is taken; with one that is not found, the
            // station fields stay absent.
            if (!bssid || station.bssid == wanted) {
                reading.bssid = station.bssid;
                reading.signalDBM = station.signalDBM;
                reading.bitrateMbps = station.bitrateMbps;
                break;
            }
        }
    }
    const auto surveys =
        query<Survey>(socket, request(*family, NL80211_CMD_GET_SURVEY, NLM_F_DUMP, index), true,
                      &parseSurveyMessages, deadline);
    if (surveys) {
        for (const Survey& survey : *surveys) {
            // The survey lists several channels; noise is taken from the first one marked as in
            // use, and may be absent even there.
            if (survey.inUse) {
                reading.noiseDBM = survey.noiseDBM;
                break;
            }
        }
    }
    return reading;
}

} // namespace kestrune::Nl80211
