/*
 * Exchanges raw datagrams with the kernel over netlink and splits them into messages. A
 * NetlinkSocket sends requests and receives one datagram at a time, reporting how each wait ended.
 * The received bytes then go to walkMessages(), which copies them into an AlignedMessages, reads
 * the control messages itself and hands the rest to a callback.
 */
#include "core/platform/NetlinkSocket.h"

#include <linux/netlink.h>
#include <netlink/msg.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace kestrune {

// When either step fails fd_ is -1, which is what valid() tests.
NetlinkSocket::NetlinkSocket(int protocol, std::uint32_t groups, bool nonBlocking) {
    const int flags = SOCK_RAW | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0);
    fd_ = ::socket(AF_NETLINK, flags, protocol);
    if (fd_ < 0) {
        return;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = groups;
    // The port number is left 0, so the kernel assigns a free one.
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

NetlinkSocket::~NetlinkSocket() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool NetlinkSocket::send(std::span<const std::uint8_t> message) {
    // A port number of 0 addresses the kernel.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    const ssize_t sent = ::sendto(fd_, message.data(), message.size(), 0,
                                  reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel);
    return sent == static_cast<ssize_t>(message.size());
}

NetlinkSocket::Received NetlinkSocket::receive(std::vector<std::uint8_t>& buffer, int timeoutMs) {
    using Steady = std::chrono::steady_clock;
    // One deadline covers the whole call, so signals and dropped datagrams do not lengthen the
    // wait.
    const auto deadline = Steady::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (timeoutMs > 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
            if (left.count() <= 0) {
                return Received::timedOut;
            }
            pollfd ready{fd_, POLLIN, 0};
            const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
            if (polled < 0 && errno != EINTR) {
                return Received::failed;
            }
            // Nothing came or a signal interrupted: the check at the top of the loop decides
            // whether time is left.
            if (polled <= 0) {
                continue;
            }
        }
        buffer.resize(64 * 1024);
        sockaddr_nl sender{};
        iovec part{buffer.data(), buffer.size()};
        msghdr header{};
        header.msg_name = &sender;
        header.msg_namelen = sizeof sender;
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        // Never blocks here, even on a socket opened as blocking; the waiting is done by poll()
        // above.
        const ssize_t got = ::recvmsg(fd_, &header, MSG_DONTWAIT);
        if (got < 0) {
            buffer.clear();
            if (errno == EINTR) {
                continue;
            }
            // The kernel had to drop messages because the socket's receive buffer was full. The
            // socket still works, so this is kept apart from `failed`.
            if (errno == ENOBUFS) {
                return Received::lost;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (timeoutMs > 0) {
                    continue;
                }
                return Received::wouldBlock;
            }
            return Received::failed;
        }
        if (sender.nl_pid != 0) {
            continue;
        }
        // The datagram was larger than the buffer and its tail is gone.
        if ((header.msg_flags & MSG_TRUNC) != 0) {
            buffer.clear();
            return Received::failed;
        }
        buffer.resize(static_cast<std::size_t>(got));
        return Received::data;
    }
}

// The word count is rounded up: 13 bytes take (13 + 7) / 8 = 2 words, while size_ stays 13 so that
// the padding is not read as data.
AlignedMessages::AlignedMessages(std::span<const std::uint8_t> bytes)
    : words_((bytes.size() + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t)),
      size_(bytes.size()) {
    if (!bytes.empty()) {
        std::memcpy(words_.data(), bytes.data(), bytes.size());
    }
}

// `message` points into a copy that lives only during this call, so `each` must not keep the
// pointer.
MessageBatch walkMessages(std::span<const std::uint8_t> bytes,
                          const std::function<void(nlmsghdr* message)>& each) {
    MessageBatch batch;
    AlignedMessages messages(bytes);
    auto* header = reinterpret_cast<nlmsghdr*>(messages.data());
    // libnl counts the remaining bytes in an int, so the size is capped to stay positive.
    int remaining = static_cast<int>(std::min<std::size_t>(messages.size(), 1 << 30));
    for (; nlmsg_ok(header, remaining); header = nlmsg_next(header, &remaining)) {
        if ((header->nlmsg_flags & NLM_F_DUMP_INTR) != 0) {
            batch.interrupted = true;
        }
        if (header->nlmsg_type == NLMSG_DONE) {
            batch.done = true;
            break;
        }
        if (header->nlmsg_type == NLMSG_ERROR) {
            const auto* error = static_cast<const nlmsgerr*>(nlmsg_data(header));
            // An error of 0 is an acknowledgement.
            if (nlmsg_datalen(header) < static_cast<int>(sizeof(nlmsgerr)) || error->error != 0) {
                batch.failed = true;
                break;
            }
            continue;
        }
        // Lower type numbers are reserved for netlink's own control messages.
        if (header->nlmsg_type >= NLMSG_MIN_TYPE) {
            each(header);
        }
    }
    return batch;
}

} // namespace kestrune
