/*
 * Replaces the program's global operator new and delete so that each block they hand out or take
 * back adjusts a shared atomic byte count and, on allocation, a high-water mark. PeakMemory reads
 * those totals against a baseline that resetPeak must set first for a measurement of its own.
 * Resident memory comes separately from the kernel, through /proc.
 */
#include "support/PeakMemory.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <new>
#include <string>

namespace {

// Constant-initialized, so allocations made by static constructors before main already count
// correctly.
std::atomic<std::size_t> bytesInUse{0};
std::atomic<std::size_t> peak{0};
std::atomic<std::size_t> baseline{0};

void* allocate(std::size_t size, std::size_t alignment) {
    void* pointer = nullptr;
    // Plain new passes 0 and takes the malloc branch; a zero size becomes 1 so that success still
    // yields a distinct non-null block.
    if (alignment > alignof(std::max_align_t)) {
        if (posix_memalign(&pointer, alignment, size == 0 ? 1 : size) != 0) {
            pointer = nullptr;
        }
    } else {
        pointer = std::malloc(size == 0 ? 1 : size);
    }
    if (pointer == nullptr) {
        return nullptr;
    }
    // Counts the usable size, which can exceed the request, because release can ask malloc for the
    // same number again without being told the size.
    const std::size_t now =
        bytesInUse.fetch_add(malloc_usable_size(pointer)) + malloc_usable_size(pointer);
    std::size_t seen = peak.load();
    // A failed exchange reloads `seen`: with now 300 and seen 200, another thread storing 350 ends
    // the loop and keeps 350.
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return pointer;
}

void release(void* pointer) {
    if (pointer != nullptr) {
        bytesInUse.fetch_sub(malloc_usable_size(pointer));
        std::free(pointer);
    }
}

} // namespace

void* operator new(std::size_t size) {
    if (void* pointer = allocate(size, 0)) {
        return pointer;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* pointer = allocate(size, static_cast<std::size_t>(alignment))) {
        return pointer;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return operator new(size, alignment);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, 0);
}
void operator delete(void* pointer) noexcept {
    release(pointer);
}
void operator delete[](void* pointer) noexcept {
    release(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
    release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    release(pointer);
}
void operator delete(void* pointer, std::align_val_t) noexcept {
    release(pointer);
}
void operator delete[](void* pointer, std::align_val_t) noexcept {
    release(pointer);
}
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept {
    release(pointer);
}
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept {
    release(pointer);
}

namespace kestrune::bench {

void PeakMemory::resetPeak() {
    baseline = bytesInUse.load();
    peak = baseline.load();
}

std::size_t PeakMemory::peakAboveReset() {
    // The peak restarts at the baseline and then only rises, so equal values give 0.
    return peak.load() - baseline.load();
}

std::size_t PeakMemory::inUse() {
    return bytesInUse.load();
}

namespace {

// A "<field>:   <n> kB" line of /proc/self/status, in bytes; 0 when absent.
std::size_t statusBytes(const std::string& field) {
    // The stream's own buffer is allocated through operator new, so reading resident memory also
    // moves the heap counts.
    std::ifstream status("/proc/self/status");
    std::string name;
    std::size_t kilobytes = 0;
    std::string unit;
    while (status >> name) {
        if (name == field + ":") {
            status >> kilobytes >> unit;
            return kilobytes * 1024;
        }
        // Drops the rest of the line so that the next word read is a field name.
        status.ignore(4096, '\n');
    }
    return 0;
}

} // namespace

std::size_t PeakMemory::resident() {
    return statusBytes("VmRSS");
}

std::size_t PeakMemory::residentPeak() {
    return statusBytes("VmHWM");
}

void PeakMemory::resetResidentPeak() {
    // The temporary stream closes at the end of the statement, which flushes the write before
    // returning.
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace kestrune::bench
