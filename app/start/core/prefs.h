#pragma once

#include "start_export.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantHash>
#include <memory>
#include <stdexcept>

// The preferences store failed to write.
class LANZO_START_EXPORT PrefsError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The per-user preferences store: an INI file in the per-user folder.
class LANZO_START_EXPORT Prefs
{
public:
    static QString filePath();

    static bool contains(const QString &key);
    static QVariant value(const QString &key);
    static QString text(const QString &key); // empty when absent

    // Written through at once; throw PrefsError when the file cannot be written. A failed write leaves
    // the store as the file is: nothing of it stays in memory.
    static void setValue(const QString &key, const QVariant &value);
    static void remove(const QString &key);
    // Several keys in one write of the file: all of them or none.
    static void update(const QVariantHash &values, const QStringList &removed = {});

    // Drops the open store so that the next call reads the file afresh.
    static void reset();

private:
    static QSettings &store();
};
