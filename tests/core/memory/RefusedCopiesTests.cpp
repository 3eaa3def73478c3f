#include "core/memory/RefusedCopies.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

ClipboardOffer offerOf(std::string_view type, const std::string& content) {
    ClipboardOffer offer;
    offer.types.emplace_back(type);
    offer.contents.emplace(std::string(type), Bytes(content.begin(), content.end()));
    return offer;
}

TEST(RefusedCopies, TheSameBytesStayRefusedForTenMinutesUnderAnyType) {
    ManualClock clock(Date(1'000), 50);
    RefusedCopies refused(clock);
    ClipboardOffer password = offerOf(ClipboardOffer::textType, "hunter2");
    password.owner.id = "org.keepassxc.KeePassXC";
    refused.refuse(password);

    struct Case {
        const char* name;
        double after;
        ClipboardOffer offer;
        bool held;
    };
    ClipboardOffer manager = offerOf(ClipboardOffer::textType, "hunter2");
    manager.owner.id = "com.github.hluk.copyq";
    ClipboardOffer withMore = offerOf(ClipboardOffer::rtfType, "{\\rtf1 x}");
    withMore.types.emplace_back(ClipboardOffer::textType);
    withMore.contents.emplace(std::string(ClipboardOffer::textType), Bytes{'h', 'u', 'n', 't',
                                                                           'e', 'r', '2'});
    const Case cases[] = {
        {"a clipboard manager offers it again", 1, manager, true},
        {"the same bytes beside other contents", 60, withMore, true},
        {"the same bytes as another type", 120, offerOf(ClipboardOffer::uriListType, "hunter2"),
         true},
        {"other bytes", 120, offerOf(ClipboardOffer::textType, "hunter3"), false},
        {"an empty text", 120, offerOf(ClipboardOffer::textType, ""), false},
        {"just before ten minutes", 599, manager, true},
        {"ten minutes on", 600, manager, false},
    };
    for (const Case& c : cases) {
        clock.setContinuous(50 + c.after);
        EXPECT_EQ(refused.holds(c.offer), c.held) << c.name;
    }
}

TEST(RefusedCopies, TheWritersMarkerAndTheHintAreNoContent) {
    ManualClock clock;
    RefusedCopies refused(clock);
    refused.refuse(offerOf(ClipboardOffer::passwordHintType, "secret"));
    refused.refuse(offerOf(ClipboardOffer::sourceType, "org.keepassxc.KeePassXC"));
    EXPECT_FALSE(refused.holds(offerOf(ClipboardOffer::textType, "secret")));
    EXPECT_FALSE(refused.holds(offerOf(ClipboardOffer::textType, "org.keepassxc.KeePassXC")));
}

TEST(RefusedCopies, AnOwnerRefusedWithoutPauseKeepsOnlyTheNewestRefusals) {
    ManualClock clock;
    RefusedCopies refused(clock);
    for (std::size_t i = 0; i <= RefusedCopies::maxRefusals; ++i) {
        refused.refuse(offerOf(ClipboardOffer::textType, "copy " + std::to_string(i)));
    }
    EXPECT_FALSE(refused.holds(offerOf(ClipboardOffer::textType, "copy 0")));
    EXPECT_TRUE(refused.holds(offerOf(ClipboardOffer::textType, "copy 1")));
    EXPECT_TRUE(refused.holds(offerOf(
        ClipboardOffer::textType, "copy " + std::to_string(RefusedCopies::maxRefusals))));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
