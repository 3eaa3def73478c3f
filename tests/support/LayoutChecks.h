#pragma once

#include "app/ui/kit/ElidingLabel.h"
#include "app/ui/kit/InspectorField.h"
#include "app/ui/kit/PaintedText.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrune {

// What of `root` a person cannot read whole: a visible wrapped text lower than its text needs at
// its width, or a visible widget that reaches past `root`'s right edge. Empty when all is shown.
// Here and below, the widgets of another window (a sheet open over `root`) are left to its own
// check.
inline std::vector<QString> clippedInside(const QWidget& root) {
    std::vector<QString> clipped;
    const auto name = [](const QWidget& widget) {
        if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
            return label->text().left(40);
        }
        if (const auto* field = qobject_cast<const InspectorField*>(&widget)) {
            return field->titleText() + QStringLiteral(": ") + field->valueText().left(40);
        }
        return QString::fromLatin1(widget.metaObject()->className());
    };
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&root) || widget->window() != root.window()) {
            continue;
        }
        const auto* label = qobject_cast<const QLabel*>(widget);
        const bool wraps =
            (label && label->wordWrap()) || qobject_cast<const InspectorField*>(widget);
        if (wraps && widget->height() < widget->heightForWidth(widget->width())) {
            clipped.push_back(QStringLiteral("too low: ") + name(*widget));
        }
        const int right = widget->mapTo(&root, QPoint(widget->width(), 0)).x();
        if (right > root.width()) {
            clipped.push_back(QStringLiteral("past the edge: ") + name(*widget));
        }
    }
    return clipped;
}

// The visible controls of `root` a person cannot reach: a button, field, spin box or choice box
// lying, even in part, outside `root`; inside a scroll area, which brings it into view vertically,
// one lying past the area's sides. Empty when every control can be reached.
inline std::vector<QString> unreachableControls(const QWidget& root) {
    std::vector<QString> unreachable;
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        const bool control = qobject_cast<const QAbstractButton*>(widget) ||
                             qobject_cast<const QAbstractSpinBox*>(widget) ||
                             qobject_cast<const QComboBox*>(widget) ||
                             (qobject_cast<const QLineEdit*>(widget) &&
                              !qobject_cast<const QAbstractSpinBox*>(widget->parentWidget()) &&
                              !qobject_cast<const QComboBox*>(widget->parentWidget()));
        if (!control || !widget->isVisibleTo(&root) || widget->window() != root.window()) {
            continue;
        }
        // The nearest scroll area's viewport holding it, if any.
        const QWidget* viewport = nullptr;
        for (const QWidget* up = widget->parentWidget(); up && up != &root;
             up = up->parentWidget()) {
            const auto* area = qobject_cast<const QAbstractScrollArea*>(up->parentWidget());
            if (area && area->viewport() == up) {
                viewport = up;
                break;
            }
        }
        const QRect inRoot(widget->mapTo(&root, QPoint()), widget->size());
        bool reached = root.rect().contains(inRoot);
        if (viewport) {
            const QRect inViewport(widget->mapTo(viewport, QPoint()), widget->size());
            const QRect shown(viewport->mapTo(&root, QPoint()), viewport->size());
            reached = inViewport.left() >= 0 && inViewport.right() < viewport->width() &&
                      shown.left() >= 0 && shown.right() < root.width();
        }
        if (!reached) {
            QString name = widget->accessibleName();
            if (const auto* button = qobject_cast<const QAbstractButton*>(widget);
                name.isEmpty() && button) {
                name = button->text();
            }
            unreachable.push_back(QString::fromLatin1(widget->metaObject()->className()) +
                                  QStringLiteral(" ") + name);
        }
    }
    return unreachable;
}

// The text a widget shows, for the checks below: a label's, a button's, a painted text's, an
// inspector field's title and value; empty for any other widget.
inline QString shownTextOf(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        return button->text();
    }
    if (const auto* painted = qobject_cast<const PaintedText*>(&widget)) {
        return painted->text();
    }
    if (const auto* field = qobject_cast<const InspectorField*>(&widget)) {
        return field->titleText() + QStringLiteral(": ") + field->valueText();
    }
    return {};
}

inline QString describedText(const QWidget& widget) {
    QString text = shownTextOf(widget).simplified();
    if (text.size() > 50) {
        text = text.left(49) + QChar(0x2026);
    }
    return QString::fromLatin1(widget.metaObject()->className()) + QStringLiteral(" \u201C") +
           text + QStringLiteral("\u201D");
}

// The visible texts of `root` shown cut short: a label on one line narrower or lower than its
// text, or a button narrower than it needs for its title, so that the end of the text is clipped
// or elided where it should have had room or wrapped. A label that elides on purpose (the kit's
// ElidingLabel, for a name from outside such as a path) is left alone, as is a text of no letters.
inline std::vector<QString> cutShortTexts(const QWidget& root) {
    std::vector<QString> cut;
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&root) || widget->window() != root.window() ||
            qobject_cast<const ElidingLabel*>(widget)) {
            continue;
        }
        const QString text = shownTextOf(*widget);
        if (!std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); })) {
            continue;
        }
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            const QSize wanted = label->sizeHint();
            if (!label->wordWrap() &&
                (label->width() < wanted.width() || label->height() < wanted.height())) {
                cut.push_back(QStringLiteral("cut short: ") + describedText(*widget) +
                              QStringLiteral(" needs %1 × %2, has %3 × %4")
                                  .arg(wanted.width())
                                  .arg(wanted.height())
                                  .arg(label->width())
                                  .arg(label->height()));
            }
        } else if (qobject_cast<const QAbstractButton*>(widget)) {
            // Qt's buttons need their minimum size hint (their title and margins); one the kit or
            // a view paints says so in its own, else needs at least its title's advance.
            int needs = widget->minimumSizeHint().width();
            if (needs <= 0) {
                QString title = text;
                title.remove(QRegularExpression(QStringLiteral("&(?!&)")));
                needs = widget->fontMetrics().horizontalAdvance(title);
            }
            if (widget->width() < needs) {
                cut.push_back(
                    QStringLiteral("cut short: ") + describedText(*widget) +
                    QStringLiteral(" needs %1 wide, has %2").arg(needs).arg(widget->width()));
            }
        }
    }
    return cut;
}

// The visible text widgets of `root` (labels, buttons, painted texts, inspector fields) that lie
// over a sibling text widget, each pair once: texts drawn over each other. Empty when none do.
inline std::vector<QString> overlappingTexts(const QWidget& root) {
    std::vector<QString> overlapping;
    const auto shownText = [&root](const QWidget* widget) {
        return widget->isVisibleTo(&root) && widget->window() == root.window() &&
               !shownTextOf(*widget).trimmed().isEmpty();
    };
    std::vector<const QWidget*> parents{&root};
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        if (widget->isVisibleTo(&root) && widget->window() == root.window()) {
            parents.push_back(widget);
        }
    }
    for (const QWidget* parent : parents) {
        std::vector<const QWidget*> texts;
        for (const QWidget* child :
             parent->findChildren<const QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (shownText(child)) {
                texts.push_back(child);
            }
        }
        for (std::size_t a = 0; a < texts.size(); ++a) {
            for (std::size_t b = a + 1; b < texts.size(); ++b) {
                // A shared edge pixel is no overlap.
                const QRect shared = texts[a]->geometry().intersected(texts[b]->geometry());
                if (shared.width() > 1 && shared.height() > 1) {
                    overlapping.push_back(QStringLiteral("overlapping: ") +
                                          describedText(*texts[a]) + QStringLiteral(" and ") +
                                          describedText(*texts[b]));
                }
            }
        }
    }
    return overlapping;
}

// Whether `widget` is seen whole in `root` as it stands: shown, and inside every widget between
// them, so that no scroll area has moved it, nor any edge cut it, out of view.
inline bool shownWhole(const QWidget& widget, const QWidget& root) {
    if (!widget.isVisibleTo(&root)) {
        return false;
    }
    for (const QWidget* around = widget.parentWidget(); around; around = around->parentWidget()) {
        if (!around->rect().contains(QRect(widget.mapTo(around, QPoint()), widget.size()))) {
            return false;
        }
        if (around == &root) {
            return true;
        }
    }
    return false;
}

inline double luminance(QColor colour) {
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    colour = colour.toRgb();
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

inline double contrast(QColor a, QColor b) {
    const double x = luminance(a);
    const double y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// How well the chosen choice of `control`, drawn on `background`, is told from another one: the
// strongest contrast between the two at the same place of their leading 8 pixels, where no title
// is drawn.
inline double choiceContrast(QWidget& control, const QAbstractButton& chosen,
                             const QAbstractButton& other, QColor background) {
    QImage image(control.size(), QImage::Format_RGB32);
    image.fill(background);
    control.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QPoint a = chosen.mapTo(&control, QPoint());
    const QPoint b = other.mapTo(&control, QPoint());
    double strongest = 1;
    for (int y = 0; y < std::min(chosen.height(), other.height()); ++y) {
        for (int x = 0; x < 8; ++x) {
            strongest = std::max(strongest, contrast(image.pixelColor(a + QPoint(x, y)),
                                                     image.pixelColor(b + QPoint(x, y))));
        }
    }
    return strongest;
}

// Every visible text input of `window` (a line edit, alone or inside a spin box or a choice box)
// whose typed text stands out less than 4.5:1 from the field it is drawn on, as "name: ratio".
// Each field is drawn empty and then with a text of full blocks, without signals; the drawn colour
// that differs most from the empty field's commonest one is its text's.
inline std::vector<QString> faintInputTexts(QWidget& window) {
    std::vector<QString> faint;
    for (QLineEdit* edit : window.findChildren<QLineEdit*>()) {
        if (!edit->isVisibleTo(&window) || edit->width() < 24) {
            continue;
        }
        const QString kept = edit->text();
        // The field's own colour is read with it empty: a narrow field filled with blocks may be
        // all text inside its frame.
        const auto renderedWith = [&](const QString& text) {
            {
                const QSignalBlocker quiet(edit);
                edit->setText(text);
            }
            QImage image(window.size(), QImage::Format_RGB32);
            window.render(&image);
            return image;
        };
        const QImage empty = renderedWith(QString());
        const QImage filled = renderedWith(QString(6, QChar(0x2588)));
        {
            const QSignalBlocker quiet(edit);
            edit->setText(kept);
        }
        // Inside a frame the field may draw.
        const QRect field =
            QRect(edit->mapTo(&window, QPoint()), edit->size()).adjusted(3, 3, -3, -3);
        QMap<QRgb, int> counts;
        for (int y = field.top(); y <= field.bottom(); ++y) {
            for (int x = field.left(); x <= field.right(); ++x) {
                ++counts[empty.pixel(x, y)];
            }
        }
        QRgb background = 0;
        int most = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > most) {
                most = it.value();
                background = it.key();
            }
        }
        double strongest = 1;
        for (int y = field.top(); y <= field.bottom(); ++y) {
            for (int x = field.left(); x <= field.right(); ++x) {
                strongest =
                    std::max(strongest, contrast(QColor(filled.pixel(x, y)), QColor(background)));
            }
        }
        if (strongest < 4.5) {
            const QString name =
                edit->accessibleName().isEmpty()
                    ? QString::fromLatin1(edit->parentWidget()->metaObject()->className())
                    : edit->accessibleName();
            faint.push_back(name + QStringLiteral(": ") + QString::number(strongest, 'f', 2));
        }
    }
    return faint;
}

} // namespace kestrune
