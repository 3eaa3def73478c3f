#pragma once

#include "app/platform/Appearance.h"

namespace kestrune {

// The desktop's appearance as a test sets it; each change emits its signal, as the real one does.
class ScriptedAppearance final : public Appearance {
public:
    ColorScheme systemScheme() const override { return scheme_; }
    bool reduceMotion() const override { return reduceMotion_; }

    void setSystemScheme(ColorScheme scheme) {
        if (scheme != scheme_) {
            scheme_ = scheme;
            emit systemSchemeChanged();
        }
    }

    void setReduceMotion(bool reduce) {
        if (reduce != reduceMotion_) {
            reduceMotion_ = reduce;
            emit reduceMotionChanged();
        }
    }

private:
    ColorScheme scheme_ = ColorScheme::light;
    bool reduceMotion_ = false;
};

} // namespace kestrune
