#include "core/history/InstallationHistory.h"

#include "core/history/InstallationLogs.h"
#include "core/history/PackageLogs.h"
#include "core/platform/Translate.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <utility>

namespace kestrune::InstallationHistory {

namespace {

std::string messageFor(ImportError::Code code) {
    switch (code) {
    case ImportError::Code::reportFailed:
        return translate(
            "The system couldn’t provide installation history. Try again; dpkg’s log may be "
            "missing or unreadable.");
    case ImportError::Code::invalidReport:
        return translate(
            "The system returned an installation report in an unsupported format. Your history "
            "has not been changed.");
    case ImportError::Code::tooLarge:
        return translate(
            "The installation report exceeded the import size limit. Your history has not been "
            "changed.");
    }
    return {};
}

// The transactions of every APT history text, by start; each with the latest end of it and all
// transactions before it, so that a search for the ones holding a moment knows where to stop.
class AptTransactions {
public:
    AptTransactions(const std::vector<std::string>& texts, LocalTimes& times) {
        for (const std::string& text : texts) {
            auto read = readAptHistory(text, times);
            std::move(read.begin(), read.end(), std::back_inserter(transactions_));
        }
        std::stable_sort(
            transactions_.begin(), transactions_.end(),
            [](const AptTransaction& a, const AptTransaction& b) { return a.start < b.start; });
        Date latest = Date::distantPast();
        for (std::size_t i = 0; i < transactions_.size(); ++i) {
            latest = std::max(latest, endOf(i));
            latestEnds_.push_back(latest);
        }
    }

    // What APT's history says of an installation of `name` at `version` at the moment `at`.
    struct Source {
        std::string_view packageSource = InstallationRecord::packageSourceDpkg;
        // The run's start and whether it asked for the package; absent without a run.
        std::optional<Date> run;
        bool requested = false;
    };

    Source sourceOf(std::string_view name, std::string_view version, Date at) const {
        auto after =
            std::upper_bound(transactions_.begin(), transactions_.end(), at,
                             [](Date moment, const AptTransaction& t) { return moment < t.start; });
        for (auto i = static_cast<std::size_t>(after - transactions_.begin()); i-- > 0;) {
            if (latestEnds_[i] < at) {
                break;
            }
            if (endOf(i) < at) {
                continue;
            }
            const AptTransaction& transaction = transactions_[i];
            if (const AptPackage* package = transaction.find(name, version)) {
                const std::string_view source =
                    transaction.unattended ? InstallationRecord::packageSourceUnattended
                    : package->automatic   ? InstallationRecord::packageSourceAptAutomatic
                                           : InstallationRecord::packageSourceApt;
                return {source, transaction.start, package->requested};
            }
        }
        return {};
    }

private:
    // A transaction without an end lasts until the next one starts (or for ever, when it is the
    // last one).
    Date endOf(std::size_t index) const {
        if (const auto& end = transactions_[index].end) {
            return *end;
        }
        return index + 1 < transactions_.size() ? transactions_[index + 1].start
                                                : Date::distantFuture();
    }

    std::vector<AptTransaction> transactions_;
    std::vector<Date> latestEnds_;
};

// An installation no APT transaction holds (its history rotated away, or written by a front end
// that keeps none) is APT's automatic one when APT's states mark the package as installed
// automatically. The states are only an aid: a reading goes on without them.
void markAutomaticByAptStates(InstallationPreview& preview, InstallationLogs& logs,
                              std::size_t budget) {
    std::optional<std::string> states;
    try {
        states = logs.read(InstallationLogs::Log::aptStates, 0, budget);
    } catch (const std::exception&) {
    }
    if (!states) {
        return;
    }
    const std::unordered_set<std::string> automatic = readAptAutoInstalled(*states);
    for (InstallationRecord& record : preview.records) {
        if (record.packageSource == InstallationRecord::packageSourceDpkg &&
            automatic.contains(record.name)) {
            record.packageSource = InstallationRecord::packageSourceAptAutomatic;
        }
    }
}

// Which records are of packages that ship an application, as far as the package database tells.
void markApplications(InstallationPreview& preview, InstallationLogs& logs) {
    std::set<std::string> names;
    for (const InstallationRecord& record : preview.records) {
        names.insert(record.name);
    }
    if (names.empty()) {
        return;
    }
    const std::map<std::string, bool> applications = logs.applications(names);
    for (InstallationRecord& record : preview.records) {
        if (const auto found = applications.find(record.name); found != applications.end()) {
            record.application = found->second;
        }
    }
}

// Keeps the newest maximumRecords records that are not routine, then routine ones as room
// allows, in their order, and counts the others.
void keepAtMostTheLimit(InstallationPreview& preview) {
    std::vector<InstallationRecord>& records = preview.records;
    if (records.size() <= maximumRecords) {
        return;
    }
    const auto routine = static_cast<std::size_t>(
        std::count_if(records.begin(), records.end(),
                      [](const InstallationRecord& record) { return record.isRoutine(); }));
    const std::size_t plain = records.size() - routine;
    const std::size_t routineRoom = plain < maximumRecords ? maximumRecords - plain : 0;
    std::vector<InstallationRecord> kept;
    kept.reserve(maximumRecords);
    std::size_t keptPlain = 0;
    std::size_t keptRoutine = 0;
    // Newest first already: each side keeps its newest.
    for (InstallationRecord& record : records) {
        std::size_t& count = record.isRoutine() ? keptRoutine : keptPlain;
        if (count < (&count == &keptRoutine ? routineRoom : maximumRecords)) {
            ++count;
            kept.push_back(std::move(record));
        }
    }
    preview.leftOutRecords += static_cast<std::int64_t>(records.size() - kept.size());
    records = std::move(kept);
}

} // namespace

ImportError::ImportError(Code code) : Error(messageFor(code)), code(code) {}

DamagedLogError::DamagedLogError(std::string path)
    : ImportError(Code::invalidReport), path(std::move(path)) {}

std::string skippedLogsText(const std::vector<std::string>& damagedLogs) {
    if (damagedLogs.empty()) {
        return {};
    }
    if (damagedLogs.size() == 1) {
        // TRANSLATORS: {log} is a log file's path, as "/var/log/dpkg.log.2.gz".
        return fillIn(translate("The package log “{log}” is damaged and was skipped; the other "
                                "logs were read."),
                      {{"log", damagedLogs.front()}});
    }
    const std::size_t others = damagedLogs.size() - 1;
    // TRANSLATORS: {total} is how many logs are damaged, at least 2; {log} the first one's path;
    // {count} how many others are damaged (the form follows it).
    return fillIn(translatePlural("{total} package logs are damaged and were skipped: “{log}” and "
                                  "{count} other. The other logs were read.",
                                  "{total} package logs are damaged and were skipped: “{log}” and "
                                  "{count} others. The other logs were read.",
                                  others),
                  {{"total", std::to_string(damagedLogs.size())},
                   {"log", damagedLogs.front()},
                   {"count", std::to_string(others)}});
}

InstallationPreview parse(const PackageLogTexts& texts, Date from, Date through,
                          const icu::TimeZone& zone) {
    LocalTimes times(zone);
    const AptTransactions transactions(texts.apt, times);
    InstallationPreview preview;
    preview.from = from;
    preview.through = through;
    // Records by what their identity is made of (the same fields give the same identity), so
    // that a long log costs no digest per line.
    const auto fields = [&](std::size_t index) {
        const InstallationRecord& r = preview.records[index];
        return std::tuple(std::string_view(r.name), std::string_view(r.version),
                          r.recordedAt.unixSeconds(), std::string_view(r.packageSource));
    };
    const auto hash = [&](std::size_t index) {
        const auto [name, version, seconds, source] = fields(index);
        std::size_t h = std::hash<std::string_view>{}(name);
        for (const std::size_t part :
             {std::hash<std::string_view>{}(version), std::hash<double>{}(seconds),
              std::hash<std::string_view>{}(source)}) {
            h ^= part + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        }
        return h;
    };
    const auto same = [&](std::size_t a, std::size_t b) { return fields(a) == fields(b); };
    std::unordered_set<std::size_t, decltype(hash), decltype(same)> seen(64, hash, same);
    for (const std::string& text : texts.dpkg) {
        forEachLine(text, [&](std::string_view line) {
            const DpkgLine read = readDpkgLine(line, times);
            if (read.kind == DpkgLine::Kind::malformed) {
                ++preview.skippedRecords;
            }
            if (read.kind != DpkgLine::Kind::installation) {
                return true;
            }
            const DpkgInstallation& entry = read.installation;
            if (entry.at < from || entry.at > through) {
                ++preview.outsideWindowRecords;
                return true;
            }
            const auto source = transactions.sourceOf(entry.package, entry.version, entry.at);
            InstallationRecord record{
                .name = entry.package,
                .version = entry.version,
                .recordedAt = entry.at,
                .packageSource = std::string(source.packageSource),
                .importedAt = through,
                .aptRun = source.run,
                .requested = source.run ? std::optional(source.requested) : std::nullopt,
                .previousVersion = entry.previousVersion,
            };
            preview.records.push_back(std::move(record));
            if (!seen.insert(preview.records.size() - 1).second) {
                preview.records.pop_back();
            }
            return true;
        });
    }
    sortByRecordingTime(preview.records, RecordingOrder::newestFirst);
    return preview;
}

InstallationPreview collect(Date now, InstallationLogs& logs, const icu::TimeZone& zone) {
    const Date from = now.addingSeconds(-windowSeconds);
    LocalTimes times(zone);
    PackageLogTexts texts;
    std::vector<std::string> damaged;
    std::size_t budget = maximumLogBytes;
    auto readLog = [&](InstallationLogs::Log log, std::vector<std::string>& into) {
        for (int generation = 0;; ++generation) {
            std::optional<std::string> text;
            try {
                text = logs.read(log, generation, budget);
            } catch (const DamagedLogError& error) {
                // One damaged file must not cost the others: its dates are unknown, so the
                // reading goes on to the next older one.
                damaged.push_back(error.path);
                continue;
            }
            if (!text) {
                if (log == InstallationLogs::Log::dpkg && generation == 0) {
                    throw ImportError(ImportError::Code::reportFailed);
                }
                return;
            }
            if (text->size() > budget) {
                throw ImportError(ImportError::Code::tooLarge);
            }
            budget -= text->size();
            const auto first = log == InstallationLogs::Log::dpkg ? firstDpkgEntry(*text, times)
                                                                  : firstAptEntry(*text, times);
            into.push_back(std::move(*text));
            // Older files hold only older entries.
            if (first && *first < from) {
                return;
            }
        }
    };
    readLog(InstallationLogs::Log::dpkg, texts.dpkg);
    readLog(InstallationLogs::Log::apt, texts.apt);
    // The texts go once parsed: the records are what the reading returns.
    InstallationPreview preview = parse(std::exchange(texts, {}), from, now, zone);
    markAutomaticByAptStates(preview, logs, budget);
    keepAtMostTheLimit(preview);
    markApplications(preview, logs);
    preview.damagedLogs = std::move(damaged);
    return preview;
}

} // namespace kestrune::InstallationHistory
