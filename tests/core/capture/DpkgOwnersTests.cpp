// The owners of desktop entries kept up to date from dpkg's database: after any change of the
// status file, a refresh gives what reading the changed database afresh gives.
#include "core/capture/DpkgOwners.h"

#include "core/capture/AdditionalObservations.h"
#include "core/capture/PackageFiles.h"
#include "core/platform/Paths.h"
#include "support/FaultyFiles.h"
#include "support/FixtureTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// Ends with an empty line, so stanzas can be joined with + to form a status file. The extra text
// goes before Version and carries Architecture and, where wanted, Multi-Arch; it has to end its
// own lines. The description's continuation lines, one of them a lone dot, give the readers lines
// that are not fields.
std::string stanza(std::string_view name, std::string_view version,
                   std::string_view status = "install ok installed",
                   std::string_view extra = "Architecture: amd64\n") {
    return "Package: " + std::string(name) + "\nStatus: " + std::string(status) +
           "\nPriority: optional\n" + std::string(extra) + "Version: " + std::string(version) +
           "\nDescription: a package\n more of it\n .\n and more\n\n";
}

// A database whose every file list, whatever form its name takes, holds an entry named after the
// list and one entry that every package ships.
class DpkgOwnersTest : public ::testing::Test {
protected:
    // Far above the size of the files written here, so reading does not stop at the size limit in
    // these tests.
    static constexpr std::size_t noLimit = 64 * 1024 * 1024;

    DpkgOwnersTest() { tree_.folder("dpkg/info"); }

    // The lists of every package the text names, in both forms of their name.
    void writeLists(std::string_view status) {
        // dpkg names a list either name.list or name:arch.list, depending on Multi-Arch. Writing
        // both, such as libx.list and libx:i386.list, lets a test look up an entry that shows
        // which of the two files was read.
        PackageFiles::readDpkgStatus(status, [&](const PackageFiles::DpkgPackage& package) {
            for (const std::string_view multiArch : {"", "same"}) {
                PackageFiles::DpkgPackage form = package;
                form.multiArch = multiArch;
                const std::string list = PackageFiles::dpkgFileList(tree_.path("dpkg/info"), form);
                const std::string stem = Paths::lastComponent(list);
                tree_.file("dpkg/info/" + stem,
                           "/.\n/usr\n" + entry(stem) + "\n/usr/share/doc\n" + shared() + "\n");
                entries_.insert(entry(stem));
            }
            return true;
        });
        entries_.insert(shared());
    }

    void writeStatus(std::string_view status) {
        // Lists are added or rewritten here but not removed when a package leaves the status text.
        // A removed package's list therefore still names its entries, and the refresh has to drop
        // them because of the status file alone.
        writeLists(status);
        tree_.file("dpkg/status", status);
    }

    bool refresh(DpkgOwners& owners, FileSystem& fs = FileSystem::real()) {
        return owners.refresh(tree_.path("dpkg"), fs, {}, noLimit);
    }

    // Every entry any list held, with the version its owner gives it ("-" for none).
    std::map<std::string, std::string> versions(const DpkgOwners& owners) const {
        return byEntry(owners, &DpkgOwners::versionOwning);
    }

    // Every entry any list held, with its owner's name ("-" for none).
    std::map<std::string, std::string> packages(const DpkgOwners& owners) const {
        return byEntry(owners, &DpkgOwners::packageOwning);
    }

    // A pointer to a member function chooses between version and name, so both lookups go through
    // the same entries. The accessor returns null for an entry without an owner, which becomes
    // "-".
    std::map<std::string, std::string>
    byEntry(const DpkgOwners& owners,
            const std::string* (DpkgOwners::*of)(const std::string&) const) const {
        std::map<std::string, std::string> found;
        for (const std::string& path : entries_) {
            const std::string* value = (owners.*of)(path);
            found[path] = value ? *value : "-";
        }
        return found;
    }

    std::string entry(std::string_view stem) const {
        return tree_.root() + "/apps/" + std::string(stem) + ".desktop";
    }
    std::string shared() const { return tree_.root() + "/apps/shared.desktop"; }

    FixtureTree tree_;
    // Grows over a whole test and is not emptied between cases, so entries whose package is gone
    // are still asked for and have to come out as "-".
    std::set<std::string> entries_;
};

TEST_F(DpkgOwnersTest, ARefreshAfterAChangeGivesWhatAFreshReadGives) {
    const std::string a = stanza("alpha", "1.0-1");
    const std::string b = stanza("beta", "2.0-1");
    const std::string c = stanza("gamma", "3.0-1");
    // Multi-Arch: same lets two architectures of a package be installed side by side, each with
    // its own list, such as aa:amd64.list and aa:i386.list.
    const std::string multi = "Architecture: amd64\nMulti-Arch: same\n";
    const std::string multi386 = "Architecture: i386\nMulti-Arch: same\n";
    // No expected versions are given: a second DpkgOwners that reads the changed database from
    // scratch supplies them. A case thus needs just a text before and after, chosen for where the
    // change falls, such as at the start, at the end or between two stanzas of the same package.
    const struct {
        std::string name;
        std::string before;
        std::string after;
    } cases[] = {
        {"nothing changed", a + b + c, a + b + c},
        {"upgraded in the middle", a + b + c, a + stanza("beta", "2.1-1") + c},
        {"added at the start", b + c, a + b + c},
        {"added at the end, no closing empty line", a + b, a + b + c.substr(0, c.size() - 1)},
        {"removed at the end", a + b + c, a + b},
        {"removed in the middle", a + b + c, a + c},
        {"removed entirely", a + b, ""},
        {"configured files only, then installed",
         a + stanza("beta", "2.0-1", "deinstall ok config-files") + c, a + b + c},
        {"installed, then configured files only", a + b + c,
         a + stanza("beta", "2.0-1", "deinstall ok config-files") + c},
        {"now several architectures at once", a + b + c,
         a + stanza("beta", "2.0-1", "install ok installed", multi) + c},
        {"one architecture of a package changed, its other stanza far away",
         stanza("aa", "1", "install ok installed", multi) + b +
             stanza("aa", "1", "install ok installed", multi386),
         stanza("aa", "1", "install ok installed", multi) + b +
             stanza("aa", "2", "install ok installed", multi386)},
        {"both architectures side by side, one upgraded",
         a + stanza("libx", "1", "install ok installed", multi) +
             stanza("libx", "1", "install ok installed", multi386) + c,
         a + stanza("libx", "1", "install ok installed", multi) +
             stanza("libx", "2", "install ok installed", multi386) + c},
        {"stanzas apart by lines of blanks",
         "Package: p\nStatus: install ok installed\nVersion: 1\n \n" + b,
         "Package: p\nStatus: install ok installed\nVersion: 2\n \n" + b},
        {"the first owner of a shared entry removed", a + b + c, b + c},
        {"listed twice, the last stanza's files gone", a + b + c + stanza("beta", "2.1-1"),
         a + b + c + stanza("beta", "2.1-1", "deinstall ok config-files")},
        {"a stanza without a name before the change", "Status: install ok installed\n\n" + a + b,
         "Status: install ok installed\n\n" + a + stanza("beta", "9")},
    };
    for (const auto& change : cases) {
        SCOPED_TRACE(change.name);
        writeStatus(change.before);
        // This object sees both texts and so has old stanzas to carry over; the fresh one sees the
        // second text alone. Comparing names besides versions catches an entry that moved to
        // another package with an equal version.
        DpkgOwners kept;
        ASSERT_TRUE(refresh(kept));
        writeStatus(change.after);
        ASSERT_TRUE(refresh(kept));
        DpkgOwners fresh;
        ASSERT_TRUE(refresh(fresh));
        EXPECT_EQ(versions(kept), versions(fresh));
        EXPECT_EQ(packages(kept), packages(fresh));
    }
}

TEST_F(DpkgOwnersTest, ARefreshReadsTheListsOfChangedPackagesOnly) {
    std::string before;
    std::string after;
    for (int i = 0; i < 50; ++i) {
        const std::string name = "package" + std::to_string(i);
        before += stanza(name, "1.0");
        after += stanza(name, i == 20 ? "1.1" : "1.0");
    }
    writeStatus(before);
    DpkgOwners owners;
    ASSERT_TRUE(refresh(owners));
    EXPECT_EQ(versions(owners)[entry("package20.list")], "1.0");

    writeStatus(after);
    // Set up after the first refresh, so its record of opened paths covers the second one alone.
    // No fault is set. Finding just the status file and one list in it shows that the other 49
    // packages were carried over.
    FaultyFiles files;
    ASSERT_TRUE(refresh(owners, files));
    EXPECT_EQ(files.openedPaths(),
              (std::vector<std::string>{tree_.path("dpkg/status"),
                                        tree_.path("dpkg/info/package20.list")}));
    EXPECT_EQ(versions(owners)[entry("package20.list")], "1.1");
    // The entry every list holds belongs to the first package by name.
    EXPECT_EQ(versions(owners)[shared()], "1.0");
    // All fifty lists hold this entry. package0 sorts first and stays at 1.0, so upgrading
    // package20 must not hand the entry over.
    EXPECT_EQ(packages(owners)[shared()], "package0");
    EXPECT_EQ(packages(owners)[entry("package20.list")], "package20");
}

TEST_F(DpkgOwnersTest, AListThatCouldNotBeReadIsReadAgainByTheNextRefresh) {
    writeStatus(stanza("alpha", "1.0") + stanza("beta", "2.0"));
    DpkgOwners owners;
    ASSERT_TRUE(refresh(owners));

    writeStatus(stanza("alpha", "1.1") + stanza("beta", "2.0"));
    FaultyFiles files;
    // Only the list fails to open; the status file is read, so the refresh returns false and yet
    // moves alpha on to 1.1.
    files.failPath("open", "alpha.list", EACCES);
    EXPECT_FALSE(refresh(owners, files));
    // The version is the status file's, the entries the last ones read.
    EXPECT_EQ(versions(owners)[entry("alpha.list")], "1.1");

    files.clearFaults();
    std::filesystem::remove(tree_.path("dpkg/info/alpha.list"));
    tree_.file("dpkg/info/alpha.list", entry("alpha-new") + "\n");
    entries_.insert(entry("alpha-new"));
    // The status file is the same as in the failed refresh. If that one had marked alpha as done,
    // nothing would seem changed here and alpha-new would get no owner.
    EXPECT_TRUE(refresh(owners, files));
    EXPECT_EQ(versions(owners)[entry("alpha-new")], "1.1");
    EXPECT_EQ(versions(owners)[entry("alpha.list")], "-");
}

TEST_F(DpkgOwnersTest, APackageListedTwiceCountsWithItsLastStanzaInBothReaders) {
    const std::string multi = "Architecture: amd64\nMulti-Arch: same\n";
    const std::string multi386 = "Architecture: i386\nMulti-Arch: same\n";
    // The last stanza for a package and architecture decides, not the highest version: 2.0
    // followed by 1.0 gives 1.0. Unpacked packages count as having their files; config-files and
    // not-installed ones do not. In the last case the third stanza ends libx for amd64, while i386
    // keeps version 1.
    const struct {
        const char* name;
        std::string status;
        // The file list whose entry is looked up, and the version both readers give ("-": none).
        std::string list;
        std::string version;
    } cases[] = {
        {"installed twice, the older last", stanza("tool", "2.0") + stanza("tool", "1.0"),
         "tool.list", "1.0"},
        {"installed, then its configuration files only",
         stanza("tool", "1.0") + stanza("tool", "2.0", "deinstall ok config-files"), "tool.list",
         "-"},
        {"its configuration files only, then installed",
         stanza("tool", "1.0", "deinstall ok config-files") + stanza("tool", "2.0"), "tool.list",
         "2.0"},
        {"installed, then unpacked in an upgrade",
         stanza("tool", "1.0") + stanza("tool", "2.0", "install ok unpacked"), "tool.list", "2.0"},
        {"apart, with other packages between",
         stanza("tool", "1.0") + stanza("alpha", "9") + stanza("tool", "1.5"), "tool.list", "1.5"},
        {"apart, the last without its files",
         stanza("tool", "1.0") + stanza("alpha", "9") +
             stanza("tool", "1.5", "purge ok not-installed"),
         "tool.list", "-"},
        {"in dpkg's order, the same architecture twice",
         stanza("alpha", "9") + stanza("tool", "1.0") + stanza("tool", "1.5") + stanza("zeta", "1"),
         "tool.list", "1.5"},
        {"two architectures, one of them listed again without its files",
         stanza("libx", "1", "install ok installed", multi) +
             stanza("libx", "1", "install ok installed", multi386) +
             stanza("libx", "2", "purge ok not-installed", multi),
         "libx:i386.list", "1"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        writeStatus(test.status);
        DpkgOwners owners;
        ASSERT_TRUE(refresh(owners));
        EXPECT_EQ(versions(owners)[entry(test.list)], test.version) << "the Applications view";

        // The package history is read from the same folder by another function. Its items carry
        // the path of the list file, so the list's name finds the same package that the entry
        // found above; "-" stays if no item has that path.
        const MetadataReport report = AdditionalObservations::dpkgPackages(tree_.path("dpkg"));
        std::string history = "-";
        for (const ObservedMetadata& item : report.items) {
            if (item.path == tree_.path("dpkg/info/" + test.list)) {
                history = item.value;
            }
        }
        EXPECT_EQ(history, test.version) << "the package history";
    }
}

// The fixture makes the info folder but no status file until a test writes one. The refresh has to
// return false, and the owners must answer with null for an entry they know nothing about.
TEST_F(DpkgOwnersTest, AMissingStatusFileIsAFailedRefresh) {
    DpkgOwners owners;
    EXPECT_FALSE(refresh(owners));
    EXPECT_EQ(owners.versionOwning(shared()), nullptr);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
