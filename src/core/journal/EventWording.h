#pragma once

#include "core/platform/Translate.h"

#include <string>

namespace kestrune {

// The language an event's texts are made in. One function makes a text in both: in English for
// what is stored and exported (Event::title and subtitle as the producers write them), and in the
// user's language for what windows show. Texts are marked as for translate(), whose names the
// members share so that xgettext finds them: `wording.translate("Linux Changed")`.
class EventWording {
public:
    static constexpr EventWording english() { return EventWording(false); }
    static constexpr EventWording shown() { return EventWording(true); }

    bool isShown() const { return shown_; }

    std::string translate(const char* text) const {
        return shown_ ? kestrune::translate(text) : std::string(text);
    }
    std::string translateInContext(const char* context, const char* text) const {
        return shown_ ? kestrune::translateInContext(context, text) : std::string(text);
    }
    // English picks the singular for a count of 1 only, as gettext does without a catalogue.
    std::string translatePlural(const char* singular, const char* plural,
                                unsigned long long count) const {
        if (shown_) {
            return kestrune::translatePlural(singular, plural, count);
        }
        return count == 1 ? singular : plural;
    }

private:
    constexpr explicit EventWording(bool shown) : shown_(shown) {}

    bool shown_;
};

} // namespace kestrune
