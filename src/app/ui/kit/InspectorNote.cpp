/*
 * Stacks a caption over a read-only paragraph sized to its wrapped text. The paragraph answers the
 * layout's height for a width by measuring a copy of its document, and asks for a new layout
 * whenever the live document changes size.
 */
#include "app/ui/kit/InspectorNote.h"

#include "app/ui/kit/AdaptiveTint.h"
#include "app/ui/kit/InspectorField.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/Typography.h"

#include <QAbstractTextDocumentLayout>
#include <QBoxLayout>
#include <QLabel>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace kestrune {
namespace {

constexpr qreal extraLineSpacing = 3;
constexpr int noteSpacing = 7;

} // namespace

NoteText::NoteText(const QString& text, QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFont(Typography::font(11));
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    document()->setDocumentMargin(0);
    tint(*this, QPalette::Text, Theme::secondaryText);

    // The spacing goes on the empty first block before the text does: each line break in the text
    // then starts a block that inherits it.
    QTextCursor cursor(document());
    QTextBlockFormat spacing;
    spacing.setLineHeight(extraLineSpacing, QTextBlockFormat::LineDistanceHeight);
    cursor.setBlockFormat(spacing);
    cursor.insertText(text);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { updateGeometry(); });
}

int NoteText::heightForWidth(int width) const {
    // A clone is measured because a new text width on the live document could emit
    // documentSizeChanged and so ask for another layout during this one.
    std::unique_ptr<QTextDocument> measure(document()->clone());
    measure->setTextWidth(width);
    // Rounded up, so 40.2 gives 41 and the last line is not cut.
    return static_cast<int>(std::ceil(measure->size().height()));
}

QSize NoteText::sizeHint() const {
    // Measured at 100 or more, so a squeezed widget does not hint at a tall, thin column.
    const int width = std::max(this->width(), 100);
    return QSize(width, heightForWidth(width));
}

InspectorNote::InspectorNote(const QString& title, const QString& text, QWidget* parent)
    : QWidget(parent) {
    title_ = plainLabel(title.toUpper(), tracked(Typography::font(10, QFont::DemiBold), 0.4), this);
    tint(*title_, QPalette::WindowText, Theme::secondaryText);
    text_ = new NoteText(text, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(noteSpacing);
    layout->addWidget(title_);
    layout->addWidget(text_);
}

} // namespace kestrune
