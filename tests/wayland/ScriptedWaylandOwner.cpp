/*
 * Claims the clipboard through data-control and serves paste requests, working on libwayland
 * proxies directly. The constructor starts a thread on which run() connects, finds the globals it
 * needs, offers the types, takes the selection and then polls until told to stop. Paste requests
 * reach sourceEvent() from that loop, and answer() writes the content on the same thread. The
 * test's thread shares the atomic flags with it and uses the eventfd to end the poll.
 */
#include "ScriptedWaylandOwner.h"

#include "app/platform/WaylandProtocols.h"

#include <wayland-client.h>

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstring>

namespace kestrune::testing {

namespace {

namespace Message = WaylandProtocols::DataControlMessage;

// Registry names of the globals run() needs; 0 means not announced, and either one missing makes
// the owner fail.
struct Found {
    std::uint32_t manager = 0;
    std::uint32_t seat = 0;
};

// Runs during run()'s first roundtrip. With several seats the first is kept: names 5 then 9 leave
// 5.
void global(void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t) {
    auto* found = static_cast<Found*>(data);
    if (std::strcmp(interface, "zwlr_data_control_manager_v1") == 0) {
        found->manager = name;
    } else if (std::strcmp(interface, "wl_seat") == 0 && found->seat == 0) {
        found->seat = name;
    }
}

void globalRemoved(void*, wl_registry*, std::uint32_t) {}

// The owner reads nothing: each offer the compositor makes it goes once it has been announced
// as a selection (an offer destroyed before would be unknown to that event).
int deviceEvent(const void*, void*, std::uint32_t opcode, const wl_message*,
                wl_argument* arguments) {
    // A null offer means the selection was cleared, so there is nothing to destroy.
    if ((opcode == Message::selection || opcode == Message::primarySelection) &&
        arguments[0].o != nullptr) {
        auto* offer = static_cast<wl_proxy*>(static_cast<void*>(arguments[0].o));
        wl_proxy_marshal_flags(offer, Message::offerDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
    }
    return 0;
}

} // namespace

ScriptedWaylandOwner::ScriptedWaylandOwner(std::string socket,
                                           std::vector<std::pair<std::string, std::string>> contents,
                                           Behaviour behaviour)
    : socket_(std::move(socket)), contents_(std::move(contents)), behaviour_(behaviour) {
    // Created before the thread, which polls it.
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { run(); });
}

ScriptedWaylandOwner::~ScriptedWaylandOwner() {
    // Set before the write, so the woken loop sees it. The eventfd is never read and stays
    // readable, so a wake that comes before the poll is not lost.
    stopping_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
    thread_.join();
    ::close(wakeFd_);
}

void ScriptedWaylandOwner::run() {
    // With SIGPIPE blocked, writing to a pipe whose reader has gone returns an error, which ends
    // the loops in answer(), instead of killing the process.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    wl_display* display = wl_display_connect(socket_.c_str());
    if (display == nullptr) {
        failed_ = true;
        return;
    }
    wl_registry* registry = wl_display_get_registry(display);
    Found found;
    static const wl_registry_listener listener = {&global, &globalRemoved};
    wl_registry_add_listener(registry, &listener, &found);
    wl_display_roundtrip(display);
    if (found.manager == 0 || found.seat == 0) {
        failed_ = true;
        wl_registry_destroy(registry);
        wl_display_disconnect(display);
        return;
    }
    const WaylandProtocols::DataControl& protocol = WaylandProtocols::wlrDataControl;
    auto* manager =
        static_cast<wl_proxy*>(wl_registry_bind(registry, found.manager, protocol.manager, 2));
    auto* seat = static_cast<wl_proxy*>(wl_registry_bind(registry, found.seat, &wl_seat_interface, 1));
    // The null argument holds the place of the new object's id, which libwayland fills in.
    wl_proxy* device = wl_proxy_marshal_flags(manager, Message::getDataDevice, protocol.device, 2,
                                              0, nullptr, seat);
    wl_proxy_add_dispatcher(device, &deviceEvent, nullptr, nullptr);
    wl_proxy* source =
        wl_proxy_marshal_flags(manager, Message::createDataSource, protocol.source, 2, 0, nullptr);
    wl_proxy_add_dispatcher(source, &ScriptedWaylandOwner::sourceEvent, nullptr, this);
    // The protocol allows offers only before the source becomes the selection.
    for (const auto& [type, content] : contents_) {
        wl_proxy_marshal_flags(source, Message::sourceOffer, nullptr, 1, 0, type.c_str());
    }
    wl_proxy_marshal_flags(device, Message::setSelection, nullptr, 2, 0, source);
    if (wl_display_roundtrip(display) >= 0) {
        owns_ = true;
    }
    while (!stopping_) {
        // Requests are only buffered until flushed; polling first could wait for replies to
        // requests never sent.
        wl_display_flush(display);
        pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        ::poll(fds, 2, -1);
        if (fds[0].revents != 0 && wl_display_dispatch(display) < 0) {
            break;
        }
    }
    // Kept open until here so that a silent owner's readers see no end of file earlier.
    for (const int fd : heldPipes_) {
        ::close(fd);
    }
    wl_proxy_destroy(source);
    wl_proxy_destroy(device);
    wl_proxy_destroy(manager);
    wl_proxy_destroy(seat);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
}

int ScriptedWaylandOwner::sourceEvent(const void*, void* target, std::uint32_t opcode,
                                      const wl_message*, wl_argument* arguments) {
    auto* self = static_cast<ScriptedWaylandOwner*>(
        wl_proxy_get_user_data(static_cast<wl_proxy*>(target)));
    if (opcode == Message::send) {
        self->answer(arguments[0].s, arguments[1].h);
    } else if (opcode == Message::cancelled) {
        self->owns_ = false;
    }
    return 0;
}

// Takes over `fd`. A type not offered, or one with empty content, is closed unwritten, so the
// reader gets an immediate end of file.
void ScriptedWaylandOwner::answer(const std::string& type, int fd) {
    if (behaviour_ == Behaviour::silent) {
        heldPipes_.push_back(fd);
        return;
    }
    if (behaviour_ == Behaviour::endless) {
        const std::string chunk(65'536, 'x');
        while (::write(fd, chunk.data(), chunk.size()) > 0) {
        }
        ::close(fd);
        return;
    }
    for (const auto& [offered, content] : contents_) {
        if (offered == type) {
            // A write may be partial: if 65536 of 100000 bytes go, the next starts there with
            // 34464 left.
            std::size_t written = 0;
            while (written < content.size()) {
                const ssize_t count =
                    ::write(fd, content.data() + written, content.size() - written);
                if (count <= 0) {
                    break;
                }
                written += static_cast<std::size_t>(count);
            }
            break;
        }
    }
    ::close(fd);
}

} // namespace kestrune::testing
