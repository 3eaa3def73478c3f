#pragma once

#include <functional>
#include <memory>
#include <set>

namespace kestrune {

// The network path the computer uses to reach the outside: whether one is usable, over which
// kinds of interface, and whether it costs money.
struct NetworkPath {
    enum class Status { satisfied, requiresConnection, unsatisfied };
    enum class InterfaceType { wifi, wiredEthernet, cellular, loopback, other };

    Status status = Status::unsatisfied;
    std::set<InterfaceType> interfaceTypes;
    bool expensive = false;
    // Data-saving mode; Linux has no counterpart, so it reads false there.
    bool constrained = false;

    friend bool operator==(const NetworkPath&, const NetworkPath&) = default;
};

// One observation of the network path. After start() it delivers the current path soon, then each
// changed path, to the handler on a thread of its own (never the main thread), one path at a time
// and in order. Not thread-safe itself: start and cancel on one thread.
class NetworkPathMonitor {
public:
    using Handler = std::function<void(const NetworkPath& path)>;

    NetworkPathMonitor() = default;
    virtual ~NetworkPathMonitor() = default;
    NetworkPathMonitor(const NetworkPathMonitor&) = delete;
    NetworkPathMonitor& operator=(const NetworkPathMonitor&) = delete;

    // At most once per monitor.
    virtual void start(Handler handler) = 0;
    // Stops delivering; a path already on its way may still arrive. Destroying the monitor cancels.
    virtual void cancel() = 0;
};

// Makes path monitors; each is independent of the others.
class NetworkPaths {
public:
    NetworkPaths() = default;
    virtual ~NetworkPaths() = default;
    NetworkPaths(const NetworkPaths&) = delete;
    NetworkPaths& operator=(const NetworkPaths&) = delete;

    virtual std::unique_ptr<NetworkPathMonitor> makeMonitor() = 0;
};

} // namespace kestrune
