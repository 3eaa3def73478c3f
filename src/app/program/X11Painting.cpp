#include "app/program/X11Painting.h"

#include <QByteArray>
#include <QtGlobal>

namespace kestrune {

PaintingWithoutSharedMemory::PaintingWithoutSharedMemory() {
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

} // namespace kestrune
