#pragma once

#include <QTextEdit>
#include <QWidget>

class QLabel;

namespace kestrune {

// The note's paragraph: read-only, selectable, wrapping, 3 px of extra space between lines, as
// tall as its text, with no frame or scroll bars. The text is inserted as plain text.
class NoteText final : public QTextEdit {
    Q_OBJECT

public:
    explicit NoteText(const QString& text, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
};

// A caption in capitals over a paragraph of explanation, all in the secondary text colour, with no
// fill or border.
class InspectorNote final : public QWidget {
    Q_OBJECT

public:
    InspectorNote(const QString& title, const QString& text, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    NoteText* textView() const { return text_; }

private:
    QLabel* title_;
    NoteText* text_;
};

} // namespace kestrune
