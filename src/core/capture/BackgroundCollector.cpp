#include "core/capture/BackgroundCollector.h"

#include "core/capture/BackgroundDefinition.h"
#include "core/capture/ServiceDefinition.h"
#include "core/platform/Paths.h"
#include "core/platform/PropertyList.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>

namespace kestrune::BackgroundCollector {

namespace {

// Case-sensitive, as the launchd folders are read: "x.PLIST" is not a definition.
bool isDefinitionName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot != std::string_view::npos && dot != 0 && name.substr(dot + 1) == "plist";
}

bool isAutostartName(std::string_view name) {
    return name.size() > 8 && name.ends_with(".desktop");
}

// Folders whose links say which units start with a target.
bool isWantsFolderName(std::string_view name) {
    return name.ends_with(".wants") || name.ends_with(".requires");
}

// Unit files and desktop entries are small; anything larger is not one.
constexpr std::size_t maxServiceFileBytes = 1024 * 1024;

const std::string* textUnder(const PlistValue::Dictionary& definition, const std::string& key) {
    const auto found = definition.find(key);
    return found == definition.end() ? nullptr : found->second.text();
}

// "Program" when it is a text (even empty); else the first of "ProgramArguments" when that is a
// non-empty list of texts only.
std::optional<std::string> programOf(const PlistValue::Dictionary& definition) {
    if (const std::string* program = textUnder(definition, "Program")) {
        return *program;
    }
    const auto found = definition.find("ProgramArguments");
    if (found == definition.end()) {
        return std::nullopt;
    }
    const PlistValue::Array* arguments = found->second.array();
    if (arguments == nullptr || arguments->empty()) {
        return std::nullopt;
    }
    for (const PlistValue& argument : *arguments) {
        if (!argument.isText()) {
            return std::nullopt;
        }
    }
    return *arguments->front().text();
}

// The applications by path and by bundle identifier, with duplicates counted, so that each
// definition costs one look-up per component of its program and label.
class ApplicationIndex {
public:
    explicit ApplicationIndex(const std::vector<Application>& apps) {
        for (const Application& app : apps) {
            add(byPath_, app.path, app);
            add(byIdentifier_, app.bundleID, app);
        }
    }

    // An application whose bundle holds the program wins; otherwise the one application whose
    // bundle identifier is the label or a dot-separated prefix of it. Ties give no association.
    void associate(BackgroundItem& item) const {
        if (item.program) {
            // Candidates: every application whose path followed by "/" begins the program.
            const Match match = prefixes(byPath_, *item.program, '/', false);
            if (match.count == 1) {
                item.associatedAppID = match.first->bundleID;
                item.association = executableAssociation;
                return;
            }
        }
        // Candidates: the label itself, or followed by "." it begins the label.
        const Match match = prefixes(byIdentifier_, item.identifier, '.', true);
        if (match.count == 1) {
            item.associatedAppID = match.first->bundleID;
            item.association = identifierAssociation;
        }
    }

private:
    struct Match {
        std::size_t count = 0;
        const Application* first = nullptr;
    };
    using Table = std::unordered_map<std::string_view, Match>;

    static void add(Table& table, std::string_view key, const Application& app) {
        Match& match = table[key];
        if (match.count++ == 0) {
            match.first = &app;
        }
    }

    static void collect(const Table& table, std::string_view key, Match& total) {
        const auto found = table.find(key);
        if (found != table.end()) {
            if (total.count == 0) {
                total.first = found->second.first;
            }
            total.count += found->second.count;
        }
    }

    // Sums the entries whose key followed by the separator begins text (and, when whole is
    // set, the entry equal to text). Each application has one key, so none is counted twice.
    static Match prefixes(const Table& table, std::string_view text, char separator, bool whole) {
        Match total;
        for (std::size_t at = text.find(separator); at != std::string_view::npos;
             at = text.find(separator, at + 1)) {
            collect(table, text.substr(0, at), total);
        }
        if (whole) {
            collect(table, text, total);
        }
        return total;
    }

    Table byPath_;
    Table byIdentifier_;
};

class Collection {
public:
    Collection(const std::vector<Application>& apps, FileSystem& fs) : apps_(apps), fs_(fs) {}

    Result run(const std::vector<Root>& roots) {
        const std::string home = Paths::resolvingSymlinks(Paths::home());
        for (const auto& [given, kind] : roots) {
            const std::string root = Paths::resolvingSymlinks(given);
            if (Paths::isInside(root, home)) {
                userAutostartNames(root);
            }
        }
        for (const auto& [given, kind] : roots) {
            const std::string root = Paths::resolvingSymlinks(given);
            readRoot(root, kind, !Paths::isInside(root, home));
        }
        if (unusable_ > 0) {
            result_.issues.push_back("Background items: " + std::to_string(unusable_) +
                                     " definitions could not be read or did not contain valid "
                                     "metadata. They are excluded from comparisons.");
        }
        if (empty_ > 0) {
            result_.notes.push_back("Background items: " + std::to_string(empty_) +
                                    " empty property lists were skipped because they contain no "
                                    "service definition. No additional permission is needed for "
                                    "these files.");
        }
        if (symlinks_ > 0) {
            result_.notes.push_back("Background items: " + std::to_string(symlinks_) +
                                    " symbolic links were skipped; their targets are not "
                                    "followed.");
        }
        return std::move(result_);
    }

private:
    // The autostart entries of a folder in the home folder: they override entries of the same
    // name in the system's autostart folders.
    void userAutostartNames(const std::string& root) {
        try {
            for (std::string& name : fs_.list(root)) {
                if (!name.starts_with('.') && isAutostartName(name)) {
                    userAutostart_.insert(std::move(name));
                }
            }
        } catch (const std::exception&) {
            // readRoot reports the folder.
        }
    }

    void readRoot(const std::string& root, BackgroundItem::Kind kind, bool systemRoot) {
        std::vector<std::string> names;
        try {
            names = fs_.list(root);
        } catch (const std::exception& error) {
            // A missing folder is observed and empty.
            const auto* fileError = dynamic_cast<const FileError*>(&error);
            if (fileError != nullptr && fileError->code == ENOENT) {
                result_.roots.insert(root);
            } else {
                result_.issues.push_back("Background items: cannot completely read " + root +
                                         ". Changes in this location are paused.");
            }
            return;
        }
        // Units linked from "*.wants/" folders start with a target; one linked only from there
        // is read through its first link.
        std::map<std::string, std::string> wanted;
        std::vector<std::string> units;
        for (const std::string& name : names) {
            if (name.starts_with('.')) {
                continue;
            }
            const std::string path = Paths::appending(root, name);
            if (isDefinitionName(name)) {
                readEntry(path, kind);
            } else if (isAutostartName(name)) {
                readAutostartEntry(path, name, kind, systemRoot && userAutostart_.contains(name));
            } else if (isUnitName(name)) {
                if (isAliasLink(path, name)) {
                    // Listed once, under the unit's own name; left out of comparisons so that
                    // an alias an earlier capture listed is not reported as removed.
                    result_.excludedPaths.insert(path);
                } else {
                    units.push_back(name);
                }
            } else if (isWantsFolderName(name)) {
                collectWanted(path, wanted);
            }
        }
        for (const std::string& name : units) {
            readUnit(root, Paths::appending(root, name), name, wanted.contains(name), kind);
        }
        for (const auto& [name, path] : wanted) {
            if (std::ranges::find(units, name) == units.end()) {
                readUnit(root, path, name, true, kind);
            }
        }
        result_.roots.insert(root);
    }

    // The unit names in one "*.wants/" folder, keeping the first path of each in text order.
    void collectWanted(const std::string& folder, std::map<std::string, std::string>& wanted) {
        std::optional<FileStatus> status;
        try {
            status = fs_.status(folder, false);
        } catch (const std::exception&) {
        }
        if (!status || status->kind != FileKind::directory) {
            return;
        }
        std::vector<std::string> names;
        try {
            names = fs_.list(folder);
        } catch (const std::exception&) {
            result_.issues.push_back("Background items: cannot completely read " + folder +
                                     ". Changes in this location are paused.");
            return;
        }
        for (const std::string& name : names) {
            if (name.starts_with('.') || !isUnitName(name)) {
                continue;
            }
            const std::string path = Paths::appending(folder, name);
            auto [found, inserted] = wanted.emplace(name, path);
            if (!inserted && path < found->second) {
                found->second = path;
            }
        }
    }

    // The bytes of a unit or desktop entry, a link read through. Empty contents and masked set
    // for a link to /dev/null; nullopt (and counted) for what cannot be read.
    std::optional<Bytes> readServiceFile(const std::string& path, bool& masked) {
        masked = false;
        std::optional<FileStatus> status;
        try {
            status = fs_.status(path, false);
            if (status && status->kind == FileKind::symlink) {
                status = fs_.status(path, true);
                if (status && status->kind == FileKind::other) {
                    masked = true;
                    return Bytes();
                }
                if (status && status->kind == FileKind::directory) {
                    exclude(path, symlinks_);
                    return std::nullopt;
                }
            }
            if (status && status->kind == FileKind::regular) {
                return Files::readBounded(path, maxServiceFileBytes, fs_);
            }
        } catch (const std::exception&) {
        }
        exclude(path, unusable_);
        return std::nullopt;
    }

    // A link under another unit's name ("dbus-org.freedesktop.timesync1.service" →
    // "systemd-timesyncd.service") names the same unit again. A template's instance
    // ("getty@tty1.service" → "getty@.service") and a masking link are units of their own.
    bool isAliasLink(const std::string& path, const std::string& name) {
        std::optional<FileStatus> status;
        std::optional<FileStatus> followed;
        try {
            status = fs_.status(path, false);
            if (status && status->kind == FileKind::symlink) {
                followed = fs_.status(path, true);
            }
        } catch (const std::exception&) {
        }
        // A broken link is counted as unreadable where it is read.
        if (!followed || followed->kind != FileKind::regular) {
            return false;
        }
        const std::string target = Paths::lastComponent(Paths::resolvingSymlinks(path));
        if (target == name || !isUnitName(target)) {
            return false;
        }
        const std::size_t at = name.find('@');
        return at == std::string::npos ||
               target != name.substr(0, at + 1) + name.substr(name.rfind('.'));
    }

    // The unit's text followed by its drop-ins ("<name>.d/*.conf" in the same folder, in name
    // order), which systemd reads after it, so their assignments win.
    std::string withDropIns(const std::string& root, const std::string& name, std::string text) {
        const std::string folder = Paths::appending(root, name + ".d");
        std::vector<std::string> names;
        try {
            names = fs_.list(folder);
        } catch (const std::exception&) {
            return text;
        }
        std::ranges::sort(names);
        for (const std::string& dropIn : names) {
            if (dropIn.starts_with('.') || !dropIn.ends_with(".conf")) {
                continue;
            }
            bool masked = false;
            const std::string path = Paths::appending(folder, dropIn);
            if (const std::optional<Bytes> contents = readServiceFile(path, masked)) {
                text += '\n';
                text += asText(*contents);
            }
        }
        return text;
    }

    void readUnit(const std::string& root, const std::string& path, const std::string& name,
                  bool wanted, BackgroundItem::Kind kind) {
        bool masked = false;
        const std::optional<Bytes> contents = readServiceFile(path, masked);
        if (!contents) {
            return;
        }
        const std::string text =
            masked ? std::string() : withDropIns(root, name, std::string(asText(*contents)));
        addItem(path, kind,
                ServiceDefinition::fromUnit(name, UnitFile::read(text), wanted, masked));
    }

    // overridden: an entry of the same name in the user's autostart folder replaces this one,
    // so this one never starts.
    void readAutostartEntry(const std::string& path, const std::string& name,
                            BackgroundItem::Kind kind, bool overridden) {
        bool masked = false;
        const std::optional<Bytes> contents = readServiceFile(path, masked);
        if (!contents) {
            return;
        }
        const DesktopEntryGroup entry = readDesktopEntryGroup(asText(*contents));
        if (!entry.found) {
            exclude(path, unusable_);
            return;
        }
        // Only applications are started from an autostart folder; links and folders are not
        // background items.
        if (const std::string* type = entry.value("Type");
            type == nullptr || *type != "Application") {
            result_.excludedPaths.insert(path);
            return;
        }
        const std::string fileID = name.substr(0, name.size() - 8);
        PlistValue::Dictionary definition = ServiceDefinition::fromAutostartEntry(fileID, entry);
        if (overridden) {
            definition["Disabled"] = true;
        }
        // The entry's file ID names its application, whatever the entry's title.
        addItem(path, kind, definition, fileID);
    }

    void readEntry(const std::string& path, BackgroundItem::Kind kind) {
        std::optional<FileStatus> status;
        try {
            status = fs_.status(path, false);
        } catch (const std::exception&) {
        }
        if (!status) {
            exclude(path, unusable_);
            return;
        }
        if (status->kind == FileKind::symlink) {
            exclude(path, symlinks_);
            return;
        }

        PlistValue plist;
        try {
            plist = parsePropertyList(Files::readBounded(path, Files::defaultReadLimit, fs_));
        } catch (const std::exception&) {
            exclude(path, unusable_);
            return;
        }
        const PlistValue::Dictionary* definition = plist.dictionary();
        if (definition == nullptr) {
            exclude(path, unusable_);
            return;
        }
        if (definition->empty()) {
            exclude(path, empty_);
            return;
        }
        const std::string* label = textUnder(*definition, "Label");
        if (label == nullptr || label->empty()) {
            exclude(path, unusable_);
            return;
        }

        addItem(path, kind, *definition);
    }

    // associationKey: what the item is matched to applications by, when not its label.
    void addItem(const std::string& path, BackgroundItem::Kind kind,
                 const PlistValue::Dictionary& definition,
                 std::optional<std::string> associationKey = std::nullopt) {
        BackgroundItem item;
        item.identifier = associationKey ? *associationKey : *textUnder(definition, "Label");
        item.path = path;
        item.kind = kind;
        item.program = programOf(definition);
        item.safeSettings = BackgroundDefinition::safeSettings(definition);
        item.definitionFingerprints = BackgroundDefinition::fingerprints(definition);
        apps_.associate(item);
        item.identifier = *textUnder(definition, "Label");
        result_.items.push_back(std::move(item));
    }

    void exclude(const std::string& path, std::int64_t& counter) {
        result_.excludedPaths.insert(path);
        ++counter;
    }

    ApplicationIndex apps_;
    FileSystem& fs_;
    Result result_;
    std::int64_t unusable_ = 0;
    std::int64_t empty_ = 0;
    std::int64_t symlinks_ = 0;
    std::set<std::string> userAutostart_;
};

} // namespace

Result collect(const std::vector<Root>& roots, const std::vector<Application>& apps,
               FileSystem& fs) {
    return Collection(apps, fs).run(roots);
}

} // namespace kestrune::BackgroundCollector
