#pragma once

#include "core/platform/NetlinkSocket.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kestrune::Rtnetlink {

// One network interface as an RTM_NEWLINK message describes it.
struct Link {
    int index = 0;
    std::string name;
    // IF_OPER_* of RFC 2863; absent when the message carries none.
    std::optional<std::uint8_t> operState;

    friend bool operator==(const Link&, const Link&) = default;
};

// What one batch of received netlink messages says. Malformed messages are skipped; a message
// cut short ends the batch.
struct LinkMessages {
    std::vector<Link> links;
    bool done = false;
    // The kernel's list changed during the dump (NLM_F_DUMP_INTR): the dump is not consistent.
    bool interrupted = false;
    // The kernel answered with an error.
    bool failed = false;
};
LinkMessages parseLinkMessages(std::span<const std::uint8_t> bytes);

// Up is true; unknown or no state is absent; every other state is false.
std::optional<bool> linkUp(const Link& link);

// Whether /sys/class/net/NAME (under `classNet`) has a wireless or phy80211 entry. A name that
// could leave that folder is never wireless.
bool isWireless(const std::string& name, const std::string& classNet = "/sys/class/net");

// The request of a full link dump, with the given sequence number.
std::vector<std::uint8_t> linkDumpRequest(std::uint32_t sequence);

// Every interface, in index order, from a dump on a socket of its own. A dump that is interrupted
// is tried again three times; absent when none succeeds or the kernel does not answer within
// `timeoutMs` for each.
std::optional<std::vector<Link>> dumpLinks(int timeoutMs = 100);

// Listens to the link announcements of the kernel (RTMGRP_LINK), without blocking.
class LinkListener {
public:
    LinkListener();
    bool valid() const { return socket_.valid(); }
    int fd() const { return socket_.fd(); }

    struct Drained {
        bool announced = false;
        // The kernel dropped announcements: what changed is unknown.
        bool lost = false;
    };
    // Reads every waiting announcement.
    Drained drain();

private:
    NetlinkSocket socket_;
    std::vector<std::uint8_t> buffer_;
};

} // namespace kestrune::Rtnetlink
