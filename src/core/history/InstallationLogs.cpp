/*
 * Finds one generation of a package log on disk and returns its text, inflating it where needed,
 * and asks dpkg's database which packages ship an application. A missing file becomes an empty
 * result, so that a caller can count generations upward until nothing comes back. Text over the
 * caller's limit and damaged compression become import errors; other read failures pass through.
 */
#include "core/history/InstallationLogs.h"

#include "core/capture/DpkgOwners.h"
#include "core/capture/PackageVersions.h"
#include "core/history/InstallationHistory.h"
#include "core/platform/Gzip.h"
#include "core/platform/Paths.h"

#include <cerrno>
#include <stop_token>

namespace kestrune {

namespace {

using ImportError = InstallationHistory::ImportError;

// The file's bytes, or nothing when it does not exist.
std::optional<Bytes> readIfPresent(const std::string& path, std::size_t maxBytes, FileSystem& fs) {
    try {
        return Files::readBounded(path, maxBytes, fs);
    } catch (const FileError& error) {
        if (error.code == ENOENT) {
            return std::nullopt;
        }
        if (error.code == EFBIG) {
            throw ImportError(ImportError::Code::tooLarge);
        }
        throw;
    }
}

} // namespace

// Members are initialised in the order of their declaration, so `folder_` must stay declared
// before `aptStatesPath_`, which is built from it.
SystemInstallationLogs::SystemInstallationLogs(std::string logFolder, FileSystem& fs)
    : folder_(std::move(logFolder)), fs_(fs),
      aptStatesPath_(Paths::appending(Paths::parent(folder_), "lib/apt/extended_states")) {}

std::optional<std::string> SystemInstallationLogs::read(Log log, int generation,
                                                        std::size_t maxBytes) {
    if (log == Log::aptStates) {
        if (generation != 0) {
            return std::nullopt;
        }
        if (auto bytes = readIfPresent(aptStatesPath_, maxBytes, fs_)) {
            return std::string(bytes->begin(), bytes->end());
        }
        return std::nullopt;
    }
    const std::string base = folder_ + (log == Log::dpkg ? "/dpkg.log" : "/apt/history.log");
    if (generation == 0) {
        if (auto bytes = readIfPresent(base, maxBytes, fs_)) {
            return std::string(bytes->begin(), bytes->end());
        }
        return std::nullopt;
    }
    const std::string rotated = base + "." + std::to_string(generation);
    if (auto bytes = readIfPresent(rotated, maxBytes, fs_)) {
        return std::string(bytes->begin(), bytes->end());
    }
    // The compressed file itself is capped like any outside file; its text by maxBytes.
    const auto compressed = readIfPresent(rotated + ".gz", Files::defaultReadLimit, fs_);
    if (!compressed) {
        return std::nullopt;
    }
    try {
        return gunzip(*compressed, maxBytes);
    } catch (const GzipError& error) {
        // Too much text ends the whole reading in collect(), whereas damaged data costs only this
        // file, so the two must stay apart.
        if (error.kind == GzipError::Kind::tooLarge) {
            throw ImportError(ImportError::Code::tooLarge);
        }
        throw InstallationHistory::DamagedLogError(rotated + ".gz");
    }
}

std::map<std::string, bool>
SystemInstallationLogs::applications(const std::set<std::string>& packages) {
    std::map<std::string, bool> found;
    DpkgOwners owners;
    try {
        owners.refresh(Paths::appending(Paths::parent(folder_), "lib/dpkg"), fs_, std::stop_token(),
                       PackageVersions::maxListBytes);
    } catch (const std::exception&) {
        // Without the database the result is empty, and markApplications() then leaves
        // `application` as it was.
        return found;
    }
    for (const std::string& package : packages) {
        // An unknown answer is left out, not stored as false: event() files a false under system,
        // an absent one under applications.
        if (const auto application = owners.shipsApplication(package)) {
            found.emplace(package, *application);
        }
    }
    return found;
}

} // namespace kestrune
