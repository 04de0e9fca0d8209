#pragma once

class QWidget;

// Tab and Shift+Tab in reading order. A screen's root calls step() from its focusNextPrevChild, so the
// order follows what is on screen, rows that came and went included, instead of the order widgets
// were made in.
//
// Reading order: the children of a widget that hold stops are cut into bands that share no line
// from top to bottom; a band that is one piece is cut into columns that share no column of pixels,
// left to right; each part again, until a part is one widget (several that overlap both ways go by
// top, then left). A stop comes before the stops inside it.
namespace LzFocusOrder {

// Moves the focus inside root to the stop after (or before) the focused one, round from the last
// to the first, and scrolls it into view; from outside the stops to the first (or last) one. The
// stops: shown, enabled, Tab-focusable widgets with a size and no focus proxy that no parent cuts
// off (a scroll area's content counts as whole). False when root holds no stop.
bool step(QWidget *root, bool next);

// Where leaving holds the focus (it has it, or a widget inside it does, also as the focus its window
// comes back to), moves the focus to heir: called before leaving hides or goes, so that the focus passes
// nowhere else. False when it did not move.
bool handOver(const QWidget *leaving, QWidget *heir);

} // namespace LzFocusOrder
