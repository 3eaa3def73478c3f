#pragma once

#include "core/platform/Files.h"
#include "core/platform/FunctionRef.h"

#include <optional>
#include <string>
#include <string_view>

// The package managers' own files, read as text: dpkg's status database, AppStream metainfo and
// a snap's snap.yaml. Shared by the application inventory and the package history.
namespace kestrune::PackageFiles {

// One stanza of dpkg's status file. The views point into the text that was read.
struct DpkgPackage {
    std::string_view name;
    std::string_view architecture;
    std::string_view version;
    std::string_view multiArch;
    // The whole Status field, such as "hold ok installed".
    std::string_view status;

    // The package's files are on disk, so it counts with its Version: the last word of Status is
    // "installed", "triggers-awaited", "triggers-pending", "half-configured" or "unpacked" (APT
    // unpacks a whole batch before it configures it, and a failed maintainer script leaves the
    // files in place), whatever the wanted state before it ("install", "hold", "deinstall").
    // "not-installed", "config-files" and "half-installed" (its files partly there) do not count.
    bool filesOnDisk() const;

    // The architecture in the name of its file list: its own for Multi-Arch: same, else none.
    std::string_view listArchitecture() const;
};

// A damaged status file can name one package (one file list) in several stanzas; dpkg itself
// never writes one. As dpkg reads such a file, the last of them counts, its state included: a
// package whose last stanza has no files on disk is not installed, whatever an earlier one says.
// Both readers of the status file follow this rule.
bool sameDpkgPackage(const DpkgPackage& a, const DpkgPackage& b);

// Reads the deb822 stanzas of a dpkg status file (separated by blank lines, a last one without a
// closing blank line included; field names in any case; continuation lines, which begin with a
// space or tab, belong to the field above) and hands each stanza that names a Package to `each`,
// in file order, until `each` returns false. Returns false when `each` stopped the reading.
bool readDpkgStatus(std::string_view text, FunctionRef<bool(const DpkgPackage&)> each);

// The path of a package's file list, "<info>/<name>[:<arch>].list": dpkg puts the architecture in
// the name when several can be installed at once (Multi-Arch: same).
std::string dpkgFileList(std::string_view info, const DpkgPackage& package);

// The version of the newest release an AppStream metainfo file lists (a <release> element in
// <releases>, with a non-empty version attribute): the latest by its timestamp or, without one,
// its date; a release without either counts as older than any with one, and releases of the
// same time (or none) are told apart by version order (the higher, "1.10" after "1.9", "1.0~rc1"
// before "1.0"). Files list releases newest or oldest first, and comments are no releases: the
// text is read as XML (expat), and a file that is not well-formed gives nothing.
std::optional<std::string> metainfoRelease(std::string_view xml);

// The metainfo file of `id` in a "share" folder (a Flatpak deployment's "files/share"), the first
// of the places AppStream uses that can be read: nothing when none can, else its release, which
// may be absent.
std::optional<std::optional<std::string>> metainfoReleaseIn(const std::string& share,
                                                            std::string_view id, FileSystem& fs);

// The top-level `version:` of a snap.yaml, unquoted, or nothing.
std::optional<std::string> snapYamlVersion(std::string_view yaml);

// The revision a snap entry's value names: "2.0 (3)" and "(3)" of a mounted revision, "revision 3"
// of one that is not mounted; nothing for any other text.
std::optional<std::string_view> snapValueRevision(std::string_view value);

} // namespace kestrune::PackageFiles
