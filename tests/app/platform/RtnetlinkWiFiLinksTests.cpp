#include "app/platform/WiFiLinks.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// The machine's own links: the loopback is there everywhere and its state is unknown.
TEST(RtnetlinkWiFiLinksTest, ReadsTheKernelsLinksThroughTheWirelessCheck) {
    RtnetlinkWiFiLinks links([](const std::string& name) { return name == "lo"; });
    EXPECT_TRUE(links.start());
    const auto read = links.read();
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, (std::vector<WiFiLinkState>{{"lo", std::nullopt}}));
    links.stop();
    links.stop();
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
