/*
 * Builds the details pane for one history record and rebuilds it when that record changes. Control
 * runs through refresh: the constructor calls it once and recordsChanged calls it afterwards. It
 * finds the record by id, compares it with the copy from the last build, and then leaves the pane
 * alone, puts up the placeholder or runs build. build fills a scroll area from top to bottom
 * through the add methods, which also set the member pointers that the accessors return. The free
 * functions turn a record into text without touching a widget.
 */
#include "app/ui/memory/MemoryInspector.h"

#include "app/model/MemoryHistory.h"
#include "app/platform/Translated.h"
#include "app/ui/kit/AdaptiveTint.h"
#include "app/ui/kit/Divider.h"
#include "app/ui/kit/Formats.h"
#include "app/ui/kit/InspectorField.h"
#include "app/ui/kit/InspectorNote.h"
#include "app/ui/kit/InspectorPathActions.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/kit/WorkspaceEmptyState.h"
#include "app/ui/kit/WrappedText.h"
#include "app/ui/memory/ClipboardActions.h"
#include "app/ui/memory/ClipboardImages.h"
#include "app/ui/memory/StoredWords.h"
#include "core/journal/ByteCountFormat.h"
#include "core/memory/ClipboardOffer.h"
#include "core/platform/Text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace kestrune {

namespace {

// Passes the length along, since a string_view need not end in a null byte.
QString plain(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A text shown in at most `lines` lines at the width it is given, wrapped lines counted: what
// does not fit ends in "…".
class LineLimitedLabel final : public QLabel {
public:
    LineLimitedLabel(QString text, int lines, const QFont& font, QWidget* parent)
        : QLabel(parent), full_(std::move(text)), lines_(lines) {
        setFont(font);
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        // The parameter was moved from, so the text is read from full_. It stands uncut until the
        // first resize gives a width.
        setText(full_);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Only a new width changes how the text wraps. setText can lead to another resize in
        // height alone, and this test ends it there; the initial -1 lets the first event through.
        if (width() != laidOutWidth_) {
            laidOutWidth_ = width();
            const QString shown = limited(width());
            if (shown != text()) {
                setText(shown);
                updateGeometry();
            }
        }
    }

private:
    // Works from full_ and not from the text on show, so a pane that grows wider brings words
    // back. Trimming keeps the "…" from standing after a blank or a line break.
    QString limited(int width) const {
        const WrappedLines lines = wrappedLines(full_, font(), width, lines_);
        return lines.more ? full_.left(lines.end).trimmed() + QStringLiteral("…") : full_;
    }

    QString full_;
    int lines_;
    int laidOutWidth_ = -1;
};

} // namespace

// Both parts are cut, not rounded: 125.9 gives whole 125 and minutes 2, and 125 % 60 leaves 5, so
// "2m 5s". Minutes run past 59: 3725 gives "62m 5s".
std::string foregroundTime(double seconds) {
    // Beyond about 292 billion years the whole seconds no longer fit; no collector writes such.
    if (!std::isfinite(seconds) || std::fabs(seconds) >= 9.2e18) {
        return translateInContext("duration", "Unknown");
    }
    // The test above has to come first: casting a NaN, an infinity or a value outside the 64-bit
    // range to an integer is undefined.
    const auto whole = static_cast<std::int64_t>(seconds);
    const auto minutes = static_cast<std::int64_t>(seconds / 60);
    // TRANSLATORS: a duration in whole minutes and seconds, as "2m 5s".
    return fillIn(translate("{minutes}m {seconds}s"),
                  {{"minutes", std::to_string(minutes)}, {"seconds", std::to_string(whole % 60)}});
}

// Counts UTF-8 bytes toward `characters` and line breaks toward `lines`. With lines = 2, "a\nb\nc"
// passes the break at index 1, stops at the one at index 3 and gives "a\nb…".
std::string previewText(const std::string& text, int lines, std::size_t characters) {
    std::size_t end = 0;
    int seen = 0;
    while (end < text.size() && end < characters) {
        if (text[end] == '\n' && ++seen == lines) {
            break;
        }
        ++end;
    }
    // Nothing was left out, so no "…" is added. This also keeps the loop below from looking beyond
    // the last byte.
    if (end >= text.size()) {
        return text;
    }
    // Never cut inside a character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        // Continuation bytes start with the bits 10. If a two-byte letter starts at 7999, a limit
        // of 8000 lands on its second byte, and end steps back to 7999, leaving the whole letter
        // out.
        --end;
    }
    return text.substr(0, end) + "…";
}

std::vector<MemoryInspectorField> memoryInspectorFields(const MemoryRecord& record,
                                                        const icu::TimeZone& zone) {
    // The order of the pushes is the order on screen, as addFacts lays the fields out one after
    // another.
    std::vector<MemoryInspectorField> fields{
        {translate("Recorded time"), Formats::abbreviatedDateTime(record.timestamp, zone)}};
    if (record.isFile()) {
        fields.push_back({translate("Observed by Kestrune"),
                          Formats::abbreviatedDateTime(record.observedAt, zone)});
    }
    if (record.path) {
        // addFacts recognises this field by its value and by fullWidth being true; changing either
        // here would take the path actions away from it.
        fields.push_back({translate("Path"), *record.path, true});
    }
    if (record.bytes) {
        fields.push_back({translate("Size"), byteString(*record.bytes)});
    }
    if (record.sourceURL) {
        fields.push_back({translate("Download source"), *record.sourceURL, true});
    }
    if (record.lastOpened) {
        fields.push_back({translate("Last used metadata"),
                          Formats::abbreviatedDateTime(*record.lastOpened, zone)});
    }
    // A clip gets its application line whether or not appName is set; other kinds show one only
    // when it is.
    if (record.kind == MemoryRecord::Kind::clipboard) {
        fields.push_back({translate("Application"), ClipboardRecording::shownSource(record)});
    } else if (record.appName) {
        fields.push_back({translate("Application"), *record.appName});
    }
    if (record.duration) {
        fields.push_back({translate("Foreground time"), foregroundTime(*record.duration)});
    }
    return fields;
}

// memory and icons are kept as references and must outlive the pane. The layout exists before
// refresh runs, since refresh puts content into it; that first call finds neither a shown record
// nor a placeholder, so it builds one or the other.
MemoryInspector::MemoryInspector(MemoryHistory& memory, std::string id, std::function<void()> close,
                                 std::optional<PathActionServices> services, QWidget* parent,
                                 const Icons& icons)
    : QWidget(parent), memory_(memory), id_(std::move(id)), closeAction_(std::move(close)),
      services_(services), icons_(icons), layout_(new QVBoxLayout(this)) {
    setObjectName("memoryInspector");
    setAutoFillBackground(true);
    tint(*this, QPalette::Window, Theme::detailBackground);
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&memory_, &MemoryHistory::recordsChanged, this, &MemoryInspector::refresh);
    refresh();
}

void MemoryInspector::refresh() {
    // Points into the archive's own list and is used only within this call; what has to last is
    // copied to shown_.
    const MemoryRecord* found = nullptr;
    for (const MemoryRecord& record : memory_.records()) {
        if (record.id == id_) {
            found = &record;
            break;
        }
    }
    // Changes to other records end up here too. Leaving equal content in place keeps its scroll
    // position and text selection.
    if (found ? (shown_ && *shown_ == *found) : placeholder_) {
        return;
    }
    if (content_) {
        // Later: the old content may be running the click that changed the archive.
        content_->hide();
        // Deletion waits for the event loop; hidden, the old pane takes no room beside its
        // successor in the meantime.
        content_->deleteLater();
    }
    // These pointed into the old content. Optional parts set theirs again only when the new record
    // has them, so a leftover would dangle once that content is deleted.
    kind_ = title_ = image_ = text_ = missing_ = nullptr;
    pathActions_ = nullptr;
    clipboardActions_ = nullptr;
    close_ = nullptr;
    if (!found) {
        shown_.reset();
        placeholder_ = true;
        content_ = new WorkspaceEmptyState("clock", translated("No longer retained"),
                                           translated("This item was deleted or expired."),
                                           Theme::accent, this, icons_);
        layout_->addWidget(content_);
        return;
    }
    placeholder_ = false;
    shown_ = *found;
    build(*found);
}

void MemoryInspector::build(const MemoryRecord& record) {
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Kept on so that the width left for wrapped text does not change when the content grows
    // taller than the pane.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* body = new QWidget(scroll);
    body->setAutoFillBackground(true);
    tint(*body, QPalette::Window, Theme::detailBackground);
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(14);

    addHeader(record, *body, *stack);
    addContent(record, *body, *stack);
    stack->addWidget(dividerLine(QFrame::HLine, body));
    addFacts(record, *body, *stack);
    stack->addWidget(dividerLine(QFrame::HLine, body));
    stack->addWidget(
        new InspectorNote(translated("About this record"), plain(record.explanation()), body));
    stack->addStretch(1);
    // The scroll area owns body from here on, so deleting content_ in refresh takes the whole pane
    // with it.
    scroll->setWidget(body);
    content_ = scroll;
    layout_->addWidget(content_);
}

void MemoryInspector::addHeader(const MemoryRecord& record, QWidget& body, QVBoxLayout& stack) {
    auto* header = new QHBoxLayout;
    kind_ = plainLabel(plain(Text::uppercased(shownActivity(record.kind))),
                       Typography::font(10, QFont::DemiBold), &body);
    tint(*kind_, QPalette::WindowText, Theme::secondaryText);
    header->addWidget(kind_);
    header->addStretch(1);
    close_ = new QToolButton(&body);
    close_->setAutoRaise(true);
    setPlainToolTip(*close_, translated("Close details"));
    close_->setAccessibleName(translated("Close details"));
    keepSymbolIcon(*close_, "xmark", 12, icons_);
    connect(close_, &QToolButton::clicked, this, [this] {
        // closeAction_ may be empty, and then the button does nothing.
        if (closeAction_) {
            closeAction_();
        }
    });
    header->addWidget(close_);
    stack.addLayout(header);
}

// Each preview has its own test, so one record can show several, in this order: image, note on
// missing content, text.
void MemoryInspector::addContent(const MemoryRecord& record, QWidget& body, QVBoxLayout& stack) {
    title_ = plainLabel(plain(record.title), Typography::font(18, QFont::DemiBold), &body);
    title_->setWordWrap(true);
    title_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    stack.addWidget(title_);

    if (ClipboardImages::isImageClip(record)) {
        addImagePreview(record, body, stack);
    }
    if (record.kind == MemoryRecord::Kind::clipboard && clipboardContentMissing(record)) {
        missing_ = plainLabel(translated(clipboardContentMissingNote), Typography::font(12), &body);
        missing_->setObjectName("contentMissing");
        missing_->setWordWrap(true);
        tint(*missing_, QPalette::WindowText, Theme::secondaryText);
        stack.addWidget(missing_);
    }
    if (record.text) {
        // Cut twice: previewText bounds the string that has to be wrapped, then the label cuts
        // again by the lines at its real width.
        text_ = new LineLimitedLabel(plain(previewText(*record.text)), previewLines,
                                     Typography::font(12), &body);
        text_->setObjectName("textPreview");
        text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        stack.addWidget(text_);
    }
}

void MemoryInspector::addImagePreview(const MemoryRecord& record, QWidget& body,
                                      QVBoxLayout& stack) {
    // A screenshot can take a while to decode: the pool does it, and the preview appears once it
    // has (at once when the rows decoded it already); one that does not decode stays hidden.
    image_ = new QLabel(&body);
    image_->setObjectName("imagePreview");
    image_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    image_->setMaximumHeight(imageHeight);
    // Hidden before the request, because an image that is already decoded can arrive during the
    // call and show the label.
    image_->hide();
    stack.addWidget(image_);
    // The callback holds this label and not image_, which a refresh may have cleared or pointed at
    // a newer label by the time the image is ready.
    QLabel* preview = image_;
    ClipboardImages::shared().imageLater(record, QSize(imageWidth, imageHeight),
                                         devicePixelRatioF(), preview,
                                         [preview](const std::optional<QImage>& image) {
                                             if (image) {
                                                 preview->setPixmap(QPixmap::fromImage(*image));
                                                 preview->show();
                                             }
                                         });
}

void MemoryInspector::addFacts(const MemoryRecord& record, QWidget& body, QVBoxLayout& stack) {
    // createDefault hands over a zone that the caller must delete.
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    for (const MemoryInspectorField& field : memoryInspectorFields(record, *zone)) {
        stack.addWidget(
            new InspectorField(plain(field.title), plain(field.value), field.fullWidth, &body));
        // The path's field is the one that shows the record's path.
        if (services_ && record.path && field.value == *record.path && field.fullWidth) {
            // Made inside the loop, so the buttons stand directly under the path's field and not
            // after the last fact.
            pathActions_ = new InspectorPathActions(*services_, {}, &body, icons_);
            pathActions_->setPath(field.value);
            stack.addWidget(pathActions_);
        }
    }
    if (record.kind == MemoryRecord::Kind::clipboard) {
        clipboardActions_ = new ClipboardActionButtons(memory_, record, &body, icons_);
        stack.addWidget(clipboardActions_);
    }
}

} // namespace kestrune
