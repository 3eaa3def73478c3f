/*
 * Parses dpkg's log, APT's history and APT's extended states, working on views into the caller's
 * text and copying into strings what the results keep. Wall-clock times go through LocalTimes,
 * whose single calendar is overwritten by each read. readAptHistory gathers one paragraph at a
 * time; when the paragraph ends it first marks the requested packages, which depends on reading
 * order, and then sorts them, which AptTransaction::find depends on.
 */
#include "core/history/PackageLogs.h"

#include "core/platform/Text.h"

#include <algorithm>
#include <charconv>

#include <unicode/gregocal.h>

namespace kestrune {

namespace {

// Digits only, the whole text, no sign.
std::optional<int> number(std::string_view digits) {
    // The check for empty text is needed because all_of holds for an empty range, which would then
    // read as 0.
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    int value = 0;
    // The result of from_chars goes unchecked: only digits reach it, and LocalTimes::read passes
    // at most four, so the value cannot overflow.
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

// Splits off the text up to the first space; `rest` keeps what follows that space.
std::string_view nextField(std::string_view& rest) {
    // Without a space the whole text is the field and `rest` becomes empty. Two spaces in a row
    // give an empty field between them: "a  b" splits into "a", "" and "b".
    const std::size_t space = rest.find(' ');
    const std::string_view field = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    return field;
}

std::string_view withoutArchitecture(std::string_view package) {
    // Without a colon, find gives npos and the whole text is kept.
    return package.substr(0, package.find(':'));
}

std::string_view trimmedSpaces(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

LocalTimes::LocalTimes(const icu::TimeZone& zone) {
    // If ICU cannot build the calendar, `calendar_` stays null and every later read returns
    // nothing.
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone, status);
    if (U_SUCCESS(status)) {
        // Strict, so that day 31 of April or a time inside a skipped hour is refused rather than
        // moved; a repeated hour is read as its first pass.
        calendar->setLenient(false);
        calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
        calendar_ = std::move(calendar);
    }
}

std::optional<Date> LocalTimes::read(std::string_view date, std::string_view time) {
    // Lengths and separators are checked first, so the fixed positions cut out below exist.
    if (!calendar_ || date.size() != 10 || date[4] != '-' || date[7] != '-' || time.size() != 8 ||
        time[2] != ':' || time[5] != ':') {
        return std::nullopt;
    }
    const auto year = number(date.substr(0, 4));
    const auto month = number(date.substr(5, 2));
    const auto day = number(date.substr(8, 2));
    const auto hour = number(time.substr(0, 2));
    const auto minute = number(time.substr(3, 2));
    const auto second = number(time.substr(6, 2));
    if (!year || !month || !day || !hour || !minute || !second) {
        return std::nullopt;
    }
    // Clearing removes what the previous read left, including the milliseconds, which the call to
    // set does not touch.
    calendar_->clear();
    // ICU counts months from 0, so "04" is passed as 3.
    calendar_->set(*year, *month - 1, *day, *hour, *minute, *second);
    UErrorCode status = U_ZERO_ERROR;
    // The calendar checks its fields only when the time is computed, so an impossible date such as
    // April 31 shows up here as a failed status.
    const UDate millis = calendar_->getTime(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return Date::fromUnix(millis / 1000.0);
}

DpkgLine readDpkgLine(std::string_view line, LocalTimes& times) {
    if (line.empty()) {
        return {};
    }
    DpkgLine result;
    // Malformed is the starting assumption; the early returns below report it unless a line has
    // got far enough to be given another kind.
    result.kind = DpkgLine::Kind::malformed;
    if (!Text::isValidUtf8(line)) {
        return result;
    }
    std::string_view rest = line;
    const std::string_view date = nextField(rest);
    const std::string_view time = nextField(rest);
    const std::string_view action = nextField(rest);
    const auto at = times.read(date, time);
    if (!at || action.empty()) {
        return result;
    }
    // For other actions just the date, time and action are checked; the remaining fields may hold
    // anything.
    if (action != "install" && action != "upgrade") {
        result.kind = DpkgLine::Kind::otherAction;
        return result;
    }
    const std::string_view package = nextField(rest);
    const std::string_view previous = nextField(rest);
    const std::string_view version = nextField(rest);
    const std::string_view name = withoutArchitecture(package);
    // Text left in `rest` means a further field after the version, which also makes the line
    // malformed. The package's length is measured with its architecture.
    if (name.empty() || previous.empty() || version.empty() || !rest.empty() ||
        package.size() > maximumPackageFieldBytes || version.size() > maximumPackageFieldBytes ||
        previous.size() > maximumPackageFieldBytes) {
        return result;
    }
    result.kind = DpkgLine::Kind::installation;
    // The architecture starts one past the name, at 4 in "foo:amd64". For plain "foo" that would
    // be 4 in a text of 3, where substr throws, so min caps it at 3 and the architecture is empty.
    result.installation = DpkgInstallation{
        .package = std::string(name),
        .version = std::string(version),
        .at = *at,
        .architecture = std::string(package.substr(std::min(name.size() + 1, package.size()))),
        .previousVersion = previous == "<none>" ? std::nullopt
                                                : std::optional<std::string>(previous),
    };
    return result;
}

std::optional<Date> firstDpkgEntry(std::string_view text, LocalTimes& times) {
    std::optional<Date> first;
    forEachLine(text, [&](std::string_view line) {
        std::string_view rest = line;
        // The date is taken in its own statement because the order in which function arguments are
        // evaluated is not fixed, and the date has to leave `rest` before the time.
        const std::string_view date = nextField(rest);
        first = times.read(date, nextField(rest));
        return !first;
    });
    return first;
}

namespace {

// "2024-04-05  12:34:50": APT pads with two spaces.
std::optional<Date> readAptTime(std::string_view value, LocalTimes& times) {
    value = trimmedSpaces(value);
    const std::size_t space = value.find(' ');
    if (space == std::string_view::npos) {
        return std::nullopt;
    }
    // The time keeps its padding after the cut at the first space; trimming brings it to the eight
    // characters that LocalTimes::read demands.
    return times.read(value.substr(0, space), trimmedSpaces(value.substr(space)));
}

// "foo:amd64 (1.2-3), bar:amd64 (1.0, 1.1), baz:amd64 (2.0, automatic)": the version an entry
// went to is the last one in its parentheses.
void readPackageList(std::string_view list, std::vector<AptPackage>& packages) {
    while (true) {
        const std::size_t open = list.find(" (");
        if (open == std::string_view::npos) {
            return;
        }
        const std::size_t close = list.find(')', open);
        if (close == std::string_view::npos) {
            return;
        }
        // After the first entry the name still has the space that followed the comma, which the
        // trimming removes.
        const std::string_view name = withoutArchitecture(trimmedSpaces(list.substr(0, open)));
        std::string_view details = list.substr(open + 2, close - open - 2);
        bool automatic = false;
        constexpr std::string_view automaticMark = ", automatic";
        // The mark has to go before the version is looked for, or "2.0, automatic" would yield
        // "automatic" as its version.
        if (details.ends_with(automaticMark)) {
            automatic = true;
            details.remove_suffix(automaticMark.size());
        }
        // For "1.0, 1.1" the last comma is at 3, so the version is "1.1"; a single version has no
        // comma and is taken whole.
        const std::size_t comma = details.rfind(", ");
        const std::string_view version =
            comma == std::string_view::npos ? details : details.substr(comma + 2);
        // An entry that fails these limits is dropped alone, and reading goes on with the next
        // one.
        if (!name.empty() && !version.empty() && name.size() <= maximumPackageFieldBytes &&
            version.size() <= maximumPackageFieldBytes) {
            packages.push_back(AptPackage{std::string(name), std::string(version), automatic});
        }
        list = list.substr(close + 1);
        if (list.starts_with(",")) {
            list.remove_prefix(1);
        }
    }
}

// True when some word of the command line is the unattended-upgrade program, by any path.
bool runsUnattendedUpgrade(std::string_view commandLine) {
    std::string_view rest = commandLine;
    while (!rest.empty()) {
        std::string_view word = nextField(rest);
        const std::size_t slash = word.rfind('/');
        if (slash != std::string_view::npos) {
            word.remove_prefix(slash + 1);
        }
        // The word must match in full after its path is cut: "/usr/bin/unattended-upgrade" counts,
        // "unattended-upgrades" does not.
        if (word == "unattended-upgrade") {
            return true;
        }
    }
    return false;
}

// The package names a command line gives: its words after the program, without a version
// ("=1.2"), release ("/bookworm") or architecture (":amd64"), and options left out.
std::unordered_set<std::string_view> namedPackages(std::string_view commandLine) {
    std::unordered_set<std::string_view> names;
    std::string_view rest = commandLine;
    // Only the program is skipped. For "apt install tree" the set holds "install" and "tree"; the
    // extra word matters only if the run has a package of that name.
    nextField(rest);
    while (!rest.empty()) {
        std::string_view word = nextField(rest);
        if (word.empty() || word.starts_with('-')) {
            continue;
        }
        // The cut is at whichever of the three signs comes first, so "vim=2:9.0" gives "vim". The
        // set holds views into the command line, which must outlive it.
        names.insert(word.substr(0, word.find_first_of("=/:")));
    }
    return names;
}

// Marks what the run asked for (AptPackage::requested). `installed` holds, per package in the
// order read, whether it came from an "Install:" or "Reinstall:" line.
void markRequested(AptTransaction& transaction, std::optional<std::string_view> commandLine,
                   const std::vector<bool>& installed) {
    // `requested` is false by default, so leaving early keeps it false for the whole run.
    if (transaction.unattended) {
        return;
    }
    const auto named = commandLine ? namedPackages(*commandLine)
                                   : std::unordered_set<std::string_view>{};
    // One match is enough to make the command line decide for all packages. A command such as "apt
    // upgrade" normally matches none, and then the unmarked packages from "Install:" and
    // "Reinstall:" lines count as requested while upgraded ones do not.
    const bool namesAny = std::any_of(
        transaction.packages.begin(), transaction.packages.end(),
        [&](const AptPackage& package) { return named.contains(package.name); });
    // `installed` is matched to the packages by index, so this has to run while they are still in
    // reading order.
    for (std::size_t i = 0; i < transaction.packages.size(); ++i) {
        AptPackage& package = transaction.packages[i];
        package.requested = !package.automatic &&
                            (namesAny ? named.contains(package.name) : bool(installed[i]));
    }
}

// Versions compare as plain text, not by Debian's rules: "1.10" comes before "1.9". That is enough
// for lookup, provided the sort and the search both use this order.
bool packageLess(const AptPackage& a, std::string_view name, std::string_view version) {
    return a.name != name ? a.name < name : a.version < version;
}

} // namespace

const AptPackage* AptTransaction::find(std::string_view name, std::string_view version) const {
    const auto found = std::lower_bound(
        packages.begin(), packages.end(), std::pair(name, version),
        [](const AptPackage& p, const auto& key) { return packageLess(p, key.first, key.second); });
    // lower_bound gives the first package not before the key, which may be a different one, so
    // name and version are compared again.
    if (found == packages.end() || found->name != name || found->version != version) {
        return nullptr;
    }
    // The pointer refers into `packages` and is invalid once that vector is changed or destroyed.
    return &*found;
}

std::vector<AptTransaction> readAptHistory(std::string_view text, LocalTimes& times) {
    std::vector<AptTransaction> transactions;
    // The transaction being read; a paragraph without a readable start is not one.
    std::optional<AptTransaction> current;
    std::optional<std::string_view> commandLine;
    // Per package of `current`, in the order read: from an "Install:" or "Reinstall:" line.
    std::vector<bool> installed;
    // Runs at a blank line, at a new start and at the end of the text. Without a current
    // transaction it just clears the leftovers, so repeated calls add nothing.
    auto finish = [&] {
        if (current) {
            markRequested(*current, commandLine, installed);
            std::sort(current->packages.begin(), current->packages.end(),
                      [](const AptPackage& a, const AptPackage& b) {
                          return packageLess(a, b.name, b.version);
                      });
            transactions.push_back(std::move(*current));
            // Moving from the optional's value leaves the optional engaged; without the reset the
            // next call would add an emptied transaction.
            current.reset();
        }
        commandLine.reset();
        installed.clear();
    };
    forEachLine(text, [&](std::string_view line) {
        // The colon must be followed by a space, so colons in "foo:amd64" or in a version do not
        // split the line; the first match ends the key.
        const std::size_t colon = line.find(": ");
        if (colon == std::string_view::npos) {
            // A blank line ends a paragraph.
            if (trimmedSpaces(line).empty()) {
                finish();
            }
            return true;
        }
        const std::string_view key = line.substr(0, colon);
        const std::string_view value = line.substr(colon + 2);
        if (key == "Start-Date") {
            // A new start closes the previous transaction even when no blank line separates them.
            finish();
            // When the start cannot be read, `current` stays empty and the lines up to the next
            // readable start are passed over.
            if (const auto start = readAptTime(value, times)) {
                current.emplace();
                current->start = *start;
            }
        } else if (!current) {
            return true;
        } else if (key == "End-Date") {
            current->end = readAptTime(value, times);
        } else if (key == "Commandline") {
            current->unattended = runsUnattendedUpgrade(value);
            // The command line is only kept here and used when the paragraph ends, so it may stand
            // before or after the package lists.
            commandLine = value;
        } else if (key == "Install" || key == "Upgrade" || key == "Downgrade" ||
                   key == "Reinstall") {
            readPackageList(value, current->packages);
            // resize fills only the new places: two packages from "Install:" and then three from
            // "Upgrade:" give true, true, false, false, false.
            installed.resize(current->packages.size(), key == "Install" || key == "Reinstall");
        }
        return true;
    });
    // The last paragraph may end with the text, without a blank line after it.
    finish();
    return transactions;
}

std::unordered_set<std::string> readAptAutoInstalled(std::string_view text) {
    std::unordered_set<std::string> automatic;
    std::string_view package;
    bool autoInstalled = false;
    // A package is judged at the end of its paragraph, since its mark stands on another line.
    // Architectures share one entry: "foo:amd64" and "foo:i386" both become "foo", which is listed
    // if either is marked.
    const auto finish = [&] {
        if (!package.empty() && package.size() <= maximumPackageFieldBytes && autoInstalled) {
            automatic.emplace(withoutArchitecture(package));
        }
        package = {};
        autoInstalled = false;
    };
    forEachLine(text, [&](std::string_view line) {
        if (trimmedSpaces(line).empty()) {
            finish();
        } else if (line.starts_with("Package:")) {
            finish();
            package = trimmedSpaces(line.substr(8));
        } else if (line.starts_with("Auto-Installed:")) {
            autoInstalled = trimmedSpaces(line.substr(15)) == "1";
        }
        return true;
    });
    finish();
    return automatic;
}

std::optional<Date> firstAptEntry(std::string_view text, LocalTimes& times) {
    std::optional<Date> first;
    forEachLine(text, [&](std::string_view line) {
        if (line.starts_with("Start-Date: ")) {
            // An unreadable start leaves `first` empty, so the search goes on to the next
            // "Start-Date:" line.
            first = readAptTime(line.substr(12), times);
        }
        return !first;
    });
    return first;
}

} // namespace kestrune
