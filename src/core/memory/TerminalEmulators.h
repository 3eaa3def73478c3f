#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrune::TerminalEmulators {

// Whether the application an ID names is a terminal emulator: its desktop entry's Categories
// (`categories`, empty without an entry) hold "TerminalEmulator", or the ID is one of the few
// terminals whose windows name no entry of theirs (foot, xterm, ...), compared ignoring case.
// A copy made while one is in front may come from any command run in it.
bool isTerminal(std::string_view id, const std::vector<std::string>& categories);

} // namespace kestrune::TerminalEmulators
