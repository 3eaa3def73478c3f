#pragma once

#include "core/memory/ClipboardOffer.h"
#include "core/platform/Clock.h"
#include "core/platform/Sha256.h"

#include <vector>

namespace kestrune {

// The contents of copies the memory history refused, as SHA-256 digests held in memory only and
// forgotten after ten minutes: the same bytes offered again by another owner in that time (a
// clipboard manager taking the clipboard over, a clipboard kept alive after its application
// quit) are refused too. Nothing of a refused copy is ever written anywhere.
class RefusedCopies {
public:
    static constexpr double keptSeconds = 10 * 60;
    // An owner that changes the clipboard without pause cannot make the list grow without end;
    // past this many, the oldest go first.
    static constexpr std::size_t maxRefusals = 4'096;

    explicit RefusedCopies(const Clock& clock) : clock_(clock) {}

    // Remembers the contents of a refused offer.
    void refuse(const ClipboardOffer& offer);
    // Whether any content of the offer is one refused less than ten minutes ago.
    bool holds(const ClipboardOffer& offer);

private:
    struct Refusal {
        Sha256Digest digest;
        double at;
    };
    void forgetOld();

    const Clock& clock_;
    std::vector<Refusal> refused_;
};

} // namespace kestrune
