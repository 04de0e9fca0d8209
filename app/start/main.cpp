// Entry of the application module: the host loads it and calls lanzo_app_create. The module holds what
// the first frame needs (the session, the log, the theme and the splash); the rest of the client is in
// the body module beside it, loaded behind the first frame.
#include "start/app_main.h"

#include "start/core/config.h"
#include "start/core/launch_args.h"
#include "start/core/log.h"
#include "start/core/module_file.h"
#include "start/core/session.h"
#include "start/boot_splash.h"
#include "start/lz.h"

#include <QDir>
#include <QGuiApplication>
#include <QLibrary>
#include <QScreen>
#include <QStringList>
#include <cstdio>

#define LANZO_ENTRY extern "C" Q_DECL_EXPORT

RootFrame::Attach bodyModule()
{
    return [](RootFrame &frame, QString *error) -> QWidget * {
        using AttachFn = QWidget *(*)(QWidget *);
        using VersionFn = const char *(*)();
        // Kept for the whole process, as the host keeps this module.
        static QLibrary *body = nullptr;
        if (!body) {
            const QString dir = programDir();
            if (dir.isEmpty()) {
                *error = QStringLiteral("the program's own folder cannot be found");
                return nullptr;
            }
#ifdef Q_OS_WIN
            const QString file = QDir(dir).filePath(QStringLiteral("data/app_body"));
#else
            const QString file = QDir(dir).filePath(QStringLiteral("data/libapp_body.so"));
            // A file cut short, or with zeros where it was not written, would kill the process inside the
            // loader: only the file built with the digest beside it is loaded.
            if (const QString problem = moduleProblem(file); !problem.isEmpty()) {
                *error = file + QStringLiteral(": ") + problem;
                return nullptr;
            }
#endif
            body = new QLibrary(file);
            // Every symbol bound now: a body that needs what this module lacks fails here, not at a call.
            body->setLoadHints(QLibrary::ResolveAllSymbolsHint);
        }
        if (!body->load()) {
            *error = body->errorString();
            return nullptr;
        }
        auto version = reinterpret_cast<VersionFn>(body->resolve("lanzo_body_version"));
        if (!version) {
            *error = body->fileName() + QStringLiteral(" tells no version: it is not this client's body");
            return nullptr;
        }
        if (const QString got = QString::fromUtf8(version()); got != QLatin1String(Config::kAppVersion)) {
            *error = QStringLiteral("the body module is of version %1, this start of version %2")
                         .arg(got, QLatin1String(Config::kAppVersion));
            return nullptr;
        }
        auto attach = reinterpret_cast<AttachFn>(body->resolve("lanzo_app_attach"));
        if (!attach) {
            *error = body->errorString();
            return nullptr;
        }
        QWidget *app = attach(&frame);
        if (!app)
            *error = QStringLiteral("the body module did not build the application");
        return app;
    };
}

QWidget *appMain(const QStringList &arguments, RootFrame::Attach attach)
{
    // The splash's texts are drawn beside the session's restore and the window's making.
    const QScreen *screen = QGuiApplication::primaryScreen();
    BootSplash::prepareTexts(Lz::logicalDpi(), screen ? screen->devicePixelRatio() : 1.0);
    const LaunchArgs args = LaunchArgs::parse(arguments);
    QCoro::waitFor(Session::I().load());
    auto *root = new RootFrame(args, std::move(attach));
    QObject::connect(root, &RootFrame::attachFailed, root, [](const QString &error) {
        Log::e(QStringLiteral("boot"), QStringLiteral("无法载入应用模块：") + error);
        std::fprintf(stderr, "qor_publish: cannot load the application module: %s\n", error.toUtf8().constData());
        QCoreApplication::exit(1);
    });
    return root;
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
    return appMain(arguments, bodyModule());
}

// The host's application object calls this for an exception that escaped an event handler.
LANZO_ENTRY void lanzo_app_report_exception(const char *what, const char *where)
{
    reportUiException(QString::fromUtf8(what), QString::fromUtf8(where));
}
