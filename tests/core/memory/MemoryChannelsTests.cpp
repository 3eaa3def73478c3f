/*
 * Feeds memoryChannels one set of collector states after another and compares the whole list of
 * accounts it returns. An account in these tables holds the channel's name, whether it is
 * recorded, the reason if it is not, and for the clipboard sometimes a note about missing
 * application names. The cases work out which explanation wins when several apply: a desktop that
 * refuses comes before a switch that is off, and both leave the recorded flag false.
 */
#include "core/memory/MemoryChannels.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// Taken from the header's constant, so the expected reason follows its wording; the two texts
// below are inputs that must come back unchanged.
const std::string off(channelSwitchedOff);
const std::string noAccess = "This desktop gives background programs no access to the clipboard";
// Expected in an account's fourth field, next to the reason and not in place of it: it may
// accompany a recorded clipboard or a switched-off one, but is dropped when there is no access.
const std::string unnamed = "Copies are recorded without their application on this desktop";

TEST(MemoryChannels, EachChannelSaysWhetherItIsRecordedAndWhyNot) {
    struct Case {
        const char* name;
        // A case names just the states it changes. The rest keep their defaults, which the second
        // case pins down: launches and files on, clipboard off, nothing unavailable.
        MemoryCollectorStates states;
        // Compared as a whole vector, so the order of the channels counts as well as their
        // content.
        std::vector<MemoryChannelAccount> channels;
    };
    const Case cases[] = {
        {"everything on and readable",
         {.clipboardOn = true},
         {{"Application launches", true, std::nullopt},
          {"Recent files", true, std::nullopt},
          {"Downloads", true, std::nullopt},
          {"Clipboard", true, std::nullopt}}},
        {"the defaults: the clipboard is opt-in",
         {},
         {{"Application launches", true, std::nullopt},
          {"Recent files", true, std::nullopt},
          {"Downloads", true, std::nullopt},
          {"Clipboard", false, off}}},
        {"a Wayland desktop without data-control, launches and files off",
         {.launchesOn = false,
          .filesOn = false,
          .clipboardOn = true,
          .clipboardUnavailable = noAccess},
         {{"Application launches", false, off},
          {"Recent files", false, off},
          {"Downloads", false, off},
          {"Clipboard", false, noAccess}}},
        // What the desktop refuses is said even while the switch is off: turning it on would
        // not help.
        {"no user manager, no clipboard, switches off",
         {.launchesOn = false,
          .launchesUnavailable = "No user manager.",
          .clipboardUnavailable = noAccess},
         {{"Application launches", false, "No user manager."},
          {"Recent files", true, std::nullopt},
          {"Downloads", true, std::nullopt},
          {"Clipboard", false, noAccess}}},
        {"an unreadable list leaves the downloads",
         {.recentFilesUnavailable = "The desktop’s recent-files list could not be read."},
         {{"Application launches", true, std::nullopt},
          {"Recent files", false, "The desktop’s recent-files list could not be read."},
          {"Downloads", true, std::nullopt},
          {"Clipboard", false, off}}},
        // Copies without their application are still recorded; switched off, it is still said,
        // for the person who considers switching it on.
        {"copies without their application",
         {.clipboardOn = true, .clipboardWithoutApplications = unnamed},
         {{"Application launches", true, std::nullopt},
          {"Recent files", true, std::nullopt},
          {"Downloads", true, std::nullopt},
          {"Clipboard", true, std::nullopt, unnamed}}},
        {"copies without their application, switched off",
         {.clipboardWithoutApplications = unnamed},
         {{"Application launches", true, std::nullopt},
          {"Recent files", true, std::nullopt},
          {"Downloads", true, std::nullopt},
          {"Clipboard", false, off, unnamed}}},
        {"no access outweighs everything else",
         {.clipboardOn = true,
          .clipboardUnavailable = noAccess,
          .clipboardWithoutApplications = unnamed},
         {{"Application launches", true, std::nullopt},
          {"Recent files", true, std::nullopt},
          {"Downloads", true, std::nullopt},
          {"Clipboard", false, noAccess}}},
    };
    for (const Case& c : cases) {
        // Adds the case's name to a failure, since the loop reports them all from the same line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(memoryChannels(c.states), c.channels);
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
