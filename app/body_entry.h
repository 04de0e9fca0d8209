#pragma once

class QWidget;
class RootFrame;

// Builds the application inside the root frame, which hands it its splash.
QWidget *attachApp(RootFrame &frame);
