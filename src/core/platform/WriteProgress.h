#pragma once

#include <cstddef>
#include <cstdint>

// How far the process's file writes have come: a count that grows with every byte a file system
// takes, every piece of a file the disk took and every file made durable. A wait for writes reads
// it to tell a slow disk (the count moves) from writes that stopped (it stands still); only its
// changes mean anything. Any thread.
namespace kestrune::WriteProgress {

// Writes go out, and are waited for on the disk, in pieces of at most this size, so that even a
// disk that takes 50 KB a second moves the count every second or two.
constexpr std::size_t pieceBytes = 64 * 1024;

std::uint64_t now();
void advance(std::uint64_t amount = 1);

} // namespace kestrune::WriteProgress
