#pragma once

class QWidget;

// Gives window a dark title bar while the system's apps use the dark theme, and follows changes of it.
// Only Windows draws the title bar itself; elsewhere the window manager does and this does nothing.
void followSystemTitleTheme(QWidget *window);
