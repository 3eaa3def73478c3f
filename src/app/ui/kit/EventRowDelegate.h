#pragma once

#include "app/platform/Icons.h"
#include "app/ui/kit/CharacterAdvances.h"
#include "app/ui/kit/EventRowLayout.h"
#include "app/ui/kit/Theme.h"

#include <QFontMetricsF>
#include <QStyledItemDelegate>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrune {

// Item roles of lists whose rows are events or day headers.
namespace EventRowRole {
inline constexpr int event = Qt::UserRole + 1;    // const Event* as quintptr; 0 for a header
inline constexpr int selected = Qt::UserRole + 2; // bool
inline constexpr int headerDate = Qt::UserRole + 3;
inline constexpr int headerCount = Qt::UserRole + 4;
} // namespace EventRowRole

// Draws event rows as tinted cards and day headers as small capitals, each with the list's gap
// below it (the last with the list's bottom inset). Shaping text is the cost, so the advances of
// each event are kept per id until the text scale changes, and its row height per width: a width
// change or a new filter re-lays out without shaping, and a rebuild at the same width without
// laying out.
class EventRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit EventRowDelegate(QObject* parent = nullptr, const Icons& icons = standardIcons());

    // The width rows are laid out in (the list's viewport less its side insets).
    void setRowWidth(qreal width) { width_ = width; }
    qreal rowWidth() const { return width_; }
    void setTextScale(qreal scale);
    qreal textScale() const { return scale_; }
    bool showsTime() const { return showsTime_; }
    void setShowsTime(bool shows) {
        byAddressGeneration_ = shows == showsTime_ ? byAddressGeneration_ : 0;
        showsTime_ = shows;
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The row's layout at the current width, from cached advances, laid out from the left.
    EventRowLayout layoutFor(const Event& event) const;
    // Where the event row at `index` draws its symbol's square in `option.rect`, in the option's
    // direction (at the trailing edge right to left); empty for a day's header.
    QRectF symbolRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // The events may have new texts under the same ids, or be stored elsewhere: each row compares
    // its texts with the measured ones once, on its next use, and is measured again if they
    // differ. Until the next call, an event stays where it is stored.
    void eventsChanged() { ++generation_; }
    // Whether an event's address names it until eventsChanged(): the history list's events stay
    // where the model stores them, while another list may make its events in reused slots.
    // Then the kept measures are found by address, which a rebuild of thousands of rows at a
    // search keystroke needs (hashing and comparing their long ids costs more than the rest).
    void setAddressesNameEvents(bool name) {
        addressesNameEvents_ = name;
        byAddressGeneration_ = 0;
    }
    // `rows` makes its indexes with their row's event as the internal pointer (null for a day
    // header): the delegate reads it there instead of through a QVariant at every row's use.
    void setEventCarryingRows(const QAbstractItemModel* rows) { eventCarryingRows_ = rows; }
    // Forgets the kept advances and heights.
    void forgetMeasures() {
        kept_.clear();
        byAddressGeneration_ = 0;
    }

    static constexpr qreal sideInset = 12;
    // Below the last row, in place of the gap.
    static constexpr qreal bottomInset = 12;

private:
    // The title and subtitle as drawn, kept for an event whose texts are longer than the kit
    // shows (shownPart): made anew at every paint they would cost in proportion to the whole.
    struct ShownTexts {
        QString title;
        QString subtitle;
    };
    struct Kept {
        EventRowMeasure measure;
        std::size_t texts = 0;                   // fingerprint of what was measured
        std::uint64_t checked = 0;               // the generation it was last compared in
        qreal heightWidth = -1;                  // the row width `height` holds for
        int height = 0;                          // with the gap below
        std::shared_ptr<const ShownTexts> shown; // null for texts of ordinary length
    };
    Kept& keptFor(const Event& event) const;
    // Kept, with exact advances where the current width needs them.
    Kept& decidedFor(const Event& event) const;
    EventRowMeasure measure(const std::string& title, const std::string& subtitle,
                            const Event& event) const;
    qreal headerHeight() const;
    void paintHeader(QPainter& painter, const QRectF& rect, const QModelIndex& index,
                     ColorScheme scheme) const;
    void paintEvent(QPainter& painter, const QRectF& rect, const Event& event, bool selected,
                    bool hovered, ColorScheme scheme) const;

    const Icons& icons_;
    qreal width_ = 600;
    qreal scale_ = 1;
    bool showsTime_ = true;
    std::uint64_t generation_ = 1;
    mutable std::unordered_map<std::string, Kept> kept_;
    // What kept_ holds for each event met in byAddressGeneration_, in an open table by address,
    // with the row's height at one width, so a layout at that width reads nothing else.
    struct Known {
        const Event* event = nullptr;
        Kept* kept = nullptr;
        qreal heightWidth = -1;
        int height = 0;
    };
    Known& knownAt(const Event& event) const;
    // The row's event; null for a day header.
    const Event* eventAt(const QModelIndex& index) const;
    bool addressesNameEvents_ = false;
    const QAbstractItemModel* eventCarryingRows_ = nullptr;
    mutable std::vector<Known> byAddress_;
    mutable std::size_t byAddressCount_ = 0;
    mutable std::uint64_t byAddressGeneration_ = 0;
    mutable std::optional<qreal> headerHeight_;
    struct Metrics {
        QFontMetricsF title;
        QFontMetricsF subtitle;
        QFontMetricsF note;
        CharacterAdvances titleCharacters;
        CharacterAdvances subtitleCharacters;
        // Of time texts in the note font, shared by every delegate.
        std::unordered_map<std::string, qreal>* timeAdvances;
    };
    mutable std::optional<Metrics> metrics_;
};

} // namespace kestrune
