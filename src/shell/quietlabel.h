#pragma once

class QLabel;
class QWidget;

// A label whose text changes often (a record's status, the idle count-down) must neither make
// the window lay itself out again nor have what lies behind it painted again: it moves into a
// holder of a fixed number of text lines that has no layout of its own, fills it and paints
// its own background. A text longer than the holder is cut off at its edge. The holder takes
// the label's place in the parent's layout; it is returned for layouts that are still to get
// it.
QWidget* HoldLabelQuietly(QLabel* label, int lines);
