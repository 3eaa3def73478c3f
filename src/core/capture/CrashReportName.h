#pragma once

#include "core/capture/MetadataReport.h"

#include <optional>
#include <string>
#include <string_view>

// The entries that Linux's crash files give from their names alone, as diagnostic reports. Names
// are bytes: nothing is repaired or normalised, and nothing is read from disk.
namespace kestrune::CrashReportName {

// An apport report in /var/crash: "<executable path, "/" written as "_">.<uid>.crash", such as
// "_usr_bin_gedit.1000.crash". Absent unless the name ends in ".crash". Type "Crash report",
// value "crash"; the inferred application is the program's name: what follows a standard program
// folder ("_usr_bin_", "_usr_libexec_", ...) whole, else what follows the last "_", else (a name
// that is no path) the name before its uid. Absent when that is empty.
std::optional<ObservedMetadata> apportReport(std::string path, std::string_view name);

// A systemd-coredump file in /var/lib/systemd/coredump:
// "core.<command>.<uid>.<boot ID>.<pid>.<microseconds>", then ".zst", ".xz" or ".lz4" when it is
// compressed. Absent unless the name has that form (decimal uid, pid and time, a boot ID of 32
// hexadecimal digits). Type "Core dump", value "core"; the inferred application is the command
// name with systemd's "\xNN" escapes undone (control characters stay escaped), absent when empty.
std::optional<ObservedMetadata> coreDump(std::string path, std::string_view name);

} // namespace kestrune::CrashReportName
