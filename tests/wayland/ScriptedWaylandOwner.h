#pragma once

#include <wayland-client-core.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kestrune::testing {

// A clipboard owner of the test's own on a Wayland display: through data-control, on a
// connection and thread of its own, it offers the given types and answers each request as its
// behaviour says, until it is destroyed or another owner takes the clipboard.
class ScriptedWaylandOwner {
public:
    enum class Behaviour {
        answers,
        // Never writes to the pipe it is given, nor closes it.
        silent,
        // Writes to every pipe without end, until the reader closes it.
        endless,
    };

    ScriptedWaylandOwner(std::string socket, std::vector<std::pair<std::string, std::string>> contents,
                         Behaviour behaviour = Behaviour::answers);
    ~ScriptedWaylandOwner();
    ScriptedWaylandOwner(const ScriptedWaylandOwner&) = delete;
    ScriptedWaylandOwner& operator=(const ScriptedWaylandOwner&) = delete;

    // Whether the compositor has made it the clipboard's owner.
    bool owns() const { return owns_; }
    // Whether it could not connect or the compositor has no data-control.
    bool failed() const { return failed_; }

private:
    void run();
    static int sourceEvent(const void*, void* target, std::uint32_t opcode, const wl_message*,
                           wl_argument* arguments);
    void answer(const std::string& type, int fd);

    const std::string socket_;
    const std::vector<std::pair<std::string, std::string>> contents_;
    const Behaviour behaviour_;
    std::atomic<bool> owns_{false};
    std::atomic<bool> failed_{false};
    std::atomic<bool> stopping_{false};
    int wakeFd_ = -1;
    std::vector<int> heldPipes_;
    std::thread thread_;
};

} // namespace kestrune::testing
