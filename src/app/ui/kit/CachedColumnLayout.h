#pragma once

#include <QVBoxLayout>

#include <array>

namespace kestrune {

// A vertical box layout that keeps its heights for the last few widths it was asked about, until
// what it holds changes. QBoxLayout keeps one width; a scroll area and the layouts around it ask
// for several in each pass (the area's, its widget's natural width, the minimum), so a column of
// many such layouts went through every row again in every pass.
class CachedColumnLayout final : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;

    int heightForWidth(int width) const override;
    int minimumHeightForWidth(int width) const override;
    void invalidate() override;

private:
    struct Heights {
        int width = -1;
        int height = 0;
        int minimum = 0;
    };
    const Heights& heightsFor(int width) const;

    mutable std::array<Heights, 4> kept_{};
    mutable std::size_t next_ = 0;
};

} // namespace kestrune
