#pragma once

#include "start_export.h"

#include "start/core/launch_args.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class BootSplash;

// The root that the host shows. It holds the splash from the start and builds the rest of the client
// inside itself right after the first frame (or as soon as the event loop runs, in a start that stays
// hidden), so the window does not wait for the module that holds the screens and services. The
// application takes the splash over, so it runs on without a break.
class LANZO_START_EXPORT RootFrame : public QWidget
{
    Q_OBJECT
public:
    // Builds the application inside the frame and answers it; null with *error set when it cannot.
    using Attach = std::function<QWidget *(RootFrame &frame, QString *error)>;

    RootFrame(LaunchArgs args, Attach attach, QWidget *parent = nullptr);

    const LaunchArgs &args() const { return m_args; }
    // The splash on screen, handed to the application once; null after that.
    BootSplash *takeSplash();
    // The application built inside the frame; null before it is built.
    QWidget *app() const { return m_app; }

signals:
    // The application could not be built: the frame shows only the splash.
    void attachFailed(const QString &error);

private:
    void attach();

    LaunchArgs m_args;
    Attach m_attach;
    QPointer<BootSplash> m_splash;
    QPointer<QWidget> m_app;
};
