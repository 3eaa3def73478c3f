#pragma once

#include "app/ui/kit/Theme.h"

#include <QFont>
#include <QString>

#include <string>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace kestrune {

// The pieces the sheets are made of, so that every sheet has the same frame and texts.
namespace SheetParts {

// Makes `content` a sheet's body: `width` wide on the canvas colour, its column `margin` in from
// every edge with `spacing` between its items, in the body font. The column scrolls when the
// sheet is lower than it, so that the row of commands() below it stays in view.
QVBoxLayout* column(QWidget& content, int width, int margin, int spacing);
// The row of commands of a body made by column(): below the column, never scrolled out of view.
// What it holds stays on one line.
QHBoxLayout* commands(QWidget& content);
// The part of a body made by column() that scrolls.
QScrollArea* columnArea(const QWidget& content);
// The title row: a symbol and the title in the sheet-title font, both in `colour`. The title
// also becomes `parent`'s window title, which the sheet showing it takes as its own.
QWidget* title(const std::string& symbol, const QString& text, Adaptive colour, QWidget* parent);
// A wrapped plain-text label in `font` and `colour`; texts from outside are never markup.
QLabel* text(const QString& text, const QFont& font, Adaptive colour, QWidget* parent);
QLabel* text(const QString& text, Adaptive colour, QWidget* parent);
// The same in the window's own text colour.
QLabel* plain(const QString& text, const QFont& font, QWidget* parent);
// A push button that Return does not press by focus: the sheet's keys decide (SheetKeys).
QPushButton* button(const QString& title, QWidget* parent);
// The same in the action look (ActionButton's): a sheet's commands.
QPushButton* actionButton(const QString& title, QWidget* parent);
// Gives `widget` a column without margins, `spacing` between its items.
QVBoxLayout* stack(QWidget& widget, int spacing);
// A spinning indicator beside `text`, with `padding` above and below.
QWidget* progress(const QString& text, Adaptive colour, int padding, QWidget* parent);
// A problem line: the "exclamationmark.circle" symbol beside a text, both in `colour`; `text`
// receives the label that shows the message.
QWidget* problem(Adaptive colour, QLabel*& text, QWidget* parent);
// A horizontal line between the parts of a sheet.
QWidget* divider(QWidget* parent);

} // namespace SheetParts

} // namespace kestrune
