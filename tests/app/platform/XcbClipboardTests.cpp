#include "app/platform/XcbClipboard.h"

#include "app/memory/MemoryHistoryService.h"
#include "core/memory/ClipboardOffer.h"
#include "core/memory/ShellClipboardReports.h"
#include "support/DefaultClipboardRules.h"
#include "support/EnvironmentGuard.h"
#include "support/FixtureTree.h"
#include "support/ScriptedX11Owner.h"
#include "support/WaitUntil.h"
#include "support/XvfbServer.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using namespace std::string_literals;
using Contents = std::vector<std::pair<std::string, std::string>>;
using Behaviour = ScriptedX11Owner::Behaviour;

std::string thisHost() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// The only desktop entry the reader finds while it lives: org.example.Notes, named "Pocket Notes".
struct NotesEntry {
    explicit NotesEntry(FixtureTree& tree)
        : dataHome("XDG_DATA_HOME", (tree.file("data/applications/org.example.Notes.desktop",
                                               "[Desktop Entry]\nType=Application\n"
                                               "Name=Pocket Notes\nExec=notes\n"),
                                     tree.path("data"))),
          dataDirs("XDG_DATA_DIRS", tree.path("none")) {}

    const EnvironmentGuard dataHome;
    const EnvironmentGuard dataDirs;
};

class XcbClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (server.display().empty()) {
            return;
        }
        startReader();
    }

    // Gives the reader org.example.Notes as the only desktop entry: the reader is made anew, as
    // the environment is set before the reader's thread starts and kept until it ends.
    void findNotesEntry() {
        spy.reset();
        clipboard.reset();
        notesEntry.emplace(tree);
        startReader();
    }

    void startReader() {
        clipboard = std::make_unique<XcbClipboard>(server.display(), tree.path("proc"));
        spy = std::make_unique<QSignalSpy>(clipboard.get(), &Clipboard::offered);
        offers = std::make_shared<std::vector<ClipboardOffer>>();
        QObject::connect(clipboard.get(), &Clipboard::offered,
                         [list = offers](const ClipboardOffer& offer) { list->push_back(offer); });
        clipboard->start();
        ASSERT_TRUE(waitUntil([this] { return clipboard->ready(); }));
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

    // Waits for an offer, from now on, whose text is `copied`.
    const ClipboardOffer& offerOf(const std::string& copied) {
        static const ClipboardOffer none;
        std::size_t next = offers->size();
        while (!::testing::Test::HasFailure()) {
            for (; next < offers->size(); ++next) {
                if (text((*offers)[next], ClipboardOffer::textType) == copied) {
                    return (*offers)[next];
                }
            }
            nextOffer();
        }
        return none;
    }

    static std::string text(const ClipboardOffer& offer, std::string_view type) {
        const Bytes* content = offer.content(type);
        return content ? std::string(content->begin(), content->end()) : std::string("(none)");
    }

    static std::optional<MemoryRecord> recorded(const ClipboardOffer& offer,
                                                bool unidentified = false) {
        return recordedByDefault(offer, unidentified);
    }

    // `recordedAs`: the application ID the copy is recorded under, when recorded by default; ""
    // when only recorded as an unidentified copy; absent when never recorded. Notes go by the
    // name their test entry gives.
    static void expectRecordedAs(const ClipboardOffer& offer,
                                 const std::optional<std::string>& recordedAs,
                                 const std::string& name) {
        const std::optional<MemoryRecord> byDefault = recorded(offer);
        const std::optional<MemoryRecord> chosen = recorded(offer, true);
        EXPECT_EQ(byDefault.has_value(), recordedAs && !recordedAs->empty()) << name;
        EXPECT_EQ(chosen.has_value(), recordedAs.has_value()) << name;
        if (chosen) {
            EXPECT_EQ(chosen->appID.value_or(""), *recordedAs) << name;
        }
        if (chosen && chosen->appID == "org.example.Notes") {
            EXPECT_EQ(chosen->appName, "Pocket Notes") << name;
        }
    }

    FixtureTree tree;
    XvfbServer server;
    std::optional<NotesEntry> notesEntry;
    // The shell's reports, for a test to give the reader; they outlive it.
    ShellClipboardReports shellReports{systemClock()};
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
    const ScriptedX11Owner owner(server.display(),
                                 Contents{{"UTF8_STRING", "copied text"},
                                          {"text/uri-list", "file:///tmp/a.txt\r\n"},
                                          {"application/x-other", "ignored"}});
    const ClipboardOffer& offer = nextOffer();
    EXPECT_TRUE(offer.announces("application/x-other"));
    EXPECT_EQ(text(offer, ClipboardOffer::textType), "copied text");
    EXPECT_EQ(text(offer, ClipboardOffer::uriListType), "file:///tmp/a.txt\r\n");
    EXPECT_FALSE(offer.content("application/x-other"));
    EXPECT_EQ(offer.change, clipboard->change());
}

TEST_F(XcbClipboardTest, SlowHugeAndVanishingOwnersCostOneOfferEach) {
    NEEDS_X_SERVER();
    std::unique_ptr<ScriptedX11Owner> owner =
        std::make_unique<ScriptedX11Owner>(server.display(), Contents{{"UTF8_STRING", "x"}});
    nextOffer();
    for (const auto behaviour : {Behaviour::huge, Behaviour::silent}) {
        owner = std::make_unique<ScriptedX11Owner>(
            server.display(), Contents{{"image/png", "not fetched"}}, behaviour);
        const ClipboardOffer& offer = nextOffer();
        EXPECT_TRUE(offer.announces(ClipboardOffer::pngType));
        EXPECT_FALSE(offer.content(ClipboardOffer::pngType));
    }
    // An owner that goes away while it is read leaves an empty clipboard: nothing to offer.
    owner = std::make_unique<ScriptedX11Owner>(
        server.display(), Contents{{"image/png", "not fetched"}}, Behaviour::vanishes);
    ASSERT_TRUE(waitUntil([&owner] { return owner->requests() >= 2; }));
    const std::uint64_t vanished = clipboard->change();
    owner = std::make_unique<ScriptedX11Owner>(server.display(),
                                               Contents{{"text/plain;charset=utf-8", "later"}});
    EXPECT_GT(offerOf("later").change, vanished);
}

TEST_F(XcbClipboardTest, MarkedOffersAreNotFetched) {
    NEEDS_X_SERVER();
    const ScriptedX11Owner owner(
        server.display(),
        Contents{{"UTF8_STRING", "password"}, {"org.nspasteboard.ConcealedType", ""}});
    const ClipboardOffer& offer = nextOffer();
    EXPECT_TRUE(offer.announces("org.nspasteboard.ConcealedType"));
    EXPECT_TRUE(offer.contents.empty());
}

TEST_F(XcbClipboardTest, TextIsReadInTheEncodingOfItsTarget) {
    NEEDS_X_SERVER();
    const Contents cases = {
        // ICCCM's STRING is Latin-1.
        {"STRING", "caf\xe9 \xa3"},
        {"UTF8_STRING", "caf\xc3\xa9 \xc2\xa3"},
        {"text/plain;charset=utf-8", "caf\xc3\xa9 \xc2\xa3"},
    };
    std::unique_ptr<ScriptedX11Owner> owner;
    for (const auto& content : cases) {
        owner = std::make_unique<ScriptedX11Owner>(server.display(), Contents{content});
        EXPECT_EQ(text(nextOffer(), ClipboardOffer::textType), "caf\xc3\xa9 \xc2\xa3")
            << content.first;
    }
}

// The window in front keeps a copy out by any name it gives; it never names one, so the copies an
// unnamed owner makes in front of other windows are unidentified.
TEST_F(XcbClipboardTest, PasswordManagersInFrontAreExcludedByEveryNameTheirWindowGives) {
    NEEDS_X_SERVER();
    struct Case {
        std::vector<WindowProperty> properties;
        bool recorded;
    };
    const std::vector<Case> cases = {
        // Started from a terminal or a window manager without app units: only WM_CLASS.
        {{{"WM_CLASS", "bitwarden\0Bitwarden\0"s}}, false},
        {{{"WM_CLASS", "1password\0"
                       "1Password\0"s}},
         false},
        {{{"WM_CLASS", "keepassxc\0KeePassXC\0"s}}, false},
        {{{"WM_CLASS", "vault\0Vault\0"s}, {"_KDE_NET_WM_DESKTOP_FILE", "org.keepassxc.KeePassXC"}},
         false},
        {{{"WM_CLASS", "secrets\0Secrets\0"s}, {"_GTK_APPLICATION_ID", "org.gnome.World.Secrets"}},
         false},
        {{{"WM_CLASS", "gnome-text-editor\0Gnome-text-editor\0"s},
          {"_GTK_APPLICATION_ID", "org.gnome.TextEditor"}},
         true},
        {{{"WM_CLASS", "xterm\0XTerm\0"s}}, true},
    };
    std::unique_ptr<ScriptedX11Owner> owner;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const X11TestWindow window(server.display(), cases[i].properties);
        window.activate(server.display());
        const std::string copied = "copied " + std::to_string(i);
        owner =
            std::make_unique<ScriptedX11Owner>(server.display(), Contents{{"UTF8_STRING", copied}});
        const ClipboardOffer& offer = offerOf(copied);
        EXPECT_FALSE(recorded(offer)) << cases[i].properties.front().second;
        const std::optional<MemoryRecord> chosen = recorded(offer, true);
        EXPECT_EQ(chosen.has_value(), cases[i].recorded) << cases[i].properties.front().second;
        if (chosen) {
            EXPECT_EQ(ClipboardRecording::shownSource(*chosen), "Unknown application");
        }
    }
}

// Every name of the owner's X client counts, wherever it sits: on the owner window, its client
// leader, the window it is transient for, or any other window of the client (GTK names its
// application only on its main window). The window in front keeps a copy out, never names it.
TEST_F(XcbClipboardTest, OnlyTheOwnersClientNamesACopyAndAnyOfItsNamesOrTheFrontKeepsItOut) {
    NEEDS_X_SERVER();
    findNotesEntry();
    const X11TestWindow editor(server.display(), {{"WM_CLASS", "gedit\0Gedit\0"s}});
    const X11TestWindow terminal(server.display(), {{"WM_CLASS", "xterm\0XTerm\0"s}});
    const X11TestWindow vaultWindow(server.display(), {{"WM_CLASS", "keepassxc\0KeePassXC\0"s}});
    const std::vector<WindowProperty> vault = {{"_GTK_APPLICATION_ID", "org.keepassxc.KeePassXC"}};
    const std::vector<WindowProperty> notes = {{"_GTK_APPLICATION_ID", "org.example.Notes"}};
    const std::vector<WindowProperty> script = {{"WM_CLASS", "gtk_copy.py\0Gtk_copy.py\0"s}};
    using Windows = ScriptedX11Owner::Windows;
    struct Case {
        std::string name;
        Windows windows;
        // The window in front; none when null.
        const X11TestWindow* front;
        // The application ID the copy is recorded under, when recorded by default; "" when only
        // recorded as an unidentified copy; absent when never recorded.
        std::optional<std::string> recordedAs;
    };
    std::vector<Case> cases;
    for (const X11TestWindow* front : {&editor, static_cast<const X11TestWindow*>(nullptr)}) {
        const std::string where = front != nullptr ? ", an editor in front" : ", nothing in front";
        cases.push_back({"the ID on the owner" + where, {vault, {}, {}, false}, front, {}});
        cases.push_back({"the ID on its leader" + where, {{}, vault, {}, false}, front, {}});
        cases.push_back(
            {"the ID on what it is transient for" + where, {{}, {}, {}, false, vault}, front, {}});
        cases.push_back(
            {"the ID on another window of the client" + where, {{}, {}, vault, false}, front, {}});
        // As a Gtk.Application owns the clipboard: an unnamed window, a leader named by the
        // program's file, the ID on the main window only.
        cases.push_back({"a GTK-shaped client" + where, {{}, script, vault, false}, front, {}});
        cases.push_back({"a GTK-shaped client of notes" + where,
                         {{}, script, notes, false},
                         front,
                         "org.example.Notes"});
        cases.push_back({"the ID on the 100th window of the client" + where,
                         {{}, {}, vault, false, {}, 99},
                         front,
                         {}});
        cases.push_back({"notes on the 100th window of the client" + where,
                         {{}, {}, notes, false, {}, 99},
                         front,
                         "org.example.Notes"});
        cases.push_back({"a client named by nothing" + where, {}, front, ""});
    }
    // A command-line tool run in a terminal: the terminal did not make the copy.
    cases.push_back({"a client named by nothing, a terminal in front", {}, &terminal, ""});
    cases.push_back(
        {"notes, a password manager in front", {notes, {}, {}, false}, &vaultWindow, std::nullopt});
    cases.push_back(
        {"a client named by nothing, a password manager in front", {}, &vaultWindow, {}});

    std::unique_ptr<ScriptedX11Owner> owner;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        X11TestWindow::activate(server.display(), c.front != nullptr
                                                      ? c.front->window()
                                                      : xcb_window_t(XCB_WINDOW_NONE));
        const std::string copied = "copy " + std::to_string(i);
        owner = std::make_unique<ScriptedX11Owner>(
            server.display(), Contents{{"UTF8_STRING", copied}}, Behaviour::answers, c.windows);
        const ClipboardOffer& offer = offerOf(copied);
        expectRecordedAs(offer, c.recordedAs, c.name);
    }
}

// A password manager copies while another owner keeps the reader waiting, and the user turns to
// an editor before the reader comes to the copy: the copy is judged by who made it, not by the
// window in front when its contents are read.
TEST_F(XcbClipboardTest, ACopyIsJudgedByWhoCopiedWhenItWasAnnounced) {
    NEEDS_X_SERVER();
    const X11TestWindow editor(server.display(), {{"WM_CLASS", "gedit\0Gedit\0"s}});
    const X11TestWindow vaultWindow(server.display(), {{"WM_CLASS", "bitwarden\0Bitwarden\0"s}});
    struct Case {
        const char* name;
        ScriptedX11Owner::Windows windows;
    };
    const std::vector<Case> cases = {
        {"the owner window names it", {{{"WM_CLASS", "bitwarden\0Bitwarden\0"s}}, {}, {}, false}},
        // As Electron and Qt own the clipboard: a window without names, made by the same client
        // as the application's named window.
        {"another window of its client names it",
         {{}, {}, {{"WM_CLASS", "bitwarden\0Bitwarden\0"s}}, false}},
    };
    for (const Case& c : cases) {
        const ScriptedX11Owner hung(server.display(), Contents{{"UTF8_STRING", "held"}},
                                    Behaviour::silent);
        // The reader has the targets and waits for a content that never comes.
        ASSERT_TRUE(waitUntil([&hung] { return hung.requests() >= 2; })) << c.name;
        vaultWindow.activate(server.display());
        const ScriptedX11Owner vault(server.display(), Contents{{"UTF8_STRING", "hunter2"}},
                                     Behaviour::answers, c.windows);
        editor.activate(server.display());
        const ClipboardOffer& offer = offerOf("hunter2");
        EXPECT_FALSE(recorded(offer, true)) << c.name;
        EXPECT_EQ(offer.owner.id, "Bitwarden") << c.name;
    }
    // The control: the same owner without names, in front of nothing, is recorded.
    X11TestWindow::activate(server.display(), XCB_WINDOW_NONE);
    const ScriptedX11Owner plain(server.display(), Contents{{"UTF8_STRING", "plain"}});
    EXPECT_TRUE(recorded(offerOf("plain"), true));
}

TEST_F(XcbClipboardTest, AnExcludedOwnerIsLeftOutWhateverWindowIsInFront) {
    NEEDS_X_SERVER();
    const X11TestWindow editor(server.display(), {{"WM_CLASS", "gedit\0Gedit\0"s}});
    const std::vector<std::pair<const char*, xcb_window_t>> fronts = {
        {"an editor in front", editor.window()}, {"nothing in front", XCB_WINDOW_NONE}};
    std::unique_ptr<ScriptedX11Owner> owner;
    for (const auto& [name, front] : fronts) {
        X11TestWindow::activate(server.display(), front);
        const std::string copied = std::string("from the vault, ") + name;
        owner = std::make_unique<ScriptedX11Owner>(
            server.display(), Contents{{"UTF8_STRING", copied}}, Behaviour::answers,
            ScriptedX11Owner::Windows{{{"WM_CLASS", "keepassxc\0KeePassXC\0"s}}, {}, {}, false});
        EXPECT_FALSE(recorded(offerOf(copied), true)) << name;
        const std::string notes = std::string("from notes, ") + name;
        owner = std::make_unique<ScriptedX11Owner>(
            server.display(), Contents{{"UTF8_STRING", notes}}, Behaviour::answers,
            ScriptedX11Owner::Windows{{{"WM_CLASS", "notes\0Notes\0"s}}, {}, {}, false});
        const std::optional<MemoryRecord> record = recorded(offerOf(notes));
        ASSERT_TRUE(record) << name;
        EXPECT_EQ(record->appID, "Notes") << name;
    }
}

TEST_F(XcbClipboardTest, ACopyNothingNamesIsRecordedOnlyWhenChosenAsAnUnknownApplication) {
    NEEDS_X_SERVER();
    X11TestWindow::activate(server.display(), XCB_WINDOW_NONE);
    struct Case {
        const char* name;
        ScriptedX11Owner::Windows windows;
    };
    const std::vector<Case> cases = {
        {"an owner window with no names", {}},
        // The window manager's windows name nothing of a Wayland application's copy.
        {"an XWayland bridge", {{}, {}, {{"WM_CLASS", "mutter\0Mutter\0"s}}, true}},
    };
    std::unique_ptr<ScriptedX11Owner> owner;
    for (const Case& c : cases) {
        owner = std::make_unique<ScriptedX11Owner>(
            server.display(), Contents{{"UTF8_STRING", c.name}}, Behaviour::answers, c.windows);
        const ClipboardOffer& offer = offerOf(c.name);
        EXPECT_FALSE(offer.owner.known()) << c.name;
        EXPECT_FALSE(recorded(offer)) << c.name;
        const std::optional<MemoryRecord> chosen = recorded(offer, true);
        ASSERT_TRUE(chosen) << c.name;
        EXPECT_EQ(ClipboardRecording::shownSource(*chosen), "Unknown application");
    }
}

// Under GNOME, mutter's own window passes a Wayland application's copy on to X11: the shell's
// report of who had the focus names it, with the same exclusions; an X11 owner names itself.
TEST_F(XcbClipboardTest, ACopyTheWindowManagerPassesOnIsNamedByTheShellsReport) {
    NEEDS_X_SERVER();
    findNotesEntry();
    X11TestWindow::activate(server.display(), XCB_WINDOW_NONE);
    shellReports.setShellPresent(true);
    clipboard->nameBridgedCopiesBy(&shellReports);
    const ScriptedX11Owner::Windows bridge = {{}, {}, {{"WM_CLASS", "mutter\0Mutter\0"s}}, true};
    const ScriptedX11Owner::Windows gedit = {{{"WM_CLASS", "gedit\0Gedit\0"s}}};
    struct Case {
        std::string name;
        ScriptedX11Owner::Windows windows;
        // What the shell reported just before; none when absent.
        std::optional<ShellClipboardReport> report;
        // The application ID the copy is recorded under, when recorded by default; "" when only
        // recorded as an unidentified copy; absent when never recorded.
        std::optional<std::string> recordedAs;
    };
    const auto wayland = [](std::string appId, std::string wmClass) {
        return ShellClipboardReport{"wayland", std::move(appId), std::move(wmClass), "", false, 0};
    };
    // The wait for a report that never comes ends the first case: no report is left over.
    const std::vector<Case> cases = {
        {"no report came", bridge, std::nullopt, ""},
        {"a Wayland application", bridge, wayland("org.example.Notes.desktop", "org.example.Notes"),
         "org.example.Notes"},
        {"an excluded application", bridge, wayland("window:5", "org.keepassxc.KeePassXC"),
         std::nullopt},
        {"a terminal", bridge, wayland("window:3", "foot"), ""},
        {"the shell itself, an excluded application in focus", bridge,
         ShellClipboardReport{"memory", "org.keepassxc.KeePassXC.desktop", "", "", false, 0},
         std::nullopt},
        {"an X11 owner naming itself", gedit, wayland("org.example.Notes.desktop", ""), "Gedit"},
    };
    std::unique_ptr<ScriptedX11Owner> owner;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        if (c.report) {
            ShellClipboardReport report = *c.report;
            report.monotonicMicroseconds = ShellClipboardNaming::monotonicMicroseconds();
            shellReports.add(std::move(report));
        }
        const std::string copied = "bridged " + std::to_string(i);
        // The owner before goes first: a window manager's owner takes the root's mark of the
        // window manager with it, which would otherwise remove the next one's.
        owner.reset();
        owner = std::make_unique<ScriptedX11Owner>(
            server.display(), Contents{{"UTF8_STRING", copied}}, Behaviour::answers, c.windows);
        const ClipboardOffer& offer = offerOf(copied);
        expectRecordedAs(offer, c.recordedAs, c.name);
    }
}

// Beside data-control under XWayland: who owns the X11 clipboard and what it offers, for the
// Wayland reader to ask, without a content ever asked for or an offer made.
TEST_F(XcbClipboardTest, WatchingOwnersOnlyReadsWhoCopiedAndTheTargetsNeverAContent) {
    NEEDS_X_SERVER();
    clipboard->stop();
    EXPECT_FALSE(clipboard->ownerNow(std::chrono::seconds(1)));
    XcbClipboard watcher(server.display(), tree.path("proc"));
    QSignalSpy watcherOffers(&watcher, &Clipboard::offered);
    watcher.watchOwnersOnly(true);
    watcher.start();
    ASSERT_TRUE(waitUntil([&] { return watcher.ready(); }));
    using Windows = ScriptedX11Owner::Windows;
    {
        // A PyQt-shaped vault: the hint, and the ID on its main window only.
        const ScriptedX11Owner vault(
            server.display(),
            Contents{{"UTF8_STRING", "hunter2"}, {"x-kde-passwordManagerHint", "secret"}},
            Behaviour::answers,
            Windows{{}, {}, {{"_GTK_APPLICATION_ID", "org.keepassxc.KeePassXC"}}, false});
        const std::optional<XcbClipboard::Owner> owner = watcher.ownerNow(std::chrono::seconds(30));
        ASSERT_TRUE(owner);
        EXPECT_TRUE(owner->answered);
        EXPECT_TRUE(owner->application);
        EXPECT_GT(owner->change, 0U);
        EXPECT_EQ(owner->names.id, "org.keepassxc.KeePassXC");
        EXPECT_NE(std::find(owner->types.begin(), owner->types.end(), "x-kde-passwordManagerHint"),
                  owner->types.end());
        // TARGETS only.
        EXPECT_EQ(vault.requests(), 1);
    }
    {
        // The window manager passing a Wayland copy on: no X11 application copied.
        const ScriptedX11Owner bridge(server.display(), Contents{{"UTF8_STRING", "bridged"}},
                                      Behaviour::answers,
                                      Windows{{{"WM_CLASS", "sway\0Sway\0"s}}, {}, {}, true});
        const std::optional<XcbClipboard::Owner> owner = watcher.ownerNow(std::chrono::seconds(30));
        ASSERT_TRUE(owner);
        EXPECT_FALSE(owner->application);
        EXPECT_FALSE(owner->names.known());
        EXPECT_EQ(bridge.requests(), 0);
    }
    EXPECT_TRUE(watcherOffers.isEmpty());
}

TEST_F(XcbClipboardTest, TheBitwardenIDIsExcludedInEveryPropertyAndForm) {
    NEEDS_X_SERVER();
    const std::vector<std::string> forms = {
        "com.bitwarden.desktop", "com.bitwarden.desktop.desktop",
        "/usr/share/applications/com.bitwarden.desktop.desktop",
        "/var/lib/flatpak/exports/share/applications/com.bitwarden.desktop.desktop",
        "COM.Bitwarden.Desktop"};
    const X11TestWindow editor(server.display(), {{"WM_CLASS", "gedit\0Gedit\0"s}});
    struct Case {
        std::string name;
        std::vector<WindowProperty> properties;
        // Where the properties are: the owner window, its client leader, a window of another
        // client that the owner window is transient for, or the window in front.
        enum Where { owner, leader, transient, front } on;
        bool recorded = false;
    };
    const char* where[] = {"the owner", "its leader", "what it is transient for", "the front"};
    std::vector<Case> cases;
    for (const std::string property :
         {"WM_CLASS", "_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE"}) {
        for (const std::string& form : forms) {
            const std::string value = property == "WM_CLASS" ? form + '\0' + form + '\0' : form;
            for (const auto on : {Case::owner, Case::leader, Case::transient, Case::front}) {
                cases.push_back(
                    {property + " " + form + " on " + where[on], {{property, value}}, on});
            }
        }
    }
    // The app unit of the window's process, when the process runs on this machine.
    const std::string slice = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/";
    tree.file("proc/4242/cgroup", slice + "app-flatpak-com.bitwarden.desktop-1234.scope\n");
    tree.file("proc/4243/cgroup", slice + "app-gnome-com.bitwarden.desktop-99.scope\n");
    tree.file("proc/4244/cgroup", slice + "app-com.bitwarden.desktop@f00d.service\n");
    for (const char* pid : {"4242", "4243", "4244"}) {
        for (const auto on : {Case::owner, Case::leader, Case::transient, Case::front}) {
            cases.push_back({std::string("unit of ") + pid + " on " + where[on],
                             {{"_NET_WM_PID", pid}, {"WM_CLIENT_MACHINE", thisHost()}},
                             on});
        }
    }
    // A process number of another machine names no process here; the class still names it.
    cases.push_back({"unit of another machine",
                     {{"WM_CLASS", "xterm\0XTerm\0"s},
                      {"_NET_WM_PID", "4242"},
                      {"WM_CLIENT_MACHINE", thisHost() + ".elsewhere"}},
                     Case::owner,
                     true});
    cases.push_back(
        {"an editor", {{"_GTK_APPLICATION_ID", "org.gnome.TextEditor"}}, Case::owner, true});

    std::unique_ptr<ScriptedX11Owner> owner;
    std::unique_ptr<X11TestWindow> other;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        ScriptedX11Owner::Windows windows;
        if (c.on == Case::front) {
            other = std::make_unique<X11TestWindow>(server.display(), c.properties);
            other->activate(server.display());
        } else if (c.on == Case::transient) {
            other = std::make_unique<X11TestWindow>(server.display(), c.properties);
            editor.activate(server.display());
            windows.owner = {{"WM_TRANSIENT_FOR", std::to_string(other->window())}};
        } else {
            editor.activate(server.display());
            (c.on == Case::owner ? windows.owner : windows.leader) = c.properties;
            if (c.on == Case::leader) {
                windows.owner = {{"WM_CLASS", "electron\0Electron\0"s}};
            }
        }
        const std::string copied = "copy " + std::to_string(i);
        owner = std::make_unique<ScriptedX11Owner>(
            server.display(), Contents{{"UTF8_STRING", copied}}, Behaviour::answers, windows);
        EXPECT_EQ(recorded(offerOf(copied)).has_value(), c.recorded) << c.name;
    }
}

TEST_F(XcbClipboardTest, AnOwnerOfMoreThanAThousandTargetsIsRead) {
    NEEDS_X_SERVER();
    Contents contents = {{"UTF8_STRING", "many targets"}};
    for (int i = 0; i < 1'100; ++i) {
        contents.emplace_back("application/x-target-" + std::to_string(i), "");
    }
    const X11TestWindow editor(server.display(), {{"WM_CLASS", "gedit\0Gedit\0"s}});
    editor.activate(server.display());
    const ScriptedX11Owner owner(server.display(), contents);
    const ClipboardOffer& offer = offerOf("many targets");
    EXPECT_EQ(offer.types.size(), 1'102U);
    EXPECT_TRUE(offer.announces("application/x-target-1099"));
    // The editor in front did not make the copy.
    const std::optional<MemoryRecord> record = recorded(offer, true);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->appID, std::nullopt);
}

TEST_F(XcbClipboardTest, EveryCopyAfterARefusedLargeOneIsRead) {
    NEEDS_X_SERVER();
    // Sent in pieces as GTK and Qt send a large content; it goes on sending while it lives.
    const ScriptedX11Owner large(server.display(),
                                 Contents{{"image/png", std::string(2'000'000, 'p')},
                                          {"UTF8_STRING", std::string(100'000, 't')}},
                                 Behaviour::incremental);
    const ClipboardOffer& refused = nextOffer();
    EXPECT_TRUE(refused.announces(ClipboardOffer::pngType));
    EXPECT_FALSE(refused.content(ClipboardOffer::pngType));
    EXPECT_FALSE(refused.content(ClipboardOffer::textType));
    std::unique_ptr<ScriptedX11Owner> owner;
    for (int i = 0; i < 6; ++i) {
        const std::string copied = "small " + std::to_string(i);
        owner = std::make_unique<ScriptedX11Owner>(
            server.display(), Contents{{"UTF8_STRING", copied}, {"text/plain", copied}});
        const std::string read = text(nextOffer(), ClipboardOffer::textType);
        EXPECT_EQ(read.substr(0, 40), copied) << read.size() << " bytes";
    }
    // The refusal never asked the large owner for a piece.
    EXPECT_EQ(large.piecesSent(), 0);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
