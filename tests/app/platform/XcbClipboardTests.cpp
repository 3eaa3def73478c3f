#include "app/platform/XcbClipboard.h"

#include "app/memory/MemoryHistoryService.h"
#include "core/memory/ClipboardOffer.h"
#include "support/EnvironmentGuard.h"
#include "support/FixtureTree.h"
#include "support/ScriptedX11Owner.h"
#include "support/XvfbServer.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// A window of another program, made the active one, with the properties a test gives it.
class ActiveWindow {
public:
    ActiveWindow(const std::string& display,
                 const std::vector<std::pair<std::string, std::string>>& properties) {
        connection_ = xcb_connect(display.c_str(), nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const xcb_window_t window = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        for (const auto& [name, value] : properties) {
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom(name),
                                name == "WM_CLASS" ? xcb_atom_t(XCB_ATOM_STRING)
                                                   : atom("UTF8_STRING"),
                                8, static_cast<std::uint32_t>(value.size()), value.data());
        }
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, screen->root,
                            atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &window);
        // The properties are set once the server has answered a request made after them.
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    ~ActiveWindow() { xcb_disconnect(connection_); }

private:
    xcb_atom_t atom(const std::string& name) { return internAtom(connection_, name); }

    xcb_connection_t* connection_ = nullptr;
};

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

TEST_F(XcbClipboardTest, TextIsReadInTheEncodingOfItsTarget) {
    NEEDS_X_SERVER();
    const std::vector<std::pair<std::string, std::string>> cases = {
        // ICCCM's STRING is Latin-1.
        {"STRING", "caf\xe9 \xa3"},
        {"UTF8_STRING", "caf\xc3\xa9 \xc2\xa3"},
        {"text/plain;charset=utf-8", "caf\xc3\xa9 \xc2\xa3"},
    };
    std::unique_ptr<ScriptedX11Owner> owner;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::vector<std::pair<std::string, std::string>> contents = {cases[i]};
        if (i == 0) {
            do {
                owner = std::make_unique<ScriptedX11Owner>(server.display(), contents);
            } while (!spy->wait(2'000) && offers->empty());
        } else {
            owner = std::make_unique<ScriptedX11Owner>(server.display(), contents);
            nextOffer();
        }
        EXPECT_EQ(text(offers->back(), ClipboardOffer::textType), "caf\xc3\xa9 \xc2\xa3")
            << cases[i].first;
    }
}

TEST_F(XcbClipboardTest, PasswordManagersInFrontAreExcludedByEveryNameTheirWindowGives) {
    NEEDS_X_SERVER();
    using namespace std::string_literals;
    struct Case {
        std::vector<std::pair<std::string, std::string>> properties;
        std::optional<std::string> recordedAs;
    };
    const std::vector<Case> cases = {
        // Started from a terminal or a window manager without app units: only WM_CLASS.
        {{{"WM_CLASS", "bitwarden\0Bitwarden\0"s}}, std::nullopt},
        {{{"WM_CLASS", "1password\0"
                       "1Password\0"s}},
         std::nullopt},
        {{{"WM_CLASS", "keepassxc\0KeePassXC\0"s}}, std::nullopt},
        {{{"WM_CLASS", "vault\0Vault\0"s}, {"_KDE_NET_WM_DESKTOP_FILE", "org.keepassxc.KeePassXC"}},
         std::nullopt},
        {{{"WM_CLASS", "secrets\0Secrets\0"s}, {"_GTK_APPLICATION_ID", "org.gnome.World.Secrets"}},
         std::nullopt},
        {{{"WM_CLASS", "gnome-text-editor\0Gnome-text-editor\0"s},
          {"_GTK_APPLICATION_ID", "org.gnome.TextEditor"}},
         "org.gnome.TextEditor"},
        {{{"WM_CLASS", "xterm\0XTerm\0"s}}, "XTerm"},
        {{{"WM_CLASS", "notes\0Notes\0"s}, {"_GTK_APPLICATION_ID", "org.example.Notes"}},
         "org.example.Notes"},
    };
    // The desktop entry names an application found by its ID.
    FixtureTree tree;
    tree.file("data/applications/org.example.Notes.desktop",
              "[Desktop Entry]\nType=Application\nName=Pocket Notes\nExec=notes\n");
    const EnvironmentGuard dataHome("XDG_DATA_HOME", tree.path("data"));
    const EnvironmentGuard dataDirs("XDG_DATA_DIRS", tree.path("none"));
    const std::string list = MemoryHistoryService::defaultExcludedApps();
    const auto excluded = [&list](const std::optional<std::string>& id) {
        return MemoryHistoryService::excludes(list, id);
    };
    std::unique_ptr<ScriptedX11Owner> owner;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const ActiveWindow window(server.display(), cases[i].properties);
        const std::string copied = "copied " + std::to_string(i);
        const std::vector<std::pair<std::string, std::string>> contents = {{"UTF8_STRING", copied}};
        if (i == 0) {
            // The reader connects on its own thread; the first owner may come before it watches.
            do {
                owner = std::make_unique<ScriptedX11Owner>(server.display(), contents);
            } while (!spy->wait(2'000) && offers->empty());
        } else {
            owner = std::make_unique<ScriptedX11Owner>(server.display(), contents);
        }
        const ClipboardOffer* offer = &offers->back();
        while (text(*offer, ClipboardOffer::textType) != copied) {
            offer = &nextOffer();
        }
        const std::optional<MemoryRecord> record =
            ClipboardRecording::record(*offer, Date(0), excluded);
        EXPECT_EQ(record ? record->appID : std::nullopt, cases[i].recordedAs)
            << cases[i].properties.front().second;
        if (record && record->appID == "org.example.Notes") {
            EXPECT_EQ(record->appName, "Pocket Notes");
        }
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
