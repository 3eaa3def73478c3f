#include "app/platform/XcbClipboard.h"

#include "app/platform/SystemdApplicationLaunches.h"
#include "core/memory/ApplicationUnit.h"
#include "core/memory/ClipboardOffer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace kestrune {

namespace {

using SteadyClock = std::chrono::steady_clock;

template <class Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply> Owned<Reply> own(Reply* reply) {
    return Owned<Reply>(reply, &std::free);
}

// The targets the memory history reads, each under the offer type it stands for, with its limit.
struct Wanted {
    std::vector<std::string_view> targets;
    std::string_view type;
    std::size_t limit;
};

const std::vector<Wanted>& wantedContents() {
    static const std::vector<Wanted> wanted = {
        {{ClipboardOffer::uriListType}, ClipboardOffer::uriListType, ClipboardOffer::maxTextBytes},
        {{ClipboardOffer::textType, "UTF8_STRING", "text/plain", "STRING"},
         ClipboardOffer::textType,
         ClipboardOffer::maxTextBytes},
        {{ClipboardOffer::rtfType, "application/rtf"},
         ClipboardOffer::rtfType,
         ClipboardOffer::maxDataBytes},
        {{ClipboardOffer::pngType}, ClipboardOffer::pngType, ClipboardOffer::maxDataBytes},
        {{ClipboardOffer::tiffType}, ClipboardOffer::tiffType, ClipboardOffer::maxDataBytes},
        {{ClipboardOffer::sourceType}, ClipboardOffer::sourceType, 1024},
        {{ClipboardOffer::passwordHintType}, ClipboardOffer::passwordHintType, 64},
    };
    return wanted;
}

} // namespace

class XcbClipboard::Reader {
public:
    Reader(XcbClipboard& owner, std::string display)
        : owner_(&owner), display_(std::move(display)) {
        if (display_.empty()) {
            if (const char* set = std::getenv("DISPLAY"); set != nullptr) {
                display_ = set;
            }
        }
    }

    ~Reader() {
        if (thread_.joinable()) {
            stopping_ = true;
            wake();
            thread_.join();
        }
        if (wakeFd_ >= 0) {
            ::close(wakeFd_);
        }
    }

    bool hasDisplay() const { return !display_.empty() && !failed_; }

    void setWatching(bool watching) {
        watching_ = watching;
        if (watching && !thread_.joinable() && !display_.empty()) {
            wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            thread_ = std::thread([this] { run(); });
        }
    }

    std::uint64_t change() const { return change_; }

private:
    void wake() {
        if (wakeFd_ >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
        }
    }

    void run() {
        connection_ = xcb_connect(display_.c_str(), nullptr);
        if (xcb_connection_has_error(connection_) != 0 || !setUp()) {
            failed_ = true;
            xcb_disconnect(connection_);
            return;
        }
        while (!stopping_) {
            pollfd fds[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0},
                             {wakeFd_, POLLIN, 0}};
            if (pending_.empty() && ::poll(fds, 2, -1) < 0 && errno != EINTR) {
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
            while (auto* event = xcb_poll_for_event(connection_)) {
                pending_.emplace_back(event, &std::free);
            }
            handlePending();
        }
        xcb_disconnect(connection_);
    }

    bool setUp() {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const xcb_query_extension_reply_t* fixes =
            xcb_get_extension_data(connection_, &xcb_xfixes_id);
        if (screen_ == nullptr || fixes == nullptr || fixes->present == 0) {
            return false;
        }
        xfixesEvent_ = fixes->first_event;
        own(xcb_xfixes_query_version_reply(connection_, xcb_xfixes_query_version(connection_, 5, 0),
                                           nullptr));
        window_ = xcb_generate_id(connection_);
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen_->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, XCB_CW_EVENT_MASK,
                          &mask);
        clipboard_ = atom("CLIPBOARD");
        property_ = atom("KESTRUNE_CLIPBOARD");
        xcb_xfixes_select_selection_input(
            connection_, window_, clipboard_,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        xcb_flush(connection_);
        return true;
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

    std::string atomName(xcb_atom_t value) {
        for (const auto& [name, known] : atoms_) {
            if (known == value) {
                return name;
            }
        }
        const auto reply = own(
            xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, value), nullptr));
        if (!reply) {
            return {};
        }
        std::string name(xcb_get_atom_name_name(reply.get()),
                         static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
        atoms_.emplace(name, value);
        return name;
    }

    bool isOwnerChange(const xcb_generic_event_t& event) const {
        return (event.response_type & 0x7f) == xfixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY;
    }

    // Handles the events that came; of several owner changes only the newest is read.
    void handlePending() {
        const xcb_xfixes_selection_notify_event_t* newest = nullptr;
        Owned<xcb_generic_event_t> kept(nullptr, &std::free);
        while (!pending_.empty()) {
            Owned<xcb_generic_event_t> event = std::move(pending_.front());
            pending_.pop_front();
            if (isOwnerChange(*event)) {
                if (!counted_.erase(event.get())) {
                    ++change_;
                }
                kept = std::move(event);
                newest = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(kept.get());
            }
        }
        if (newest == nullptr || !watching_ || newest->owner == XCB_WINDOW_NONE) {
            return;
        }
        const std::uint64_t number = change_;
        std::optional<ClipboardOffer> offer = read(newest->selection_timestamp);
        if (!offer) {
            return;
        }
        offer->change = number;
        QPointer<XcbClipboard> owner(owner_);
        QMetaObject::invokeMethod(
            owner_,
            [owner, offer = std::move(*offer)] {
                if (owner) {
                    emit owner->offered(offer);
                }
            },
            Qt::QueuedConnection);
    }

    // Waits for an event that `matches`, keeping the others for later; owner changes that come
    // meanwhile are counted at once, so the main thread sees the offer being read as outdated.
    template <class Match>
    Owned<xcb_generic_event_t> waitFor(Match matches, SteadyClock::time_point end) {
        while (!stopping_) {
            while (auto* raw = xcb_poll_for_event(connection_)) {
                Owned<xcb_generic_event_t> event(raw, &std::free);
                if (matches(*event)) {
                    return event;
                }
                if (isOwnerChange(*event)) {
                    ++change_;
                    counted_.insert(event.get());
                }
                pending_.push_back(std::move(event));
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
        xcb_delete_property(connection_, window_, property_);
        xcb_convert_selection(connection_, window_, clipboard_, target, property_, time);
        xcb_flush(connection_);
        const auto notified = waitFor(
            [&](const xcb_generic_event_t& event) {
                if ((event.response_type & 0x7f) != XCB_SELECTION_NOTIFY) {
                    return false;
                }
                const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
                return notify.requestor == window_ && notify.selection == clipboard_ &&
                       notify.target == target;
            },
            deadline());
        if (!notified ||
            reinterpret_cast<const xcb_selection_notify_event_t*>(notified.get())->property ==
                XCB_ATOM_NONE) {
            return std::nullopt;
        }
        // Only the size and type first: a content over the limit is never transferred.
        const auto head = own(xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
            nullptr));
        if (!head) {
            return std::nullopt;
        }
        if (head->type == atom("INCR")) {
            std::uint32_t announced = 0;
            if (xcb_get_property_value_length(head.get()) >= 4) {
                std::memcpy(&announced, xcb_get_property_value(head.get()), 4);
            }
            if (announced > limit) {
                xcb_delete_property(connection_, window_, property_);
                xcb_flush(connection_);
                return std::nullopt;
            }
            return incremental(limit);
        }
        const std::size_t size =
            head->bytes_after + static_cast<std::size_t>(xcb_get_property_value_length(head.get()));
        if (size > limit) {
            xcb_delete_property(connection_, window_, property_);
            xcb_flush(connection_);
            return std::nullopt;
        }
        const auto whole = own(xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0,
                             static_cast<std::uint32_t>((size + 3) / 4)),
            nullptr));
        if (!whole) {
            return std::nullopt;
        }
        const auto* bytes = static_cast<const std::uint8_t*>(xcb_get_property_value(whole.get()));
        const int length = xcb_get_property_value_length(whole.get());
        return Bytes(bytes, bytes + std::min<std::size_t>(static_cast<std::size_t>(length), size));
    }

    // The INCR transfer: deleting the property asks for the next chunk; an empty one ends it.
    std::optional<Bytes> incremental(std::size_t limit) {
        Bytes content;
        xcb_delete_property(connection_, window_, property_);
        xcb_flush(connection_);
        while (true) {
            const auto chunk = waitFor(
                [&](const xcb_generic_event_t& event) {
                    if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) {
                        return false;
                    }
                    const auto& notify =
                        reinterpret_cast<const xcb_property_notify_event_t&>(event);
                    return notify.window == window_ && notify.atom == property_ &&
                           notify.state == XCB_PROPERTY_NEW_VALUE;
                },
                deadline());
            if (!chunk) {
                return std::nullopt;
            }
            const auto part = own(xcb_get_property_reply(
                connection_,
                xcb_get_property(connection_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                 static_cast<std::uint32_t>(limit / 4 + 1)),
                nullptr));
            if (!part) {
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
                return std::nullopt;
            }
            xcb_flush(connection_);
        }
    }

    std::optional<ClipboardOffer> read(xcb_timestamp_t time) {
        const std::optional<Bytes> targets = fetch(atom("TARGETS"), 4 * 1024, time);
        if (!targets) {
            return std::nullopt;
        }
        ClipboardOffer offer;
        const std::size_t count = targets->size() / 4;
        for (std::size_t i = 0; i < count; ++i) {
            xcb_atom_t value = 0;
            std::memcpy(&value, targets->data() + i * 4, 4);
            if (std::string name = atomName(value); !name.empty()) {
                offer.types.push_back(std::move(name));
            }
        }
        // A content that asks to stay out of histories is not even fetched.
        if (!ClipboardRecording::excludesClipboard(offer.types) &&
            !offer.announces(ClipboardOffer::ownType)) {
            for (const Wanted& wanted : wantedContents()) {
                if (wanted.type == ClipboardOffer::tiffType &&
                    offer.content(ClipboardOffer::pngType)) {
                    continue;
                }
                for (const std::string_view target : wanted.targets) {
                    if (!offer.announces(target)) {
                        continue;
                    }
                    if (auto content = fetch(atom(target), wanted.limit, time)) {
                        if (target == "STRING") {
                            *content = ClipboardRecording::utf8FromLatin1(*content);
                        }
                        offer.contents.emplace(std::string(wanted.type), std::move(*content));
                    }
                    break;
                }
            }
        }
        readActiveApplication(offer);
        return offer;
    }

    std::optional<Bytes> property(xcb_window_t window, xcb_atom_t name, std::uint32_t words) {
        const auto reply = own(xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, words),
            nullptr));
        if (!reply || reply->type == XCB_ATOM_NONE) {
            return std::nullopt;
        }
        const auto* bytes = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
        return Bytes(bytes, bytes + xcb_get_property_value_length(reply.get()));
    }

    // The active window's names: its process's app unit, the desktop entry it names and both
    // parts of its WM_CLASS. The first of them, in that order, names the application in front;
    // every one of them counts for the exclusions.
    void readActiveApplication(ClipboardOffer& offer) {
        const auto active = property(screen_->root, atom("_NET_ACTIVE_WINDOW"), 1);
        if (!active || active->size() < 4) {
            return;
        }
        xcb_window_t window = 0;
        std::memcpy(&window, active->data(), 4);
        if (window == XCB_WINDOW_NONE) {
            return;
        }
        std::vector<std::string> names;
        const auto add = [&names](std::optional<std::string> name) {
            if (name && std::find(names.begin(), names.end(), *name) == names.end()) {
                names.push_back(std::move(*name));
            }
        };
        if (const auto pid = property(window, atom("_NET_WM_PID"), 1); pid && pid->size() >= 4) {
            std::uint32_t process = 0;
            std::memcpy(&process, pid->data(), 4);
            std::ifstream cgroup("/proc/" + std::to_string(process) + "/cgroup");
            std::stringstream text;
            text << cgroup.rdbuf();
            add(ApplicationUnit::applicationIDOfCgroup(text.str()));
        }
        for (const std::string_view name : {"_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE"}) {
            if (const auto value = property(window, atom(name), 64)) {
                add(ApplicationUnit::desktopFileID(
                    std::string_view(reinterpret_cast<const char*>(value->data()), value->size())));
            }
        }
        const std::size_t entries = names.size();
        if (const auto wmClass = property(window, XCB_ATOM_WM_CLASS, 64)) {
            std::vector<std::string> parts = ApplicationUnit::windowClassNames(
                std::string_view(reinterpret_cast<const char*>(wmClass->data()), wmClass->size()));
            // The class part names the application; the instance part is often the command.
            std::reverse(parts.begin(), parts.end());
            for (std::string& part : parts) {
                add(std::move(part));
            }
        }
        if (names.empty()) {
            return;
        }
        offer.activeAppID = names.front();
        if (entries == 0) {
            offer.activeAppName = names.front();
        } else {
            // An app unit or a window's desktop entry names the application by its entry.
            offer.activeAppName = entryName(names.front());
        }
        offer.activeAppAliases.assign(names.begin() + 1, names.end());
    }

    // The name in an application ID's desktop entry, read once per ID.
    std::optional<std::string> entryName(const std::string& id) {
        if (applicationFolders_.empty()) {
            applicationFolders_ = SystemdApplicationLaunches::xdgApplicationFolders();
        }
        auto known = entryNames_.find(id);
        if (known == entryNames_.end()) {
            known =
                entryNames_
                    .emplace(id, SystemdApplicationLaunches::describe(id, applicationFolders_).name)
                    .first;
        }
        return known->second;
    }

    XcbClipboard* owner_;
    std::string display_;
    std::thread thread_;
    int wakeFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> watching_{false};
    std::atomic<bool> failed_{false};
    std::atomic<std::uint64_t> change_{0};

    // Reader thread only.
    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_atom_t clipboard_ = 0;
    xcb_atom_t property_ = 0;
    std::uint8_t xfixesEvent_ = 0;
    std::map<std::string, xcb_atom_t> atoms_;
    std::vector<std::string> applicationFolders_;
    std::map<std::string, std::optional<std::string>> entryNames_;
    std::deque<Owned<xcb_generic_event_t>> pending_;
    // Owner changes already counted while a read waited.
    std::set<const xcb_generic_event_t*> counted_;
};

XcbClipboard::XcbClipboard(std::string display, QObject* parent)
    : Clipboard(parent), reader_(std::make_unique<Reader>(*this, std::move(display))) {}

XcbClipboard::~XcbClipboard() = default;

std::optional<std::string> XcbClipboard::unavailable() const {
    if (reader_->hasDisplay()) {
        return std::nullopt;
    }
    return std::string(
        "Clipboard history needs an X11 display: the clipboard of this session can’t be read.");
}

void XcbClipboard::start() {
    reader_->setWatching(true);
}

void XcbClipboard::stop() {
    reader_->setWatching(false);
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
