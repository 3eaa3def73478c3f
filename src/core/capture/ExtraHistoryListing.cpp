/*
 * Turns the visible entries of a package or report folder into one metadata report, sorted by
 * path. The public calls at the end each hand a rule to listing(), which checks the folder itself;
 * listEntries() then walks the names, reads each status and asks the rule for at most one item.
 * Failures travel as exceptions of two weights: EntryVanished costs one entry, while ListingFailed
 * or another error gives up the whole scope, so a report holds either its full list or no items.
 */
#include "core/capture/ExtraHistoryListing.h"

#include "core/capture/CaptureTexts.h"
#include "core/capture/CrashReportName.h"
#include "core/capture/DiagnosticReportEntry.h"
#include "core/platform/FunctionRef.h"
#include "core/platform/Paths.h"
#include "core/platform/TextSort.h"

#include <cerrno>

namespace kestrune::AdditionalObservations {

namespace Listing {

bool meansVanished(const FileError& error) {
    return error.code == ENOENT || error.code == ENOTDIR;
}

FileStatus statusOfListed(FileSystem& files, const std::string& path) {
    try {
        // An empty status and a "gone" error both end at the throw below, so callers have one case
        // to handle. Other errors, such as a refused permission, pass through.
        if (const std::optional<FileStatus> status = files.status(path, false)) {
            return *status;
        }
    } catch (const FileError& error) {
        if (!meansVanished(error)) {
            throw;
        }
    }
    throw EntryVanished{};
}

std::vector<std::string> namesInListed(FileSystem& files, const std::string& path) {
    try {
        return files.list(path);
    } catch (const FileError& error) {
        if (meansVanished(error)) {
            throw EntryVanished{};
        }
        // Must reach listing() unchanged: turned into EntryVanished, a folder that could not be
        // read would silently drop out of a report marked complete.
        throw;
    }
}

MetadataReport completeReport(std::string scope, std::vector<ObservedMetadata> items) {
    return {std::move(scope), std::move(items), true, std::nullopt};
}

MetadataReport incompleteReport(std::string scope) {
    // The text is built before scope is moved into the result; after the move the name could no
    // longer be read.
    std::string issue = fillIn(CaptureTexts::additionalIncomplete, {{"scope", scope}});
    return {std::move(scope), {}, false, std::move(issue)};
}

} // namespace Listing

namespace {

using namespace Listing;

// One visible, non-link entry of a listed folder, with its status (not following links).
struct Entry {
    // These refer to locals of the loop in listEntries(), so a rule has to copy whatever it puts
    // into its item.
    const std::string& path;
    std::string_view name;
    const FileStatus& status;
};

using ItemRule = FunctionRef<std::optional<ObservedMetadata>(const Entry&)>;

std::vector<ObservedMetadata> listEntries(const std::string& folder, const SystemAccess& access,
                                          ItemRule rule) {
    FileSystem& files = *access.files;
    std::vector<std::string> names = files.list(folder);
    // Hidden names go before the count is checked, so they use up none of the limit.
    std::erase_if(names, [](const std::string& name) { return name.starts_with('.'); });
    if (names.size() > listingEntryLimit) {
        throw ListingFailed{};
    }
    // The time allowed starts after the names are read, so it covers the work per entry and not
    // the call to list().
    const double deadline = access.clock->continuousNow() + listingSeconds;

    std::vector<ObservedMetadata> items;
    for (const std::string& name : names) {
        // Checked before each entry: one slow entry can overrun the deadline, but no further one
        // is started. A stop request also throws, so a cancelled listing ends as incomplete and
        // not as a short list that looks whole.
        if (access.clock->continuousNow() >= deadline || access.stop.stop_requested()) {
            throw ListingFailed{};
        }
        const std::string path = Paths::appending(folder, name);
        try {
            const FileStatus status = statusOfListed(files, path);
            if (status.kind == FileKind::symlink) {
                continue;
            }
            if (std::optional<ObservedMetadata> item = rule(Entry{path, name, status})) {
                items.push_back(std::move(*item));
            }
        } catch (const EntryVanished&) {
            // Reported as gone only once a later listing no longer finds it.
        }
    }
    // The order no longer depends on how the file system returned the names.
    Text::sortByCodePoints(
        items, [](const ObservedMetadata& item) -> std::string_view { return item.path; });
    return items;
}

// Lists the visible entries of folder, links skipped, each turned into at most one item by rule.
// Never throws: a missing folder is complete and empty, any other failure incomplete.
MetadataReport listing(const std::string& given, const SystemAccess& access, ItemRule rule) {
    // On POSIX a trailing slash makes a path resolve through a link, which could hide the link
    // from the check below.
    std::string folder = scopePath(given);
    try {
        const std::optional<FileStatus> status = access.files->status(folder, false);
        if (!status) {
            return completeReport(std::move(folder));
        }
        // The link's target is not looked at, so nothing can be said about its contents and the
        // scope is incomplete, not empty.
        if (status->kind == FileKind::symlink) {
            return incompleteReport(std::move(folder));
        }
        std::vector<ObservedMetadata> items = listEntries(folder, access, rule);
        return completeReport(std::move(folder), std::move(items));
    } catch (const FileError& error) {
        // Entries that vanish have already become EntryVanished, so this is about the folder
        // itself, for instance removed between its status and its listing. ENOTDIR is not included
        // and ends as incomplete.
        if (error.code == ENOENT) {
            return completeReport(std::move(folder));
        }
    } catch (...) {
    }
    return incompleteReport(std::move(folder));
}

// A formula: a folder whose version folders (folders, not links; hidden ones count) are listed.
std::optional<ObservedMetadata> formula(FileSystem& files, const Entry& entry) {
    if (entry.status.kind != FileKind::directory) {
        return std::nullopt;
    }
    std::vector<std::string> versions;
    // If the formula's folder is gone here, EntryVanished leaves this function and listEntries()
    // drops the entry. A version folder that vanishes is caught inside the loop and costs just
    // that version.
    for (std::string& child : namesInListed(files, entry.path)) {
        try {
            if (statusOfListed(files, Paths::appending(entry.path, child)).kind ==
                FileKind::directory) {
                versions.push_back(std::move(child));
            }
        } catch (const EntryVanished&) {
        }
    }
    if (versions.empty()) {
        return std::nullopt;
    }
    // Code point order, not version order: "1.9" and "1.10" are joined as "1.10, 1.9". What
    // matters is that the same set of versions gives the same text each time.
    Text::sortByCodePoints(versions,
                           [](const std::string& name) -> std::string_view { return name; });
    std::string joined;
    for (const std::string& version : versions) {
        if (!joined.empty()) {
            joined += ", ";
        }
        joined += version;
    }
    return ObservedMetadata::package(ObservedMetadata::PackageManager::homebrew, entry.path,
                                     std::string(entry.name), std::move(joined));
}

// The regular files of folder whose names readName takes for reports.
MetadataReport reportFiles(const std::string& folder, const SystemAccess& access,
                           std::optional<ObservedMetadata> (*readName)(std::string,
                                                                       std::string_view)) {
    return listing(folder, access, [&](const Entry& entry) -> std::optional<ObservedMetadata> {
        std::optional<ObservedMetadata> report = readName(entry.path, entry.name);
        // Both the name and the kind must fit: a folder named like a report is left out.
        if (!report || entry.status.kind != FileKind::regular) {
            return std::nullopt;
        }
        return report;
    });
}

} // namespace

std::string scopePath(std::string path) {
    // The size check keeps the root: "///" becomes "/", and an empty path stays empty.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

MetadataReport cellar(const std::string& folder, const SystemAccess& access) {
    return listing(folder, access,
                   [&](const Entry& entry) { return formula(*access.files, entry); });
}

MetadataReport diagnosticReports(const std::string& folder, const SystemAccess& access) {
    return reportFiles(folder, access, diagnosticReportEntry);
}

MetadataReport crashReports(const std::string& folder, const SystemAccess& access) {
    return reportFiles(folder, access, CrashReportName::apportReport);
}

MetadataReport coreDumps(const std::string& folder, const SystemAccess& access) {
    return reportFiles(folder, access, CrashReportName::coreDump);
}

} // namespace kestrune::AdditionalObservations
