#include "core/capture/DpkgOwners.h"

#include "core/capture/PackageFiles.h"
#include "core/platform/Lines.h"
#include "core/platform/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kestrune {

namespace {

// A stanza as a line of a package's state: what names its file list, and what says its files
// changed. The status file's values never hold tabs or line feeds in their own right.
void appendState(std::string& state, const PackageFiles::DpkgPackage& stanza) {
    state.append(stanza.architecture).append(1, '\t').append(stanza.multiArch).append(1, '\t');
    state.append(stanza.version).append(1, '\t').append(stanza.status).append(1, '\n');
}

// The stanzas of a package's state, as appendState wrote them (the name left empty).
std::vector<PackageFiles::DpkgPackage> stanzasOf(std::string_view state) {
    std::vector<PackageFiles::DpkgPackage> stanzas;
    forEachLine(state, [&](std::string_view line) {
        std::string_view fields[4];
        for (std::string_view& field : fields) {
            const std::size_t tab = line.find('\t');
            field = line.substr(0, tab);
            line = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
        }
        stanzas.push_back({.architecture = fields[0],
                           .version = fields[2],
                           .multiArch = fields[1],
                           .status = fields[3]});
        return true;
    });
    return stanzas;
}

// The version a package named in several stanzas counts with: of the stanzas of each file list
// the last, and of those the last with files on disk; empty when none has.
std::string countedVersion(std::string_view state) {
    const std::vector<PackageFiles::DpkgPackage> stanzas = stanzasOf(state);
    std::string_view version;
    for (std::size_t i = 0; i < stanzas.size(); ++i) {
        const bool superseded =
            std::any_of(stanzas.begin() + static_cast<std::ptrdiff_t>(i) + 1, stanzas.end(),
                        [&](const PackageFiles::DpkgPackage& later) {
                            return PackageFiles::sameDpkgPackage(later, stanzas[i]);
                        });
        if (!superseded && stanzas[i].filesOnDisk() && !stanzas[i].version.empty()) {
            version = stanzas[i].version;
        }
    }
    return std::string(version);
}

// Reads the desktop entries of one file list into `entries`: false when it is missing.
bool readList(const std::string& path, FileSystem& fs, std::size_t& budget,
              std::vector<std::string>& entries) {
    Bytes contents;
    try {
        contents = Files::readBounded(path, budget, fs);
    } catch (const FileError& error) {
        if (error.code == ENOENT) {
            return false;
        }
        throw;
    }
    budget -= contents.size();
    forEachLine(asText(contents), [&](std::string_view line) {
        if (line.ends_with(".desktop")) {
            entries.emplace_back(line);
        }
        return true;
    });
    return true;
}

// How many bytes a and b share at their start; memcmp finds the block that differs.
std::size_t commonPrefix(std::string_view a, std::string_view b) {
    constexpr std::size_t block = 4096;
    const std::size_t size = std::min(a.size(), b.size());
    std::size_t at = 0;
    while (at + block <= size && std::memcmp(a.data() + at, b.data() + at, block) == 0) {
        at += block;
    }
    while (at < size && a[at] == b[at]) {
        ++at;
    }
    return at;
}

// How many bytes a and b share at their end, at most `limit`.
std::size_t commonSuffix(std::string_view a, std::string_view b, std::size_t limit) {
    constexpr std::size_t block = 4096;
    const char* endA = a.data() + a.size();
    const char* endB = b.data() + b.size();
    std::size_t shared = 0;
    while (shared + block <= limit &&
           std::memcmp(endA - shared - block, endB - shared - block, block) == 0) {
        shared += block;
    }
    while (shared < limit && endA[-1 - static_cast<std::ptrdiff_t>(shared)] ==
                                 endB[-1 - static_cast<std::ptrdiff_t>(shared)]) {
        ++shared;
    }
    return shared;
}

// Whether a stanza may begin at `at`, after an empty line: the status reader ends a stanza at
// every empty line, so a part cut there reads as it does within the whole file.
bool afterEmptyLine(std::string_view text, std::size_t at) {
    return at >= 2 && text[at - 2] == '\n' && text[at - 1] == '\n';
}

} // namespace

DpkgOwners::Reading& DpkgOwners::Readings::of(std::string_view name) {
    const auto [at, added] = at_.try_emplace(name, read_.size());
    if (added) {
        read_.emplace_back(name, Reading{});
    }
    return read_[at->second].second;
}

void DpkgOwners::readStanza(const PackageFiles::DpkgPackage& stanza, Readings& readings) {
    Reading& reading = readings.of(stanza.name);
    appendState(reading.state, stanza);
    if (!stanza.version.empty() && stanza.filesOnDisk()) {
        reading.version.assign(stanza.version);
    }
    ++reading.stanzas;
}

void DpkgOwners::readAllStanzas(std::string_view status, Readings& readings) {
    PackageFiles::readDpkgStatus(status, [&](const PackageFiles::DpkgPackage& stanza) {
        readStanza(stanza, readings);
        return true;
    });
}

bool DpkgOwners::readChangedStanzas(std::string_view last, std::string_view status,
                                    Readings& readings) const {
    const std::size_t prefix = commonPrefix(last, status);
    if (prefix == last.size() && prefix == status.size()) {
        return true;
    }
    const std::size_t suffix =
        commonSuffix(last, status, std::min(last.size(), status.size()) - prefix);
    // The part begins at the last bound within the shared start, the same in both texts...
    std::size_t start = prefix;
    while (start > 0 && !afterEmptyLine(status, start)) {
        --start;
    }
    // ...and ends at the first bound whose empty line lies wholly in the shared end, at the
    // same distance from the end of both.
    const std::size_t empty = status.find("\n\n", status.size() - suffix);
    const std::size_t fromEnd = empty == std::string_view::npos ? 0 : status.size() - empty - 2;

    bool known = true;
    PackageFiles::readDpkgStatus(last.substr(start, last.size() - fromEnd - start),
                                 [&](const PackageFiles::DpkgPackage& stanza) {
                                     if (!packages_.contains(stanza.name)) {
                                         known = false;
                                         return false;
                                     }
                                     ++readings.of(stanza.name).replacedStanzas;
                                     return true;
                                 });
    if (!known) {
        return false;
    }
    PackageFiles::readDpkgStatus(status.substr(start, status.size() - fromEnd - start),
                                 [&](const PackageFiles::DpkgPackage& stanza) {
                                     readStanza(stanza, readings);
                                     return true;
                                 });
    // A package with a stanza outside the part would have only part of its state.
    return std::all_of(readings.inOrder().begin(), readings.inOrder().end(), [&](const auto& read) {
        const auto package = packages_.find(read.first);
        const unsigned stanzas = package == packages_.end() ? 0 : package->second.stanzas;
        return read.second.replacedStanzas == stanzas;
    });
}

bool DpkgOwners::refresh(const std::string& dpkgFolder, FileSystem& fs, std::stop_token stop,
                         std::size_t maxListBytes) {
    Bytes status;
    try {
        status = Files::readBounded(Paths::appending(dpkgFolder, "status"), maxListBytes, fs);
    } catch (const std::exception&) {
        return false;
    }
    bool ownersChanged = false;
    Readings readings;
    if (status_.empty() || !readChangedStanzas(asText(status_), asText(status), readings)) {
        readings = {};
        readAllStanzas(asText(status), readings);
        // What the whole file no longer names has left the database.
        for (auto record = packages_.begin(); record != packages_.end();) {
            if (readings.contains(record->first)) {
                ++record;
                continue;
            }
            ownersChanged = ownersChanged || !record->second.entries.empty();
            record = packages_.erase(record);
        }
    }

    const std::string info = Paths::appending(dpkgFolder, "info");
    std::size_t budget = maxListBytes;
    bool complete = true;
    // Brings a record up to date with what was read of it.
    const auto update = [&](const std::string& name, Package& package, Reading& reading) {
        // A package named in one stanza (every package of an undamaged file) counts with it.
        package.version = reading.stanzas > 1 ? countedVersion(reading.state) : reading.version;
        package.stanzas = reading.stanzas;
        if (reading.state == package.state) {
            return;
        }
        // Only an installed package's owners can give a version; a package left unread keeps its
        // last state, so the next refresh reads it.
        std::vector<std::string> entries;
        bool read = package.version.empty();
        if (!read && complete && !stop.stop_requested()) {
            try {
                read = readLists(name, reading.state, info, fs, budget, entries);
            } catch (const std::exception&) {
            }
        }
        if (read) {
            package.state = std::move(reading.state);
            ownersChanged = ownersChanged || entries != package.entries;
            package.entries = std::move(entries);
        } else {
            complete = false;
        }
    };
    for (auto& [name, reading] : readings.inOrder()) {
        auto record = packages_.find(name);
        if (reading.stanzas == 0) {
            // Only in the last file's part: it left the database.
            ownersChanged = ownersChanged || !record->second.entries.empty();
            packages_.erase(record);
            continue;
        }
        if (record == packages_.end()) {
            record = packages_.try_emplace(std::string(name)).first;
        }
        update(record->first, record->second, reading);
    }
    if (ownersChanged) {
        findOwners();
    }
    // A package left unread must be read by the next refresh, which only a whole read does.
    status_ = complete ? std::move(status) : Bytes();
    return complete;
}

bool DpkgOwners::readLists(const std::string& name, std::string_view state, const std::string& info,
                           FileSystem& fs, std::size_t& budget, std::vector<std::string>& entries) {
    if (name.find('/') != std::string::npos) {
        return true; // no file list can be named so
    }
    std::vector<std::string> read;
    std::vector<std::string> missing;
    const auto among = [](const std::vector<std::string>& lists, const std::string& list) {
        return std::find(lists.begin(), lists.end(), list) != lists.end();
    };
    bool withinBudget = true;
    forEachLine(state, [&](std::string_view line) {
        PackageFiles::DpkgPackage stanza;
        stanza.name = name;
        const std::size_t tab = line.find('\t');
        stanza.architecture = line.substr(0, tab);
        stanza.multiArch = line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1);
        if (stanza.architecture.find('/') != std::string_view::npos) {
            return true;
        }
        // The name dpkg gives the list, then the other form, for a database written otherwise.
        for (int form = 0; form < 2; ++form) {
            const std::string list = PackageFiles::dpkgFileList(info, stanza);
            if (among(read, list)) {
                return true;
            }
            if (!among(missing, list)) {
                if (budget == 0) {
                    withinBudget = false;
                    return false;
                }
                if (readList(list, fs, budget, entries)) {
                    read.push_back(list);
                    return true;
                }
                missing.push_back(list);
            }
            stanza.multiArch = stanza.multiArch == "same" ? "" : "same";
        }
        return true;
    });
    return withinBudget;
}

void DpkgOwners::findOwners() {
    owners_.clear();
    for (const Record& record : packages_) {
        for (const std::string& entry : record.second.entries) {
            const auto [owner, added] = owners_.try_emplace(entry, &record);
            if (!added && record.first < owner->second->first) {
                owner->second = &record;
            }
        }
    }
}

const DpkgOwners::Record* DpkgOwners::installedOwner(const std::string& path) const {
    const auto owner = owners_.find(path);
    if (owner == owners_.end() || owner->second->second.version.empty()) {
        return nullptr;
    }
    return owner->second;
}

const std::string* DpkgOwners::versionOwning(const std::string& path) const {
    const Record* owner = installedOwner(path);
    return owner ? &owner->second.version : nullptr;
}

const std::string* DpkgOwners::packageOwning(const std::string& path) const {
    const Record* owner = installedOwner(path);
    return owner ? &owner->first : nullptr;
}

std::optional<bool> DpkgOwners::shipsApplication(std::string_view name) const {
    const auto found = packages_.find(name);
    if (found == packages_.end() || found->second.state.empty() || found->second.version.empty()) {
        return std::nullopt;
    }
    const std::vector<std::string>& entries = found->second.entries;
    return std::any_of(entries.begin(), entries.end(), [](const std::string& entry) {
        return entry.starts_with("/usr/share/applications/");
    });
}

} // namespace kestrune
