/*
 * Turns a display's size into a readable label and moves the display's facts to and from JSON. The
 * label uses only the four sizes; scale, refresh rate and the built-in flag travel in the JSON
 * alone.
 */
#include "core/activity/DisplayContext.h"

namespace kestrune {

// The pattern is translated first and the numbers filled in afterwards, so the lookup key is the
// same for each display. The placeholders are named, which lets a translation put them in another
// order.
std::string DisplayContext::label(EventWording wording) const {
    // TRANSLATORS: a display's mode: its size in device pixels, then in points, as "2560 × 1440
    // pixels · 1280 × 720 points".
    return fillIn(wording.translate("{pixelWidth} × {pixelHeight} pixels · {logicalWidth} × "
                                    "{logicalHeight} points"),
                  {{"pixelWidth", std::to_string(pixelWidth)},
                   {"pixelHeight", std::to_string(pixelHeight)},
                   {"logicalWidth", std::to_string(logicalWidth)},
                   {"logicalHeight", std::to_string(logicalHeight)}});
}

// A field that is not read here keeps its default from the struct, such as a scale of 1.
DisplayContext DisplayContext::decode(JsonValue& value) {
    DisplayContext d;
    value.readObject(field("pixelWidth", d.pixelWidth), field("pixelHeight", d.pixelHeight),
                     field("logicalWidth", d.logicalWidth), field("logicalHeight", d.logicalHeight),
                     field("scale", d.scale), field("refreshRate", d.refreshRate),
                     field("builtIn", d.builtIn));
    return d;
}

// Must write each name that decode reads.
void DisplayContext::encode(JsonWriter& writer) const {
    writer.beginObject();
    writer.field("pixelWidth", pixelWidth);
    writer.field("pixelHeight", pixelHeight);
    writer.field("logicalWidth", logicalWidth);
    writer.field("logicalHeight", logicalHeight);
    writer.field("scale", scale);
    writer.field("refreshRate", refreshRate);
    writer.field("builtIn", builtIn);
    writer.endObject();
}

} // namespace kestrune
