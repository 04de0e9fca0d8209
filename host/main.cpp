// The host program: hands a deep link to a running client or brings that one forward; otherwise becomes
// the running client, loads the application module from data/ and shows it in the main window.
#include "first_frame_probe.h"
#include "handover.h"
#include "host_app.h"
#include "host_args.h"
#include "host_tray.h"
#include "host_window.h"
#include "single_instance.h"
#include "title_theme.h"

#include "start/core/module_file.h"

#include <QAccessible>
#include <QDir>
#include <QLibrary>
#include <QWidget>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using CreateFn = QWidget *(*)(int, const char *const *);
using ReportFn = void (*)(const char *, const char *);

// The platform's accessibility bridge is made on the first accessibility event.
void readyAccessibility()
{
    QObject subject;
    QAccessibleEvent event(&subject, QAccessible::ObjectCreated);
    QAccessible::updateAccessibility(&event);
}

int fail(const QString &message)
{
    std::fprintf(stderr, "qor_publish: %s\n", message.toUtf8().constData());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    markBootStep("main");
    HostApp app(argc, argv);
    markBootStep("application");
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const HostArgs args = HostArgs::parse(arguments);

    // Before any window exists: a client that runs takes the link, and comes forward whatever it made of it.
    if (!args.deepLink.isEmpty() && handOverDeepLink(args.deepLink)) {
        SingleInstance::activateRunning();
        return 0;
    }
    SingleInstance instance;
    if (!instance.acquire())
        return 0;
    markBootStep("single-instance");
    // Never a module from a relative folder: without its own absolute folder the host does not start.
    const QString dir = programDir();
    if (dir.isEmpty())
        return fail(QStringLiteral("cannot load the application module: the program's own folder cannot be found"));
#ifdef Q_OS_WIN
    QLibrary module(QDir(dir).filePath(QStringLiteral("data/app")));
    const auto check = [] { return QString(); };
#else
    const QString moduleFile = QDir(dir).filePath(QStringLiteral("data/libapp.so"));
    QLibrary module(moduleFile);
    // A file cut short, or of full length with zeros where it was not written, would be mapped anyway and
    // kill the process inside the loader: only the file built with the digest beside it is loaded.
    const auto check = [&moduleFile] {
        const QString problem = moduleProblem(moduleFile);
        return problem.isEmpty() ? problem : moduleFile + QStringLiteral(": ") + problem;
    };
#endif
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    QString problem;
    bool loaded = false;
    {
        // The module is checked and loaded on a thread while this one readies the accessibility bridge, which
        // waits on the session bus: both stand on the way to the first frame.
        std::jthread loader([&] {
            problem = check();
            loaded = problem.isEmpty() && module.load();
        });
        readyAccessibility();
        markBootStep("accessibility");
    }
    if (!problem.isEmpty())
        return fail(QStringLiteral("cannot load the application module: ") + problem);
    if (!loaded)
        return fail(QStringLiteral("cannot load the application module: ") + module.errorString());
    markBootStep("module-loaded");
    auto create = reinterpret_cast<CreateFn>(module.resolve("lanzo_app_create"));
    if (!create)
        return fail(QStringLiteral("the application module has no entry: ") + module.errorString());
    app.setReporter(reinterpret_cast<ReportFn>(module.resolve("lanzo_app_report_exception")));

    std::vector<std::string> utf8;
    for (const QString &a : args.all)
        utf8.push_back(a.toStdString());
    std::vector<const char *> argvUtf8;
    for (const std::string &a : utf8)
        argvUtf8.push_back(a.c_str());

    QWidget *root = create(int(argvUtf8.size()), argvUtf8.data());
    if (!root)
        return fail(QStringLiteral("the application module did not build its window"));
    markBootStep("root-built");
    // The window hidden in the tray is not a reason to quit, nor is a dialog closed while it is hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    placeHostWindow(root, QPoint(10, 10), QSize(1440, 940));
    followSystemTitleTheme(root);
    installFirstFrameProbe(root);

    HostTray tray(root, [] { QCoreApplication::quit(); });
    QObject::connect(&instance, &SingleInstance::activationRequested, &tray, &HostTray::showMainWindow);
    tray.start(args.startMinimized);
    markBootStep("shown");
    const int rc = app.exec();
    delete root;
    return rc;
}
