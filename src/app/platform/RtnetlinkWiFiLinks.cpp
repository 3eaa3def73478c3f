/*
 * Announces changes to network links through a netlink listener and reads the state of the
 * wireless ones on request. A socket notifier calls drain() when messages arrive, and drain()
 * condenses them into one changed() signal; read() makes a separate dump and does not need
 * start().
 */
#include "app/platform/WiFiLinks.h"

#include "core/platform/Rtnetlink.h"

#include <QSocketNotifier>

namespace kestrune {

RtnetlinkWiFiLinks::RtnetlinkWiFiLinks(IsWireless isWireless, QObject* parent)
    : WiFiLinks(parent), isWireless_(std::move(isWireless)) {
    if (!isWireless_) {
        isWireless_ = [](const std::string& name) { return Rtnetlink::isWireless(name); };
    }
}

RtnetlinkWiFiLinks::~RtnetlinkWiFiLinks() {
    stop();
}

bool RtnetlinkWiFiLinks::start() {
    stop();
    auto listener = std::make_unique<Rtnetlink::LinkListener>();
    // On failure both members stay null, since stop() has already ended an earlier subscription.
    if (!listener->valid()) {
        return false;
    }
    listener_ = std::move(listener);
    notifier_ = std::make_unique<QSocketNotifier>(listener_->fd(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &RtnetlinkWiFiLinks::drain);
    return true;
}

void RtnetlinkWiFiLinks::stop() {
    // The notifier goes first because it watches a descriptor obtained from the listener.
    notifier_.reset();
    listener_.reset();
}

void RtnetlinkWiFiLinks::drain() {
    if (!listener_) {
        return;
    }
    const Rtnetlink::LinkListener::Drained drained = listener_->drain();
    // A loss is reported even when no announcement was read, as a change may have been among what
    // was lost.
    if (drained.announced || drained.lost) {
        emit changed(drained.lost);
    }
}

std::optional<std::vector<WiFiLinkState>> RtnetlinkWiFiLinks::read() {
    const auto links = Rtnetlink::dumpLinks();
    // A failed dump gives nullopt, whereas a computer without wireless links gives an empty list.
    if (!links) {
        return std::nullopt;
    }
    std::vector<WiFiLinkState> wifi;
    for (const Rtnetlink::Link& link : *links) {
        if (isWireless_(link.name)) {
            wifi.push_back({link.name, Rtnetlink::linkUp(link)});
        }
    }
    return wifi;
}

} // namespace kestrune
