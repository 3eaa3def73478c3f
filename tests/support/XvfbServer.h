#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace kestrune {

// An Xvfb server of the caller's own; the display it took is read from its first line. No display
// when Xvfb is not installed. It never resets: a client connecting while it resets, after its last
// one left, would be refused.
//
// Started by posix_spawn, not QProcess: Qt starts its children vfork-style, and the child's calls
// before exec run on the parent's thread state, which leaves ThreadSanitizer blind to every lock
// the test's thread takes afterwards.
class XvfbServer {
public:
    XvfbServer() {
        int output[2] = {-1, -1};
        if (::pipe2(output, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        char program[] = "Xvfb";
        char displayFd[] = "-displayfd";
        char one[] = "1";
        char noListen[] = "-nolisten";
        char tcp[] = "tcp";
        char noReset[] = "-noreset";
        char* arguments[] = {program, displayFd, one, noListen, tcp, noReset, nullptr};
        const bool spawned =
            ::posix_spawnp(&pid_, program, &actions, nullptr, arguments, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(output[1]);
        if (!spawned) {
            pid_ = -1;
            ::close(output[0]);
            return;
        }
        display_ = readDisplay(output[0]);
        ::close(output[0]);
    }
    ~XvfbServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& display() const { return display_; }

private:
    // The first line Xvfb writes, as ":N"; empty when it ends first. The limit only guards
    // against a hang.
    static std::string readDisplay(int fd) {
        std::string line;
        char c = 0;
        pollfd readable = {fd, POLLIN, 0};
        while (::poll(&readable, 1, 60'000) > 0 && ::read(fd, &c, 1) == 1 && c != '\n') {
            line += c;
        }
        return line.empty() || c != '\n' ? std::string() : ":" + line;
    }

    pid_t pid_ = -1;
    std::string display_;
};

} // namespace kestrune
