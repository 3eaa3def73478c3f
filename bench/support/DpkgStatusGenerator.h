#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrune::bench {

// One installed package as dpkg records it in its status file.
struct DpkgPackage {
    std::string name;
    std::string architecture;
    bool multiArchSame = false;
    std::string version;
    // What the stanza holds besides the fields above, as dpkg writes it.
    bool configFilesOnly = false;
    std::int64_t installedSize = 0;
    std::string section;
    std::string depends;
    std::string conffiles;
    std::string description;

    // The name dpkg gives the package's files in info/: "name:architecture" for a package that
    // is "Multi-Arch: same", else the name alone.
    std::string infoName() const;
    std::string stanza() const;
};

// `count` packages of a Debian desktop as this machine's status file has them: stanzas of about
// 895 bytes on average (dependency lists, multi-line descriptions, conffiles), 58 % of them
// "Multi-Arch: same" libraries, some for a second architecture. Deterministic for a seed; in
// dpkg's order (by name, then architecture) unless `interleaved`, which leaves libraries and
// tools alternating so that their paths arrive far from their order.
std::vector<DpkgPackage> dpkgPackages(int count, std::uint64_t seed = 1, bool interleaved = false);

// The status file of `packages`, in the order given.
std::string dpkgStatusText(const std::vector<DpkgPackage>& packages);

} // namespace kestrune::bench
