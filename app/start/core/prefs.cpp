#include "start/core/prefs.h"

#include "start/core/app_paths.h"

#include <QDateTime>
#include <QFileInfo>

namespace {
std::unique_ptr<QSettings> g_store;

// What tells one version of the file from another: a write replaces the file.
struct FileStamp
{
    explicit FileStamp(const QString &path)
    {
        const QFileInfo info(path);
        exists = info.exists();
        size = info.size();
        modified = info.lastModified();
        born = info.birthTime();
    }
    bool operator==(const FileStamp &) const = default;
    bool exists;
    qint64 size;
    QDateTime modified;
    QDateTime born;
};
} // namespace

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

bool Prefs::contains(const QString &key) { return store().contains(key); }
QVariant Prefs::value(const QString &key) { return store().value(key); }
QString Prefs::text(const QString &key) { return store().value(key).toString(); }

void Prefs::setValue(const QString &key, const QVariant &value)
{
    update({{key, value}});
}

void Prefs::remove(const QString &key)
{
    update({}, {key});
}

void Prefs::update(const QVariantHash &values, const QStringList &removed)
{
    QStringList present;
    for (const QString &key : removed)
        if (store().contains(key))
            present << key;
    if (values.isEmpty() && present.isEmpty())
        return;
    if (!values.isEmpty()) {
        try {
            appDataDir();
        } catch (const std::exception &e) {
            throw PrefsError(e.what());
        }
    }
    // QSettings keeps the first error it met for good: a store that has one is opened afresh, so that
    // its status speaks of this write.
    if (store().status() != QSettings::NoError)
        g_store.reset();
    QSettings &s = store();
    struct Before
    {
        QString key;
        bool present;
        QVariant value;
    };
    QList<Before> before;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        before.append({it.key(), s.contains(it.key()), s.value(it.key())});
    for (const QString &key : present)
        before.append({key, true, s.value(key)});

    for (auto it = values.cbegin(); it != values.cend(); ++it)
        s.setValue(it.key(), it.value());
    for (const QString &key : present)
        s.remove(key);
    const FileStamp old(filePath());
    s.sync();
    // A file that did not parse when it was read again leaves a format error, which hides the write's
    // own outcome: the file itself tells whether it was written.
    const QSettings::Status status = s.status();
    if (status == QSettings::NoError
        || (status == QSettings::FormatError && !(FileStamp(filePath()) == old) && QFileInfo::exists(filePath())))
        return;
    // Not written: memory goes back to what the file holds. (Qt keeps the unwritten keys of a file for
    // every later store of it, so they are put back rather than dropped with the store.)
    for (const Before &b : before) {
        if (b.present)
            s.setValue(b.key, b.value);
        else
            s.remove(b.key);
    }
    throw PrefsError("偏好设置写入失败");
}

void Prefs::reset()
{
    g_store.reset();
}
