#pragma once

#include <cstdint>

// How far the process's file writes have come: a count that grows with every piece of a file
// written and every file made durable. A wait for writes reads it to tell a slow disk (the count
// moves) from writes that stopped (it stands still); only its changes mean anything. Any thread.
namespace kestrune::WriteProgress {

std::uint64_t now();
void advance(std::uint64_t amount = 1);

} // namespace kestrune::WriteProgress
