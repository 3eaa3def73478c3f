#include "core/capture/BackgroundCollector.h"

#include "core/capture/BackgroundDefinition.h"
#include "core/capture/CaptureTexts.h"
#include "core/capture/ServiceDefinition.h"
#include "core/platform/FileStatusReads.h"
#include "core/platform/Paths.h"
#include "core/platform/PropertyList.h"

#include <algorithm>
#include <cerrno>
#include <initializer_list>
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

// Names of a drop-in folder ("ssh.service.d") whose stem names a unit.
std::optional<std::string> dropInUnit(std::string_view name) {
    if (!name.ends_with(".d")) {
        return std::nullopt;
    }
    const std::string_view unit = name.substr(0, name.size() - 2);
    return isUnitName(unit) ? std::optional<std::string>(unit) : std::nullopt;
}

// "getty@tty1.service" → "getty@.service"; nothing for a name that is no template's instance.
std::optional<std::string> templateOf(std::string_view name) {
    const std::size_t at = name.find('@');
    const std::size_t dot = name.rfind('.');
    if (at == std::string_view::npos || dot == std::string_view::npos || dot <= at + 1) {
        return std::nullopt;
    }
    return std::string(name.substr(0, at + 1)).append(name.substr(dot));
}

// What one root's listing holds, sorted out before anything is read, so that an alias or a
// drop-in folder can be judged by what every root lists.
struct ListedRoot {
    std::string root;
    BackgroundItem::Kind kind = BackgroundItem::Kind::agent;
    bool systemRoot = false;
    // The visible names, in listing order.
    std::vector<std::string> names;
    // Units read from the root itself.
    std::vector<std::string> units;
    // Units linked from "*.wants/" folders: name → the first link in text order.
    std::map<std::string, std::string> wanted;
    // Alias links: the alias's name → its unit's name, in name order.
    std::map<std::string, std::string> aliases;
    // The units of the drop-in folders lying in the root.
    std::set<std::string> dropIns;
};

class Collection {
public:
    Collection(const std::vector<Application>& apps, FileSystem& fs, const Sources& sources)
        : apps_(apps), fs_(fs), sources_(sources) {}

    Result run(const std::vector<Root>& roots) {
        const std::string home = Paths::resolvingSymlinks(Paths::home());
        std::vector<ListedRoot> listed;
        listed.reserve(roots.size());
        for (const auto& [given, kind] : roots) {
            const std::string root = Paths::resolvingSymlinks(given);
            if (std::optional<ListedRoot> contents =
                    listRoot(root, kind, !Paths::isInside(root, home))) {
                listed.push_back(std::move(*contents));
            }
        }
        // The user's autostart entries override entries of the same name in the system's
        // autostart folders; the units every root lists are what aliases and drop-ins defer to.
        for (const ListedRoot& contents : listed) {
            for (const std::string& name : contents.names) {
                if (!contents.systemRoot && isAutostartName(name)) {
                    userAutostart_.insert(name);
                }
            }
            for (const std::string& name : contents.units) {
                taken_.emplace(contents.kind, name);
            }
            for (const auto& [name, path] : contents.wanted) {
                taken_.emplace(contents.kind, name);
            }
        }
        for (const ListedRoot& contents : listed) {
            readRoot(contents);
        }
        if (unusable_ > 0) {
            result_.issues.push_back(
                fillIn(CaptureTexts::backgroundUnusable, {{"count", std::to_string(unusable_)}}));
        }
        if (empty_ > 0) {
            result_.notes.push_back(
                fillIn(CaptureTexts::backgroundEmpty, {{"count", std::to_string(empty_)}}));
        }
        if (symlinks_ > 0) {
            result_.notes.push_back(fillIn(CaptureTexts::backgroundLinksSkipped,
                                           {{"count", std::to_string(symlinks_)}}));
        }
        return std::move(result_);
    }

private:
    using Taken = std::set<std::pair<BackgroundItem::Kind, std::string>>;

    // Lists a root and sorts its names out; nothing when it cannot be listed (reported here).
    std::optional<ListedRoot> listRoot(const std::string& root, BackgroundItem::Kind kind,
                                       bool systemRoot) {
        ListedRoot contents{.root = root, .kind = kind, .systemRoot = systemRoot};
        try {
            contents.names = fs_.list(root);
        } catch (const std::exception& error) {
            // A missing folder is observed and empty.
            const auto* fileError = dynamic_cast<const FileError*>(&error);
            if (fileError != nullptr && fileError->code == ENOENT) {
                result_.roots.insert(root);
            } else {
                result_.issues.push_back(
                    fillIn(CaptureTexts::backgroundUnreadable, {{"folder", root}}));
            }
            return std::nullopt;
        }
        std::erase_if(contents.names,
                      [](const std::string& name) { return name.starts_with('.'); });
        for (const std::string& name : contents.names) {
            const std::string path = Paths::appending(root, name);
            if (isUnitName(name)) {
                if (std::optional<std::string> unit = aliasedUnit(path, name)) {
                    contents.aliases.emplace(name, std::move(*unit));
                } else {
                    contents.units.push_back(name);
                }
            } else if (isWantsFolderName(name)) {
                collectWanted(path, contents.wanted);
            } else if (std::optional<std::string> unit = dropInUnit(name)) {
                contents.dropIns.insert(std::move(*unit));
            }
        }
        return contents;
    }

    void readRoot(const ListedRoot& contents) {
        const std::string& root = contents.root;
        const BackgroundItem::Kind kind = contents.kind;
        for (const std::string& name : contents.names) {
            const std::string path = Paths::appending(root, name);
            if (isDefinitionName(name)) {
                readEntry(path, kind);
            } else if (isAutostartName(name)) {
                readAutostartEntry(path, name, kind,
                                   contents.systemRoot && userAutostart_.contains(name));
            }
        }
        const auto dropInsOf = [&](std::initializer_list<std::string_view> names) {
            std::vector<std::string> folders;
            for (const std::string_view name : names) {
                if (contents.dropIns.contains(std::string(name))) {
                    folders.push_back(Paths::appending(root, std::string(name) + ".d"));
                }
            }
            return folders;
        };
        // Units linked from "*.wants/" folders start with a target; one linked only from there
        // is read through its first link.
        for (const std::string& name : contents.units) {
            readUnit(Paths::appending(root, name), name, contents.wanted.contains(name), kind,
                     dropInsOf({name}));
        }
        for (const auto& [name, path] : contents.wanted) {
            if (std::ranges::find(contents.units, name) == contents.units.end()) {
                readUnit(path, name, true, kind, dropInsOf({name}));
            }
        }
        // An alias names a unit again: left out where its unit is listed (so that an alias an
        // earlier capture listed is not reported as removed), else it stands for that unit, as
        // "display-manager.service" does for the display manager Debian enables.
        for (const auto& [alias, unit] : contents.aliases) {
            const std::string path = Paths::appending(root, alias);
            if (!taken_.emplace(kind, unit).second) {
                result_.excludedPaths.insert(path);
                continue;
            }
            readUnit(path, unit, contents.wanted.contains(alias), kind, dropInsOf({unit, alias}));
        }
        // "systemctl edit" of a unit that a package installed writes its override here.
        for (const std::string& unit : contents.dropIns) {
            if (contents.aliases.contains(unit) || !taken_.emplace(kind, unit).second) {
                continue;
            }
            if (const std::optional<std::string> vendor = vendorUnit(unit, kind)) {
                const std::string folder = Paths::appending(root, unit + ".d");
                readUnit(*vendor, unit, false, kind, {folder}, folder);
            }
        }
        result_.roots.insert(root);
    }

    // The unit named so in the vendor folders of kind (an instance falls back to its template),
    // the first place systemd looks that has it; nothing when none has.
    std::optional<std::string> vendorUnit(const std::string& unit, BackgroundItem::Kind kind) {
        const std::vector<std::string>& folders = kind == BackgroundItem::Kind::daemon
                                                      ? sources_.systemUnitFolders
                                                      : sources_.userUnitFolders;
        const std::optional<std::string> templateName = templateOf(unit);
        for (const std::optional<std::string>& name : {std::optional(unit), templateName}) {
            if (!name) {
                continue;
            }
            for (const std::string& folder : folders) {
                const std::string path = Paths::appending(folder, *name);
                try {
                    if (fs_.status(path, false)) {
                        return path;
                    }
                } catch (const std::exception&) {
                    // A folder that cannot be looked into holds nothing found.
                }
            }
        }
        return std::nullopt;
    }

    // The unit names in one "*.wants/" folder, keeping the first path of each in text order.
    void collectWanted(const std::string& folder, std::map<std::string, std::string>& wanted) {
        const std::optional<FileStatus> status = Files::statusIfReadable(folder, false, fs_);
        if (!status || status->kind != FileKind::directory) {
            return;
        }
        std::vector<std::string> names;
        try {
            names = fs_.list(folder);
        } catch (const std::exception&) {
            result_.issues.push_back(
                fillIn(CaptureTexts::backgroundUnreadable, {{"folder", folder}}));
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
    // for a link to /dev/null; nullopt (and counted, as `item`, the path the item would have)
    // for what cannot be read.
    std::optional<Bytes> readServiceFile(const std::string& path, bool& masked,
                                         const std::string& item) {
        masked = false;
        std::optional<FileStatus> status = Files::statusIfReadable(path, false, fs_);
        if (status && status->kind == FileKind::symlink) {
            status = Files::statusIfReadable(path, true, fs_);
            if (status && status->kind == FileKind::other) {
                masked = true;
                return Bytes();
            }
            if (status && status->kind == FileKind::directory) {
                exclude(item, symlinks_);
                return std::nullopt;
            }
        }
        if (status && status->kind == FileKind::regular) {
            try {
                return Files::readBounded(path, maxServiceFileBytes, fs_);
            } catch (const std::exception&) {
            }
        }
        exclude(item, unusable_);
        return std::nullopt;
    }

    std::optional<Bytes> readServiceFile(const std::string& path, bool& masked) {
        return readServiceFile(path, masked, path);
    }

    // The unit a link under another unit's name ("dbus-org.freedesktop.timesync1.service" →
    // "systemd-timesyncd.service") names again. A template's instance ("getty@tty1.service" →
    // "getty@.service") and a masking link are units of their own: nothing.
    std::optional<std::string> aliasedUnit(const std::string& path, const std::string& name) {
        const std::optional<FileStatus> status = Files::statusIfReadable(path, false, fs_);
        const std::optional<FileStatus> followed =
            status && status->kind == FileKind::symlink ? Files::statusIfReadable(path, true, fs_)
                                                        : std::nullopt;
        // A broken link is counted as unreadable where it is read.
        if (!followed || followed->kind != FileKind::regular) {
            return std::nullopt;
        }
        std::string target = Paths::lastComponent(Paths::resolvingSymlinks(path));
        if (target == name || !isUnitName(target) || templateOf(name) == target) {
            return std::nullopt;
        }
        return target;
    }

    // The unit's text followed by its drop-ins ("*.conf" in the given folders, in name order
    // whatever folder holds them; of two of one name, the earlier folder's), which systemd reads
    // after it, so their assignments win.
    std::string withDropIns(const std::vector<std::string>& folders, std::string text) {
        std::map<std::string, std::string> dropIns;
        for (const std::string& folder : folders) {
            std::vector<std::string> names;
            try {
                names = fs_.list(folder);
            } catch (const std::exception&) {
                continue;
            }
            for (const std::string& name : names) {
                if (!name.starts_with('.') && name.ends_with(".conf")) {
                    dropIns.emplace(name, Paths::appending(folder, name));
                }
            }
        }
        for (const auto& [name, path] : dropIns) {
            bool masked = false;
            if (const std::optional<Bytes> contents = readServiceFile(path, masked)) {
                text += '\n';
                text += asText(*contents);
            }
        }
        return text;
    }

    // path: the unit file (or a link to it) that is read; item: the item's path, the same unless
    // the unit lies outside the monitored folders.
    void readUnit(const std::string& path, const std::string& name, bool wanted,
                  BackgroundItem::Kind kind, const std::vector<std::string>& dropIns,
                  const std::string& item = {}) {
        const std::string& itemPath = item.empty() ? path : item;
        bool masked = false;
        const std::optional<Bytes> contents = readServiceFile(path, masked, itemPath);
        if (!contents) {
            return;
        }
        const std::string text =
            masked ? std::string() : withDropIns(dropIns, std::string(asText(*contents)));
        addItem(itemPath, kind,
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
        addItem(path, kind, definition, ServiceDefinition::autostartTitle(entry));
    }

    void readEntry(const std::string& path, BackgroundItem::Kind kind) {
        const std::optional<FileStatus> status = Files::statusIfReadable(path, false, fs_);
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

    // title: what the item is called where it is shown, when not its identifier.
    void addItem(const std::string& path, BackgroundItem::Kind kind,
                 const PlistValue::Dictionary& definition,
                 std::optional<std::string> title = std::nullopt) {
        BackgroundItem item;
        item.identifier = *textUnder(definition, "Label");
        item.path = path;
        item.kind = kind;
        item.program = programOf(definition);
        item.safeSettings = BackgroundDefinition::safeSettings(definition);
        if (title) {
            item.safeSettings->emplace(BackgroundItem::titleSetting, std::move(*title));
        }
        item.definitionFingerprints = BackgroundDefinition::fingerprints(definition);
        apps_.associate(item);
        result_.items.push_back(std::move(item));
    }

    void exclude(const std::string& path, std::int64_t& counter) {
        result_.excludedPaths.insert(path);
        ++counter;
    }

    ApplicationIndex apps_;
    FileSystem& fs_;
    const Sources& sources_;
    Result result_;
    std::int64_t unusable_ = 0;
    std::int64_t empty_ = 0;
    std::int64_t symlinks_ = 0;
    std::set<std::string> userAutostart_;
    // The units some monitored folder of a kind lists, and those an alias or a drop-in folder
    // already stands for.
    Taken taken_;
};

} // namespace

Result collect(const std::vector<Root>& roots, const std::vector<Application>& apps, FileSystem& fs,
               const Sources& sources) {
    return Collection(apps, fs, sources).run(roots);
}

} // namespace kestrune::BackgroundCollector
