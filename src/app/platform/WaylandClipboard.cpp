/*
 * Reads and writes the Wayland clipboard through a compositor's data-control protocol, on a thread
 * and a connection of its own. That thread lists the globals, binds the manager and the seat, then
 * loops: it drops old offers, places a pending write, reads an announced selection, and otherwise
 * waits in pump(). Events dispatched there update the maps of offers, sources and toplevels, which
 * belong to that thread alone; the public methods reach it through atomics, a mutex and an
 * eventfd. Results return to the owner as queued signals. The thread starts with the object, while
 * start() and stop() only switch reading on and off.
 */
#include "app/platform/WaylandClipboard.h"

#include "app/platform/ApplicationEntryNames.h"
#include "app/platform/WaylandProtocols.h"
#include "app/platform/XcbClipboard.h"
#include "core/memory/ApplicationUnit.h"
#include "core/memory/ClipboardOffer.h"
#include "core/platform/DesktopSession.h"

#include <QPointer>

#include <wayland-client.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace kestrune {

namespace {

using SteadyClock = std::chrono::steady_clock;
namespace Message = WaylandProtocols::DataControlMessage;
namespace Toplevel = WaylandProtocols::ToplevelMessage;

// As many types as the X11 reader takes from a TARGETS list.
constexpr std::size_t maxTypes = XcbClipboard::maxTargetsBytes / 4;
// The most one read() takes from an owner's pipe. The buffer sits on the reader thread's stack, so
// raising this costs stack space.
constexpr std::size_t pipeChunk = 65'536;

// A libwayland proxy begins with its wl_object, so the object pointers in event arguments and
// dispatcher targets can be used as proxies.
wl_proxy* proxyOf(void* object) {
    return static_cast<wl_proxy*>(object);
}

// What the pump saw: compositor events, the awaited pipe ready, the deadline, or the end.
enum class Pumped { events, ready, timedOut, failed };

} // namespace

// Owns the connection and its thread. Public methods are called from other threads and touch only
// atomics or fields guarded by mutex_; the private ones, apart from wake(), run on the reader
// thread.
class WaylandClipboard::Reader {
public:
    Reader(WaylandClipboard& owner, std::string connection_)
        : owner_(&owner), display_(std::move(connection_)) {
        // The thread starts last, in the body, when the eventfd and every member initializer are
        // in place for run() to use.
        wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        thread_ = std::thread([this] { run(); });
    }

    ~Reader() {
        // The flag is set before the wake-up, so a thread roused from poll() finds it. The eventfd
        // is closed only after the join, since the thread polls it to the end.
        stopping_ = true;
        wake();
        thread_.join();
        ::close(wakeFd_);
    }

    void setWatching(bool watching) { watching_ = watching; }

    void setX11Owners(std::function<std::optional<XcbClipboard::Owner>()> owners) {
        const std::lock_guard lock(mutex_);
        x11Owners_ = std::move(owners);
    }
    std::uint64_t change() const { return change_; }
    // ready_ is never cleared, so a connection that worked and then ended is told apart by ended_.
    bool ready() const { return ready_ && !ended_; }
    bool ended() const { return ended_; }

    // None means the globals are not known yet; an empty set means that the connection could not
    // be made.
    std::optional<std::set<std::string, std::less<>>> globals() const {
        const std::lock_guard lock(mutex_);
        return globals_;
    }

    std::optional<std::string> focusedAppID() const {
        const std::lock_guard lock(mutex_);
        return focused_;
    }

    void write(std::vector<std::pair<std::string, Bytes>> contents) {
        {
            const std::lock_guard lock(mutex_);
            // Only the newest write matters: an older one would be replaced at once.
            pendingWrite_ = std::move(contents);
        }
        // Without this the write would wait for the next compositor event, because the loop
        // otherwise sleeps in poll() with no timeout.
        wake();
    }

private:
    struct OfferState {
        std::vector<std::string> types;
    };
    // Title-bar state arrives in pieces: the pending fields collect them, and the `done` event
    // copies them over together, so focus is never judged from half an update.
    struct ToplevelState {
        std::string appID;
        std::string pendingAppID;
        bool activated = false;
        bool pendingActivated = false;
    };
    // A change of the selection, with the application in front when it was announced.
    struct Announcement {
        // The value of change_ for this selection. A read compares the two to learn whether a
        // newer selection has come in meanwhile.
        std::uint64_t number = 0;
        wl_proxy* offer = nullptr;
        ApplicationNames active;
    };
    struct Global {
        std::uint32_t name;
        std::string interface;
        std::uint32_t version;
    };

    void wake() {
        const std::uint64_t one = 1;
        // The eventfd keeps a count, so a wake sent before the thread reaches poll() is not lost:
        // poll() returns at once. Three wakes in a row are cleared by one read.
        [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
    }

    void run() {
        // A reader that closes its pipe early costs the write, never the program.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        // Blocked for this thread alone; a write to a closed pipe then fails with EPIPE, which
        // serve() handles as an ordinary error.
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        connection_ = wl_display_connect(display_.empty() ? nullptr : display_.c_str());
        if (connection_ == nullptr) {
            // An empty set rather than none tells the owner that the answer is known. ended_ stays
            // false, as there was no connection to lose, and there is nothing to tear down.
            publish(std::set<std::string, std::less<>>{});
            return;
        }
        if (!setUp()) {
            // Only a lost connection counts as ended. Being told to stop, or meeting a compositor
            // without the needed globals, does not.
            ended_ = !stopping_ && !unsupported_;
        } else {
            ready_ = true;
            loop();
        }
        // ended_ is settled before this, because destroy() looks at it to choose between sending a
        // request and freeing the proxy locally.
        tearDown();
        if (ended_) {
            notify();
        }
    }

    bool setUp() {
        registry_ = wl_display_get_registry(connection_);
        // libwayland keeps the pointer to the listener, not a copy, so it has to outlive the
        // registry.
        static const wl_registry_listener listener = {&Reader::global, &Reader::globalRemoved};
        wl_registry_add_listener(registry_, &listener, this);
        if (!roundtrip()) {
            return false;
        }
        std::set<std::string, std::less<>> names;
        // These point into advertised_, which grows when registry events are dispatched. None are
        // dispatched before the last roundtrip(), by which time the pointers are no longer used.
        const Global* wlr = nullptr;
        const Global* ext = nullptr;
        const Global* seat = nullptr;
        const Global* toplevels = nullptr;
        for (const Global& global : advertised_) {
            names.insert(global.interface);
            if (global.interface == DesktopSession::wlrDataControl && wlr == nullptr) {
                wlr = &global;
            } else if (global.interface == DesktopSession::extDataControl && ext == nullptr) {
                ext = &global;
            } else if (global.interface == "wl_seat" && seat == nullptr) {
                seat = &global;
            } else if (global.interface == DesktopSession::wlrToplevels && toplevels == nullptr) {
                toplevels = &global;
            }
        }
        // Published before the support check, so that the owner learns the globals even when the
        // reader gives up below.
        publish(std::move(names));
        // The newer protocol where both are offered; the same messages either way.
        const Global* manager = ext != nullptr ? ext : wlr;
        if (manager == nullptr || seat == nullptr) {
            // Nothing to read: the connection is not kept.
            unsupported_ = true;
            return false;
        }
        protocol_ = ext != nullptr ? &WaylandProtocols::extDataControl
                                   : &WaylandProtocols::wlrDataControl;
        manager_ = bind(*manager, protocol_->manager);
        seat_ = bind(*seat, &wl_seat_interface, 1);
        device_ = wl_proxy_marshal_flags(manager_, Message::getDataDevice, protocol_->device,
                                         wl_proxy_get_version(manager_), 0, nullptr, seat_);
        // The dispatcher is attached before any event is dispatched, so the first selection, sent
        // in answer to the request above, is not missed.
        wl_proxy_add_dispatcher(device_, &Reader::deviceEvent, nullptr, this);
        // Optional: without toplevels the clipboard still works, but focused() finds nothing and
        // copies carry no application from Wayland.
        if (toplevels != nullptr) {
            toplevelManager_ = bind(*toplevels, &WaylandProtocols::toplevelManager);
            wl_proxy_add_dispatcher(toplevelManager_, &Reader::toplevelManagerEvent, nullptr,
                                    this);
        }
        // The toplevels open now and the selection held now.
        return roundtrip();
    }

    wl_proxy* bind(const Global& global, const wl_interface* interface,
                   std::uint32_t most = 0) {
        // Binds the lower of what the compositor offers and what this side knows, as a higher
        // version is a protocol error. A seat offered at version 9 is bound at 1, because `most`
        // is 1; with `most` left at 0 the interface's own version is the cap.
        const std::uint32_t version = std::min<std::uint32_t>(
            global.version, most != 0 ? most : static_cast<std::uint32_t>(interface->version));
        return proxyOf(wl_registry_bind(registry_, global.name, interface, version));
    }

    static void global(void* data, wl_registry*, std::uint32_t name, const char* interface,
                       std::uint32_t version) {
        auto* self = static_cast<Reader*>(data);
        self->advertised_.push_back({name, interface, version});
    }

    // Removal is ignored, but the listener still needs an entry: libwayland aborts on an event
    // whose handler is null.
    static void globalRemoved(void*, wl_registry*, std::uint32_t) {}

    void publish(std::set<std::string, std::less<>> names) {
        {
            const std::lock_guard lock(mutex_);
            globals_ = std::move(names);
        }
        // Sent after the lock is released and the set is in place, so a slot that calls globals()
        // sees the new value.
        notify();
    }

    void notify() {
        // The call is queued to the owner's thread, so the signal is emitted there and not on the
        // reader thread.
        QPointer<WaylandClipboard> owner(owner_);
        QMetaObject::invokeMethod(
            owner_,
            [owner] {
                if (owner) {
                    emit owner->availabilityChanged();
                }
            },
            Qt::QueuedConnection);
    }

    // Waits for the compositor to have handled every request sent so far.
    bool roundtrip() {
        bool done = false;
        wl_callback* callback = wl_display_sync(connection_);
        static const wl_callback_listener listener = {
            [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
        wl_callback_add_listener(callback, &listener, &done);
        bool alive = true;
        while (!done && !stopping_ && alive) {
            // Uses pump() rather than wl_display_roundtrip() so that the eventfd can interrupt the
            // wait when the object is being destroyed.
            alive = pump(-1, std::nullopt) != Pumped::failed;
        }
        // The listener writes to the local `done`, so the callback must go before this function
        // returns, even when the answer never came.
        wl_callback_destroy(callback);
        return done;
    }

    void loop() {
        while (!stopping_) {
            // First in each pass, when no read is under way: readAnnounced() has returned, so no
            // offer in the retired list is in use.
            dropRetired();
            takeWrite();
            if (announced_ && watching_) {
                readAnnounced();
                // Goes round again before sleeping, because the read may have retired offers, and
                // a write may have been queued whose wake-up the read already took from the
                // eventfd.
                continue;
            }
            if (pump(-1, std::nullopt) == Pumped::failed || deviceFinished_) {
                ended_ = !stopping_;
                return;
            }
        }
    }

    // Reads and dispatches what the compositor sent, waiting at most until `end` for it, for the
    // wake-up or for `pipe` to be readable.
    Pumped pump(int pipe, std::optional<SteadyClock::time_point> end) {
        // libwayland refuses to prepare a read while events are queued. They are dispatched first;
        // otherwise poll() could sleep while work is already waiting in memory.
        while (wl_display_prepare_read(connection_) != 0) {
            if (wl_display_dispatch_pending(connection_) < 0) {
                return Pumped::failed;
            }
        }
        // From here every way out must either read the events or cancel the read. EAGAIN means
        // that the socket is full: the rest stays buffered for a later flush.
        if (wl_display_flush(connection_) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(connection_);
            return Pumped::failed;
        }
        int timeout = -1;
        if (end) {
            // A deadline already past becomes 0, not a negative number, which poll() would take as
            // no limit. Less than a millisecond left is also cut to 0 and ends the wait at once.
            timeout = static_cast<int>(std::max<std::int64_t>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(*end - SteadyClock::now())
                       .count()));
        }
        pollfd fds[3] = {{wl_display_get_fd(connection_), POLLIN, 0},
                         {wakeFd_, POLLIN, 0},
                         {pipe, POLLIN, 0}};
        // The third entry counts only when a pipe is awaited; with -1 just the connection and the
        // eventfd are polled.
        const int count = ::poll(fds, pipe >= 0 ? 3 : 2, timeout);
        if (count < 0 && errno != EINTR) {
            wl_display_cancel_read(connection_);
            return Pumped::failed;
        }
        // An error or a hang-up also sets revents, so a lost compositor is noticed here by the
        // failing read instead of being polled for ever.
        if (count > 0 && fds[0].revents != 0) {
            if (wl_display_read_events(connection_) < 0) {
                return Pumped::failed;
            }
        } else {
            wl_display_cancel_read(connection_);
        }
        if (wl_display_dispatch_pending(connection_) < 0) {
            return Pumped::failed;
        }
        if (count > 0 && fds[1].revents != 0) {
            std::uint64_t wakes = 0;
            [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &wakes, sizeof wakes);
        }
        // Tested after the compositor's events were dispatched, so the caller sees a newer
        // selection in change_ before it trusts the pipe. A hang-up counts as ready too: read()
        // then returns 0, the end of the content.
        if (pipe >= 0 && count > 0 && fds[2].revents != 0) {
            return Pumped::ready;
        }
        return count == 0 ? Pumped::timedOut : Pumped::events;
    }

    static int deviceEvent(const void*, void* target, std::uint32_t opcode, const wl_message*,
                           wl_argument* arguments) {
        auto* self = static_cast<Reader*>(wl_proxy_get_user_data(proxyOf(target)));
        switch (opcode) {
        case Message::dataOffer: {
            wl_proxy* offer = proxyOf(arguments[0].o);
            // libwayland has already made the proxy for the new offer. Its MIME types follow as
            // events on it, so the dispatcher has to be attached before those are dispatched.
            wl_proxy_add_dispatcher(offer, &Reader::offerEvent, nullptr, self);
            self->offers_.emplace(offer, OfferState{});
            break;
        }
        case Message::selection:
            // The offer is null when the clipboard is empty; announce() counts that as a change as
            // well.
            self->announce(proxyOf(arguments[0].o));
            break;
        case Message::primarySelection:
            // Highlighted text is never read: its offer goes at once.
            if (arguments[0].o != nullptr && proxyOf(arguments[0].o) != self->selection_) {
                self->retire(proxyOf(arguments[0].o));
            }
            break;
        case Message::finished:
            // The seat is gone: the device may no longer be used.
            self->deviceFinished_ = true;
            break;
        default:
            break;
        }
        return 0;
    }

    static int offerEvent(const void*, void* target, std::uint32_t opcode, const wl_message*,
                          wl_argument* arguments) {
        auto* self = static_cast<Reader*>(wl_proxy_get_user_data(proxyOf(target)));
        const auto found = self->offers_.find(proxyOf(target));
        if (opcode == Message::offered && found != self->offers_.end() &&
            found->second.types.size() < maxTypes && arguments[0].s != nullptr) {
            found->second.types.emplace_back(arguments[0].s);
        }
        return 0;
    }

    static int sourceEvent(const void*, void* target, std::uint32_t opcode, const wl_message*,
                           wl_argument* arguments) {
        auto* self = static_cast<Reader*>(wl_proxy_get_user_data(proxyOf(target)));
        wl_proxy* source = proxyOf(target);
        if (opcode == Message::send) {
            self->serve(source, arguments[0].s != nullptr ? arguments[0].s : "", arguments[1].h);
        } else if (opcode == Message::cancelled) {
            // Another selection has replaced this source. Its contents are freed first, then the
            // proxy. Until this event an older source stays in sources_ beside a newer one and can
            // still be asked for its contents.
            self->sources_.erase(source);
            self->destroy(source, Message::sourceDestroy);
        }
        return 0;
    }

    static int toplevelManagerEvent(const void*, void* target, std::uint32_t opcode,
                                    const wl_message*, wl_argument* arguments) {
        auto* self = static_cast<Reader*>(wl_proxy_get_user_data(proxyOf(target)));
        if (opcode == Toplevel::toplevel) {
            wl_proxy* handle = proxyOf(arguments[0].o);
            wl_proxy_add_dispatcher(handle, &Reader::toplevelEvent, nullptr, self);
            self->toplevels_.emplace(handle, ToplevelState{});
        } else if (opcode == Toplevel::managerFinished) {
            // Freed locally, since the compositor is done with the manager. Clearing the pointer
            // keeps tearDown() from freeing it twice; the handles already known stay in
            // toplevels_.
            wl_proxy_destroy(self->toplevelManager_);
            self->toplevelManager_ = nullptr;
        }
        return 0;
    }

    static int toplevelEvent(const void*, void* target, std::uint32_t opcode, const wl_message*,
                             wl_argument* arguments) {
        auto* self = static_cast<Reader*>(wl_proxy_get_user_data(proxyOf(target)));
        wl_proxy* handle = proxyOf(target);
        const auto found = self->toplevels_.find(handle);
        if (found == self->toplevels_.end()) {
            return 0;
        }
        ToplevelState& state = found->second;
        switch (opcode) {
        case Toplevel::appID:
            state.pendingAppID = arguments[0].s != nullptr ? arguments[0].s : "";
            break;
        case Toplevel::state: {
            const wl_array* states = arguments[0].a;
            // The array is the full new state, not a difference: a window that lost focus is told
            // by `activated` being absent from it.
            state.pendingActivated = false;
            const auto* values = static_cast<const std::uint32_t*>(states->data);
            for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i) {
                state.pendingActivated = state.pendingActivated || values[i] == Toplevel::activated;
            }
            break;
        }
        case Toplevel::done:
            state.appID = state.pendingAppID;
            state.activated = state.pendingActivated;
            self->noteFocus();
            break;
        case Toplevel::closed:
            // The entry goes before noteFocus(), so a closed window cannot be reported as the one
            // in front.
            self->toplevels_.erase(found);
            self->destroy(handle, Toplevel::handleDestroy);
            self->noteFocus();
            break;
        default:
            break;
        }
        return 0;
    }

    // Counts a change and notes the application in front, at once. An earlier change not read
    // yet is passed over: its offer is no longer the selection, so it cannot be read any more.
    void announce(wl_proxy* offer) {
        // Counted even when the selection is cleared or reading is off, so change() follows each
        // selection event, including those of this program's own writes.
        ++change_;
        announced_.reset();
        if (selection_ != nullptr) {
            // Only put aside, as this can run inside pump() while fetch() is still reading from
            // that very offer.
            retire(selection_);
        }
        selection_ = offer;
        if (offer == nullptr || !watching_) {
            return;
        }
        // The application is taken now and not when the content has arrived: the user may have
        // switched windows by then.
        announced_ = Announcement{change_, offer, activeApplication()};
    }

    // Windows without an app_id are skipped even when active. If several are active, the first in
    // the map's pointer order is returned.
    const ToplevelState* focused() const {
        for (const auto& [handle, state] : toplevels_) {
            if (state.activated && !state.appID.empty()) {
                return &state;
            }
        }
        return nullptr;
    }

    void noteFocus() {
        const ToplevelState* state = focused();
        // The lookup needs no lock, as toplevels_ is the reader thread's own; only the copy that
        // other threads read is guarded.
        const std::lock_guard lock(mutex_);
        focused_ = state != nullptr ? std::optional(state->appID) : std::nullopt;
    }

    ApplicationNames activeApplication() const {
        ApplicationNames names;
        if (const ToplevelState* state = focused()) {
            // An app_id is the desktop entry's ID by convention.
            names.id = ApplicationUnit::desktopFileID(state->appID);
            names.entry = names.id.has_value();
        }
        return names;
    }

    // An offer no longer needed goes once no read uses it.
    void retire(wl_proxy* offer) { retired_.push_back(offer); }

    void dropRetired() {
        for (wl_proxy* offer : retired_) {
            // The erase also guards against destroying an offer twice if it was retired twice: the
            // second time it finds no entry.
            if (offers_.erase(offer) > 0) {
                destroy(offer, Message::offerDestroy);
            }
        }
        retired_.clear();
    }

    void readAnnounced() {
        // A loop, because pump() inside fetch() can dispatch a new selection and fill announced_
        // again. The older read then gives up and the newest is taken next.
        while (announced_ && watching_ && !stopping_) {
            const Announcement current = std::move(*announced_);
            announced_.reset();
            const auto found = offers_.find(current.offer);
            if (found == offers_.end()) {
                continue;
            }
            ClipboardOffer offer;
            // Copied, so that types added later by nameByX11() or read by fetchContents() do not
            // touch the stored offer.
            offer.types = found->second.types;
            const bool whole = ClipboardRecording::fetchContents(
                offer,
                [&](std::string_view type, std::size_t limit) {
                    return fetch(current.offer, type, limit, current.number);
                },
                [&] { return change_ != current.number || stopping_; });
            // An incomplete read or one overtaken by a newer selection is dropped without a
            // signal, so the owner is never handed a mix of two copies.
            if (!whole || change_ != current.number) {
                continue;
            }
            offer.change = current.number;
            offer.active = entryNames_.named(current.active);
            // Data-control names no owner: the application in front made the copy, unless it is
            // a terminal, where any command run in it may have made it.
            if (!entryNames_.terminal(offer.active)) {
                offer.owner = offer.active;
            }
            nameByX11(offer);
            QPointer<WaylandClipboard> owner(owner_);
            QMetaObject::invokeMethod(
                owner_,
                [owner, offer = std::move(offer)] {
                    if (owner) {
                        emit owner->offered(offer);
                    }
                },
                Qt::QueuedConnection);
        }
    }

    // Under XWayland, a copy an X11 application made reaches Wayland through the compositor's
    // bridge, which passes on only some of its types: its X11 owner names it, and that owner's
    // types (a password hint among them) count. An X11 change counts for the first Wayland
    // selection after it; the bridge's own X11 copies of Wayland selections count for none.
    void nameByX11(ClipboardOffer& offer) {
        std::function<std::optional<XcbClipboard::Owner>()> owners;
        {
            const std::lock_guard lock(mutex_);
            // The function is copied out and called without the lock: it may wait for an X11
            // owner, and other threads need mutex_ for globals() and write().
            owners = x11Owners_;
        }
        if (!owners) {
            return;
        }
        const std::optional<XcbClipboard::Owner> x11 = owners();
        if (!x11) {
            return;
        }
        if (!x11->answered) {
            // Whether an X11 application made the copy is not known.
            offer.owner = {};
            return;
        }
        // Each X11 change names one Wayland selection. With lastX11Change_ at 4 and an X11 change
        // of 5, this selection takes the X11 owner and 5 is stored; the next one, with X11 still
        // at 5, returns here and keeps its Wayland name.
        if (x11->change <= lastX11Change_) {
            return;
        }
        // Stored before the check below, so a change that no X11 application made is used up as
        // well and cannot be matched to a later selection.
        lastX11Change_ = x11->change;
        if (!x11->application) {
            return;
        }
        offer.owner = x11->names;
        for (const std::string& type : x11->types) {
            // Types are added, never replaced, and one already announced is not listed twice.
            if (!offer.announces(type)) {
                offer.types.push_back(type);
            }
        }
    }

    SteadyClock::time_point deadline() const {
        return SteadyClock::now() +
               std::chrono::milliseconds(XcbClipboard::ownerTimeoutMilliseconds);
    }

    // The content of one type through a pipe the owner writes, while it comes in time and
    // within the limit; a newer selection ends it.
    std::optional<Bytes> fetch(wl_proxy* offer, std::string_view type, std::size_t limit,
                               std::uint64_t number) {
        int fds[2] = {-1, -1};
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return std::nullopt;
        }
        // Only this end waits in poll(): the owner gets a pipe that blocks, as owners expect.
        ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
        const std::string mime(type);
        // The request carries a copy of the writing end.
        wl_proxy_marshal_flags(offer, Message::offerReceive, nullptr, wl_proxy_get_version(offer),
                               0, mime.c_str(), fds[1]);
        ::close(fds[1]);
        Bytes content;
        std::optional<Bytes> result;
        // The time limit is for silence, not for the whole transfer: it is renewed after each
        // chunk. Compositor events alone do not renew it.
        auto end = deadline();
        while (!stopping_ && change_ == number) {
            const Pumped pumped = pump(fds[0], end);
            if (pumped == Pumped::failed || pumped == Pumped::timedOut || change_ != number) {
                break;
            }
            if (pumped != Pumped::ready) {
                continue;
            }
            std::uint8_t chunk[pipeChunk];
            const ssize_t count = ::read(fds[0], chunk, sizeof chunk);
            if (count == 0) {
                // The result is set only at the end of the pipe, so a timeout, an error or a newer
                // selection gives none and never a partial content. An owner that closes without
                // writing gives an empty content, which differs from none.
                result = std::move(content);
                break;
            }
            if (count < 0) {
                if (errno == EAGAIN || errno == EINTR) {
                    continue;
                }
                break;
            }
            content.insert(content.end(), chunk, chunk + count);
            // Content of exactly `limit` bytes passes. With a limit of 100,000, a second full
            // chunk brings 131,072 bytes and the type is given up.
            if (content.size() > limit) {
                // The owner meets a closed pipe.
                break;
            }
            end = deadline();
        }
        ::close(fds[0]);
        return result;
    }

    // Puts the newest write on the clipboard through a source of this program's own.
    void takeWrite() {
        std::optional<std::vector<std::pair<std::string, Bytes>>> contents;
        {
            const std::lock_guard lock(mutex_);
            // Swapping with an empty optional takes the write and clears the slot in one step, so
            // it is placed once.
            contents.swap(pendingWrite_);
        }
        if (!contents || deviceFinished_) {
            return;
        }
        std::map<std::string, Bytes, std::less<>> served;
        for (auto& [type, bytes] : *contents) {
            if (type == ClipboardOffer::textType) {
                for (const std::string& alias : textAliases()) {
                    // emplace() keeps the first value, so an alias already given with its own
                    // content is not overwritten, and a later one does not replace the copy made
                    // here. The bytes are copied for the aliases before the move below.
                    served.emplace(alias, bytes);
                }
            }
            served.emplace(type, std::move(bytes));
        }
        // Marks the source as this program's own among its offered types, which other readers of
        // the selection see too.
        served.emplace(std::string(ClipboardOffer::ownType), Bytes{'1'});
        wl_proxy* source = wl_proxy_marshal_flags(manager_, Message::createDataSource,
                                                  protocol_->source,
                                                  wl_proxy_get_version(manager_), 0, nullptr);
        wl_proxy_add_dispatcher(source, &Reader::sourceEvent, nullptr, this);
        for (const auto& [type, bytes] : served) {
            wl_proxy_marshal_flags(source, Message::sourceOffer, nullptr,
                                   wl_proxy_get_version(source), 0, type.c_str());
        }
        // Sent after all types: the protocol makes it an error to offer more once the source has
        // been set as the selection.
        wl_proxy_marshal_flags(device_, Message::setSelection, nullptr,
                               wl_proxy_get_version(device_), 0, source);
        wl_display_flush(connection_);
        // No event is dispatched between the request and this line, so a `send` for the new source
        // cannot arrive before its contents are stored.
        sources_.emplace(source, std::move(served));
    }

    // Writes one content a reader asked for into its pipe, while the reader takes it in time.
    void serve(wl_proxy* source, const std::string& type, int fd) {
        // A type that was not offered, or an unknown source, leaves `bytes` null: nothing is
        // written and the reader meets an empty pipe. The descriptor belongs to this side and is
        // closed on each path.
        const auto found = sources_.find(source);
        const Bytes* bytes = nullptr;
        if (found != sources_.end()) {
            if (const auto content = found->second.find(type); content != found->second.end()) {
                bytes = &content->second;
            }
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        std::size_t written = 0;
        auto end = deadline();
        while (bytes != nullptr && written < bytes->size() && !stopping_) {
            // The pipe does not block, so a reader that stops reading holds up this thread for one
            // timeout at most. Each successful write renews the time.
            const ssize_t count = ::write(fd, bytes->data() + written, bytes->size() - written);
            if (count > 0) {
                written += static_cast<std::size_t>(count);
                end = deadline();
                continue;
            }
            // A full pipe or an interrupted call goes on to poll() for the time left; any other
            // error, such as the reader having closed its end, ends the transfer.
            if (count < 0 && errno != EAGAIN && errno != EINTR) {
                break;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - SteadyClock::now())
                    .count();
            pollfd out = {fd, POLLOUT, 0};
            if (left <= 0 || ::poll(&out, 1, static_cast<int>(left)) <= 0) {
                break;
            }
        }
        ::close(fd);
    }

    // Sends the object's destructor while the compositor is there; forgets it either way.
    void destroy(wl_proxy* object, std::uint32_t destructor) {
        if (!ended_ && wl_display_get_error(connection_) == 0) {
            // The flag frees the proxy together with sending the request, so the caller must not
            // use the object afterwards.
            wl_proxy_marshal_flags(object, destructor, nullptr, wl_proxy_get_version(object),
                                   WL_MARSHAL_FLAG_DESTROY);
        } else {
            wl_proxy_destroy(object);
        }
    }

    void tearDown() {
        // Objects the compositor made in events still queued reach their handlers, which know
        // them, so that none is left behind.
        if (wl_display_get_error(connection_) == 0) {
            wl_display_dispatch_pending(connection_);
        }
        // Retired offers are still in offers_, so they are removed there first; the loop after
        // this one would otherwise destroy them again.
        for (wl_proxy* offer : retired_) {
            offers_.erase(offer);
            destroy(offer, Message::offerDestroy);
        }
        retired_.clear();
        for (const auto& [offer, state] : offers_) {
            destroy(offer, Message::offerDestroy);
        }
        offers_.clear();
        for (const auto& [source, contents] : sources_) {
            destroy(source, Message::sourceDestroy);
        }
        sources_.clear();
        for (const auto& [handle, state] : toplevels_) {
            destroy(handle, Toplevel::handleDestroy);
        }
        toplevels_.clear();
        if (toplevelManager_ != nullptr) {
            wl_proxy_destroy(toplevelManager_);
        }
        if (device_ != nullptr) {
            // The device goes after its offers and before the manager that made it; the connection
            // itself goes last, as each proxy needs it.
            destroy(device_, Message::deviceDestroy);
        }
        if (manager_ != nullptr) {
            destroy(manager_, Message::managerDestroy);
        }
        if (seat_ != nullptr) {
            wl_proxy_destroy(seat_);
        }
        if (registry_ != nullptr) {
            wl_registry_destroy(registry_);
        }
        // The destructor requests are only buffered until this flush, and disconnecting does not
        // send them.
        if (wl_display_get_error(connection_) == 0) {
            wl_display_flush(connection_);
        }
        wl_display_disconnect(connection_);
    }

    WaylandClipboard* owner_;
    const std::string display_;
    std::thread thread_;
    int wakeFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> watching_{false};
    std::atomic<bool> ready_{false};
    std::atomic<bool> ended_{false};
    std::atomic<std::uint64_t> change_{0};
    // Guards the four fields below, which the reader thread shares with callers on other threads.
    mutable std::mutex mutex_;
    std::optional<std::set<std::string, std::less<>>> globals_;
    std::optional<std::vector<std::pair<std::string, Bytes>>> pendingWrite_;
    std::optional<std::string> focused_;
    std::function<std::optional<XcbClipboard::Owner>()> x11Owners_;

    // Reader thread only.
    wl_display* connection_ = nullptr;
    wl_registry* registry_ = nullptr;
    std::vector<Global> advertised_;
    const WaylandProtocols::DataControl* protocol_ = nullptr;
    wl_proxy* manager_ = nullptr;
    wl_proxy* seat_ = nullptr;
    wl_proxy* device_ = nullptr;
    wl_proxy* toplevelManager_ = nullptr;
    bool deviceFinished_ = false;
    bool unsupported_ = false;
    std::map<wl_proxy*, OfferState> offers_;
    std::vector<wl_proxy*> retired_;
    // The offer last announced as the clipboard, or null. It stays in offers_ until the next
    // selection retires it.
    wl_proxy* selection_ = nullptr;
    std::optional<Announcement> announced_;
    std::map<wl_proxy*, ToplevelState> toplevels_;
    // Keyed by source, so each one serves the contents it was made with, even after a newer write.
    std::map<wl_proxy*, std::map<std::string, Bytes, std::less<>>> sources_;
    ApplicationEntryNames entryNames_;
    std::uint64_t lastX11Change_ = 0;
};

WaylandClipboard::WaylandClipboard(std::string display, QObject* parent)
    : Clipboard(parent), reader_(std::make_unique<Reader>(*this, std::move(display))) {}

// Defined here, where Reader is a complete type. It destroys the reader, and so joins its thread,
// before the QObject base is gone.
WaylandClipboard::~WaylandClipboard() = default;

// Built afresh on each call from the reader's current state, so the answer can change after
// availabilityChanged().
ClipboardChannel WaylandClipboard::channel() const {
    DesktopSession session;
    session.kind = DesktopSession::Kind::wayland;
    session.waylandDisplay = true;
    session.globals = globals();
    session.compositorEnded = ended();
    return clipboardChannel(session);
}

std::optional<std::string> WaylandClipboard::unavailable() const {
    return channel().unavailable;
}

std::optional<std::string> WaylandClipboard::withoutApplications() const {
    return channel().withoutApplications;
}

void WaylandClipboard::nameCopiesByX11(XcbClipboard* x11) {
    if (x11 == nullptr) {
        reader_->setX11Owners({});
        return;
    }
    // The function holds a bare pointer and is called on the reader thread, so `x11` has to
    // outlive any call made there.
    reader_->setX11Owners([x11] {
        // Long enough for the X11 reader to read an owner's TARGETS after its names.
        return x11->ownerNow(std::chrono::milliseconds(2 * XcbClipboard::ownerTimeoutMilliseconds +
                                                       XcbClipboard::namingMilliseconds));
    });
}

void WaylandClipboard::start() {
    reader_->setWatching(true);
}

void WaylandClipboard::stop() {
    reader_->setWatching(false);
}

std::uint64_t WaylandClipboard::change() const {
    return reader_->change();
}

// Returns the number the write's selection event is expected to get: with change() at 7 the answer
// is 8, provided no other selection is announced first. The write itself is placed later, on the
// reader thread.
std::uint64_t WaylandClipboard::write(const std::vector<std::pair<std::string, Bytes>>& contents) {
    // Counted before the reader can see the write's own selection event.
    const std::uint64_t number = change() + 1;
    reader_->write(contents);
    return number;
}

std::optional<std::set<std::string, std::less<>>> WaylandClipboard::globals() const {
    return reader_->globals();
}

bool WaylandClipboard::ended() const {
    return reader_->ended();
}

bool WaylandClipboard::ready() const {
    return reader_->ready();
}

std::optional<std::string> WaylandClipboard::focusedAppID() const {
    return reader_->focusedAppID();
}

const std::vector<std::string>& WaylandClipboard::textAliases() {
    // UTF-8 under every name; STRING (Latin-1 by ICCCM) is left out rather than given wrongly.
    static const std::vector<std::string> aliases = {"text/plain", "UTF8_STRING", "TEXT"};
    return aliases;
}

} // namespace kestrune
