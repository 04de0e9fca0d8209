// Entry of the application module: the host loads it and calls lanzo_app_create.
#include "app_main.h"
#include "lanzo_app.h"

#include "core/log.h"
#include "core/session.h"
#include "core/launch_args.h"
#include "ui/boot_splash.h"
#include "ui/lz.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <cstdio>

#define LANZO_ENTRY extern "C" Q_DECL_EXPORT

QWidget *appMain(const QStringList &arguments)
{
    // The splash's texts are drawn beside the session's restore and the window's making.
    const QScreen *screen = QGuiApplication::primaryScreen();
    BootSplash::prepareTexts(Lz::logicalDpi(), screen ? screen->devicePixelRatio() : 1.0);
    const LaunchArgs args = LaunchArgs::parse(arguments);
    QCoro::waitFor(Session::I().load());
    return new LanzoApp(args);
}

void reportUiException(const QString &what, const QString &where)
{
    Log::w(QStringLiteral("ui"), QStringLiteral("渲染异常：") + what);
    Log::w(QStringLiteral("ui"), QStringLiteral("位置：") + where);
    std::fprintf(stderr, "%s\n  at %s\n", what.toUtf8().constData(), where.toUtf8().constData());
}

// Arguments are UTF-8, the program path excluded. Answers the root widget, not yet shown.
LANZO_ENTRY QWidget *lanzo_app_create(int argc, const char *const *argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromUtf8(argv[i]);
    return appMain(arguments);
}

// The host's application object calls this for an exception that escaped an event handler.
LANZO_ENTRY void lanzo_app_report_exception(const char *what, const char *where)
{
    reportUiException(QString::fromUtf8(what), QString::fromUtf8(where));
}
