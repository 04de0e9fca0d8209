/*
 * Does nothing here, because the window manager draws the title bar.
 */
#include "title_theme.h"

void followSystemTitleTheme(QWidget *) {}
