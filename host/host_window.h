#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// The window's origin and size in physical pixels on a monitor of dpi: both scaled by dpi / 96, each truncated.
QRect scaledWindowRect(QPoint origin, QSize size, qreal dpi);

// Moves and sizes window for the screen nearest origin, so that it covers scaledWindowRect() there.
// origin and size are logical pixels at 96 DPI.
void placeHostWindow(QWidget *window, QPoint origin, QSize size);
