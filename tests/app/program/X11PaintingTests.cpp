#include "app/program/X11Painting.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

int sendBuffer(int descriptor) {
    int held = 0;
    socklen_t length = sizeof(held);
    EXPECT_EQ(::getsockopt(descriptor, SOL_SOCKET, SO_SNDBUF, &held, &length), 0);
    return held;
}

// What the kernel lets a process ask for.
int kernelLimit() {
    int limit = 0;
    std::ifstream("/proc/sys/net/core/wmem_max") >> limit;
    return limit;
}

// The buffer grows as far as the kernel allows, never shrinks, and a descriptor that is no
// socket is refused.
TEST(X11PaintingTest, TheSendBufferGrowsAndNeverShrinks) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const int before = sendBuffer(pair[0]);
    const int asked = before; // twice what the socket held: the kernel reports double
    ASSERT_TRUE(widenSendBuffer(pair[0], asked));
    const int limit = kernelLimit();
    const int grown = sendBuffer(pair[0]);
    EXPECT_GT(grown, before);
    if (limit > 0) {
        EXPECT_EQ(grown, 2 * std::min(asked, limit));
    }
    ASSERT_TRUE(widenSendBuffer(pair[0], asked / 4));
    EXPECT_EQ(sendBuffer(pair[0]), grown) << "a larger buffer stays";
    ::close(pair[0]);
    ::close(pair[1]);

    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    EXPECT_FALSE(widenSendBuffer(pipe[0], asked));
    ::close(pipe[0]);
    ::close(pipe[1]);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
