#include "app/platform/XcbClipboard.h"

#include "core/memory/ClipboardOffer.h"
#include "support/ScriptedX11Owner.h"

#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMetaObject>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace kestrune::testing {
namespace {

// What a reader of another program gets for one target of the CLIPBOARD selection: the type of
// the reply and its bytes, or "(refused)".
struct Reply {
    std::string type;
    std::string bytes;
};

// Asks the CLIPBOARD's owner for `target` as xclip, xsel or a terminal would, on a connection of
// its own; the owner answers from the event loop of this process, which runs meanwhile.
Reply request(const std::string& target) {
    Reply reply{"(refused)", {}};
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const auto atom = [connection](const std::string& name) {
        return internAtom(connection, name);
    };
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const xcb_atom_t property = atom("READ_BACK");
    xcb_convert_selection(connection, window, atom("CLIPBOARD"), atom(target), property,
                          XCB_CURRENT_TIME);
    xcb_flush(connection);
    // The limit only guards against a hang.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool answered = false;
    while (!answered && std::chrono::steady_clock::now() < end) {
        pollfd fd = {xcb_get_file_descriptor(connection), POLLIN, 0};
        ::poll(&fd, 1, 1000);
        while (auto* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
                answered = true;
                const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
                if (notify->property != XCB_ATOM_NONE) {
                    auto* value = xcb_get_property_reply(
                        connection,
                        xcb_get_property(connection, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY,
                                         0, 1 << 16),
                        nullptr);
                    auto* name = xcb_get_atom_name_reply(
                        connection, xcb_get_atom_name(connection, value->type), nullptr);
                    reply.type.assign(
                        xcb_get_atom_name_name(name),
                        static_cast<std::size_t>(xcb_get_atom_name_name_length(name)));
                    reply.bytes.assign(
                        static_cast<const char*>(xcb_get_property_value(value)),
                        static_cast<std::size_t>(xcb_get_property_value_length(value)));
                    std::free(name);
                    std::free(value);
                }
            }
            std::free(event);
        }
    }
    xcb_disconnect(connection);
    return reply;
}

// Runs the event loop while another thread asks for `target`.
Reply readBack(const std::string& target) {
    Reply reply;
    QEventLoop loop;
    std::thread reader([&reply, &loop, target] {
        reply = request(target);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    reader.join();
    return reply;
}

TEST(ClipboardX11, CopiedBackTextReadsUnderEveryTargetInItsEncoding) {
    XcbClipboard clipboard;
    ASSERT_FALSE(clipboard.unavailable());
    const std::string text = "caf\xc3\xa9 \xe2\x9c\x93";
    struct Case {
        std::vector<std::pair<std::string, Bytes>> written;
        std::string target;
        Reply expected;
    };
    const std::vector<std::pair<std::string, Bytes>> plain = {
        {std::string(ClipboardOffer::textType), bytesOf(text)}};
    const std::vector<std::pair<std::string, Bytes>> rich = {
        {std::string(ClipboardOffer::rtfType), bytesOf("{\\rtf1 caf\\'e9}")},
        {std::string(ClipboardOffer::textType), bytesOf(text)}};
    const std::vector<std::pair<std::string, Bytes>> file = {
        {std::string(ClipboardOffer::uriListType), bytesOf("file:///tmp/caf%C3%A9\r\n")},
        {std::string(ClipboardOffer::copiedFilesType), bytesOf("copy\nfile:///tmp/caf%C3%A9")},
        {std::string(ClipboardOffer::textType), bytesOf("file:///tmp/caf%C3%A9")}};
    const std::vector<Case> cases = {
        // xclip -o, xsel -ob, terminals and Qt's text editors.
        {plain, "UTF8_STRING", {"UTF8_STRING", text}},
        // ICCCM's STRING and TEXT are Latin-1; what Latin-1 lacks becomes "?".
        {plain, "STRING", {"STRING", "caf\xe9 ?"}},
        {plain, "TEXT", {"TEXT", "caf\xe9 ?"}},
        {plain, "text/plain", {"text/plain", text}},
        {plain, "text/plain;charset=utf-8", {"text/plain;charset=utf-8", text}},
        {rich, "UTF8_STRING", {"UTF8_STRING", text}},
        {rich, "text/rtf", {"text/rtf", "{\\rtf1 caf\\'e9}"}},
        {file, "UTF8_STRING", {"UTF8_STRING", "file:///tmp/caf%C3%A9"}},
        {file,
         "x-special/gnome-copied-files",
         {"x-special/gnome-copied-files", "copy\nfile:///tmp/caf%C3%A9"}},
    };
    for (const Case& c : cases) {
        clipboard.write(c.written);
        const Reply reply = readBack(c.target);
        EXPECT_EQ(reply.type, c.expected.type) << c.target;
        EXPECT_EQ(reply.bytes, c.expected.bytes) << c.target;
    }
}

// A real Qt program as the clipboard's owner: Qt owns it through a window of its own with no
// names, made by the same X client as the program's named windows, which name the copy.
TEST(ClipboardX11, AQtProgramsCopyIsNamedByItsOwnWindows) {
    XcbClipboard reader;
    std::vector<ClipboardOffer> offers;
    QObject::connect(&reader, &Clipboard::offered,
                     [&offers](const ClipboardOffer& offer) { offers.push_back(offer); });
    reader.start();
    ASSERT_TRUE(QTest::qWaitFor([&reader] { return reader.ready(); }, 60'000));
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QGuiApplication::clipboard()->setText(QStringLiteral("copied in Qt"));
    const auto copied = [&offers] {
        return !offers.empty() && offers.back().content(ClipboardOffer::textType) != nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor(copied, 60'000));
    const ClipboardOffer& offer = offers.back();
    ASSERT_TRUE(offer.owner.known());
    std::vector<std::string> names = offer.owner.aliases;
    names.push_back(*offer.owner.id);
    EXPECT_NE(std::find(names.begin(), names.end(), "kestrune_x11_tests"), names.end())
        << *offer.owner.id;
}

} // namespace
} // namespace kestrune::testing
