/*
 * Builds the framed groups of the settings form and the two kinds of note placed in them. A
 * section keeps its heading in an outer layout and its rows in an inner one, so both addRow()
 * forms append below what is there. The notes are labels that set their own font and colour.
 */
#include "app/ui/settings/SettingsSection.h"

#include "app/ui/kit/Theme.h"
#include "app/ui/kit/Typography.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kestrune {

SettingsSection::SettingsSection(const QString& title, Header header, QWidget* parent)
    : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);
    auto* heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    // The form's own header style is the heading's: a plain title drawn apart (grey, regular)
    // looked like a disabled row.
    Q_UNUSED(header);
    heading->setFont(Typography::heading());
    layout->addWidget(heading);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(6);
    layout->addLayout(rows_);
}

// The pane must not have a layout yet, since a widget takes only one.
SettingsSection* SettingsSection::filling(QWidget& pane, const QString& title, Header header) {
    auto* layout = new QVBoxLayout(&pane);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* section = new SettingsSection(title, header, &pane);
    layout->addWidget(section);
    return section;
}

void SettingsSection::addRow(QWidget* label, QWidget* control) {
    // The label names the control for assistive tools.
    if (auto* text = qobject_cast<QLabel*>(label)) {
        // A label that is not a QLabel is laid out the same way but gets no buddy.
        text->setBuddy(control);
    }
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addStretch();
    row->addWidget(control);
    rows_->addLayout(row);
}

void SettingsSection::addRow(QWidget* row) {
    rows_->addWidget(row);
}

SecondaryLabel::SecondaryLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(Typography::secondary());
    applyColour();
}

void SecondaryLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // Only the application's palette change counts: applyColour() sets this label's own palette,
    // which sends PaletteChange, so answering that event would make it call itself again.
    if (event->type() == QEvent::ApplicationPaletteChange) {
        applyColour();
    }
}

void SecondaryLabel::applyColour() {
    // Starting from the current palette leaves the other colour roles as they are.
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText,
                     Theme::secondaryText.resolve(schemeOf(QApplication::palette())));
    setPalette(colours);
}

ErrorNote::ErrorNote(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(Typography::secondary());
    // This red is the same in every appearance, so no changeEvent() is needed here.
    QPalette red = palette();
    red.setColor(QPalette::WindowText, Qt::red);
    setPalette(red);
    setVisible(false);
}

// No error empties the text and hides the note, so that it takes no room in the section.
void ErrorNote::setError(const std::optional<std::string>& error) {
    setText(QString::fromStdString(error.value_or("")));
    setVisible(error.has_value());
}

} // namespace kestrune
