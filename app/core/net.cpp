#include "core/net.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThread>

#include <utility>

void releaseNetworkManagers()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        qDeleteAll(app->findChildren<QNetworkAccessManager *>(Qt::FindDirectChildrenOnly));
}

void keepWithApplication(QNetworkAccessManager *manager)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    manager->setParent(app);
    // A network thread still running while the application object is taken apart can deliver an event
    // to it half gone: the managers go first.
    static bool hooked = false;
    if (!std::exchange(hooked, true))
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, &releaseNetworkManagers);
}

QNetworkAccessManager &networkManager()
{
    // One manager per thread. It goes with the application object (main thread) or with its thread, so that
    // it and every connection it still caches are freed before the process ends.
    thread_local QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager;
        QCoreApplication *app = QCoreApplication::instance();
        if (app && app->thread() == QThread::currentThread())
            keepWithApplication(manager);
        else
            QObject::connect(QThread::currentThread(), &QThread::finished, manager.data(), &QObject::deleteLater);
    }
    return *manager;
}
