#pragma once

class QScrollArea;

namespace kestrune {

// Sizes the resizable widget of `area` now: as wide as the area, as tall as it needs at that
// width, with the vertical bar shown exactly when it is taller than the area. The area's own "as
// needed" lays a widget whose height follows its width out at each width across the bar's to
// decide; and a column whose layout runs before the area has made it taller squeezes every row
// it holds, then stretches them again.
void fitScrollColumn(QScrollArea& area);

// Fits the widget whenever the area is shown or resized or the widget's layout is asked to run,
// before it runs, for as long as the area lives. The area's widget must be set.
void keepScrollColumnFitted(QScrollArea& area);

} // namespace kestrune
