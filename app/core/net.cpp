#include "core/net.h"

#include <QNetworkAccessManager>
#include <QThreadStorage>

QNetworkAccessManager &networkManager()
{
    static QThreadStorage<QNetworkAccessManager *> managers;
    if (!managers.hasLocalData())
        managers.setLocalData(new QNetworkAccessManager);
    return *managers.localData();
}
