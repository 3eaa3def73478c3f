#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

struct nlmsghdr;

namespace kestrune {

// A netlink socket of one protocol, closed with the object. Received messages count only when
// the kernel sent them (sender port 0): another process could otherwise feed us readings.
class NetlinkSocket {
public:
    // Opens and binds a socket; `groups` are the multicast groups to join. Check valid().
    NetlinkSocket(int protocol, std::uint32_t groups, bool nonBlocking);
    ~NetlinkSocket();
    NetlinkSocket(const NetlinkSocket&) = delete;
    NetlinkSocket& operator=(const NetlinkSocket&) = delete;

    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    bool send(std::span<const std::uint8_t> message);

    enum class Received { data, wouldBlock, lost, timedOut, failed };
    // Receives one datagram into `buffer` (resized to what came), waiting at most `timeoutMs`
    // (0: never waits). Datagrams from anyone but the kernel are dropped and waited past.
    Received receive(std::vector<std::uint8_t>& buffer, int timeoutMs);

private:
    int fd_ = -1;
};

// A copy of received bytes whose start is aligned for netlink headers: input from outside (or a
// fuzzer) may sit anywhere in memory.
class AlignedMessages {
public:
    explicit AlignedMessages(std::span<const std::uint8_t> bytes);
    std::uint8_t* data() { return reinterpret_cast<std::uint8_t*>(words_.data()); }
    std::size_t size() const { return size_; }

private:
    std::vector<std::uint64_t> words_;
    std::size_t size_;
};

// What a batch of received netlink messages says about itself.
struct MessageBatch {
    // The end of a dump (NLMSG_DONE) came.
    bool done = false;
    // The kernel answered with an error.
    bool failed = false;
    // The kernel's data changed during the dump (NLM_F_DUMP_INTR): it is not consistent.
    bool interrupted = false;
};
// Hands every message of the batch that carries data to `each`, in order, until the end of a
// dump or an error. A message cut short ends the batch.
MessageBatch walkMessages(std::span<const std::uint8_t> bytes,
                          const std::function<void(nlmsghdr* message)>& each);

} // namespace kestrune
