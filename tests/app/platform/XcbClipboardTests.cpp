#include "app/platform/XcbClipboard.h"

#include "core/memory/ClipboardOffer.h"
#include "support/ScriptedX11Owner.h"
#include "support/XvfbServer.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace kestrune {
namespace {

class XcbClipboardTest : public ::testing::Test {
protected:
    XcbClipboardTest() {
        if (server.display().empty()) {
            return;
        }
        clipboard = std::make_unique<XcbClipboard>(server.display());
        spy = std::make_unique<QSignalSpy>(clipboard.get(), &Clipboard::offered);
        offers = std::make_shared<std::vector<ClipboardOffer>>();
        QObject::connect(clipboard.get(), &Clipboard::offered,
                         [list = offers](const ClipboardOffer& offer) { list->push_back(offer); });
        clipboard->start();
    }

    // Waits for the next offer; the wait's limit only guards against a hang.
    const ClipboardOffer& nextOffer() {
        const std::size_t seen = offers->size();
        while (offers->size() == seen) {
            if (!spy->wait(30'000)) {
                ADD_FAILURE() << "no offer came";
                break;
            }
        }
        return offers->back();
    }

    static std::string text(const ClipboardOffer& offer, std::string_view type) {
        const Bytes* content = offer.content(type);
        return content ? std::string(content->begin(), content->end()) : std::string("(none)");
    }

    XvfbServer server;
    std::unique_ptr<XcbClipboard> clipboard;
    std::unique_ptr<QSignalSpy> spy;
    std::shared_ptr<std::vector<ClipboardOffer>> offers;
};

#define NEEDS_X_SERVER()                                                                           \
    if (server.display().empty()) {                                                                \
        GTEST_SKIP() << "Xvfb is not installed";                                                   \
    }

TEST_F(XcbClipboardTest, ReadsTheOwnersTargetsAndTheContentsItUses) {
    NEEDS_X_SERVER();
    EXPECT_FALSE(clipboard->unavailable());
    // The reader connects on its own thread; the first owner may come before it watches.
    std::unique_ptr<ScriptedX11Owner> owner;
    do {
        owner = std::make_unique<ScriptedX11Owner>(server.display(),
                                                   std::vector<std::pair<std::string, std::string>>{
                                                       {"UTF8_STRING", "copied text"},
                                                       {"text/uri-list", "file:///tmp/a.txt\r\n"},
                                                       {"application/x-other", "ignored"}});
    } while (!spy->wait(2'000) && offers->empty());
    const ClipboardOffer& offer = offers->back();
    EXPECT_TRUE(offer.announces("application/x-other"));
    EXPECT_EQ(text(offer, ClipboardOffer::textType), "copied text");
    EXPECT_EQ(text(offer, ClipboardOffer::uriListType), "file:///tmp/a.txt\r\n");
    EXPECT_FALSE(offer.content("application/x-other"));
    EXPECT_EQ(offer.change, clipboard->change());
}

TEST_F(XcbClipboardTest, SlowHugeAndVanishingOwnersCostOneOfferEach) {
    NEEDS_X_SERVER();
    std::unique_ptr<ScriptedX11Owner> owner;
    do {
        owner = std::make_unique<ScriptedX11Owner>(
            server.display(),
            std::vector<std::pair<std::string, std::string>>{{"UTF8_STRING", "x"}});
    } while (!spy->wait(2'000) && offers->empty());

    for (const auto behaviour :
         {ScriptedX11Owner::Behaviour::huge, ScriptedX11Owner::Behaviour::silent,
          ScriptedX11Owner::Behaviour::vanishes}) {
        owner = std::make_unique<ScriptedX11Owner>(
            server.display(),
            std::vector<std::pair<std::string, std::string>>{{"image/png", "not fetched"}},
            behaviour);
        const ClipboardOffer& offer = nextOffer();
        EXPECT_TRUE(offer.announces(ClipboardOffer::pngType));
        EXPECT_FALSE(offer.content(ClipboardOffer::pngType));
    }
    owner = std::make_unique<ScriptedX11Owner>(
        server.display(),
        std::vector<std::pair<std::string, std::string>>{{"text/plain;charset=utf-8", "later"}});
    while (text(nextOffer(), ClipboardOffer::textType) != "later") {
    }
}

TEST_F(XcbClipboardTest, MarkedOffersAreNotFetched) {
    NEEDS_X_SERVER();
    std::unique_ptr<ScriptedX11Owner> owner;
    do {
        owner = std::make_unique<ScriptedX11Owner>(
            server.display(),
            std::vector<std::pair<std::string, std::string>>{
                {"UTF8_STRING", "password"}, {"org.nspasteboard.ConcealedType", ""}});
    } while (!spy->wait(2'000) && offers->empty());
    EXPECT_TRUE(offers->back().announces("org.nspasteboard.ConcealedType"));
    EXPECT_TRUE(offers->back().contents.empty());
}

} // namespace
} // namespace kestrune
