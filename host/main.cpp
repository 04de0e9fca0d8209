// The host program: creates the application object, loads the application module from data/ and shows it.
#include "first_frame_probe.h"
#include "host_app.h"

#include <QDir>
#include <QLibrary>
#include <QWidget>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using CreateFn = QWidget *(*)(int, const char *const *);
using ReportFn = void (*)(const char *, const char *);

int fail(const QString &message)
{
    std::fprintf(stderr, "qor_publish: %s\n", message.toUtf8().constData());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    HostApp app(argc, argv);

    QLibrary module(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/app")));
    if (!module.load())
        return fail(QStringLiteral("cannot load the application module: ") + module.errorString());
    auto create = reinterpret_cast<CreateFn>(module.resolve("lanzo_app_create"));
    if (!create)
        return fail(QStringLiteral("the application module has no entry: ") + module.errorString());
    app.setReporter(reinterpret_cast<ReportFn>(module.resolve("lanzo_app_report_exception")));

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    std::vector<std::string> utf8;
    for (const QString &a : arguments)
        utf8.push_back(a.toStdString());
    std::vector<const char *> argvUtf8;
    for (const std::string &a : utf8)
        argvUtf8.push_back(a.c_str());

    QWidget *root = create(int(argvUtf8.size()), argvUtf8.data());
    if (!root)
        return fail(QStringLiteral("the application module did not build its window"));
    root->setWindowTitle(QStringLiteral("岚舟坊客户端"));
    root->resize(1440, 940);
    installFirstFrameProbe(root);
    root->show();
    const int rc = app.exec();
    delete root;
    return rc;
}
