/*
 * Maps a Wi-Fi association to and from a JSON object and decides when two readings of the link
 * count as equal. Decoding and encoding use the same six keys, so a renamed key has to change in
 * both.
 */
#include "core/activity/WiFiContext.h"

namespace kestrune {

WiFiContext WiFiContext::decode(JsonValue& value) {
    WiFiContext context;
    value.readObject(field("networkName", context.networkName), field("band", context.band),
                     field("channel", context.channel), field("security", context.security),
                     field("signalDBM", context.signalDBM),
                     field("linkRateMbps", context.linkRateMbps));
    return context;
}

void WiFiContext::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("networkName", networkName);
    writer.field("band", band);
    writer.field("channel", channel);
    writer.field("security", security);
    writer.field("signalDBM", signalDBM);
    writer.field("linkRateMbps", linkRateMbps);
    writer.endObject();
}

namespace {

// The static empty optional gives the returned reference something that outlives the call when
// there is no context.
const std::optional<std::string>& networkName(const WiFiObservation& observation) {
    static const std::optional<std::string> none;
    return observation.context ? observation.context->networkName : none;
}

} // namespace

bool operator==(const WiFiObservation& a, const WiFiObservation& b) {
    return a.connected == b.connected && networkName(a) == networkName(b);
}

} // namespace kestrune
