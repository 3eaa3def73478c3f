/*
 * Decides whether an application counts as a terminal emulator from two independent sources: the
 * categories the caller passes in, then a fixed table of window names. Either one is enough, and
 * no state is kept between calls.
 */
#include "core/memory/TerminalEmulators.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace kestrune::TerminalEmulators {

namespace {

// The app_ids and classes terminals give their windows where they differ from an installed
// entry's ID, or where no entry is installed.
constexpr std::array<std::string_view, 22> knownTerminals = {
    "foot",         "footclient",     "xterm",        "uxterm",        "urxvt",
    "rxvt",         "kitty",          "alacritty",    "st",            "st-256color",
    "wezterm",      "org.wezfurlong.wezterm",         "konsole",       "gnome-terminal-server",
    "xfce4-terminal", "terminator",   "tilix",        "sakura",        "lxterminal",
    "qterminal",    "mlterm",         "havoc"};

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is only defined for unsigned char values and EOF, so a char that may
               // be negative has to be converted first.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

bool isTerminal(std::string_view id, const std::vector<std::string>& categories) {
    if (std::find(categories.begin(), categories.end(), "TerminalEmulator") != categories.end()) {
        return true;
    }
    // The whole ID must match an item: "XTerm" is found through "xterm", while "xterm-dev" is not.
    return std::any_of(knownTerminals.begin(), knownTerminals.end(),
                       [id](std::string_view known) { return sameIgnoringCase(id, known); });
}

} // namespace kestrune::TerminalEmulators
