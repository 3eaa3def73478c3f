#pragma once

#include "core/capture/DpkgDatabase.h"
#include "core/capture/MetadataReport.h"
#include "core/journal/Change.h"
#include "core/platform/Clock.h"
#include "core/platform/FileStamp.h"
#include "core/platform/Files.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// The extra history sources: installed packages (Homebrew formulae, dpkg, Flatpak, Snap),
// selected configuration files and diagnostic reports.
namespace kestrune::AdditionalObservations {

// The standard cellars, Homebrew on Linux's first, read in this order. Where they are absent
// they are reported as complete and empty.
inline constexpr std::string_view homebrewCellars[] = {"/home/linuxbrew/.linuxbrew/Cellar",
                                                       "/opt/homebrew/Cellar", "/usr/local/Cellar"};
// The diagnostic-reports folder, relative to the home folder.
inline constexpr std::string_view diagnosticReportsFolder = "Library/Logs/DiagnosticReports";
// Where Linux keeps crash reports: apport's reports, then systemd-coredump's core dumps.
inline constexpr std::string_view crashReportsFolder = "/var/crash";
inline constexpr std::string_view coreDumpsFolder = "/var/lib/systemd/coredump";

// A listing fails when its folder holds more visible entries than this...
inline constexpr std::size_t listingEntryLimit = 5000;
// ...or when an entry is still to be examined this many seconds (continuous clock) after the
// folder was listed.
inline constexpr double listingSeconds = 3.0;
// Configuration files larger than this are not fingerprinted.
inline constexpr std::int64_t configurationByteLimit = 1024 * 1024;

// The scope text of a given folder or file path: the path without trailing slashes ("/" stays).
std::string scopePath(std::string path);

// A package scope holding more entries than this is not reported...
inline constexpr std::size_t packageLimit = 100000;
// ...nor is a dpkg status file larger than this.
inline constexpr std::size_t dpkgStatusByteLimit = 64 * 1024 * 1024;

// Where the package managers keep what is installed; tests give fixture trees.
struct PackageSources {
    std::vector<std::string> cellars{std::begin(homebrewCellars), std::end(homebrewCellars)};
    std::string dpkgFolder = dpkgDatabaseFolder;
    std::string systemFlatpak = "/var/lib/flatpak";
    // Relative to the home folder.
    std::string userFlatpak = ".local/share/flatpak";
    std::string snapFolder = "/snap";
};

// What the readings use of the system; the defaults are the real ones.
struct SystemAccess {
    FileSystem* files = &FileSystem::real();
    FileStamps* stamps = &FileStamps::real();
    const Clock* clock = &systemClock();
    // Checked before each entry of a listing: a stopped listing is reported incomplete.
    std::stop_token stop;
    PackageSources packages;
};

// Reads every enabled source, in this order: when homebrew (the package switch) is on, the
// cellars, dpkg's status file, each Flatpak installation folder that exists (the system's, then
// the user's under home) and the Snap folder when it exists; the diagnostic-reports folder under
// home, the crash reports and the core dumps (when diagnostics is on), then one report per
// configuration path in the given order, repeated paths included. Never fails: every problem
// becomes the incomplete report of its scope. Synchronous; run it away from the main thread.
std::vector<MetadataReport> collect(bool homebrew, bool diagnostics,
                                    const std::vector<std::string>& configurationPaths,
                                    const std::string& home, const SystemAccess& access = {});

// The formulae of one cellar: one entry per folder that holds at least one version folder (a
// folder, not a link), its value the version names in ascending text order joined with ", ".
// A missing cellar is complete and empty. Incomplete when the cellar is a symbolic link or cannot
// be listed, holds more than listingEntryLimit visible entries, runs past listingSeconds, is
// stopped, or an entry cannot be read. An entry that vanishes while it is read is left out; the
// others are still reported.
MetadataReport cellar(const std::string& folder, const SystemAccess& access = {});

// The dpkg packages whose files are on disk: the stanzas of dpkgFolder's "status" file (the
// scope) that PackageFiles::DpkgPackage::filesOnDisk counts and that have a Version; of a package
// the file names twice, only the last stanza (PackageFiles::sameDpkgPackage). Each entry's name is
// the package, with ":<architecture>" when that is neither the native one (the dpkg package's)
// nor "all"; its path the package's file list "info/<package>.list"
// ("info/<package>:<architecture>.list" for Multi-Arch: same); its value the Version. The file is
// read from one open file, without running dpkg. A missing file is complete and empty; a file over
// dpkgStatusByteLimit, over packageLimit entries, read past listingSeconds, stopped or unreadable
// is incomplete.
MetadataReport dpkgPackages(const std::string& dpkgFolder, const SystemAccess& access = {});

// The deployed applications and runtimes of a Flatpak installation folder (the scope): one entry
// per "app|runtime/<id>/<arch>/<branch>" folder (its path) with an "active" deployment, named
// "<id>//<branch>" ("<id>/<arch>/<branch>" when the id is installed for several architectures),
// its value the newest release of the active deployment's metainfo
// (PackageFiles::metainfoRelease), else the deployment's commit (its first 12 characters). A
// missing folder is complete and empty; limits, vanished entries and failures as for
// dpkgPackages and cellar.
MetadataReport flatpakInstallation(const std::string& folder, const SystemAccess& access = {});

// The installed snaps of the Snap folder (the scope): one entry per "<name>" folder (its path)
// with a "current" revision link, its value the version of "current/meta/snap.yaml" followed by
// the revision in brackets. A revision without a snap.yaml (not mounted) is valued
// "revision <revision>", and the other snaps are read as usual; a snap.yaml that is there but
// cannot be read makes the report incomplete. A missing folder is complete and empty; limits as
// for flatpakInstallation.
MetadataReport snaps(const std::string& folder, const SystemAccess& access = {});

// The package managers that have a scope on this computer, as shown: "dpkg", "Flatpak", "Snap"
// and "Homebrew", in this order. Reads only whether their places exist.
std::vector<std::string> packageManagersFound(const std::string& home,
                                              const SystemAccess& access = {});

// The crash, hang, sample and other diagnostic reports lying directly in folder (regular files
// with the extension ips, crash, hang, spin or diag in any case). Missing folder, limits and
// vanished entries as for cellar.
MetadataReport diagnosticReports(const std::string& folder, const SystemAccess& access = {});

// The apport crash reports lying directly in folder (regular files named "*.crash"), read as
// CrashReportName::apportReport. Missing folder, limits and vanished entries as for cellar.
MetadataReport crashReports(const std::string& folder, const SystemAccess& access = {});

// The systemd-coredump files lying directly in folder (regular files named as
// CrashReportName::coreDump reads them). Missing folder, limits and vanished entries as for cellar.
MetadataReport coreDumps(const std::string& folder, const SystemAccess& access = {});

// The SHA-256 fingerprint of one configuration file of at most configurationByteLimit bytes,
// read without following a final symbolic link. A missing file is complete and empty; a file
// that is no regular file, is too large, cannot be read, or changes (size or modification time
// to the nanosecond) while it is read gives an incomplete report naming the path.
MetadataReport configuration(const std::string& path, const SystemAccess& access = {});

// The display name of a configuration file: "SSH configuration" for "config" in a ".ssh" folder,
// a fixed name for the known shell, Git and Homebrew files, else the file's own name.
std::string configurationLabel(std::string_view path);

// The metadataChanged changes from the earlier reports to the later ones. A scope is compared only
// when both sides have a complete report of it (the first complete earlier report of that scope
// is used); entries are matched by path, the first of a path in a report counting, and compared
// by `value` alone. A diagnostic report counts only when it appears. Changes are ordered by the
// later reports, then by ascending path within a report. Empty when the earlier list is absent or
// the later one absent or empty. Pure; never fails.
std::vector<Change> compare(const std::optional<std::vector<MetadataReport>>& before,
                            const std::optional<std::vector<MetadataReport>>& after);

} // namespace kestrune::AdditionalObservations
