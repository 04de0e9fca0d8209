#include "core/platform/desktop_entry.h"

#include "start/core/config.h"

#include <QDir>
#include <QStringList>

#include <optional>

namespace {

// The escapes of a string value: backslash, line breaks and tabs.
QString escapeValue(const QString &value)
{
    QString out;
    for (QChar c : value) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

QString unescapeValue(const QString &value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar n = value[++i];
        if (n == u's')
            out += u' ';
        else if (n == u'n')
            out += u'\n';
        else if (n == u't')
            out += u'\t';
        else if (n == u'r')
            out += u'\r';
        else if (n == u'\\')
            out += u'\\';
        else
            out += QStringView(value).mid(i - 1, 2);
    }
    return out;
}

} // namespace

QString DesktopEntry::path()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/LanzoClient.desktop");
}

// One argument of an Exec value: in double quotes, with the characters reserved there escaped by a
// backslash and "%" doubled.
QString DesktopEntry::quoted(const QString &argument)
{
    QString out = QStringLiteral("\"");
    for (QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            out += u'\\';
        if (c == u'%')
            out += u'%';
        out += c;
    }
    return out + u'"';
}

QString DesktopEntry::exec(const QString &program, bool minimized)
{
    // GLib looks for the program named first before it expands "%%": a program whose path holds "%"
    // is started through the shell, which is found, and gets the path as an argument.
    QString value = program.contains(u'%')
        ? QStringLiteral("sh -c ") + quoted(QStringLiteral("exec \"$0\" \"$@\"")) + u' ' + quoted(program)
        : quoted(program);
    if (minimized)
        value += QStringLiteral(" --minimized");
    return value;
}

QByteArray DesktopEntry::text(const QString &exec)
{
    const QString body = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Exec=%2\n"
                                        "Terminal=false\n")
                             .arg(QString::fromUtf8(Config::kProductName), escapeValue(exec));
    return body.toUtf8();
}

namespace {

// The value of key in the main group, unescaped; none when it is not there.
std::optional<QString> mainValue(const QByteArray &text, QLatin1StringView key)
{
    bool inMain = false;
    for (const QString &raw : QString::fromUtf8(text).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            inMain = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMain)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && QStringView(line).left(eq).trimmed() == key)
            return unescapeValue(line.mid(eq + 1).trimmed());
    }
    return std::nullopt;
}

bool isTrue(const std::optional<QString> &v) { return v && (*v == u"true" || *v == u"1"); }
bool isFalse(const std::optional<QString> &v) { return v && (*v == u"false" || *v == u"0"); }

} // namespace

QString DesktopEntry::readExec(const QByteArray &text)
{
    return mainValue(text, QLatin1StringView("Exec")).value_or(QString());
}

bool DesktopEntry::turnedOff(const QByteArray &text)
{
    return isTrue(mainValue(text, QLatin1StringView("Hidden")))
        || isFalse(mainValue(text, QLatin1StringView("X-GNOME-Autostart-enabled")));
}
