#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <poll.h>
#include <string>
#include <thread>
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

// An owner of the X11 CLIPBOARD selection that a test scripts, on a connection and thread of its
// own: it offers given targets and answers each request at once, never (slow), with an INCR
// announcement of a huge size, or by going away.
class ScriptedX11Owner {
public:
    enum class Behaviour { answers, silent, huge, vanishes };

    ScriptedX11Owner(const std::string& display,
                     std::vector<std::pair<std::string, std::string>> contents,
                     Behaviour behaviour = Behaviour::answers)
        : contents_(std::move(contents)), behaviour_(behaviour) {
        connection_ = xcb_connect(display.c_str(), nullptr);
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen_->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, 0, nullptr);
        clipboard_ = atom("CLIPBOARD");
        targets_ = atom("TARGETS");
        xcb_set_selection_owner(connection_, window_, clipboard_, XCB_CURRENT_TIME);
        xcb_flush(connection_);
        thread_ = std::thread([this] { serve(); });
    }

    ~ScriptedX11Owner() {
        stopping_ = true;
        thread_.join();
        xcb_disconnect(connection_);
    }

    int requests() const { return requests_; }

private:
    xcb_atom_t atom(const std::string& name) { return internAtom(connection_, name); }

    void serve() {
        while (!stopping_) {
            pollfd fd = {xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&fd, 1, 50);
            while (auto* event = xcb_poll_for_event(connection_)) {
                if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
                    answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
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
            for (const auto& [type, content] : contents_) {
                atoms.push_back(atom(type));
            }
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(atoms.size()),
                                atoms.data());
        } else if (behaviour_ == Behaviour::huge) {
            const std::uint32_t size = 50'000'000;
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                atom("INCR"), 32, 1, &size);
        } else {
            property = XCB_ATOM_NONE;
            for (const auto& [type, content] : contents_) {
                if (atom(type) == request.target) {
                    property = request.property;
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

    std::vector<std::pair<std::string, std::string>> contents_;
    Behaviour behaviour_;
    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_atom_t clipboard_ = 0;
    xcb_atom_t targets_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

} // namespace kestrune
