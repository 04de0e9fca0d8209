#pragma once

#include <functional>

class QObject;
class QScrollArea;
class QWidget;

// The frame of an engine screen: the heading above the body, in a page frame that fills the height.
void framePage(QWidget *page, QWidget *head, QWidget *body);
// A borderless vertical scroll area over content, without a background of its own.
QScrollArea *pageScroll(QWidget *content);
// A screen over the platform store: from now on onChange runs on every store and engine-state
// notice while page lives, and after the first frame the store loads its stored period (not silent).
void followStore(QObject *page, std::function<void()> onChange);
