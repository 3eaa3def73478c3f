#pragma once

#include "core/history/InstallationRecord.h"
#include "core/platform/Date.h"
#include "core/platform/Error.h"

#include <cstdint>
#include <string>
#include <vector>

#include <unicode/timezone.h>

namespace kestrune {

class InstallationLogs;

// The result of one reading of the installation history.
struct InstallationPreview {
    // Usable entries dated inside the window, without duplicates: newest first, entries of the
    // same moment by identity ascending.
    std::vector<InstallationRecord> records;
    // Malformed lines in the logs that were read.
    std::int64_t skippedRecords = 0;
    // Start of the window, inclusive.
    Date from;
    // End of the window, inclusive; the `importedAt` of every record.
    Date through;
    // Well-formed entries of the logs that were read, dated outside the window.
    std::int64_t outsideWindowRecords = 0;
    // Records of the window left out because a reading keeps at most
    // InstallationHistory::maximumRecords: routine ones first, then the oldest.
    std::int64_t leftOutRecords = 0;
    // The logs that were skipped because their compressed data is damaged, in the order read.
    std::vector<std::string> damagedLogs;
};

// The texts of Debian's package logs that one reading covers, each file's text whole, newest file
// first: dpkg's own log and APT's history.
struct PackageLogTexts {
    std::vector<std::string> dpkg;
    std::vector<std::string> apt;
};

// Reads the installation history that Debian's package logs keep and turns the last seven days of
// it into records. Nothing is written anywhere.
namespace InstallationHistory {

// Why a reading failed. what() is the message shown to the user.
class ImportError : public Error {
public:
    enum class Code { reportFailed, invalidReport, tooLarge };

    explicit ImportError(Code code);

    Code code;
};

// A log whose compressed data cannot be inflated (an invalidReport): a reading skips it, names it
// and reads the others.
class DamagedLogError : public ImportError {
public:
    explicit DamagedLogError(std::string path);

    std::string path;
};

// The most text a reading takes from all the logs together.
constexpr std::size_t maximumLogBytes = 16 * 1024 * 1024;
constexpr double windowSeconds = 604800;
// The most records one reading keeps, and so the most one import adds: as many events as the
// journal keeps of its own.
constexpr std::size_t maximumRecords = 10'000;

// Reads the logs newest file first. Each log stops after the file whose first entry is older than
// the window, or at the first generation that does not exist. A file whose compressed data is
// damaged is skipped and named in `damagedLogs`. No dpkg log at all gives reportFailed; more than
// maximumLogBytes of text in all gives tooLarge; any other failure to read a file is thrown
// unchanged. Keeps at most maximumRecords records (see InstallationPreview::leftOutRecords). The
// window is the seven days up to `now`; wall times in the logs are read in `zone`. Blocks while
// it reads.
InstallationPreview collect(Date now, InstallationLogs& logs, const icu::TimeZone& zone);

// Turns log texts into a preview of the window [from, through]. Pure: touches no file. Every dpkg
// "install" or "upgrade" line is an entry; other actions are ignored, and lines that cannot be
// read count as skipped. A record's package source comes from the APT transaction that holds its
// time and lists the package at the installed version.
InstallationPreview parse(const PackageLogTexts& texts, Date from, Date through,
                          const icu::TimeZone& zone);

// What the person is told of the damaged logs a reading skipped, naming them; empty when none was.
std::string skippedLogsText(const std::vector<std::string>& damagedLogs);

} // namespace InstallationHistory

} // namespace kestrune
