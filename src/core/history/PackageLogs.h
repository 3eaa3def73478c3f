#pragma once

#include "core/platform/Date.h"
#include "core/platform/Lines.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <unicode/calendar.h>
#include <unicode/timezone.h>

// The two package logs of a Debian system, read line by line: dpkg's log ("2024-04-05 12:34:56
// install foo:amd64 <none> 1.2-3") and APT's history (paragraphs of "Start-Date:",
// "Commandline:", "Install:", ... "End-Date:"). Both write wall-clock times of the local zone.
namespace kestrune {

// Reads "YYYY-MM-DD" and "HH:MM:SS" as a wall-clock time of one zone. A time that the zone
// repeats (when clocks go back) is its first occurrence; one that the zone skips is not read.
// Reuses one calendar; not for use from several threads at once.
class LocalTimes {
public:
    explicit LocalTimes(const icu::TimeZone& zone);

    std::optional<Date> read(std::string_view date, std::string_view time);

private:
    std::unique_ptr<icu::Calendar> calendar_;
};

// The longest package name (with its architecture) or version a log line may hold. Both go into
// the names of the package's archive ("<name>_<version>_<arch>.deb") and file list
// ("<name>:<arch>.list"), which file systems cap at 255 bytes: a longer one was not written by
// dpkg or APT for a real package, and is not read.
constexpr std::size_t maximumPackageFieldBytes = 255;

// One "install" or "upgrade" line of dpkg's log.
struct DpkgInstallation {
    // The name without its architecture.
    std::string package;
    // The version installed.
    std::string version;
    Date at;
    // The architecture after the name ("amd64" of "foo:amd64"); empty when there is none.
    std::string architecture;
    // The version it replaced; absent for a new installation ("<none>").
    std::optional<std::string> previousVersion;
};

struct DpkgLine {
    enum class Kind { blank, installation, otherAction, malformed };
    Kind kind = Kind::blank;
    // Set for installations.
    DpkgInstallation installation;
};

// Reads one line of dpkg's log (without its line break). A line is malformed when it does not
// start with a readable date and time followed by an action, when it is not valid UTF-8, or when
// an installation line lacks any of its four fields or holds a package or version longer than
// maximumPackageFieldBytes.
DpkgLine readDpkgLine(std::string_view line, LocalTimes& times);

// The time of the first line of dpkg's log that has one; nothing for a log without any.
std::optional<Date> firstDpkgEntry(std::string_view text, LocalTimes& times);

// A package that an APT transaction installed, upgraded, downgraded or reinstalled.
struct AptPackage {
    // The name without its architecture.
    std::string name;
    // The version it went to.
    std::string version;
    // Installed only as a dependency (", automatic").
    bool automatic = false;
    // What the run asked for, rather than pulled in: named on its command line, or, when the
    // command line names none of its packages (or there is none), installed without the
    // automatic mark. Never so in an unattended run.
    bool requested = false;

    friend bool operator==(const AptPackage&, const AptPackage&) = default;
};

struct AptTransaction {
    Date start;
    // Absent when the transaction was cut short before APT wrote it.
    std::optional<Date> end;
    // Run by unattended-upgrade.
    bool unattended = false;
    // Sorted by name, then version.
    std::vector<AptPackage> packages;

    // The package at that version, or nothing.
    const AptPackage* find(std::string_view name, std::string_view version) const;
};

// Every transaction of APT's history whose start can be read, in the order of the text. Packages
// whose name or version is longer than maximumPackageFieldBytes are left out. "Remove:" and
// "Purge:" entries install nothing and are passed over; "Requested-By:" (a person's name) is not
// kept.
std::vector<AptTransaction> readAptHistory(std::string_view text, LocalTimes& times);

// The packages APT's extended states ("Package:" paragraphs) mark "Auto-Installed: 1", without
// their architecture; names longer than maximumPackageFieldBytes are left out.
std::unordered_set<std::string> readAptAutoInstalled(std::string_view text);

// The start of the first transaction of APT's history that has a readable one.
std::optional<Date> firstAptEntry(std::string_view text, LocalTimes& times);

} // namespace kestrune
