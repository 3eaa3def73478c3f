/*
 * Makes Qt's X11 painting go through the socket by setting an environment variable for an object's
 * lifetime, then asks for a socket buffer that can hold a whole window. The variable has to be set
 * before the application connects, the buffer widened after.
 */
#include "app/program/X11Painting.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QtGlobal>
#include <QtGui/qguiapplication_platform.h>

#include <sys/socket.h>
#include <xcb/xcb.h>

namespace kestrune {

PaintingWithoutSharedMemory::PaintingWithoutSharedMemory() {
    // A variable that is set but empty counts as given too, and is left alone.
    given_ = qEnvironmentVariableIsSet(noSharedMemoryVariable);
    if (!given_) {
        qputenv(noSharedMemoryVariable, QByteArray("1"));
    }
}

PaintingWithoutSharedMemory::~PaintingWithoutSharedMemory() {
    if (!given_) {
        qunsetenv(noSharedMemoryVariable);
    }
}

bool widenSendBuffer(int descriptor, int bytes) {
    int held = 0;
    socklen_t length = sizeof(held);
    if (::getsockopt(descriptor, SOL_SOCKET, SO_SNDBUF, &held, &length) != 0) {
        return false;
    }
    // The kernel reports twice what it was asked for, its own bookkeeping included.
    if (held / 2 >= bytes) {
        // With 425984 reported, 212992 count as held: a request for 200000 stops here, as setting
        // it would shrink the buffer.
        return true;
    }
    return ::setsockopt(descriptor, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof(bytes)) == 0;
}

void widenDisplaySendBuffer() {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr) {
        return;
    }
    // A 4K screen's window of 32-bit pixels.
    constexpr int wholeWindow = 3840 * 2160 * 4;
    // Asks for 33177600 bytes. The result is ignored, since a refusal leaves the connection
    // working with the buffer it had.
    widenSendBuffer(xcb_get_file_descriptor(x11->connection()), wholeWindow);
}

} // namespace kestrune
