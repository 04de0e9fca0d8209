#include "core/net.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThread>

QNetworkAccessManager &networkManager()
{
    // One manager per thread. It goes with the application object (main thread) or with its thread, so that
    // it and every connection it still caches are freed before the process ends.
    thread_local QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager;
        QCoreApplication *app = QCoreApplication::instance();
        if (app && app->thread() == QThread::currentThread())
            manager->setParent(app);
        else
            QObject::connect(QThread::currentThread(), &QThread::finished, manager.data(), &QObject::deleteLater);
    }
    return *manager;
}
