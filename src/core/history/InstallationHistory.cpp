#include "core/history/InstallationHistory.h"

#include "core/history/InstallationLogs.h"
#include "core/history/PackageLogs.h"

#include <algorithm>
#include <unordered_set>

namespace kestrune::InstallationHistory {

namespace {

std::string messageFor(ImportError::Code code) {
    switch (code) {
    case ImportError::Code::reportFailed:
        return "The system couldn’t provide installation history. Try again; dpkg’s log may be "
               "missing or unreadable.";
    case ImportError::Code::invalidReport:
        return "The system returned an installation report in an unsupported format. Your history "
               "has not been changed.";
    case ImportError::Code::tooLarge:
        return "The installation report exceeded the import size limit. Your history has not been "
               "changed.";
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

    // The package source of an installation of `name` at `version` at the moment `at`.
    std::string_view sourceOf(std::string_view name, std::string_view version, Date at) const {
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
                if (transaction.unattended) {
                    return InstallationRecord::packageSourceUnattended;
                }
                return package->automatic ? InstallationRecord::packageSourceAptAutomatic
                                          : InstallationRecord::packageSourceApt;
            }
        }
        return InstallationRecord::packageSourceDpkg;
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

} // namespace

ImportError::ImportError(Code code) : Error(messageFor(code)), code(code) {}

InstallationPreview parse(const PackageLogTexts& texts, Date from, Date through,
                          const icu::TimeZone& zone) {
    LocalTimes times(zone);
    const AptTransactions transactions(texts.apt, times);
    InstallationPreview preview;
    preview.from = from;
    preview.through = through;
    std::unordered_set<std::string> seen;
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
            InstallationRecord record{
                .name = entry.package,
                .version = entry.version,
                .recordedAt = entry.at,
                .packageSource =
                    std::string(transactions.sourceOf(entry.package, entry.version, entry.at)),
                .importedAt = through,
            };
            if (seen.insert(record.id()).second) {
                preview.records.push_back(std::move(record));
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
    std::size_t budget = maximumLogBytes;
    auto readLog = [&](InstallationLogs::Log log, std::vector<std::string>& into) {
        for (int generation = 0;; ++generation) {
            auto text = logs.read(log, generation, budget);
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
    InstallationPreview preview = parse(texts, from, now, zone);
    markAutomaticByAptStates(preview, logs, budget);
    return preview;
}

} // namespace kestrune::InstallationHistory
