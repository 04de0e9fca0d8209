#pragma once

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

// A PATH holding only a fake xdg-open (or none), which writes each argument on its own line.
class FakePath
{
public:
    explicit FakePath(bool withLauncher) : m_old(qgetenv("PATH"))
    {
        if (withLauncher) {
            QFile script(m_dir.filePath(QStringLiteral("xdg-open")));
            script.open(QIODevice::WriteOnly);
            script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + argsPath().toUtf8()
                         + ".tmp\"\nmv \"" + argsPath().toUtf8() + ".tmp\" \"" + argsPath().toUtf8() + "\"\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // /bin stays on the path for the script's own sh and mv, never an xdg-open of the system.
        const QString bin = QDir(m_dir.path() + QStringLiteral("/bin")).path();
        QDir().mkpath(bin);
        for (const char *tool : {"sh", "mv", "printf"})
            QFile::link(QStandardPaths::findExecutable(QString::fromLatin1(tool)), bin + QLatin1Char('/') + QLatin1String(tool));
        qputenv("PATH", (m_dir.path() + QLatin1Char(':') + bin).toUtf8());
    }
    ~FakePath() { qputenv("PATH", m_old); }

    QString argsPath() const { return m_dir.filePath(QStringLiteral("args.txt")); }
    // The arguments of the last run, once it has written them.
    QStringList arguments() const
    {
        QFile f(argsPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        lines.removeLast();
        return lines;
    }
    bool ran() const { return QFile::exists(argsPath()); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};
