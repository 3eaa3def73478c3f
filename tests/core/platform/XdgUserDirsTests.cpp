/*
 * Checks how the desktop's folder settings are read, first from text alone and then through a
 * config folder on disk. The lookup on text returns nothing for an unusable line, and the two
 * functions that read the disk turn that nothing into an English folder name inside the home. The
 * fixture tree lets the same call be made before and after the settings file is written.
 */
#include "core/platform/XdgUserDirs.h"

#include "support/FixtureTree.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// The last matching line wins, a trailing slash is dropped and a backslash escape is undone. A
// value that comes to the home itself is refused, and so is a relative one. $HOMEX is not taken as
// $HOME followed by an X.
TEST(XdgUserDirsTest, DownloadFolderLines) {
    const struct {
        const char* contents;
        std::optional<std::string> folder;
    } cases[] = {
        {"XDG_DOWNLOAD_DIR=\"$HOME/Herunterladen\"\n", "/home/u/Herunterladen"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_DOWNLOAD_DIR = \"/srv/dl/\"\r\n",
         "/srv/dl"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/a\"\nXDG_DOWNLOAD_DIR=\"$HOME/b\"\n", "/home/u/b"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/My\\ Files\"\n", "/home/u/My Files"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/\"\n", std::nullopt},
        {"XDG_DOWNLOAD_DIR=\"$HOMEX\"\n", std::nullopt},
        {"XDG_DOWNLOAD_DIR=relative\n", std::nullopt},
        {"XDG_DOWNLOAD_DIRS=\"/x\"\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(XdgUserDirs::folder(entry.contents, "DOWNLOAD", "/home/u"), entry.folder)
            << entry.contents;
    }
}

TEST(XdgUserDirsTest, DownloadFolderFallsBackToDownloadsInTheHome) {
    FixtureTree tree;
    const std::string home = tree.folder("home");
    // No settings file has been written yet, so this is the fallback.
    EXPECT_EQ(XdgUserDirs::downloadFolder(home, tree.path("config")), home + "/Downloads");
    tree.file("config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n");
    EXPECT_EQ(XdgUserDirs::downloadFolder(home, tree.path("config")), home + "/Téléchargements");
}

TEST(XdgUserDirsTest, DocumentFoldersAreTheDesktopsOwnEachElseTheirEnglishName) {
    FixtureTree tree;
    const std::string home = tree.folder("home");
    EXPECT_EQ(
        XdgUserDirs::documentFolders(home, tree.path("config")),
        (std::vector<std::string>{home + "/Documents", home + "/Desktop", home + "/Downloads"}));
    // Desktop stands before Documents here, yet the result keeps its own order of documents,
    // desktop, downloads. The download line names the home itself, so that one entry falls back
    // while the other two keep their settings.
    tree.file("config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                                       "XDG_DOCUMENTS_DIR=\"/data/Dokumente\"\n"
                                       "XDG_DOWNLOAD_DIR=\"$HOME\"\n");
    EXPECT_EQ(XdgUserDirs::documentFolders(home, tree.path("config")),
              (std::vector<std::string>{"/data/Dokumente", home + "/Bureau", home + "/Downloads"}));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
