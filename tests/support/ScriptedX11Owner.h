#pragma once

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <poll.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kestrune {

// The atom named `name` on `connection`, made when the server has none yet.
inline xcb_atom_t internAtom(xcb_connection_t* connection, const std::string& name) {
    auto* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
        nullptr);
    const xcb_atom_t value = reply->atom;
    std::free(reply);
    return value;
}

// Waits until the server has handled every request sent before on `connection`.
inline void roundTrip(xcb_connection_t* connection) {
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// One property of a window, as (name, value). The value is written as the desktop writes it:
// WM_CLASS and WM_CLIENT_MACHINE as STRING, _NET_WM_PID as a CARDINAL and WM_CLIENT_LEADER and
// WM_TRANSIENT_FOR as a WINDOW (both given as decimal text), anything else as UTF8_STRING.
using WindowProperty = std::pair<std::string, std::string>;

inline void setWindowProperty(xcb_connection_t* connection, xcb_window_t window,
                              const WindowProperty& property) {
    const auto& [name, value] = property;
    const xcb_atom_t atom = internAtom(connection, name);
    if (name == "_NET_WM_PID" || name == "WM_CLIENT_LEADER" || name == "WM_TRANSIENT_FOR") {
        const std::uint32_t number = static_cast<std::uint32_t>(std::stoul(value));
        const xcb_atom_t type =
            name == "_NET_WM_PID" ? xcb_atom_t(XCB_ATOM_CARDINAL) : xcb_atom_t(XCB_ATOM_WINDOW);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom, type, 32, 1, &number);
        return;
    }
    const xcb_atom_t type = name == "WM_CLASS" || name == "WM_CLIENT_MACHINE"
                                ? xcb_atom_t(XCB_ATOM_STRING)
                                : internAtom(connection, "UTF8_STRING");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom, type, 8,
                        static_cast<std::uint32_t>(value.size()), value.data());
}

// A window of another program with the properties a test gives it, on a connection of its own;
// it lives as long as the object.
class X11TestWindow {
public:
    X11TestWindow(const std::string& display, const std::vector<WindowProperty>& properties) {
        connection_ = xcb_connect(display.c_str(), nullptr);
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen_->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, 0, nullptr);
        for (const WindowProperty& property : properties) {
            setWindowProperty(connection_, window_, property);
        }
        roundTrip(connection_);
    }
    ~X11TestWindow() { xcb_disconnect(connection_); }
    X11TestWindow(const X11TestWindow&) = delete;
    X11TestWindow& operator=(const X11TestWindow&) = delete;

    xcb_window_t window() const { return window_; }

    // As a window manager does: names `window` (none: 0) the active one on the root window.
    static void activate(const std::string& display, xcb_window_t window) {
        xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, screen->root,
                            internAtom(connection, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1,
                            &window);
        roundTrip(connection);
        xcb_disconnect(connection);
    }
    void activate(const std::string& display) const { activate(display, window_); }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    xcb_window_t window_ = 0;
};

// The windows a scripted owner makes, with their properties.
struct ScriptedX11OwnerWindows {
    std::vector<WindowProperty> owner;
    // When not empty, a leader window with these, named in the owner's WM_CLIENT_LEADER.
    std::vector<WindowProperty> leader;
    // When not empty, another window of the same connection with these, named by nothing.
    std::vector<WindowProperty> other;
    // Whether the connection plays the window manager: the root's _NET_SUPPORTING_WM_CHECK
    // names a window of its own, as an XWayland bridge's window manager does.
    bool manager = false;
    // When not empty, a window of the same connection with these, named in the owner's
    // WM_TRANSIENT_FOR.
    std::vector<WindowProperty> transientFor;
    // Windows without names the connection makes before `other`, as a client with many has.
    std::size_t unnamed = 0;
};

// An owner of the X11 CLIPBOARD selection that a test scripts, on a connection and thread of its
// own: it offers given targets and answers each request at once, never (slow), with an INCR
// announcement of a huge size it never sends, by going away, or by sending each content in
// pieces as real owners send a large one (INCR: a piece each time the reader deletes the
// property). Its window carries the properties given; the other windows its connection makes carry
// theirs: a client leader, a window it is transient for, other top-level windows, a window
// manager's check window. The
// selection is taken once the constructor returns.
class ScriptedX11Owner {
public:
    enum class Behaviour { answers, silent, huge, vanishes, incremental };

    using Windows = ScriptedX11OwnerWindows;

    ScriptedX11Owner(const std::string& display,
                     std::vector<std::pair<std::string, std::string>> contents,
                     Behaviour behaviour = Behaviour::answers, Windows windows = {})
        : contents_(std::move(contents)), behaviour_(behaviour) {
        connection_ = xcb_connect(display.c_str(), nullptr);
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = makeWindow(windows.owner);
        if (!windows.leader.empty()) {
            const xcb_window_t leader = makeWindow(windows.leader);
            setWindowProperty(connection_, window_, {"WM_CLIENT_LEADER", std::to_string(leader)});
        }
        if (!windows.transientFor.empty()) {
            const xcb_window_t parent = makeWindow(windows.transientFor);
            setWindowProperty(connection_, window_, {"WM_TRANSIENT_FOR", std::to_string(parent)});
        }
        for (std::size_t i = 0; i < windows.unnamed; ++i) {
            makeWindow({});
        }
        if (!windows.other.empty()) {
            makeWindow(windows.other);
        }
        if (windows.manager) {
            const xcb_window_t check = makeWindow({});
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, screen_->root,
                                internAtom(connection_, "_NET_SUPPORTING_WM_CHECK"),
                                XCB_ATOM_WINDOW, 32, 1, &check);
            manager_ = true;
        }
        clipboard_ = internAtom(connection_, "CLIPBOARD");
        targets_ = internAtom(connection_, "TARGETS");
        incr_ = internAtom(connection_, "INCR");
        // Asked all at once: an owner may offer a thousand targets.
        std::vector<xcb_intern_atom_cookie_t> cookies;
        for (const auto& [type, content] : contents_) {
            cookies.push_back(xcb_intern_atom(
                connection_, 0, static_cast<std::uint16_t>(type.size()), type.c_str()));
        }
        for (const xcb_intern_atom_cookie_t cookie : cookies) {
            auto* reply = xcb_intern_atom_reply(connection_, cookie, nullptr);
            types_.push_back(reply->atom);
            std::free(reply);
        }
        xcb_set_selection_owner(connection_, window_, clipboard_, XCB_CURRENT_TIME);
        roundTrip(connection_);
        thread_ = std::thread([this] { serve(); });
    }

    ~ScriptedX11Owner() {
        stopping_ = true;
        thread_.join();
        if (manager_) {
            xcb_delete_property(connection_, screen_->root,
                                internAtom(connection_, "_NET_SUPPORTING_WM_CHECK"));
            roundTrip(connection_);
        }
        xcb_disconnect(connection_);
    }
    ScriptedX11Owner(const ScriptedX11Owner&) = delete;
    ScriptedX11Owner& operator=(const ScriptedX11Owner&) = delete;

    int requests() const { return requests_; }
    // Pieces of INCR transfers written so far, the closing empty ones included.
    int piecesSent() const { return pieces_; }
    xcb_window_t window() const { return window_; }

    static constexpr std::size_t pieceBytes = 65'536;

private:
    xcb_window_t makeWindow(const std::vector<WindowProperty>& properties) {
        const xcb_window_t window = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen_->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, 0, nullptr);
        for (const WindowProperty& property : properties) {
            setWindowProperty(connection_, window, property);
        }
        return window;
    }

    void serve() {
        while (!stopping_) {
            pollfd fd = {xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&fd, 1, 50);
            while (auto* event = xcb_poll_for_event(connection_)) {
                const int type = event->response_type & 0x7f;
                if (type == XCB_SELECTION_REQUEST) {
                    answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
                } else if (type == XCB_PROPERTY_NOTIFY) {
                    sendPiece(*reinterpret_cast<xcb_property_notify_event_t*>(event));
                }
                std::free(event);
            }
        }
    }

    void answer(const xcb_selection_request_event_t& request) {
        ++requests_;
        if (behaviour_ == Behaviour::vanishes && request.target != targets_) {
            xcb_destroy_window(connection_, window_);
            xcb_flush(connection_);
            return;
        }
        if (behaviour_ == Behaviour::silent && request.target != targets_) {
            return;
        }
        xcb_atom_t property = request.property;
        if (request.target == targets_) {
            std::vector<xcb_atom_t> atoms = {targets_};
            atoms.insert(atoms.end(), types_.begin(), types_.end());
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(atoms.size()),
                                atoms.data());
        } else if (behaviour_ == Behaviour::huge) {
            const std::uint32_t size = 50'000'000;
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                incr_, 32, 1, &size);
        } else {
            property = XCB_ATOM_NONE;
            for (std::size_t i = 0; i < contents_.size(); ++i) {
                if (types_[i] != request.target) {
                    continue;
                }
                property = request.property;
                const std::string& content = contents_[i].second;
                if (behaviour_ == Behaviour::incremental) {
                    startTransfer(request, content);
                } else {
                    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor,
                                        property, request.target, 8,
                                        static_cast<std::uint32_t>(content.size()), content.data());
                }
            }
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        xcb_send_event(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(connection_);
    }

    // ICCCM's INCR: the size first; each deletion of the property by the reader asks for the next
    // piece, and an empty piece ends the transfer.
    void startTransfer(const xcb_selection_request_event_t& request, const std::string& content) {
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection_, request.requestor, XCB_CW_EVENT_MASK, &mask);
        const auto size = static_cast<std::uint32_t>(content.size());
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                            incr_, 32, 1, &size);
        transfers_[{request.requestor, request.property}] = {&content, 0, request.target};
    }

    void sendPiece(const xcb_property_notify_event_t& notify) {
        const auto found = transfers_.find({notify.window, notify.atom});
        if (notify.state != XCB_PROPERTY_DELETE || found == transfers_.end()) {
            return;
        }
        Transfer& transfer = found->second;
        const std::size_t length = std::min(pieceBytes, transfer.content->size() - transfer.sent);
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, notify.window, notify.atom,
                            transfer.type, 8, static_cast<std::uint32_t>(length),
                            transfer.content->data() + transfer.sent);
        transfer.sent += length;
        ++pieces_;
        if (length == 0) {
            transfers_.erase(found);
        }
        xcb_flush(connection_);
    }

    struct Transfer {
        const std::string* content;
        std::size_t sent;
        xcb_atom_t type;
    };

    std::vector<std::pair<std::string, std::string>> contents_;
    std::vector<xcb_atom_t> types_;
    Behaviour behaviour_;
    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_atom_t clipboard_ = 0;
    xcb_atom_t targets_ = 0;
    xcb_atom_t incr_ = 0;
    bool manager_ = false;
    std::map<std::pair<xcb_window_t, xcb_atom_t>, Transfer> transfers_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::atomic<int> pieces_{0};
    std::thread thread_;
};

} // namespace kestrune
