#include "support/HeadlessCompositor.h"
#include "ScriptedWaylandOwner.h"

#include "app/platform/DesktopClipboard.h"
#include "app/platform/WaylandClipboard.h"
#include "app/platform/XcbClipboard.h"
#include "core/memory/ClipboardOffer.h"
#include "support/DefaultClipboardRules.h"
#include "support/EnvironmentGuard.h"
#include "support/PngImages.h"
#include "support/ScriptedX11Owner.h"
#include "support/WaitUntil.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

// The compositor and its clients run as the unprivileged account 65534 when the test runs as
// root (compositors refuse root). The reader under test stays in this process: as root it opens
// that account's socket like any client of the session, and the compositor treats it as one, so
// the messages it exchanges are those it exchanges in a user's session. A test run as a user
// runs everything as that user.
namespace kestrune::testing {
namespace {

using namespace std::string_literals;
using Kind = HeadlessCompositor::Kind;
using Behaviour = ScriptedWaylandOwner::Behaviour;

const std::string noAccess = "This desktop gives background programs no access to the clipboard";

std::string textOf(const Bytes* bytes) {
    return bytes != nullptr ? std::string(bytes->begin(), bytes->end()) : "(none)";
}

QByteArray qt(const std::string& text) {
    return QByteArray::fromStdString(text);
}

// Copies that name no application are recorded here: what matters is what the reader saw.
std::optional<MemoryRecord> recorded(const ClipboardOffer& offer) {
    return recordedByDefault(offer, true);
}

// The clipboard of a Wayland session on its own sway, read as the program reads it: with the
// reader of its XWayland display too where it has one.
template <Kind kind> class CompositorTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!compositor.failure().empty()) {
            GTEST_SKIP() << "the compositor cannot start here: " << compositor.failure();
        }
        listen(compositor.socket(), compositor.x11Display());
    }

    void listen(const std::string& socket, const std::string& x11Display = {}) {
        auto wayland = std::make_unique<WaylandClipboard>(socket);
        reader = wayland.get();
        std::unique_ptr<XcbClipboard> x11;
        if (!x11Display.empty()) {
            x11 = std::make_unique<XcbClipboard>(x11Display);
            x11Reader = x11.get();
        }
        clipboard = std::make_unique<DesktopClipboard>(
            DesktopSession::fromEnvironment(socket, "wayland", x11Display), std::move(wayland),
            std::move(x11));
        offers = std::make_shared<std::vector<ClipboardOffer>>();
        spy = std::make_unique<QSignalSpy>(clipboard.get(), &Clipboard::offered);
        QObject::connect(clipboard.get(), &Clipboard::offered,
                         [list = offers](const ClipboardOffer& offer) { list->push_back(offer); });
        clipboard->start();
        ASSERT_TRUE(waitUntil([this] { return reader->ready(); }));
    }

    // Waits for an offer, from now on, whose type `type` holds `content`.
    ClipboardOffer offerOf(std::string_view type, const std::string& content) {
        std::size_t next = seen;
        while (!HasFailure()) {
            for (; next < offers->size(); ++next) {
                if (textOf((*offers)[next].content(type)) == content) {
                    seen = next + 1;
                    return (*offers)[next];
                }
            }
            if (!spy->wait(120'000)) {
                ADD_FAILURE() << "no offer of " << content;
            }
        }
        return {};
    }

    // Waits for the next offer that announces `type`.
    ClipboardOffer offerAnnouncing(std::string_view type) {
        std::size_t next = seen;
        while (!HasFailure()) {
            for (; next < offers->size(); ++next) {
                if ((*offers)[next].announces(type)) {
                    seen = next + 1;
                    return (*offers)[next];
                }
            }
            if (!spy->wait(120'000)) {
                ADD_FAILURE() << "no offer announcing " << type;
            }
        }
        return {};
    }

    void focus(const QString& appID) { focus({"foot", "--app-id=" + appID, "cat"}, appID); }

    // Opens a window, which takes the focus, and waits until the reader hears of it.
    void focus(const QStringList& window, const QString& appID) {
        compositor.launch(window);
        ASSERT_TRUE(waitUntil([&] { return reader->focusedAppID() == appID.toStdString(); }));
    }

    HeadlessCompositor compositor{kind};
    WaylandClipboard* reader = nullptr;
    XcbClipboard* x11Reader = nullptr;
    std::unique_ptr<DesktopClipboard> clipboard;
    std::unique_ptr<QSignalSpy> spy;
    std::shared_ptr<std::vector<ClipboardOffer>> offers;
    std::size_t seen = 0;
};

using WaylandClipboardTest = CompositorTest<Kind::sway>;
using XWaylandClipboardTest = CompositorTest<Kind::swayWithXWayland>;

TEST_F(WaylandClipboardTest, CopiesOfEachKindAreReadWithTheirTypesAndSizes) {
    EXPECT_FALSE(clipboard->unavailable());
    EXPECT_FALSE(clipboard->withoutApplications());
    const std::string png = pngOf(QSize(40, 30)).toStdString();
    struct Case {
        QStringList command;
        std::string input;
        std::string_view type;
        std::string content;
    };
    const Case cases[] = {
        {{"wl-copy", "copied in Wayland"}, "", ClipboardOffer::textType, "copied in Wayland"},
        {{"wl-copy", "--type", "text/rtf"}, "{\\rtf1 rich}", ClipboardOffer::rtfType,
         "{\\rtf1 rich}"},
        {{"wl-copy", "--type", "image/png"}, png, ClipboardOffer::pngType, png},
        {{"wl-copy", "--type", "text/uri-list"}, "file:///tmp/report.txt\r\n",
         ClipboardOffer::uriListType, "file:///tmp/report.txt\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type));
        compositor.run(c.command, qt(c.input));
        const ClipboardOffer offer = offerOf(c.type, c.content);
        EXPECT_TRUE(offer.announces(c.type));
        EXPECT_EQ(offer.content(c.type)->size(), c.content.size());
        EXPECT_EQ(offer.change, clipboard->change());
        // No window has the focus: the copy names no application.
        EXPECT_FALSE(offer.active.known());
        EXPECT_TRUE(recorded(offer));
    }
}

// Data-control names no owner: the application in front names the copy, unless it is a terminal,
// where a command run in it (wl-copy, as pass -c and keepassxc-cli clip use) may have made it.
TEST_F(WaylandClipboardTest, TheApplicationInFrontNamesTheCopyUnlessItIsATerminal) {
    const QTemporaryDir data;
    QDir(data.path()).mkpath("applications");
    QFile entry(data.filePath("applications/org.example.Shell.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Shell\nExec=shell\n"
                "Categories=System;TerminalEmulator;\n");
    entry.close();
    const EnvironmentGuard dataHome("XDG_DATA_HOME", data.path().toStdString());
    const EnvironmentGuard dataDirs("XDG_DATA_DIRS", data.filePath("none").toStdString());
    struct Case {
        QString focused;
        // The ID recorded by default; "" when only recorded as unidentified; absent when never.
        std::optional<std::string> recordedAs;
    };
    const Case cases[] = {
        {"org.example.Notes", "org.example.Notes"},
        {"org.keepassxc.KeePassXC", std::nullopt},
        // A terminal without a desktop entry, and one known by its entry's Categories.
        {"foot", ""},
        {"org.example.Shell", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focused.toStdString());
        focus(c.focused);
        const std::string copied = "copied in front of " + c.focused.toStdString();
        compositor.run({"wl-copy", qt(copied)});
        const ClipboardOffer offer = offerOf(ClipboardOffer::textType, copied);
        EXPECT_EQ(offer.active.id, c.focused.toStdString());
        const std::optional<MemoryRecord> byDefault = recordedByDefault(offer);
        const std::optional<MemoryRecord> chosen = recorded(offer);
        EXPECT_EQ(byDefault.has_value(), c.recordedAs && !c.recordedAs->empty());
        ASSERT_EQ(chosen.has_value(), c.recordedAs.has_value());
        if (chosen) {
            EXPECT_EQ(chosen->appID.value_or(""), *c.recordedAs);
        }
    }
}

TEST_F(WaylandClipboardTest, ThePasswordHintKeepsACopyOut) {
    const ScriptedWaylandOwner owner(
        compositor.socket(), {{std::string(ClipboardOffer::textType), "hunter2"},
                              {std::string(ClipboardOffer::passwordHintType), "secret"}});
    const ClipboardOffer offer = offerOf(ClipboardOffer::textType, "hunter2");
    EXPECT_EQ(textOf(offer.content(ClipboardOffer::passwordHintType)), "secret");
    EXPECT_FALSE(recorded(offer));
}

TEST_F(WaylandClipboardTest, ThePrimarySelectionIsNeverRead) {
    compositor.run({"wl-copy", "--primary", "highlighted"});
    compositor.run({"wl-copy", "copied after"});
    offerOf(ClipboardOffer::textType, "copied after");
    for (const ClipboardOffer& offer : *offers) {
        EXPECT_NE(textOf(offer.content(ClipboardOffer::textType)), "highlighted");
    }
    EXPECT_EQ(offers->size(), 1U);
}

TEST_F(WaylandClipboardTest, SilentHugeAndCrowdedOwnersCostOneOfferEach) {
    {
        // Never writes: given up after the X11 reader's time-out.
        const ScriptedWaylandOwner silent(
            compositor.socket(), {{std::string(ClipboardOffer::textType), "never sent"},
                                  {"application/x-silent", ""}},
            Behaviour::silent);
        const ClipboardOffer offer = offerAnnouncing("application/x-silent");
        EXPECT_FALSE(offer.content(ClipboardOffer::textType));
    }
    {
        // Writes without end: read only up to the limit.
        const ScriptedWaylandOwner endless(
            compositor.socket(),
            {{std::string(ClipboardOffer::pngType), ""}, {"application/x-endless", ""}},
            Behaviour::endless);
        const ClipboardOffer offer = offerAnnouncing("application/x-endless");
        EXPECT_FALSE(offer.content(ClipboardOffer::pngType));
    }
    std::vector<std::pair<std::string, std::string>> crowd = {
        {std::string(ClipboardOffer::textType), "in a crowd"}};
    for (int i = 0; i < 500; ++i) {
        crowd.emplace_back("application/x-type-" + std::to_string(i), "");
    }
    const ScriptedWaylandOwner crowded(compositor.socket(), crowd);
    const ClipboardOffer offer = offerOf(ClipboardOffer::textType, "in a crowd");
    EXPECT_EQ(offer.types.size(), 501U);
    // The reader is still there for the next copy.
    compositor.run({"wl-copy", "next"});
    offerOf(ClipboardOffer::textType, "next");
}

TEST_F(WaylandClipboardTest, CopyAgainIsReadableByWaylandApplications) {
    const std::string png = pngOf(QSize(8, 8), Qt::blue).toStdString();
    struct Case {
        std::string type;
        std::string content;
        std::vector<std::string> alsoAs;
    };
    const Case cases[] = {
        {std::string(ClipboardOffer::textType), "copied again", {"text/plain", "UTF8_STRING"}},
        {std::string(ClipboardOffer::rtfType), "{\\rtf1 again}", {}},
        {std::string(ClipboardOffer::pngType), png, {}},
        {std::string(ClipboardOffer::uriListType), "file:///tmp/again.txt\r\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::uint64_t number = clipboard->write({{c.type, Bytes(c.content.begin(),
                                                                      c.content.end())}});
        ASSERT_TRUE(waitUntil([&] { return clipboard->change() >= number; }));
        const QByteArray types = compositor.run({"wl-paste", "--list-types"});
        EXPECT_TRUE(types.contains(qt(std::string(ClipboardOffer::ownType))));
        for (const std::string& type : c.alsoAs) {
            EXPECT_EQ(compositor.run({"wl-paste", "--no-newline", "--type", qt(type)}),
                      qt(c.content));
        }
        EXPECT_EQ(compositor.run({"wl-paste", "--no-newline", "--type", qt(c.type)}),
                  qt(c.content));
    }
    // Its own copies are marked as its own and not read back.
    for (const ClipboardOffer& offer : *offers) {
        EXPECT_TRUE(offer.announces(ClipboardOffer::ownType));
        EXPECT_TRUE(offer.contents.empty());
    }
}

TEST_F(WaylandClipboardTest, WhenTheCompositorEndsTheChannelSaysSoAndAStartLaterReadsAgain) {
    QSignalSpy changed(clipboard.get(), &Clipboard::availabilityChanged);
    compositor.end();
    ASSERT_TRUE(waitUntil([&] { return reader->ended(); }));
    ASSERT_TRUE(waitUntil([&] { return !changed.isEmpty(); }));
    EXPECT_EQ(clipboard->unavailable(),
              "The compositor of this session ended: clipboard history resumes at the next start.");
    EXPECT_EQ(clipboard->write({{std::string(ClipboardOffer::textType), Bytes{'x'}}}), 0U);

    HeadlessCompositor next(Kind::sway);
    ASSERT_EQ(next.failure(), "");
    listen(next.socket());
    seen = 0;
    next.run({"wl-copy", "after the restart"});
    offerOf(ClipboardOffer::textType, "after the restart");
}

TEST_F(XWaylandClipboardTest, AnX11ApplicationsCopyIsReadOnceThroughDataControl) {
    const DesktopSession session = clipboard->session().value();
    EXPECT_EQ(session.kind, DesktopSession::Kind::wayland);
    EXPECT_TRUE(session.xwayland);
    EXPECT_EQ(session.title(), "This session: Wayland with XWayland");
    EXPECT_EQ(clipboardChannel(session).reader, ClipboardChannel::Reader::dataControl);
    EXPECT_FALSE(clipboard->unavailable());
    EXPECT_FALSE(clipboard->withoutApplications());
    QSignalSpy x11Offers(x11Reader, &Clipboard::offered);
    QSignalSpy waylandOffers(reader, &Clipboard::offered);

    // sway passes an X11 copy on to Wayland once an X11 window has had the focus, as the window
    // of the application that copies has.
    focus({"xmessage", "an X11 window"}, "Xmessage");
    compositor.run({"xclip", "-selection", "clipboard", "-in"}, "copied in X11");
    const ClipboardOffer x11Copy = offerOf(ClipboardOffer::textType, "copied in X11");
    EXPECT_EQ(x11Copy.active.id, "Xmessage");
    // xclip's window names nothing: the window in front does not name its copy.
    EXPECT_FALSE(x11Copy.owner.known());
    EXPECT_FALSE(recordedByDefault(x11Copy));
    EXPECT_TRUE(recorded(x11Copy));
    // A Wayland copy after it: had a second reader read the X11 copy, its offer would be in
    // before this one.
    compositor.run({"wl-copy", "copied in Wayland"});
    offerOf(ClipboardOffer::textType, "copied in Wayland");
    EXPECT_EQ(std::ranges::count_if(*offers,
                                    [](const ClipboardOffer& offer) {
                                        return textOf(offer.content(ClipboardOffer::textType)) ==
                                               "copied in X11";
                                    }),
              1);
    EXPECT_EQ(offers->size(), 2U);
    EXPECT_EQ(waylandOffers.size(), 2);
    // The X11 reader watches the owners only.
    EXPECT_TRUE(x11Offers.isEmpty());
}

// sway passes on only the text of an X11 copy: its X11 owner's password hint and names reach the
// Wayland side through the X11 reader, which watches who owns the X11 clipboard and its TARGETS.
TEST_F(XWaylandClipboardTest, AnX11OwnersHintAndNamesHoldForItsCopyThroughDataControl) {
    focus({"xmessage", "an X11 window"}, "Xmessage");
    ASSERT_TRUE(waitUntil([&] { return x11Reader->ready(); }));
    using Windows = ScriptedX11Owner::Windows;
    {
        const ScriptedX11Owner vault(
            compositor.x11Display(),
            {{"UTF8_STRING", "hunter2"}, {std::string(ClipboardOffer::passwordHintType), "secret"}},
            ScriptedX11Owner::Behaviour::answers, Windows{{{"WM_CLASS", "vault.py\0Vault.py\0"s}}});
        const ClipboardOffer hinted = offerOf(ClipboardOffer::textType, "hunter2");
        EXPECT_TRUE(hinted.announces(ClipboardOffer::passwordHintType));
        EXPECT_FALSE(recorded(hinted));
    }
    {
        const ScriptedX11Owner notes(compositor.x11Display(), {{"UTF8_STRING", "a note"}},
                                     ScriptedX11Owner::Behaviour::answers,
                                     Windows{{{"WM_CLASS", "notes\0Notes\0"s}}});
        const ClipboardOffer named = offerOf(ClipboardOffer::textType, "a note");
        const std::optional<MemoryRecord> record = recordedByDefault(named);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->appID, "Notes");
        // A Wayland copy after it is not the X11 owner's, though the bridge's X11 copy of it may
        // not be announced yet.
        focus("org.example.Editor");
        compositor.run({"wl-copy", "copied in Wayland"});
        const ClipboardOffer wayland = offerOf(ClipboardOffer::textType, "copied in Wayland");
        EXPECT_EQ(wayland.owner.id, "org.example.Editor");
        EXPECT_FALSE(wayland.announces(ClipboardOffer::passwordHintType));
    }
}

TEST(WaylandClipboardWithoutDataControl, SaysTheDesktopGivesNoAccessAndReadsNothing) {
    HeadlessCompositor weston(Kind::weston);
    if (!weston.failure().empty()) {
        GTEST_SKIP() << "weston cannot start here: " << weston.failure();
    }
    auto wayland = std::make_unique<WaylandClipboard>(weston.socket());
    WaylandClipboard* reader = wayland.get();
    DesktopClipboard clipboard(DesktopSession::fromEnvironment(weston.socket(), "wayland", ""),
                               std::move(wayland), nullptr);
    QSignalSpy changed(&clipboard, &Clipboard::availabilityChanged);
    clipboard.start();
    ASSERT_TRUE(waitUntil([&] { return reader->globals().has_value(); }));
    EXPECT_TRUE(reader->globals()->contains("wl_compositor"));
    EXPECT_FALSE(reader->globals()->contains("zwlr_data_control_manager_v1"));
    EXPECT_EQ(clipboard.unavailable(), noAccess);
    EXPECT_EQ(clipboard.session()->kind, DesktopSession::Kind::wayland);
    EXPECT_EQ(clipboard.session()->title(), "This session: Wayland without XWayland");
    ASSERT_TRUE(waitUntil([&] { return !changed.isEmpty(); }));
    EXPECT_FALSE(reader->ended());
    EXPECT_EQ(clipboard.change(), 0U);
}

} // namespace
} // namespace kestrune::testing

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
