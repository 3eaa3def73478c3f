#pragma once

namespace kestrune {

// The name of the variable by which Qt's X11 platform paints windows without shared memory.
inline constexpr const char* noSharedMemoryVariable = "QT_XCB_NO_MITSHM";

// While it lives, Qt's X11 platform, which reads the variable once as it connects to the display,
// paints windows by sending their pixels rather than through a shared-memory image: with shared
// memory Qt asks the server and waits for its answer before each paint of a part it flushed, and
// a progress ring repainting many times a second made the main thread wait for the server at
// every frame. Made just before the application, let go just after it, so that the programs
// Kestrune starts inherit the environment it was given. A person's own setting stays; Wayland
// reads nothing of it.
class PaintingWithoutSharedMemory {
public:
    PaintingWithoutSharedMemory();
    ~PaintingWithoutSharedMemory();
    PaintingWithoutSharedMemory(const PaintingWithoutSharedMemory&) = delete;
    PaintingWithoutSharedMemory& operator=(const PaintingWithoutSharedMemory&) = delete;

private:
    // Set before: the person's, left as it is.
    bool given_ = false;
};

// Asks for a send buffer of at least `bytes` on the socket `descriptor` (the kernel gives at
// most its own limit, net.core.wmem_max); a larger one stays. False when the socket refused.
bool widenSendBuffer(int descriptor, int bytes);

// Lets the application's X11 connection hold a whole window's pixels unread: without shared
// memory a repaint's pixels go through the socket, and a large one made the main thread wait
// while the server read them in pieces of the socket's default buffer. Nothing on another
// platform.
void widenDisplaySendBuffer();

} // namespace kestrune
