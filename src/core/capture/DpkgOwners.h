#pragma once

#include "core/capture/PackageFiles.h"
#include "core/platform/Files.h"
#include "core/platform/TextHash.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrune {

// Which installed dpkg package owns each desktop entry, and at what version, as dpkg's database
// in one folder says. A refresh reads the status file and the file lists of the packages whose
// status changed since the last refresh (every installed package's at the first), and keeps what
// it knew of the others. Only the part of the status file that differs from the last one read is
// parsed (dpkg rewrites the whole file, but an upgrade changes a few stanzas of it), so after an
// upgrade a refresh costs one read of the status file and of one or two lists, whatever the
// database's size.
class DpkgOwners {
public:
    DpkgOwners() = default;
    // The owners point into the packages: a copy would point into the original's.
    DpkgOwners(const DpkgOwners&) = delete;
    DpkgOwners& operator=(const DpkgOwners&) = delete;

    // False when the database could not be read whole (stopped, a file unreadable, the lists
    // beyond `maxListBytes`). The owners then hold what was read; a later refresh reads again
    // the lists of every package left behind.
    bool refresh(const std::string& dpkgFolder, FileSystem& fs, std::stop_token stop,
                 std::size_t maxListBytes);

    // The version of the package whose file list holds `path`, when its files are on disk
    // (PackageFiles::DpkgPackage::filesOnDisk), or null.
    const std::string* versionOwning(const std::string& path) const;
    // The name (without its architecture) of that same package, or null as for versionOwning.
    const std::string* packageOwning(const std::string& path) const;

    // Whether the installed package `name` (without its architecture) ships an application's
    // desktop entry ("/usr/share/applications/…"); nothing when the last refresh did not read
    // its file lists, or it has no files on disk.
    std::optional<bool> shipsApplication(std::string_view name) const;

private:
    // What the index keeps of a package between refreshes.
    struct Package {
        // Each of its stanzas' architecture, status and version, in file order: any change of
        // them reads its lists again. Empty until its lists were read.
        std::string state;
        // The version it counts with (PackageFiles::sameDpkgPackage: of its stanzas for one
        // file list, the last); empty when it has no files on disk.
        std::string version;
        // The desktop entries its file lists hold.
        std::vector<std::string> entries;
        // How many stanzas name it.
        unsigned stanzas = 0;
    };
    using Record = std::pair<const std::string, Package>;

    // What one refresh read of a package: its stanzas in the new status file, and how many of
    // the last one's the part parsed again held.
    struct Reading {
        std::string state;
        // Of its last stanza with files on disk.
        std::string version;
        unsigned stanzas = 0;
        unsigned replacedStanzas = 0;
    };
    // The packages one refresh read, in the order it met them, each named by a view into a status
    // file the refresh holds; gone with the refresh.
    class Readings {
    public:
        Reading& of(std::string_view name);
        bool contains(std::string_view name) const { return at_.contains(name); }
        std::vector<std::pair<std::string_view, Reading>>& inOrder() { return read_; }

    private:
        std::unordered_map<std::string_view, std::size_t> at_;
        std::vector<std::pair<std::string_view, Reading>> read_;
    };

    // Adds a stanza to its package's reading.
    static void readStanza(const PackageFiles::DpkgPackage& stanza, Readings& readings);
    // Reads every stanza of the status file.
    static void readAllStanzas(std::string_view status, Readings& readings);
    // Reads the stanzas of the part of `status` that differs from `last`, and of the same part
    // of `last`: false when that cannot tell every change (a package with stanzas on both sides
    // of the part's bounds, a stanza of `last` unknown), and the whole file must be read.
    bool readChangedStanzas(std::string_view last, std::string_view status,
                            Readings& readings) const;
    // The desktop entries of the package's file lists as the stanzas of `state` name them.
    static bool readLists(const std::string& name, std::string_view state, const std::string& info,
                          FileSystem& fs, std::size_t& budget, std::vector<std::string>& entries);
    void findOwners();
    // The owner of a desktop entry, when its files are on disk.
    const Record* installedOwner(const std::string& path) const;

    std::unordered_map<std::string, Package, TextHash, std::equal_to<>> packages_;
    // Desktop entry → its package (the first in name order when several lists hold it).
    std::unordered_map<std::string, const Record*> owners_;
    // The status file of the last complete refresh, which the next one is compared with.
    Bytes status_;
};

} // namespace kestrune
