#include "app/platform/XcbClipboard.h"

#include "app/platform/ApplicationEntryNames.h"
#include "app/platform/X11Connection.h"
#include "core/memory/ApplicationUnit.h"
#include "core/memory/ClipboardOffer.h"
#include "core/memory/ShellClipboardReports.h"
#include "core/platform/Translate.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <stop_token>
#include <thread>
#include <unordered_map>

namespace kestrune {

namespace {

using SteadyClock = std::chrono::steady_clock;

template <class Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply> Owned<Reply> own(Reply* reply) {
    return Owned<Reply>(reply, &std::free);
}

// What one window says of its application, with the windows it names.
struct WindowReading {
    WindowProperties properties;
    xcb_window_t leader = XCB_WINDOW_NONE;
    xcb_window_t transientFor = XCB_WINDOW_NONE;
};

// A change of the clipboard's owner, with who copied and who was in front when it was announced.
struct Announcement {
    std::uint64_t number = 0;
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    ApplicationNames owner;
    ApplicationNames active;
    // Whether the window manager owns it (an XWayland bridge).
    bool bridge = false;
    // When the change was taken, on the clock the desktop shell stamps its reports with.
    std::int64_t seenMicroseconds = 0;
};

// The names of an owner's client, and whether that client is the window manager.
struct ClientReading {
    std::vector<WindowProperties> windows;
    bool manager = false;
    // Whether the time ran out before every window was read.
    bool cutShort = false;
};

// Longer values name no application: they are left out rather than read cut short.
constexpr std::uint32_t nameWords = 256;
constexpr std::size_t maxCgroupBytes = 65'536;
// Atom names kept for later TARGETS lists; past this many they are asked again.
constexpr std::size_t maxKnownAtomNames = 8'192;

std::string textOf(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string hostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return name;
}

} // namespace

class XcbClipboard::Reader {
public:
    Reader(XcbClipboard& owner, std::string display, std::string processes)
        : owner_(&owner), display_(std::move(display)), processes_(std::move(processes)) {
        if (display_.empty()) {
            if (const char* set = std::getenv("DISPLAY"); set != nullptr) {
                display_ = set;
            }
        }
    }

    ~Reader() {
        if (thread_.joinable()) {
            stopping_ = true;
            stopWaits_.request_stop();
            wake();
            thread_.join();
        }
        if (wakeFd_ >= 0) {
            ::close(wakeFd_);
        }
    }

    bool hasDisplay() const { return !display_.empty() && !failed_; }
    bool ready() const { return ready_ && !failed_; }

    void setWatching(bool watching) {
        {
            // An ask of ownerNow() waiting ends when the watch does.
            const std::lock_guard lock(ownerMutex_);
            watching_ = watching;
            ownerRead_.notify_all();
        }
        if (watching && !thread_.joinable() && !display_.empty()) {
            wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            thread_ = std::thread([this] { run(); });
        }
    }

    std::uint64_t change() const { return change_; }

    void setOwnersOnly(bool ownersOnly) { ownersOnly_ = ownersOnly; }
    void setShellReports(ShellClipboardReports* reports) { shellReports_ = reports; }

    std::optional<Owner> ownerNow(std::chrono::milliseconds wait) {
        if (!ownersOnly_ || !watching_ || !ready_ || failed_) {
            return std::nullopt;
        }
        std::unique_lock lock(ownerMutex_);
        const std::uint64_t ticket = ++syncAsked_;
        wake();
        const bool answered = ownerRead_.wait_for(
            lock, wait, [&] { return syncDone_ >= ticket || failed_ || stopping_ || !watching_; });
        if (!answered || syncDone_ < ticket) {
            Owner unknown;
            unknown.answered = false;
            return unknown;
        }
        return newestOwner_;
    }

private:
    void wake() {
        if (wakeFd_ >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
        }
    }

    void run() {
        connection_ = connectToX11(display_.c_str());
        if (xcb_connection_has_error(connection_) != 0 || !setUp()) {
            failed_ = true;
            xcb_disconnect(connection_);
            return;
        }
        ready_ = true;
        while (!stopping_) {
            // Events that came while a read waited for replies sit in xcb's queue, where poll()
            // does not see them: they are taken first.
            takeEvents();
            if (announced_ && watching_) {
                readAnnounced();
                continue;
            }
            if (syncAsked() > syncDone()) {
                answerSync();
                continue;
            }
            pollfd fds[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0},
                             {wakeFd_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
                break;
            }
            if (fds[1].revents != 0) {
                std::uint64_t count = 0;
                [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &count, sizeof count);
            }
            if (xcb_connection_has_error(connection_) != 0) {
                failed_ = true;
                break;
            }
        }
        {
            const std::lock_guard lock(ownerMutex_);
            ownerRead_.notify_all();
        }
        xcb_disconnect(connection_);
    }

    std::uint64_t syncAsked() {
        const std::lock_guard lock(ownerMutex_);
        return syncAsked_;
    }

    std::uint64_t syncDone() {
        const std::lock_guard lock(ownerMutex_);
        return syncDone_;
    }

    // Every owner change the server announced before the ask is taken and read: a round trip
    // brings them into xcb's queue.
    void answerSync() {
        const std::uint64_t ticket = syncAsked();
        own(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        takeEvents();
        if (announced_ && watching_) {
            readAnnounced();
        }
        const std::lock_guard lock(ownerMutex_);
        syncDone_ = ticket;
        ownerRead_.notify_all();
    }

    void publishOwner(Owner owner) {
        const std::lock_guard lock(ownerMutex_);
        newestOwner_ = std::move(owner);
    }

    // Anything but an owner change is left over from a read that ended.
    void takeEvents() {
        while (auto* raw = xcb_poll_for_event(connection_)) {
            const Owned<xcb_generic_event_t> event(raw, &std::free);
            if (isOwnerChange(*event)) {
                announce(*event);
            }
        }
    }

    bool setUp() {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        screen_ = xcb_setup_roots_iterator(setup).data;
        const xcb_query_extension_reply_t* fixes =
            xcb_get_extension_data(connection_, &xcb_xfixes_id);
        if (screen_ == nullptr || fixes == nullptr || fixes->present == 0) {
            return false;
        }
        // Every XID a client makes carries its client's base: the bits outside this mask.
        clientBits_ = ~setup->resource_id_mask;
        xfixesEvent_ = fixes->first_event;
        own(xcb_xfixes_query_version_reply(connection_, xcb_xfixes_query_version(connection_, 5, 0),
                                           nullptr));
        // Owner changes are selected on a window that lives as long as the reader; contents are
        // asked for on another, replaced whenever a transfer is left unfinished.
        const xcb_window_t watcher = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, watcher, screen_->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, 0, nullptr);
        makeRequestor();
        clipboard_ = atom("CLIPBOARD");
        property_ = atom("KESTRUNE_CLIPBOARD");
        host_ = hostName();
        xcb_xfixes_select_selection_input(
            connection_, watcher, clipboard_,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        // Once the server has answered, it reports every later owner change.
        own(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        return true;
    }

    void makeRequestor() {
        requestor_ = xcb_generate_id(connection_);
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, requestor_, screen_->root, 0, 0, 1, 1,
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, XCB_CW_EVENT_MASK,
                          &mask);
    }

    // Ends a transfer that did not finish. By ICCCM an owner goes on writing to the window and
    // property it was given: the next piece of an INCR transfer each time the property is deleted,
    // a late answer whenever it comes. Another window keeps all of it from later reads; the owner
    // meets a window that is gone, as when any reader quits.
    void abandonTransfer() {
        xcb_destroy_window(connection_, requestor_);
        makeRequestor();
        xcb_flush(connection_);
    }

    xcb_atom_t atom(std::string_view name) {
        if (const auto found = atoms_.find(std::string(name)); found != atoms_.end()) {
            return found->second;
        }
        const auto reply = own(xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()),
            nullptr));
        const xcb_atom_t value = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        atoms_.emplace(std::string(name), value);
        return value;
    }

    // The names of atoms, all asked for at once: an owner may offer thousands of targets.
    std::vector<std::string> atomNames(const std::vector<std::uint32_t>& values) {
        if (atomNames_.size() > maxKnownAtomNames) {
            atomNames_.clear();
        }
        std::map<xcb_atom_t, xcb_get_atom_name_cookie_t> asked;
        for (const xcb_atom_t value : values) {
            if (value != XCB_ATOM_NONE && !atomNames_.contains(value) && !asked.contains(value)) {
                asked.emplace(value, xcb_get_atom_name(connection_, value));
            }
        }
        for (const auto& [value, cookie] : asked) {
            const auto reply = own(xcb_get_atom_name_reply(connection_, cookie, nullptr));
            atomNames_[value] = reply ? std::string(xcb_get_atom_name_name(reply.get()),
                                                    static_cast<std::size_t>(
                                                        xcb_get_atom_name_name_length(reply.get())))
                                      : std::string();
        }
        std::vector<std::string> names;
        for (const xcb_atom_t value : values) {
            if (const auto found = atomNames_.find(value);
                found != atomNames_.end() && !found->second.empty()) {
                names.push_back(found->second);
            }
        }
        return names;
    }

    bool isOwnerChange(const xcb_generic_event_t& event) const {
        return (event.response_type & 0x7f) == xfixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY;
    }

    // Counts a change and notes who copied, at once. An earlier change not read yet is passed
    // over: its owner no longer holds the clipboard, so its contents cannot be read any more.
    void announce(const xcb_generic_event_t& event) {
        const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
        ++change_;
        announced_.reset();
        if (!watching_ || notify.owner == XCB_WINDOW_NONE) {
            Owner nobody;
            nobody.change = change_;
            publishOwner(std::move(nobody));
            return;
        }
        Announcement next;
        next.number = change_;
        next.time = notify.selection_timestamp;
        next.seenMicroseconds = ShellClipboardNaming::monotonicMicroseconds();
        // The window in front first: it is the one that changes soonest after a copy.
        next.active = activeApplication();
        const auto end = SteadyClock::now() + std::chrono::milliseconds(namingMilliseconds);
        ClientReading client = clientWindows(notify.owner, end);
        next.bridge = client.manager;
        // The window manager's windows name it, not who copied; a client read only in part might
        // have named an excluded application on a window left unread.
        if (!client.manager && !client.cutShort) {
            std::vector<WindowProperties> windows = relatedWindows(notify.owner);
            windows.insert(windows.end(), client.windows.begin(), client.windows.end());
            next.owner = ApplicationUnit::applicationNames(windows);
        }
        announced_ = std::move(next);
    }

    // Reads the newest announced change and offers it, unless another came while it was read.
    void readAnnounced() {
        while (announced_ && watching_) {
            Announcement current = std::move(*announced_);
            announced_.reset();
            if (ownersOnly_) {
                readOwner(current);
                continue;
            }
            std::optional<ClipboardOffer> offer = read(current.number, current.time);
            if (!offer || change_ != current.number) {
                continue;
            }
            offer->change = current.number;
            offer->owner = entryNames_.named(std::move(current.owner));
            offer->active = entryNames_.named(std::move(current.active));
            if (current.bridge) {
                nameByShell(*offer, current.seenMicroseconds);
            }
            {
                const std::lock_guard lock(offersMutex_);
                offers_.push_back(std::move(*offer));
            }
            // The offer itself goes through our own lock, which ThreadSanitizer sees; the
            // queued call, through Qt's, which it does not, only wakes the main thread.
            QMetaObject::invokeMethod(owner_, "deliverOffers", Qt::QueuedConnection);
        }
    }

public:
    // The offers read since the last call, oldest first. Any thread.
    std::vector<ClipboardOffer> takeOffers() {
        const std::lock_guard lock(offersMutex_);
        std::vector<ClipboardOffer> taken(std::make_move_iterator(offers_.begin()),
                                          std::make_move_iterator(offers_.end()));
        offers_.clear();
        return taken;
    }

private:
    // A copy the window manager passed on is named by the shell's report of it: the focused
    // Wayland application made it. Without a report in time, nothing names it. Whatever the
    // report's kind, its focus may keep the copy out as the window in front does.
    void nameByShell(ClipboardOffer& offer, std::int64_t seenMicroseconds) {
        ShellClipboardReports* reports = shellReports_;
        if (reports == nullptr) {
            return;
        }
        const std::optional<ShellClipboardReport> report =
            reports->take(seenMicroseconds, stopWaits_.get_token());
        if (!report) {
            return;
        }
        offer.owner = entryNames_.named(
            ShellClipboardNaming::sourceNames(*report, [this](const ApplicationNames& names) {
                return entryNames_.terminal(names);
            }));
        offer.active = ShellClipboardNaming::inFront(
            std::move(offer.active), entryNames_.named(ShellClipboardNaming::focusNames(*report)));
    }

    // Who owns an announced change and what it offers, without its contents.
    void readOwner(Announcement& current) {
        Owner owner;
        owner.change = current.number;
        owner.application = !current.bridge;
        if (owner.application) {
            if (const std::optional<Bytes> targets =
                    fetch(atom("TARGETS"), maxTargetsBytes, current.time)) {
                owner.types = atomNames(ApplicationUnit::propertyWords(textOf(*targets)));
            }
            owner.names = entryNames_.named(std::move(current.owner));
        }
        if (change_ == current.number) {
            publishOwner(std::move(owner));
        }
    }

    // Waits for an event that `matches`. An owner change that comes meanwhile is announced and
    // ends the wait: what the read still asks for would come from the new owner.
    template <class Match>
    Owned<xcb_generic_event_t> waitFor(Match matches, SteadyClock::time_point end) {
        while (!stopping_) {
            while (auto* raw = xcb_poll_for_event(connection_)) {
                Owned<xcb_generic_event_t> event(raw, &std::free);
                if (matches(*event)) {
                    return event;
                }
                if (isOwnerChange(*event)) {
                    announce(*event);
                    return {nullptr, &std::free};
                }
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - SteadyClock::now())
                    .count();
            if (left <= 0 || xcb_connection_has_error(connection_) != 0) {
                return {nullptr, &std::free};
            }
            pollfd fds[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0},
                             {wakeFd_, POLLIN, 0}};
            ::poll(fds, 2, static_cast<int>(left));
        }
        return {nullptr, &std::free};
    }

    SteadyClock::time_point deadline() const {
        return SteadyClock::now() + std::chrono::milliseconds(ownerTimeoutMilliseconds);
    }

    // The content of one target, when the owner gives it in time and within the limit.
    std::optional<Bytes> fetch(xcb_atom_t target, std::size_t limit, xcb_timestamp_t time) {
        xcb_delete_property(connection_, requestor_, property_);
        xcb_convert_selection(connection_, requestor_, clipboard_, target, property_, time);
        xcb_flush(connection_);
        const xcb_window_t requestor = requestor_;
        const auto notified = waitFor(
            [&](const xcb_generic_event_t& event) {
                if ((event.response_type & 0x7f) != XCB_SELECTION_NOTIFY) {
                    return false;
                }
                const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
                return notify.requestor == requestor && notify.selection == clipboard_ &&
                       notify.target == target;
            },
            deadline());
        if (!notified) {
            abandonTransfer();
            return std::nullopt;
        }
        if (reinterpret_cast<const xcb_selection_notify_event_t*>(notified.get())->property ==
            XCB_ATOM_NONE) {
            return std::nullopt;
        }
        // Only the size and type first: a content over the limit is never transferred.
        const auto head =
            own(xcb_get_property_reply(connection_,
                                       xcb_get_property(connection_, 0, requestor_, property_,
                                                        XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
                                       nullptr));
        if (!head) {
            abandonTransfer();
            return std::nullopt;
        }
        if (head->type == atom("INCR")) {
            std::uint32_t announced = 0;
            if (xcb_get_property_value_length(head.get()) >= 4) {
                std::memcpy(&announced, xcb_get_property_value(head.get()), 4);
            }
            if (announced > limit) {
                // Deleting the property would ask the owner for the first piece.
                abandonTransfer();
                return std::nullopt;
            }
            return incremental(limit);
        }
        const std::size_t size =
            head->bytes_after + static_cast<std::size_t>(xcb_get_property_value_length(head.get()));
        if (size > limit) {
            xcb_delete_property(connection_, requestor_, property_);
            xcb_flush(connection_);
            return std::nullopt;
        }
        const auto whole = own(xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 1, requestor_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0,
                             static_cast<std::uint32_t>((size + 3) / 4)),
            nullptr));
        if (!whole) {
            return std::nullopt;
        }
        const auto* bytes = static_cast<const std::uint8_t*>(xcb_get_property_value(whole.get()));
        const int length = xcb_get_property_value_length(whole.get());
        return Bytes(bytes, bytes + std::min<std::size_t>(static_cast<std::size_t>(length), size));
    }

    // The INCR transfer: deleting the property asks for the next piece; an empty one ends it.
    std::optional<Bytes> incremental(std::size_t limit) {
        Bytes content;
        const xcb_window_t requestor = requestor_;
        xcb_delete_property(connection_, requestor_, property_);
        xcb_flush(connection_);
        while (true) {
            const auto piece = waitFor(
                [&](const xcb_generic_event_t& event) {
                    if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) {
                        return false;
                    }
                    const auto& notify =
                        reinterpret_cast<const xcb_property_notify_event_t&>(event);
                    return notify.window == requestor && notify.atom == property_ &&
                           notify.state == XCB_PROPERTY_NEW_VALUE;
                },
                deadline());
            if (!piece) {
                abandonTransfer();
                return std::nullopt;
            }
            const auto part = own(xcb_get_property_reply(
                connection_,
                xcb_get_property(connection_, 1, requestor_, property_, XCB_GET_PROPERTY_TYPE_ANY,
                                 0, static_cast<std::uint32_t>(limit / 4 + 1)),
                nullptr));
            if (!part) {
                abandonTransfer();
                return std::nullopt;
            }
            const int length = xcb_get_property_value_length(part.get());
            if (length == 0) {
                return content;
            }
            const auto* bytes =
                static_cast<const std::uint8_t*>(xcb_get_property_value(part.get()));
            content.insert(content.end(), bytes, bytes + length);
            if (content.size() > limit || part->bytes_after > 0) {
                abandonTransfer();
                return std::nullopt;
            }
            xcb_flush(connection_);
        }
    }

    // The contents of an announced change; nothing when its owner no longer holds the clipboard
    // or gives no TARGETS.
    std::optional<ClipboardOffer> read(std::uint64_t number, xcb_timestamp_t time) {
        const std::optional<Bytes> targets = fetch(atom("TARGETS"), maxTargetsBytes, time);
        if (!targets || change_ != number) {
            return std::nullopt;
        }
        ClipboardOffer offer;
        offer.types = atomNames(ApplicationUnit::propertyWords(textOf(*targets)));
        const bool whole = ClipboardRecording::fetchContents(
            offer,
            [&](std::string_view target, std::size_t limit) {
                return fetch(atom(target), limit, time);
            },
            [&] { return change_ != number; });
        if (!whole) {
            return std::nullopt;
        }
        return offer;
    }

    // The value of a property a window has, asked for now and read later.
    xcb_get_property_cookie_t ask(xcb_window_t window, xcb_atom_t name, std::uint32_t words) {
        return xcb_get_property(connection_, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, words);
    }

    // The value asked for; nothing when the window has none, is gone, or holds more than asked.
    std::optional<std::string> value(xcb_get_property_cookie_t cookie) {
        const auto reply = own(xcb_get_property_reply(connection_, cookie, nullptr));
        if (!reply || reply->type == XCB_ATOM_NONE || reply->bytes_after > 0) {
            return std::nullopt;
        }
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    }

    static std::uint32_t firstWord(const std::optional<std::string>& property) {
        if (!property) {
            return 0;
        }
        const std::vector<std::uint32_t> words = ApplicationUnit::propertyWords(*property);
        return words.empty() ? 0 : words.front();
    }

    // What a window's properties say, all asked for at once.
    WindowReading readWindow(xcb_window_t window) {
        const auto wmClass = ask(window, XCB_ATOM_WM_CLASS, nameWords);
        const auto gtk = ask(window, atom("_GTK_APPLICATION_ID"), nameWords);
        const auto kde = ask(window, atom("_KDE_NET_WM_DESKTOP_FILE"), nameWords);
        const auto pid = ask(window, atom("_NET_WM_PID"), 1);
        const auto machine = ask(window, XCB_ATOM_WM_CLIENT_MACHINE, nameWords);
        const auto leader = ask(window, atom("WM_CLIENT_LEADER"), 1);
        const auto transient = ask(window, XCB_ATOM_WM_TRANSIENT_FOR, 1);
        WindowReading reading;
        reading.properties.wmClass = value(wmClass);
        reading.properties.gtkApplicationID = value(gtk);
        reading.properties.kdeDesktopFile = value(kde);
        const std::optional<std::string> process = value(pid);
        const std::optional<std::string> clientMachine = value(machine);
        reading.leader = firstWord(value(leader));
        reading.transientFor = firstWord(value(transient));
        // A process number names a process here only when the window's client runs here.
        if (const std::uint32_t number = firstWord(process);
            number != 0 && clientMachine && ApplicationUnit::onThisMachine(*clientMachine, host_)) {
            reading.properties.unit = unitOf(number);
        }
        return reading;
    }

    // The application ID of a process's app unit.
    std::optional<std::string> unitOf(std::uint32_t process) {
        std::ifstream file(processes_ + "/" + std::to_string(process) + "/cgroup",
                           std::ios::binary);
        std::string text(maxCgroupBytes, '\0');
        file.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, file.gcount())));
        return ApplicationUnit::applicationIDOfCgroup(text);
    }

    // What a window says of its application, with what its client leader and the window it is
    // transient for (and that window's leader) say.
    std::vector<WindowProperties> relatedWindows(xcb_window_t window) {
        std::vector<WindowProperties> windows;
        const WindowReading own = readWindow(window);
        windows.push_back(own.properties);
        std::set<xcb_window_t> seen = {window};
        for (const xcb_window_t related : {own.leader, own.transientFor}) {
            if (related == XCB_WINDOW_NONE || !seen.insert(related).second) {
                continue;
            }
            const WindowReading next = readWindow(related);
            windows.push_back(next.properties);
            if (next.leader != XCB_WINDOW_NONE && seen.insert(next.leader).second) {
                windows.push_back(readWindow(next.leader).properties);
            }
        }
        return windows;
    }

    // What the other top-level windows of the client that made `window` say, read until `end`:
    // the windows the window manager lists, and those it does not (withdrawn or never shown).
    // GTK names its application only on its main window, never on the one that owns the
    // clipboard. The window manager's own windows tell nothing of who copied: an XWayland bridge
    // is one of them.
    ClientReading clientWindows(xcb_window_t window, SteadyClock::time_point end) {
        const std::uint32_t client = window & clientBits_;
        const auto check = ask(screen_->root, atom("_NET_SUPPORTING_WM_CHECK"), 1);
        const auto listed = ask(screen_->root, atom("_NET_CLIENT_LIST"), 4096);
        const auto tree = xcb_query_tree(connection_, screen_->root);
        const xcb_window_t manager = firstWord(value(check));
        std::vector<std::uint32_t> candidates;
        if (const std::optional<std::string> list = value(listed)) {
            candidates = ApplicationUnit::propertyWords(*list);
        }
        if (const auto children = own(xcb_query_tree_reply(connection_, tree, nullptr))) {
            const xcb_window_t* first = xcb_query_tree_children(children.get());
            candidates.insert(candidates.end(), first,
                              first + xcb_query_tree_children_length(children.get()));
        }
        ClientReading reading;
        if (manager != XCB_WINDOW_NONE && (manager & clientBits_) == client) {
            reading.manager = true;
            return reading;
        }
        std::set<xcb_window_t> seen = {window};
        for (const xcb_window_t candidate : candidates) {
            if ((candidate & clientBits_) != client || !seen.insert(candidate).second) {
                continue;
            }
            if (SteadyClock::now() >= end) {
                reading.cutShort = true;
                break;
            }
            reading.windows.push_back(readWindow(candidate).properties);
        }
        return reading;
    }

    ApplicationNames activeApplication() {
        const auto active = ask(screen_->root, atom("_NET_ACTIVE_WINDOW"), 1);
        const xcb_window_t window = firstWord(value(active));
        if (window == XCB_WINDOW_NONE) {
            return {};
        }
        return ApplicationUnit::applicationNames(relatedWindows(window));
    }

    XcbClipboard* owner_;
    std::string display_;
    const std::string processes_;
    std::thread thread_;
    int wakeFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> watching_{false};
    std::atomic<bool> failed_{false};
    std::atomic<bool> ready_{false};
    std::atomic<std::uint64_t> change_{0};
    std::atomic<bool> ownersOnly_{false};
    std::atomic<ShellClipboardReports*> shellReports_{nullptr};
    // Ends a wait for the shell's report when the reader goes.
    std::stop_source stopWaits_;
    // The asks of ownerNow() and the newest owner, under the mutex.
    std::mutex ownerMutex_;
    std::condition_variable ownerRead_;
    std::uint64_t syncAsked_ = 0;
    std::uint64_t syncDone_ = 0;
    Owner newestOwner_;

    // Reader thread only.
    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    xcb_window_t requestor_ = 0;
    xcb_atom_t clipboard_ = 0;
    xcb_atom_t property_ = 0;
    std::uint32_t clientBits_ = 0;
    std::uint8_t xfixesEvent_ = 0;
    std::string host_;
    std::map<std::string, xcb_atom_t> atoms_;
    std::unordered_map<xcb_atom_t, std::string> atomNames_;
    ApplicationEntryNames entryNames_;
    // The newest change not read yet.
    std::optional<Announcement> announced_;
    // The offers read and not yet delivered on the main thread.
    std::mutex offersMutex_;
    std::deque<ClipboardOffer> offers_;
};

XcbClipboard::XcbClipboard(std::string display, std::string processes, QObject* parent)
    : Clipboard(parent),
      reader_(std::make_unique<Reader>(*this, std::move(display), std::move(processes))) {}

XcbClipboard::~XcbClipboard() = default;

std::optional<std::string> XcbClipboard::unavailable() const {
    if (reader_->hasDisplay()) {
        return std::nullopt;
    }
    return translate(
        "Clipboard history needs an X11 display: the clipboard of this session can’t be read.");
}

void XcbClipboard::nameBridgedCopiesBy(ShellClipboardReports* reports) {
    reader_->setShellReports(reports);
}

void XcbClipboard::watchOwnersOnly(bool ownersOnly) {
    reader_->setOwnersOnly(ownersOnly);
}

std::optional<XcbClipboard::Owner> XcbClipboard::ownerNow(std::chrono::milliseconds wait) const {
    return reader_->ownerNow(wait);
}

void XcbClipboard::start() {
    reader_->setWatching(true);
}

void XcbClipboard::stop() {
    reader_->setWatching(false);
}

void XcbClipboard::deliverOffers() {
    for (const ClipboardOffer& offer : reader_->takeOffers()) {
        emit offered(offer);
    }
}

bool XcbClipboard::ready() const {
    return reader_->ready();
}

std::uint64_t XcbClipboard::change() const {
    return reader_->change();
}

std::uint64_t XcbClipboard::write(const std::vector<std::pair<std::string, Bytes>>& contents) {
    auto* data = new QMimeData;
    for (const auto& [type, bytes] : contents) {
        const QByteArray content(reinterpret_cast<const char*>(bytes.data()),
                                 static_cast<qsizetype>(bytes.size()));
        data->setData(QString::fromStdString(type), content);
        if (type == ClipboardOffer::textType) {
            // Qt offers plain text under every name readers ask for: UTF8_STRING and text/plain
            // in UTF-8, STRING and TEXT in Latin-1 as ICCCM has it.
            data->setText(QString::fromUtf8(content));
        }
    }
    data->setData(QString::fromUtf8(ClipboardOffer::ownType.data(),
                                    static_cast<qsizetype>(ClipboardOffer::ownType.size())),
                  QByteArray("1"));
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    return change() + 1;
}

} // namespace kestrune
