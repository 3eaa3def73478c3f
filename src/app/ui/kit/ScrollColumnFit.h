#pragma once

class QScrollArea;

namespace kestrune {

// How tall fitScrollColumn makes the column: as its contents need at the width, or filling the
// area and taller only where its contents' least height at the width is more: a column whose
// stretching part (a list of its own) takes what the area leaves, and which scrolls whole only
// in an area too short for what it holds.
enum class ColumnHeight { asNeeded, fillingArea };

// Sizes the resizable widget of `area` now: as wide as the area, as tall as `height` says at that
// width, with the vertical bar shown exactly when it is taller than the area. The area's own "as
// needed" lays a widget whose height follows its width out at each width across the bar's to
// decide; and a column whose layout runs before the area has made it taller squeezes every row
// it holds, then stretches them again.
void fitScrollColumn(QScrollArea& area, ColumnHeight height = ColumnHeight::asNeeded);

// Fits the widget whenever the area is shown or resized or the widget's layout is asked to run,
// before it runs, for as long as the area lives. The area's widget must be set.
void keepScrollColumnFitted(QScrollArea& area, ColumnHeight height = ColumnHeight::asNeeded);

} // namespace kestrune
