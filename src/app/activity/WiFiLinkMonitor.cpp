#include "app/activity/WiFiLinkMonitor.h"

#include "app/activity/WiFiDetailsProvider.h"
#include "app/platform/Delays.h"
#include "app/platform/WiFiDetails.h"
#include "app/platform/WiFiLinks.h"
#include "core/activity/NamedWiFiHistory.h"
#include "core/platform/Clock.h"

#include <optional>
#include <string>

namespace kestrune {

WiFiLinkMonitor::WiFiLinkMonitor(WiFiLinks& links, Clock& clock, Delays& delays, QObject* parent)
    : QObject(parent), links_(links), clock_(clock), delays_(delays),
      history_(std::make_unique<NamedWiFiHistory>()) {}

WiFiLinkMonitor::~WiFiLinkMonitor() {
    stop();
}

bool WiFiLinkMonitor::start(Record record) {
    stop();
    record_ = std::move(record);
    if (!links_.start()) {
        stop();
        return false;
    }
    started_ = true;
    linksConnection_ = connect(&links_, &WiFiLinks::changed, this, &WiFiLinkMonitor::linksChanged);
    if (details_) {
        watchedDetails_ = details_;
        // A failure leaves the link announcements alone to trigger readings.
        details_->details().startWatching();
        // Announcements may come from inside a call of the details source: read afterwards.
        namesConnection_ = connect(&details_->details(), &WiFiDetails::networkNameChanged, this,
                                   &WiFiLinkMonitor::observe, Qt::QueuedConnection);
    }
    observe();
    return true;
}

void WiFiLinkMonitor::stop() {
    if (watchedDetails_) {
        watchedDetails_->details().stopWatching();
    }
    watchedDetails_ = nullptr;
    disconnect(namesConnection_);
    disconnect(linksConnection_);
    if (started_) {
        links_.stop();
    }
    started_ = false;
    record_ = nullptr;
    resetHistory();
}

void WiFiLinkMonitor::refreshLink() {
    resetHistory();
    observe();
}

void WiFiLinkMonitor::resetHistory() {
    ++settleGeneration_;
    history_->reset();
}

void WiFiLinkMonitor::linksChanged(bool announcementsLost) {
    // Lost announcements may have hidden a change that came and went: start afresh.
    if (announcementsLost) {
        resetHistory();
    }
    observe();
}

void WiFiLinkMonitor::observe() {
    if (!started_) {
        return;
    }
    const auto links = links_.read();
    if (!links) {
        resetHistory();
        return;
    }
    bool anyUp = false;
    bool anyUnknown = links->empty();
    const std::string* activeInterface = nullptr;
    for (const WiFiLinkState& link : *links) {
        if (!link.up) {
            anyUnknown = true;
        } else if (*link.up) {
            anyUp = true;
            // With several interfaces up, the last one gives the details.
            activeInterface = &link.interfaceName;
        }
    }
    std::optional<WiFiObservation> observation;
    if (anyUp || !anyUnknown) {
        observation = WiFiObservation{anyUp, std::nullopt};
        if (activeInterface && details_) {
            observation->context = details_->context(*activeInterface);
        }
    }
    if (!history_->receive(observation, clock_.now())) {
        return;
    }
    ++settleGeneration_;
    if (!observation) {
        return;
    }
    settleAfterDelay(settleGeneration_);
}

QCoro::Task<> WiFiLinkMonitor::settleAfterDelay(std::uint64_t generation) {
    QPointer<WiFiLinkMonitor> self(this);
    QCoro::Task<> wait = delays_.wait(NamedWiFiHistory::delay);
    co_await wait;
    if (!self || self->settleGeneration_ != generation || !self->started_) {
        co_return;
    }
    const auto record = self->history_->settle(self->clock_.now());
    if (record && self->record_) {
        self->record_(*record);
    }
}

} // namespace kestrune
