#pragma once

#include "core/platform/Files.h"

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace kestrune {

// Debian's package logs, by generation: 0 is the current file, 1 the one rotated before it, and
// so on back in time.
class InstallationLogs {
public:
    // aptStates: APT's record of which installed packages it pulled in automatically; it has
    // one generation only.
    enum class Log { dpkg, apt, aptStates };

    InstallationLogs() = default;
    virtual ~InstallationLogs() = default;
    InstallationLogs(const InstallationLogs&) = delete;
    InstallationLogs& operator=(const InstallationLogs&) = delete;

    // The whole text of one generation of a log, or nothing when that generation does not exist.
    // Text longer than maxBytes throws InstallationHistory::ImportError (tooLarge); compressed data
    // that cannot be inflated throws InstallationHistory::DamagedLogError naming the file; other
    // read failures throw FileError.
    virtual std::optional<std::string> read(Log log, int generation, std::size_t maxBytes) = 0;

    // Of `packages` (names without architecture), whether each ships an application's desktop
    // entry, as the package database says now; a package it cannot tell of is left out. Blocks
    // while it reads; never throws. Knows none by default.
    virtual std::map<std::string, bool> applications(const std::set<std::string>& packages) {
        static_cast<void>(packages);
        return {};
    }
};

// The logs under /var/log: dpkg.log, dpkg.log.1, dpkg.log.2.gz, ... and apt/history.log,
// apt/history.log.1, apt/history.log.2.gz, ... A rotated generation is read plain when that file
// exists, else compressed. APT's states are lib/apt/extended_states beside the log folder
// (/var/lib/apt/extended_states). Files are read with the bounded reader for outside files.
class SystemInstallationLogs final : public InstallationLogs {
public:
    explicit SystemInstallationLogs(std::string logFolder = "/var/log",
                                    FileSystem& fs = FileSystem::real());

    std::optional<std::string> read(Log log, int generation, std::size_t maxBytes) override;
    // From dpkg's database beside the log folder (/var/lib/dpkg), its file lists read bounded.
    std::map<std::string, bool> applications(const std::set<std::string>& packages) override;

private:
    std::string folder_;
    FileSystem& fs_;
    std::string aptStatesPath_;
};

} // namespace kestrune
