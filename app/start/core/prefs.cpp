#include "start/core/prefs.h"

#include "start/core/app_paths.h"

namespace {
std::unique_ptr<QSettings> g_store;
}

QString Prefs::filePath()
{
    return appDataPath() + QStringLiteral("/settings.ini");
}

QSettings &Prefs::store()
{
    if (!g_store)
        g_store = std::make_unique<QSettings>(filePath(), QSettings::IniFormat);
    return *g_store;
}

void Prefs::commit()
{
    QSettings &s = store();
    s.sync();
    if (s.status() != QSettings::NoError)
        throw PrefsError("偏好设置写入失败");
}

bool Prefs::contains(const QString &key) { return store().contains(key); }
QVariant Prefs::value(const QString &key) { return store().value(key); }
QString Prefs::text(const QString &key) { return store().value(key).toString(); }

void Prefs::setValue(const QString &key, const QVariant &value)
{
    try {
        appDataDir();
    } catch (const std::exception &e) {
        throw PrefsError(e.what());
    }
    store().setValue(key, value);
    commit();
}

void Prefs::remove(const QString &key)
{
    if (!store().contains(key))
        return;
    store().remove(key);
    commit();
}

void Prefs::reset()
{
    g_store.reset();
}
