#pragma once

#include "start_export.h"

#include <functional>

class QWidget;

// Runs job once, right behind widget's first frame: on the turn of the event loop after its first
// paint, by when that frame is on screen. A widget kept off screen (a start in the tray) is never
// painted: for it, job runs as soon as the event loop does. Never after widget is gone.
LANZO_START_EXPORT void runBehindFirstFrame(QWidget *widget, std::function<void()> job);
