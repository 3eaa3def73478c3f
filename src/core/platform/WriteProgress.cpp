/*
 * Keeps one process-wide atomic counter with relaxed ordering, so readers see movement but
 * synchronise with no other data.
 */
#include "core/platform/WriteProgress.h"

#include <atomic>

namespace kestrune::WriteProgress {

namespace {

std::atomic<std::uint64_t> count{0};

} // namespace

std::uint64_t now() {
    return count.load(std::memory_order_relaxed);
}

void advance(std::uint64_t amount) {
    count.fetch_add(amount, std::memory_order_relaxed);
}

} // namespace kestrune::WriteProgress
