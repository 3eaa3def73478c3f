/*
 * Checks the settings for additional history: the switches for package changes and diagnostic
 * reports, the text naming the package managers and the list of tracked files. The view works on
 * real options over preferences in memory, while the file dialog, the icons and the installed
 * package managers are supplied by the test. Changes are made both through the view and on the
 * options, and the other side is then checked.
 */
#include "app/access/AdditionalHistoryOptions.h"
#include "app/ui/kit/ElidingLabel.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/settings/AdditionalHistorySettings.h"
#include "support/MemoryPreferences.h"
#include "support/RecordingIcons.h"
#include "support/ScriptedFilePanels.h"
#include "support/WaitUntil.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

class AdditionalHistorySettingsTest : public ::testing::Test {
protected:
    // Uses the full text, since a narrow label may display a shortened path.
    std::vector<std::string> shownPaths() const {
        std::vector<std::string> paths;
        for (const ElidingLabel* label : view.findChildren<ElidingLabel*>()) {
            paths.push_back(label->fullText().toStdString());
        }
        return paths;
    }

    // Throws when no button has this text, so the test fails with the missing name in its message
    // and callers can use the reference directly.
    QAbstractButton& button(const QString& text) const {
        for (QAbstractButton* found : view.findChildren<QAbstractButton*>()) {
            if (found->text() == text) {
                return *found;
            }
        }
        throw std::runtime_error("no button " + text.toStdString());
    }

    MemoryPreferences preferences;
    AdditionalHistoryOptions options{preferences};
    ScriptedFilePanels panels;
    RecordingIcons icons;
    // Stays the last member: it is built on the options, the panels and the icons, and must be
    // destroyed before them.
    AdditionalHistorySettings view{options, panels, nullptr, icons, [] {
                                       return std::vector<std::string>{"dpkg", "Snap"};
                                   }};
};

TEST_F(AdditionalHistorySettingsTest, TheSwitchesWriteTheOptionsAndFollowThem) {
    // The cast of a reference throws if the button is not a check box, so a change of widget fails
    // the test.
    EXPECT_FALSE(dynamic_cast<QCheckBox&>(button("Package changes")).isChecked());
    button("Package changes").click();
    // The package switch is kept in the option called homebrew, whichever package managers there
    // are.
    EXPECT_TRUE(options.homebrew());
    EXPECT_EQ(preferences.boolValue(AdditionalHistoryOptions::homebrewKey), true);
    button("New diagnostic report files").click();
    EXPECT_TRUE(options.diagnostics());

    // Set on the options and not by a click, to show that the switch follows them.
    options.setDiagnostics(false);
    EXPECT_FALSE(dynamic_cast<QCheckBox&>(button("New diagnostic report files")).isChecked());
}

TEST_F(AdditionalHistorySettingsTest, ThePackageSwitchNamesThePackageManagersRead) {
    const auto shows = [&](const QString& text) {
        for (const QLabel* label : view.findChildren<QLabel*>()) {
            if (label->text() == text) {
                return true;
            }
        }
        return false;
    };
    // The text is waited for, as it need not be there when the view has just been made. The view
    // was given dpkg and Snap, yet Flatpak is named too.
    EXPECT_TRUE(waitUntil([&] {
        return shows(
            "Records packages installed, changed and removed through dpkg, Flatpak and Snap.");
    }));

    const struct {
        std::vector<std::string> managers;
        std::string text;
    } cases[] = {
        {{},
         "Records packages installed, changed and removed through dpkg, Flatpak and Snap. None "
         "of them is installed on this computer yet."},
        // Flatpak and Snap are read once they appear, so they are named where only dpkg is.
        {{"dpkg"}, "Records packages installed, changed and removed through dpkg, Flatpak and Snap."},
        {{"Flatpak"}, "Records packages installed, changed and removed through dpkg, Flatpak and Snap."},
        {{"dpkg", "Flatpak", "Snap", "Homebrew"},
         "Records packages installed, changed and removed through dpkg, Flatpak, Snap and "
         "Homebrew."},
    };
    // dpkg, Flatpak and Snap are named whatever the list holds, Homebrew only when it is in the
    // list, and an empty list adds the second sentence.
    for (const auto& test : cases) {
        EXPECT_EQ(packageChangesDescription(test.managers), test.text);
    }
}

TEST_F(AdditionalHistorySettingsTest, ChosenFilesAreListedAndEachRowRemovesItsFile) {
    // The answer has to be in place before the click that opens the panel.
    panels.answer({"/etc/hosts", "/etc/fstab"});
    button("Choose Configuration Files").click();
    ASSERT_TRUE(waitUntil([&] { return options.files().size() == 2; }));
    ASSERT_EQ(panels.requests.size(), 1u);
    EXPECT_EQ(panels.requests[0].prompt, "Track Changes");
    // The files were chosen as hosts, then fstab, but are listed in sorted order.
    EXPECT_EQ(shownPaths(), (std::vector<std::string>{"/etc/fstab", "/etc/hosts"}));

    QToolButton* remove = nullptr;
    for (QToolButton* found : view.findChildren<QToolButton*>()) {
        // Each row has its own remove button, and the accessible name carries the path that tells
        // them apart.
        if (found->accessibleName() == "Stop tracking /etc/fstab") {
            remove = found;
        }
    }
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->toolTip(),
              plainToolTip("Stop tracking this file; existing history is retained"));
    // The rows removed by this click are still children of the view until their deferred deletion
    // is carried out, and shownPaths() would go on listing them.
    remove->click();
    // The old rows go once the event loop has run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(options.files(), std::vector<std::string>{"/etc/hosts"});
    EXPECT_EQ(shownPaths(), std::vector<std::string>{"/etc/hosts"});
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
