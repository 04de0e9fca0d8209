#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// The window's origin and size in physical pixels on a monitor of dpi: both scaled by dpi / 96, each truncated.
QRect scaledWindowRect(QPoint origin, QSize size, qreal dpi);

// The window's outer rectangle for wanted on a screen whose free area (without the taskbar) is available,
// both in the same pixels: wanted where it lies inside available; otherwise each side shrunk to what
// available holds and the window moved just far enough to lie inside it. An empty available keeps wanted.
QRect fittedWindowRect(const QRect &wanted, const QRect &available);

// Moves and sizes window for the screen nearest origin, so that its outer rectangle covers scaledWindowRect()
// there, fitted into the screen's free area (fittedWindowRect). origin and size are logical pixels at 96 DPI.
void placeHostWindow(QWidget *window, QPoint origin, QSize size);
